// What the tests of the pages share: a program folder of their own with the data module open on it, a window that
// holds a page as the main window's client area does, a script that answers modal windows with real keys and clicks,
// and small readers of the database through a connection of the test's own.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FrmBase2.h"
#include "KvBaseFrame.h"
#include "KvControlsTest.h"
#include "KvDataModule.h"
#include "KvMsgDlgs.h"
#include "KvTestDatabase.h"
#include "KvToolBar.h"

namespace kvtest {

// Answers modal windows in order: each step waits until the active modal window is of its kind, then acts on it.
class ModalScript {
public:
    template <class Form>
    ModalScript& On(std::function<void(Form*)> act)
    {
        steps_.push_back({[](QWidget* w) { return dynamic_cast<Form*>(w) != nullptr; },
                          [act](QWidget* w) { act(dynamic_cast<Form*>(w)); }});
        return *this;
    }
    // A message box answered with the button.
    ModalScript& Box(TMsgDlgBtn button)
    {
        return On<TMsgForm>([button](TMsgForm* box) {
            TKvSpeedButton* b = box->Button(button);
            ASSERT_NE(b, nullptr);
            MouseClick(b, TPoint(b->Width() / 2, b->Height() / 2));
        });
    }

    // Runs Act, which shows modal windows, while the steps answer; afterwards every step must have run.
    void Run(const std::function<void()>& act)
    {
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        timer.start();
        act();
        timer.stop();
        EXPECT_EQ(next_, steps_.size()) << "steps left unanswered";
    }

    // The captions and texts of the message boxes answered, in order.
    std::vector<QString> boxCaptions;
    std::vector<QString> boxTexts;

private:
    struct Step {
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> act;
    };

    // A modal window left open after the last step (a step that failed half-way) is closed after a while, so that
    // the test fails instead of waiting for ever.
    void Tick()
    {
        if (next_ >= steps_.size()) {
            auto* form = dynamic_cast<TCustomForm*>(QApplication::activeModalWidget());
            if (!form || ++idleTicks_ < 400)
                return;
            ADD_FAILURE() << "a modal window was left open: " << form->Caption().toStdString();
            form->SetModalResult(mrCancel);
            idleTicks_ = 0;
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !steps_[next_].matches(modal))
            return;
        if (auto* box = dynamic_cast<TMsgForm*>(modal)) {
            boxCaptions.push_back(box->Caption());
            boxTexts.push_back(box->Message() ? box->Message()->Caption() : QString());
        }
        const Step& step = steps_[next_++];
        modal->activateWindow();
        (void)QTest::qWaitForWindowActive(modal);
        step.act(modal);
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int idleTicks_ = 0;
};

// Typing into a window: the keys go to the control that has the focus, as a user's would. Text outside Latin-1
// arrives as the input method would hand it over.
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

// A tool bar's button as the mouse clicks it.
inline void ClickToolButton(TKvToolBar* bar, int index)
{
    const TRect r = bar->Buttons().GetItem(index)->ButtonRect;
    MouseClick(bar, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
}

// A program folder of the test's own with the data module open on it, and a window whose client area holds pages.
class PagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Title = QStringLiteral("Quillmate");
        folders = {db.Path() + "/", db.Path() + "/"};
        dm = std::make_unique<TKvDModule>(folders, [this](const std::string& m) { errors.push_back(m); });
        ASSERT_TRUE(errors.empty()) << errors.front();
        window = Create<TFormBase2>(nullptr);
        window->SetBounds(20, 20, 760, 540);
        window->SetCaption(QStringLiteral("Quillmate"));
    }
    void TearDown() override
    {
        delete window;
        Pump(5);
        dm.reset();
    }

    // Makes the page as the page factory does, shows the window and lets it lay out.
    template <class Page>
    Page* Open(const QString& caption)
    {
        auto* page = new Page(window->KvFormClient1);
        page->SetParent(window->KvFormClient1);
        page->SetCaption(caption);
        window->Show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
        Pump(10);
        return page;
    }

    // Runs a statement through a connection of the test's own.
    void Exec(const std::string& sql, const std::vector<SqlValue>& values = {})
    {
        Own().ExecuteDirect(sql, values);
    }
    // The rows of a query as texts ("<null>" for NULL).
    std::vector<std::vector<std::string>> Rows(const std::string& sql, const std::vector<SqlValue>& values = {})
    {
        TLiteStatement s(Own(), sql);
        s.BindAll(values);
        std::vector<std::vector<std::string>> rows;
        while (s.Step()) {
            std::vector<std::string> row;
            for (int i = 0; i < s.ColumnCount(); ++i)
                row.push_back(Text(s.Column(i)));
            rows.push_back(row);
        }
        return rows;
    }
    static std::string Text(const SqlValue& v)
    {
        if (auto s = std::get_if<std::string>(&v))
            return *s;
        if (auto i = std::get_if<std::int64_t>(&v))
            return std::to_string(*i);
        if (auto d = std::get_if<double>(&v))
            return std::to_string(*d);
        return "<null>";
    }

    TLiteConnection& Own()
    {
        if (!own_) {
            own_ = std::make_unique<TLiteConnection>();
            own_->ClientLibrary = db.Engine();
            own_->Database = db.Database();
            own_->Password = DatabaseKey();
            own_->Connect();
        }
        return *own_;
    }

    DatabaseFolder db;
    TKvFolders folders;
    std::vector<std::string> errors;
    std::unique_ptr<TKvDModule> dm;
    TFormBase2* window = nullptr;

private:
    std::unique_ptr<TLiteConnection> own_;
};

} // namespace kvtest
