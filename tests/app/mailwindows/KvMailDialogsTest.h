// What the tests of the mail dialogs share: a program folder with the data module open on it (its settings hold
// one account, and the account dialogs are the settings' hooks), real clicks on controls and list rows, and real
// keys into the focused edit.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "KvAppWindowsTest.h"

#include "KvConfig.h"
#include "KvEdits.h"
#include "KvExpandList.h"
#include "KvFrmMailConfig.h"
#include "KvMsgDlgs.h"
#include "KvSkinManager.h"
#include "KvSpeedButton.h"

namespace kvmailtest {

inline void Click(TControl* control)
{
    kvtest::MouseClick(control, TPoint(control->Width() / 2, control->Height() / 2));
}

// Clicks a visible row of an expandable list.
inline void ClickRow(TKvExpandListBox* box, int row)
{
    const TRect& r = box->RowRects().at(size_t(row - box->TopIndex()));
    kvtest::MouseClick(box, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
}

// Types into whatever has the keyboard focus: Latin keys through the window, other characters as key text.
inline void Type(const QString& text)
{
    for (const QChar ch : text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (ch.unicode() < 128)
            QTest::keyClick(focus->window()->windowHandle(), ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Clicks into the edit, selects what it holds and types the text over it.
inline void TypeInto(TKvCustomEdit* edit, const QString& text)
{
    // A window manager gives a window its activation back when a message box over it closes; offscreen nobody does.
    QWidget* window = edit->window();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, kvtest::WaitLimitMs()));
    }
    kvtest::MouseClick(edit, TPoint(4, edit->ClientHeight() / 2));
    ASSERT_TRUE(kvtest::WaitFor([edit] { return edit->Focused(); })) << edit->Name().toStdString();
    QTest::keyClick(window->windowHandle(), Qt::Key_Home);
    QTest::keyClick(window->windowHandle(), Qt::Key_End, Qt::ShiftModifier);
    if (text.isEmpty())
        QTest::keyClick(window->windowHandle(), Qt::Key_Delete);
    else
        Type(text);
}

// Whether the control (or a widget inside it) has its window's focus.
inline bool HasFocus(TWinControl* control)
{
    QWidget* focus = control->window()->focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

inline TMailAccountForm SampleAccount(const std::string& address)
{
    TMailAccountForm f;
    f.EmailAddress = address;
    f.SMTPServer = "smtp.example.com";
    f.Pop3Server = "pop.example.com";
    f.Pop3Port = 995;
    f.SMTPPort = 465;
    f.POP3SSL = true;
    f.SMTPSSL = true;
    f.PWD = "pw";
    f.userName = "张三";
    f.Company = "明远贸易";
    f.RecivePlace = "reply@example.com";
    f.AlsoSendTo = "boss@example.com";
    f.MimeMailFormat = true;
    f.AutoEncode = true;
    f.ReciveDelete = true;
    f.IntervalChecked = true;
    f.IntervalValue = 20;
    f.OtherPop3 = {{"家里", "pop.home.cn", "me@home.cn", "pw1", 995, true, false},
                   {"工作", "pop.work.cn", "me@work.cn", "pw2", 110, false, true}};
    return f;
}

class MailDialogs : public kvtest::AppWindows {
protected:
    void SetUp() override
    {
        KvSkinManagerInitialization();
        kvtest::AppWindows::SetUp();
        settings = dm->ProgConfig();
        ASSERT_NE(settings, nullptr);
        settings->AddMailAccountFrom(SampleAccount("taken@example.com"));
        InstallMailAccountDialogs(*settings);
    }
    void TearDown() override
    {
        TKvProgConfig::RunAccountDialog = nullptr;
        TKvProgConfig::RunEditAccountDialog = nullptr;
        kvtest::AppWindows::TearDown();
        // The skin images and the hint windows they keep go while the application still stands.
        KvSkinManagerFinalization();
    }

    TKvProgConfig* settings = nullptr;
    kvtest::ModalScript script;
};

// Shows the window modally while the script answers it and the windows it opens.
template <class Form>
TModalResult ShowModally(kvtest::ModalScript& script, Form* form)
{
    return script.Run<TModalResult>([form] { return form->ShowModal(); });
}

// The program's box of an error or a notice (the script keeps its caption and text): a click on its OK.
inline void PressOk(kvtest::ModalScript& script)
{
    script.On<TMsgForm>([](TMsgForm* box) {
        TKvSpeedButton* ok = box->Button(mbOK);
        ASSERT_NE(ok, nullptr);
        Click(ok);
    });
}

} // namespace kvmailtest
