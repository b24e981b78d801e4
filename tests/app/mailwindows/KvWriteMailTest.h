// What the tests of the compose window share: one window with the real HTML editor for every case of a test program
// (the browser engine starts once), an account made in code, and the user's hands: clicks on the tool bars, the
// menu bar and the progress dialog, typing into the editor, and modal dialogs driven as they come up.
#pragma once

#include "KvControlsTest.h"
#include "KvMailWindowsTest.h"
#include "KvTestWaits.h"

#include "Dialogs.h"
#include "KvComponent.h"
#include "KvEdits.h"
#include "KvFrmGetMails.h"
#include "KvFrmSkin.h"
#include "KvFrmWriteMail.h"
#include "KvHtmlEditor.h"
#include "KvListView.h"
#include "KvSkinCombobox.h"
#include "KvSpeedButton.h"
#include "KvSplitter.h"
#include "KvTestServers.h"
#include "KvToolBar.h"

#include <QInputMethodEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace kvtest {

// Runs act once on the first modal form of type T that comes up while it lives.
template <class T>
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(T*)> act) : act_(std::move(act))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* form = dynamic_cast<T*>(QApplication::activeModalWidget());
            if (acted_ || !form || !form->isVisible()) return;
            acted_ = true;
            (void)QTest::qWaitForWindowExposed(form, kvtest::WaitLimitMs());
            // A check of Act that fails ends the form's modal run, so the test goes on to its end.
            EndModalOnFatalFailure guard(form);
            act_(form);
        });
        timer_.start();
    }
    bool Acted() const { return acted_; }

private:
    QTimer timer_;
    std::function<void(T*)> act_;
    bool acted_ = false;
};

inline TPoint CentreOf(const TRect& r) { return TPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2); }
inline TPoint CentreOf(const TControl* control) { return TPoint(control->Width() / 2, control->Height() / 2); }

// A click on a tool bar's button, the pointer coming from elsewhere (a move to where it already is brings no event).
inline void ClickToolButton(TKvToolBar* bar, int index)
{
    const TRect r = bar->Buttons().GetItem(index)->ButtonRect;
    const TPoint centre = CentreOf(r);
    MouseMove(bar, TPoint(centre.x(), bar->Height() - 1));
    MouseMove(bar, centre);
    MouseClick(bar, centre);
}

// A click on an item of an open pop-up menu, the pointer moved onto it first.
inline void ClickMenuItem(TKvMenuItem* item)
{
    ASSERT_NE(item->OwnerWindow, nullptr) << item->Caption().toStdString();
    MouseMove(item->OwnerWindow, CentreOf(item->ItemRect));
    MouseClick(item->OwnerWindow, CentreOf(item->ItemRect));
}

// The item of a menu by its caption, or nullptr.
inline TKvMenuItem* MenuItemCalled(TKvMenuItem* parent, const QString& caption)
{
    for (int i = 0; i < parent->GetCount(); ++i)
        if (parent->GetItem(i)->Caption() == caption) return parent->GetItem(i);
    return nullptr;
}

// Text as an input method commits it, sent to the given input widget.
inline void CommitText(QWidget* input, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(input, &event);
}

class WriteMailWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        files = new TempDir();
        setenv("XDG_CACHE_HOME", files->File("cache").c_str(), 1);
        // Servers of the tests present certificates of the test CA.
        setenv("SSL_CERT_FILE", SharedTestCertificates().caFile.c_str(), 1);
        account = new TestAccount("bob@example.com");
        TFrmWriteMail::ProgramFolder = QString::fromStdString(ProgramDir());
        window = OpenWindow();
    }
    static void TearDownTestSuite()
    {
        delete window;
        delete account;
        delete files;
        TOpenDialog::Answer = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(window, nullptr);
        TOpenDialog::Answer = nullptr;
        window->EdtSEndTo->SetText(QString());
        window->EdtCs->SetText(QString());
        window->EdtSubject->SetText(QString());
        if (!window->HtmlShown()) window->SwitchToHtml();
        window->KvHtmlEditor1->WriteHtml("<html><head></head><body></body></html>");
        window->ListViewAttach->ListItems().Clear();
        window->ListViewAttach->Hide();
        window->KvSplitter1->Hide();
    }
    void TearDown() override { CloseProgressDialog(); }

    // A compose window as an opener makes it, shown, its editor loaded.
    static TFrmWriteMail* OpenWindow()
    {
        auto* made = Create<TFrmWriteMail>(Application);
        made->Account = account->Config.get();
        made->KvSkinCombobox1->Items().Add(QStringLiteral("bob@example.com"));
        made->KvSkinCombobox1->SetItemIndex(0);
        made->Show();
        (void)QTest::qWaitForWindowExposed(made, kvtest::WaitLimitMs());
        EXPECT_TRUE(WaitFor([made] { return made->KvHtmlEditor1->GetEmbeddedWB()->IsLoaded(); }));
        return made;
    }

    static void ActivateWindow()
    {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window, kvtest::WaitLimitMs());
    }
    static TKVEmWeb* Browser() { return window->KvHtmlEditor1->GetEmbeddedWB(); }
    static QWidget* EditorInput() { return Browser()->View()->focusProxy(); }
    // Types text into the editor as an input method commits it.
    static void TypeIntoEditor(const QString& text)
    {
        ActivateWindow();
        Browser()->View()->setFocus();
        CommitText(EditorInput(), text);
        ASSERT_TRUE(WaitFor([&] { return Browser()->GetBodyText().contains(text); }));
    }
    // A mail ready to go: one recipient, a subject, a line of text.
    static void WriteShortMail(const QString& subject = QStringLiteral("hello"))
    {
        window->EdtSEndTo->SetText("a@x.com");
        window->EdtSubject->SetText(subject);
        TypeIntoEditor(QStringLiteral("text of ") + subject);
    }

    // The dialog of the last send, closed by its button once it reads "完成".
    static void CloseProgressDialog()
    {
        QPointer<TFrmGetMails> last = window ? window->ProgressDialog() : nullptr;
        if (!last) return;
        if (last->KvSpeedButton1->Caption() != "完成") return;
        MouseClick(last->KvSpeedButton1, CentreOf(last->KvSpeedButton1));
        ASSERT_TRUE(WaitFor([&] { return last.isNull(); }));
    }
    // The "发送" button, clicked with the mouse, the last send's dialog closed first.
    static void ClickSend()
    {
        CloseProgressDialog();
        ClickToolButton(window->KvToolBar1, 0);
    }
    // The send ended: the thread is gone and the dialog's button reads "完成".
    static bool SendEnded()
    {
        return WaitFor(
            [] {
                return !window->ThreadRunning() && window->ProgressDialog() &&
                       window->ProgressDialog()->KvSpeedButton1->Caption() == "完成";
            });
    }
    // The dialog's "取消", clicked with the mouse while the send runs.
    static void CancelSend()
    {
        QPointer<TFrmGetMails> dialog = window->ProgressDialog();
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->KvSpeedButton1->Caption(), "取消");
        MouseClick(dialog->KvSpeedButton1, CentreOf(dialog->KvSpeedButton1));
    }
    static void PointAt(int smtpPort, bool ssl = false)
    {
        account->Config->SetSMTPPort(smtpPort);
        account->Config->SetSMTPSSL(ssl);
        account->Config->SetPWD("S3cret-pw");
    }
    // An entry of the window's menu bar opened with the mouse, then its item clicked.
    static void ChooseMenu(const QString& entry, const QString& item)
    {
        ActivateWindow();
        ChooseMenuOf(window, entry, item);
    }
    // The same on another compose window, as it stands: nothing waits for it to become active.
    static void ChooseMenuOf(TFrmWriteMail* on, const QString& entry, const QString& item)
    {
        ChooseMenuIn(on->KvMenuBar1, entry, item);
    }
    // The same on the menu bar of any window.
    static void ChooseMenuIn(TKvMenuBar* bar, const QString& entry, const QString& item)
    {
        int index = -1;
        for (int i = 0; i < bar->EntryCount(); ++i)
            if (bar->Entry(i).Menu->Items()->Caption() == entry) index = i;
        ASSERT_GE(index, 0) << entry.toStdString();
        MouseMove(bar, TPoint(bar->Width() - 5, 5));
        MouseClick(bar, CentreOf(bar->Entry(index).ItemRect));
        ASSERT_TRUE(bar->MenuOpen());
        TKvMenuItem* chosen = MenuItemCalled(bar->Entry(index).Menu->Items(), item);
        ASSERT_NE(chosen, nullptr) << item.toStdString();
        ClickMenuItem(chosen);
        ASSERT_FALSE(bar->MenuOpen());
    }

    static inline TempDir* files = nullptr;
    static inline TestAccount* account = nullptr;
    static inline TFrmWriteMail* window = nullptr;
    BoxAnswerer boxes;
};

}  // namespace kvtest
