// The receive dialog on a real X server of 1024 x 768 (the test's own Xvfb), without a window manager and with one
// (openbox): a receive that leaves sixty messages over the size ceiling on the server keeps the dialog inside the
// screen, its progress bar and "完成" in sight, its state telling how many were left, while the "消息" box lists each
// of them: more lines than the screen has room for, so the box lies inside the screen with its "确定" and its text
// scrolls to the last of them with the X server's keys. What the screen shows is kept under the build's test-output
// folder. The test starts its Xvfb (and the window manager) and runs the cases of this program again under them.
#include "KvControlsTest.h"
#include "KvXvfbCases.h"
#include "KvMailWindowsTest.h"
#include "KvMsgBoxTest.h"
#include "KvXdo.h"

#include "KvFrmGetMails.h"
#include "KvLabel.h"
#include "KvProgressBar.h"
#include "KvSpeedButton.h"

#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using kvtest::PeerConnection;
using kvtest::Pop3Script;
using kvtest::ScriptedPeer;

constexpr int kLeft = 60;  // the messages over the ceiling

class ReceiveDialogXvfb : public ::testing::TestWithParam<kvtest::Desktop> {};

TEST_P(ReceiveDialogXvfb, UnderARealXServer)
{
    kvtest::RunOnDesktop(GetParam(), "XvfbChildReceiveDialog.*", "receive-dialog-xvfb-");
}

INSTANTIATE_TEST_SUITE_P(Desktops, ReceiveDialogXvfb, kvtest::Desktops(), kvtest::DesktopName);

class XvfbChildReceiveDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        KV_ONLY_IN_XVFB_CHILD();
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
        setenv("XDG_CACHE_HOME", view.Path().c_str(), 1);
        setenv("QUILLMATE_MAIL_CEILING_MB", "1", 1);
        page.ListedInbox = account.Config->EmailAddress();
        // The main window the dialog is centred on, as the program places it on this screen.
        main = kvtest::MakeForm(Bounds(112, 84, 800, 600));
        main->Position = poDesigned;
        Application->SetMainForm(main.get());
        main->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main->windowHandle(), kvtest::WaitLimitMs()));
    }
    void TearDown() override
    {
        if (!kvtest::InXvfbChild())
            return;
        delete dialog.data();
        Application->SetMainForm(nullptr);
        main.reset();
        unsetenv("QUILLMATE_MAIL_CEILING_MB");
        unsetenv("XDG_CACHE_HOME");
    }
    static std::string Shot(const std::string& name)
    {
        const std::string path =
            kvtest::BinaryDir() + "/test-output/receive-dialog-" + kvtest::DesktopOfTheRun() + "-" + name + ".png";
        EXPECT_TRUE(kvtest::XDisplay(std::getenv("DISPLAY")).Screenshot(path)) << path;
        return path;
    }

    // The dialog's frame where the X server has it, once it is where and as large as the dialog says.
    QRect FrameOnScreen(const char* caption)
    {
        kvtest::XDisplay x(std::getenv("DISPLAY"));
        QRect frame;
        EXPECT_TRUE(kvtest::WaitFor([&] {
            const kvtest::XWindowGeometry g = x.Geometry(x.WaitForWindow(caption));
            frame = QRect(g.x, g.y, g.width, g.height);
            return frame.size() == QSize(dialog->Width(), dialog->Height()) &&
                   frame.topLeft() == dialog->mapToGlobal(QPoint(0, 0));
        })) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        return frame;
    }
    // A control of the dialog where it is on the screen.
    QRect OnScreen(TControl* control) const
    {
        const TRect r = control->BoundsRect();
        return QRect(dialog->mapToGlobal(QPoint(r.Left, r.Top)), QSize(r.Width(), r.Height()));
    }
    // The dialog, its button, bar and counts are inside the screen.
    void ExpectInsideTheScreen(const char* caption)
    {
        const QRect screen(0, 0, 1024, 768);
        const QRect frame = FrameOnScreen(caption);
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                            << frame.height();
        for (TControl* control : std::initializer_list<TControl*>{dialog->KvSpeedButton1, dialog->KvProgressBar1,
                                                                  dialog->KvLabel4})
            EXPECT_TRUE(screen.contains(OnScreen(control))) << control->Name().toStdString();
    }

    kvtest::TempDir view, mail;
    kvtest::TestAccount account;
    kvtest::FakeMailPage page;
    std::unique_ptr<TForm> main;
    QPointer<TFrmGetMails> dialog;
};

