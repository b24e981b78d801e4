// Message boxes answered as they come up, for the tests of the controls and of the windows that show them.
#pragma once

#include "KvMsgDlgs.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kvtest {

// Answers every message box that comes up while it lives: keeps its caption, text and owner, then closes it with the
// answer (OK for boxes without that button). Made to fail the case on boxes it does not expect, a box that comes up
// before the case said it expects boxes (Expect) fails the running case, as an exception it did not expect does.
class BoxAnswerer {
public:
    enum class Unexpected { Kept, FailTheCase };

    explicit BoxAnswerer(TModalResult answer = mrOk, Unexpected unexpected = Unexpected::Kept)
        : answer_(answer), failUnexpected_(unexpected == Unexpected::FailTheCase)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    void SetAnswer(TModalResult answer) { answer_ = answer; }
    // The case expects boxes from now on: they are kept for it to look at.
    void Expect() { failUnexpected_ = false; }
    // Leaves the boxes to the case from now on.
    void Stop() { timer_.stop(); }

    std::vector<QString> Texts;
    std::vector<QString> Captions;
    std::vector<QWidget*> Owners;
    // Runs on each box as it shows, before it is answered.
    std::function<void(TMsgForm* box)> OnBox;

private:
    void Look()
    {
        auto* form = dynamic_cast<TMsgForm*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible() || form->ModalResult() != mrNone) return;
        Texts.push_back(form->Message() ? form->Message()->Caption() : QString());
        Captions.push_back(form->Caption());
        Owners.push_back(form->PopupParent());
        if (failUnexpected_)
            ADD_FAILURE() << "a message box the case did not expect came up, \"" << Captions.back().toStdString()
                          << "\": " << Texts.back().toStdString();
        if (OnBox)
            OnBox(form);
        TModalResult answer = answer_;
        if (!form->Button(answer == mrYes ? mbYes : answer == mrNo ? mbNo : mbOK)) answer = mrOk;
        form->SetModalResult(answer);
    }

    QTimer timer_;
    TModalResult answer_;
    bool failUnexpected_;
};

} // namespace kvtest
