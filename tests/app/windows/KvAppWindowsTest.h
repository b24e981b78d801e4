// What the tests of the program's windows share: a program folder of their own with the data module open on it, and
// a script that answers the modal windows (prompts, message boxes) as they come, with real keys and clicks.
#pragma once

#include <QApplication>
#include <QList>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "KvAppPictures.h"
#include "KvControlsTest.h"
#include "FrmMain.h"
#include "KvDataModule.h"
#include "KvMsgDlgs.h"
#include "KvSpeedButton.h"
#include "KvTestDatabase.h"
#include "KvTestWaits.h"

namespace kvtest {

// Answers modal windows in order: each step waits until the active modal window is of its kind, then acts on it.
// Steps may run inside one another (an action that opens a message box sees the box answered before it returns).
// A window whose answer is given (a form whose modal result is set) stays on the screen until its modal loop has
// returned: no step acts on it meanwhile, so the next step waits for the window that comes after it. When a step's
// ASSERT_* fails, its window and every modal window after it are ended at once (Cancel), so Run returns.
class ModalScript {
public:
    template <class Form>
    ModalScript& On(std::function<void(Form*)> act)
    {
        steps_.push_back({[](QWidget* w) { return dynamic_cast<Form*>(w) != nullptr; },
                          [act](QWidget* w) { act(dynamic_cast<Form*>(w)); }});
        return *this;
    }
    // A message box answered with a click on the button.
    ModalScript& Box(TMsgDlgBtn button)
    {
        return On<TMsgForm>([button](TMsgForm* box) {
            TKvSpeedButton* b = box->Button(button);
            ASSERT_NE(b, nullptr) << "no such button on the box \""
                                  << (box->Message() ? box->Message()->Caption().toStdString() : std::string()) << '"';
            MouseClick(b, TPoint(b->Width() / 2, b->Height() / 2));
        });
    }

    // Runs Show, which shows a modal window, while the steps answer; afterwards every step must have run.
    template <class Result>
    Result Run(const std::function<Result()>& show)
    {
        running_ = true;
        failed_ = false;
        progress_.start();
        Schedule();
        Result result = show();
        running_ = false;
        if (!failed_) {
            EXPECT_EQ(next_, steps_.size()) << "steps left unanswered";
        }
        return result;
    }
    void Run(const std::function<void()>& show)
    {
        Run<int>([&show] {
            show();
            return 0;
        });
    }

    // The captions and texts of the message boxes answered, in order.
    std::vector<QString> boxCaptions;
    std::vector<QString> boxTexts;
    // How many times the script has looked for a window to answer.
    std::size_t Looks() const { return looks_; }

private:
    struct Step {
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> act;
    };

    // Each look is a timer of its own, so a look can come while an earlier one still acts.
    void Schedule() { QTimer::singleShot(5, &context_, [this] { Tick(); }); }

    // A window on its way out: hidden, or a form whose modal loop is to end.
    static bool Closing(QWidget* window)
    {
        if (!window->isVisible())
            return true;
        auto* form = dynamic_cast<TCustomForm*>(window);
        return form && form->ModalResult() != mrNone;
    }

    void Tick()
    {
        if (!running_)
            return;
        ++looks_;
        Schedule();
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || Closing(modal))
            return;
        if (progress_.elapsed() > WaitLimitMs()) {
            // A window no step answers: the test fails instead of waiting for ever.
            auto* form = dynamic_cast<TCustomForm*>(modal);
            ADD_FAILURE() << "a modal window was left unanswered: "
                          << (form ? form->Caption() : modal->windowTitle()).toStdString();
            EndModal(modal);
            progress_.start();
            return;
        }
        // A window an earlier step still acts on waits for that step.
        if (acting_.contains(modal))
            return;
        if (failed_) {
            EndModal(modal);
            return;
        }
        if (next_ >= steps_.size() || !steps_[next_].matches(modal))
            return;
        progress_.start();
        if (auto* box = dynamic_cast<TMsgForm*>(modal)) {
            boxCaptions.push_back(box->Caption());
            boxTexts.push_back(box->Message() ? box->Message()->Caption() : QString());
        }
        const Step& step = steps_[next_++];
        acting_.append(modal);
        {
            EndModalOnFatalFailure guard(modal);
            // The application's own active window: a dialog counts as active for the window system while its owner
            // is.
            modal->activateWindow();
            (void)WaitFor([modal] { return QApplication::activeWindow() == modal; });
            step.act(modal);
            failed_ = failed_ || guard.Failed();
        }
        acting_.removeOne(modal);
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::size_t looks_ = 0;
    bool running_ = false;
    bool failed_ = false; // a step's ASSERT_* failed: what comes up is ended
    QElapsedTimer progress_;
    QObject context_;
    QList<QWidget*> acting_;
};

// Typing into a window: the keys go to the control that has the focus, as a user's would. A character outside ASCII
// arrives as an input method hands it over: a key event carrying its text.
inline void Type(QWidget* window, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(window->windowHandle(), ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::KeyAction::Click, window->windowHandle(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
    }
}

inline void Key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Presses the message box's default button with Enter.
inline void AnswerBox(TMsgForm* box) { Key(box, Qt::Key_Return); }

// A program folder of the test's own with the data module open on it.
class AppWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Title = QStringLiteral("Quillmate");
        folders = {db.Path() + "/", db.Path() + "/"};
        dm = std::make_unique<TKvDModule>(folders, [this](const std::string& m) { errors.push_back(m); });
        ASSERT_TRUE(errors.empty()) << errors.front();
        dm->ImageList1 = KvAppPictures::MakeImageList1();
    }
    // The main window as the program shows it: the application's main form, shown and active. False when it did
    // not become active within the wait limit.
    bool OpenMainWindow(TFormMain*& form)
    {
        form = Create<TFormMain>(Application);
        Application->SetMainForm(form);
        form->Show();
        form->activateWindow();
        return QTest::qWaitForWindowActive(form, WaitLimitMs());
    }
    void TearDown() override
    {
        Application->DestroyComponents();
        Application->SetMainForm(nullptr);
        Pump(5);
        dm.reset();
    }

    DatabaseFolder db;
    TKvFolders folders;
    std::vector<std::string> errors;
    std::unique_ptr<TKvDModule> dm;
};

} // namespace kvtest
