// Message boxes answered as they come up, for the tests of the controls and of the windows that show them.
#pragma once

#include "KvMsgDlgs.h"

#include <QApplication>
#include <QString>
#include <QTimer>

#include <vector>

namespace kvtest {

// Answers every message box that comes up while it lives: keeps its caption, text and owner, then closes it with the
// answer (OK for boxes without that button).
class BoxAnswerer {
public:
    explicit BoxAnswerer(TModalResult answer = mrOk) : answer_(answer)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    void SetAnswer(TModalResult answer) { answer_ = answer; }
    // Leaves the boxes to the case from now on.
    void Stop() { timer_.stop(); }

    std::vector<QString> Texts;
    std::vector<QString> Captions;
    std::vector<QWidget*> Owners;

private:
    void Look()
    {
        auto* form = dynamic_cast<TMsgForm*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible() || form->ModalResult() != mrNone) return;
        Texts.push_back(form->Message() ? form->Message()->Caption() : QString());
        Captions.push_back(form->Caption());
        Owners.push_back(form->PopupParent());
        TModalResult answer = answer_;
        if (!form->Button(answer == mrYes ? mbYes : answer == mrNo ? mbNo : mbOK)) answer = mrOk;
        form->SetModalResult(answer);
    }

    QTimer timer_;
    TModalResult answer_;
};

} // namespace kvtest