TEST_F(XvfbChildReceiveDialog, SixtyMessagesLeftOnTheServerKeepTheDialogAndTheBoxInsideTheScreen)
{
    Pop3Script script;
    for (int n = 1; n <= kLeft; ++n) {
        script.Messages.emplace_back("U" + std::to_string(n), "never sent");
        script.Huge[n] = std::int64_t{3} << 20;
    }
    script.Messages.emplace_back("U" + std::to_string(kLeft + 1), kvtest::TestMessage(kLeft + 1));
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServePop3(c, script); });
    // The "消息" box at the end is read to its last line and answered with Enter.
    std::vector<QString> told;
    QTimer answer;
    bool reading = false;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<TMsgForm*>(QApplication::activeModalWidget());
        if (reading || !box || !box->isVisible() || box->ModalResult() != mrNone) return;
        reading = true;
        kvtest::EndModalOnFatalFailure guard(box);
        told.push_back(box->Message() ? box->Message()->Caption() : QString());
        kvtest::XDisplay x(std::getenv("DISPLAY"));
        ASSERT_TRUE(kvtest::HasTheXKeys(x, box));
        kvtest::ExpectBoxInsideTheScreen(x, box, QRect(0, 0, 1024, 768));
        (void)kvtest::PaintPending(box);
        Shot("box");
        kvtest::ScrollToTheLastLineByKeys(x, box);
        (void)kvtest::PaintPending(box);
        Shot("box-last-lines");
        x.Key("Return");
        EXPECT_TRUE(kvtest::WaitFor([box] { return box->ModalResult() == mrOk; })) << "Enter is 确定";
        reading = false;
    });
    answer.start(5);

    account.Config->SetPop3Port(peer.Port());
    dialog = Create<TFrmGetMails>(nullptr, false);
    dialog->CurMailFrame = &page;
    dialog->BeginReceive(*account.Config, mail.Path());
    ASSERT_TRUE(kvtest::WaitFor([&] { return dialog && dialog->KvSpeedButton1->Caption() == "完成"; }));
    ASSERT_TRUE(kvtest::WaitFor([&] { return !told.empty(); }));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].split(QLatin1Char('\n')).size(), kLeft) << "the box names each message left";
    EXPECT_EQ(dialog->KvLabel3->Caption(), QStringLiteral("%1封邮件过大，已留在服务器上").arg(kLeft));
    EXPECT_EQ(dialog->KvLabel4->Caption(), "共1，还剩：0");
    EXPECT_EQ(page.Mails.size(), 1u);

    ExpectInsideTheScreen("^收取完成$");
    ASSERT_TRUE(kvtest::PaintPending(dialog.data()));
    Shot("60-left");
}

// A download refused with a reply longer than the screen has lines: the state shows what the screen holds of it, and
// the dialog ends at the screen's bottom with its button and bar in sight.
TEST_F(XvfbChildReceiveDialog, AStateLongerThanTheScreenKeepsTheDialogInsideIt)
{
    Pop3Script script;
    script.Messages = {{"U1", kvtest::TestMessage(1)}};
    script.RefusedRetr = {1};
    script.RetrRefusal = "-ERR";
    for (int i = 0; i < 120; ++i) script.RetrRefusal += " part-" + std::to_string(i) + " of the mailbox is locked;";
    ScriptedPeer peer([&](PeerConnection& c) { kvtest::ServePop3(c, script); });
    account.Config->SetPop3Port(peer.Port());
    dialog = Create<TFrmGetMails>(nullptr, false);
    dialog->CurMailFrame = &page;
    dialog->BeginReceive(*account.Config, mail.Path());
    ASSERT_TRUE(kvtest::WaitFor([&] { return dialog && dialog->KvSpeedButton1->Caption() == "完成"; }));
    EXPECT_EQ(dialog->KvLabel3->Caption(), "第1封邮件下载失败：" + QString::fromStdString(script.RetrRefusal));
    EXPECT_GT(dialog->Height(), 768 - dialog->KvLabel3->Canvas().TextHeight("Ag"));
    EXPECT_LE(dialog->Height(), 768);
    ExpectInsideTheScreen("^收取完成$");
    ASSERT_TRUE(kvtest::PaintPending(dialog.data()));
    Shot("long-state");
}

}  // namespace
