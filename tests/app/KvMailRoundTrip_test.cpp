// The whole program's mail through its windows, on an X display of the test's own without a window manager, driven
// with real keys and clicks: the tip of the day above the main window at start; a mail account made in the account
// dialog; a mail with a picture and an attachment written in the compose window and sent to a local SMTP server
// (aiosmtpd); the same bytes received from a local Dovecot into the mail page, opened and replied to; then a send
// that cannot reach its server, whose error box stays above the compose window and is answered with the mouse.
// Each step waits for what the screen shows (a window by its name, a region that changes), never for a fixed time.
// Screenshots of the steps are kept under the build's test-output folder. Also the help that F1 opens over the modal
// lead search, usable at once.
#include <QImage>

#include "KvConfig.h"
#include "KvProgramOnXvfb.h"
#include "KvDovecotServer.h"
#include "KvTestServers.h"
#include "KvTestSupport.h"
#include "KvXdo.h"

#include <gtest/gtest.h>

namespace {

using kvtest::program::kAccount;
using kvtest::program::kAdvanced;
using kvtest::program::kCompose;
using kvtest::program::kErrorBox;
using kvtest::program::kMain;
using kvtest::program::kTip;
const char* const kReceive = "^收取";

const char* const kAddress = "sales@example.org";
const char* const kPassword = "mail-secret";

class QuillmateMail : public ::testing::Test, public kvtest::ProgramOnXvfb {
protected:
    QuillmateMail() : ProgramOnXvfb("quillmate-mail-") {}
    void SetUp() override { ASSERT_TRUE(PrepareProgramFolder()); }
    void TearDown() override { StopProgram(); }

    // The program on the display; the local Dovecot offers STLS, and its certificate is trusted.
    void SignIn() { ProgramOnXvfb::SignIn({{"SSL_CERT_FILE", kvtest::SharedTestCertificates().caFile}}); }

    // Waits until that part of the display differs from what it was (a page opened, a list filled).
    bool RegionChanges(const std::string& window, const QRect& inWindow, const QImage& before,
                       const std::string& name)
    {
        return kvtest::WaitUntil([&] { return Region(window, inWindow, name) != before; });
    }
    // Waits until the compose window's editor is ready: its format buttons show the state at the caret, "左对齐"
    // pressed (its fill unlike the bar's). The page may get there before or after the click into it.
    bool EditorReady(const std::string& name)
    {
        // A row through the format buttons: the fill of "左对齐" at its left, the bar beside the next button at its
        // right.
        const QRect alignLeftRow(433, 213, 25, 1);
        return kvtest::WaitUntil([&] {
            const QImage row = Region(Window(kCompose), alignLeftRow, name);
            return row.pixel(0, 0) != row.pixel(row.width() - 1, 0);
        });
    }
    void DoubleClickIn(const char* namePattern, int dx, int dy)
    {
        const std::string window = Window(namePattern);
        const kvtest::XWindowGeometry g = x.Geometry(window);
        x.DoubleClick(g.x + dx, g.y + dy);
    }
    // The same into a number edit: what it holds is replaced (Ctrl+A selects it all).
    void ReplaceAt(const char* namePattern, int dx, int dy, const std::string& text)
    {
        ClickIn(namePattern, dx, dy);
        x.Key("ctrl+a");
        x.Type(text);
    }
    // A menu opened by a click (of the menu bar, a drop-down button), then its item clicked once the menu shows
    // where it opens; Menu is where it opens, in the window's coordinates.
    void ChooseFromMenu(const char* namePattern, QPoint opener, QRect menu, QPoint item, const std::string& name)
    {
        const std::string window = Window(namePattern);
        const QImage before = Region(window, menu, name + "-closed");
        ClickIn(namePattern, opener.x(), opener.y());
        ASSERT_TRUE(RegionChanges(window, menu, before, name + "-open")) << name;
        ClickIn(namePattern, item.x(), item.y());
    }
    // Answers a file chooser with a path typed into its name field.
    void ChooseFile(const std::string& path)
    {
        const std::string chooser = x.WaitForWindow("^(Open|打开)$");
        ASSERT_FALSE(chooser.empty()) << Log();
        x.Focus(chooser);
        x.Type(path);
        x.Key("Return");
        EXPECT_TRUE(x.WaitUntilGone("^(Open|打开)$"));
    }
};

// Where things are, in their windows' own coordinates (the program draws every window at a fixed size).
namespace at {
using namespace kvtest::program::at;
// The main window: its menu "系统" and its "退出", the tool bar's "邮件管理", the page bar under the pages.
const QPoint kSystemMenu(21, 38), kExit(51, 147), kMailPage(72, 71);
const QRect kSystemMenuOpen(8, 50, 110, 112), kPageBar(130, 524, 580, 24);
// The mail page inside the main window: its tool bar, the list of mails, the preview.
const QPoint kReceive(268, 144), kWrite(362, 144), kWriteHtml(402, 178), kFirstMail(480, 212);
const QRect kWriteMenuOpen(345, 168, 110, 62), kMailList(245, 186, 470, 130), kPreview(245, 350, 470, 170);
// The account dialog's "确定".
const QPoint kAccountOk(373, 320);
// The advanced dialog's port edits and "确定".
const QPoint kSmtpPort(176, 82), kPop3Port(176, 143), kAdvancedOk(174, 236);
// The compose window: the To field, the menu "插入" and its items, the format buttons, the attachment list.
const QPoint kTo(438, 143), kInsertMenu(90, 39), kInsertPicture(129, 99), kAddAttachment(129, 119);
const QRect kInsertMenuOpen(75, 50, 110, 80), kAttachments(5, 420, 400, 24);
// The error box's "确定".
const int kErrorOkY = 107; // the box fits its message; its button stays in the middle
} // namespace at

TEST_F(QuillmateMail, AMailWithAPictureAndAnAttachmentGoesOutComesBackIsRepliedToAndAFailedSendIsAnswered)
{
    kvtest::SmtpTestServer smtp;
    kvtest::DovecotTestServer dovecot;
    dovecot.AddUser(kAddress, kPassword);
    const std::string picture = dir.File("red.png");
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(picture), "PNG"));
    const std::string attachment = dir.File("quote.txt");
    kvtest::WriteFile(attachment, "price list\r\n");

    ASSERT_NO_FATAL_FAILURE(SignIn());

    // The tip of the day comes above the main window: its "关闭" takes the click, with no window raised by hand.
    ASSERT_FALSE(Window(kTip).empty());
    Shot("01-tip-at-start");
    ClickIn(kTip, at::kTipClose.x(), at::kTipClose.y());
    ASSERT_TRUE(x.WaitUntilGone(kTip)) << "the tip lies behind the main window";

    // "工具配置" > "邮箱配置": the account, with the local servers' ports in the advanced dialog.
    ChooseFromMenu(kMain, at::kToolsMenu, at::kToolsMenuOpen, at::kMailSettings, "02-tools-menu");
    ASSERT_FALSE(Window(kAccount).empty());
    TypeAt(kAccount, at::kName.x(), at::kName.y(), "Sales");
    TypeAt(kAccount, at::kAddress.x(), at::kAddress.y(), kAddress);
    ClickIn(kAccount, at::kServersSection.x(), at::kServersSection.y());
    TypeAt(kAccount, at::kSmtpServer.x(), at::kSmtpServer.y(), "127.0.0.1");
    TypeAt(kAccount, at::kPop3Server.x(), at::kPop3Server.y(), "127.0.0.1");
    TypeAt(kAccount, at::kPassword.x(), at::kPassword.y(), kPassword);
    ClickIn(kAccount, at::kAdvanced.x(), at::kAdvanced.y());
    ASSERT_FALSE(Window(kAdvanced).empty());
    ReplaceAt(kAdvanced, at::kSmtpPort.x(), at::kSmtpPort.y(), smtp.PortText());
    ReplaceAt(kAdvanced, at::kPop3Port.x(), at::kPop3Port.y(), dovecot.PortText());
    Shot("03-account-ports");
    ClickIn(kAdvanced, at::kAdvancedOk.x(), at::kAdvancedOk.y());
    ASSERT_TRUE(x.WaitUntilGone(kAdvanced));
    Shot("04-account");
    ClickIn(kAccount, at::kAccountOk.x(), at::kAccountOk.y());
    ASSERT_TRUE(x.WaitUntilGone(kAccount));

    // The mail page, then "撰写" > "HTML邮件".
    {
        const std::string main = Window(kMain);
        const QImage bar = Region(main, at::kPageBar, "05-page-bar");
        ClickIn(kMain, at::kMailPage.x(), at::kMailPage.y());
        ASSERT_TRUE(RegionChanges(Window(kMain), at::kPageBar, bar, "05-mail-page")) << Log();
    }
    ChooseFromMenu(kMain, at::kWrite, at::kWriteMenuOpen, at::kWriteHtml, "06-write-menu");
    const std::string compose = Window(kCompose);
    ASSERT_FALSE(compose.empty());

    // To, subject and a line of text, typed once the editor is ready.
    TypeAt(kCompose, at::kTo.x(), at::kTo.y(), "buyer@example.com");
    TypeAt(kCompose, at::kSubject.x(), at::kSubject.y(), "Quote 7");
    {
        ClickIn(kCompose, at::kBody.x(), at::kBody.y());
        ASSERT_TRUE(EditorReady("07-editor-ready"));
        const QImage body = Region(Window(kCompose), at::kBodyText, "07-body-empty");
        x.Type("Dear buyer, the quote.");
        ASSERT_TRUE(RegionChanges(Window(kCompose), at::kBodyText, body, "07-body-typed"));
    }
    // "插入" > "普通图片": the picture dialog takes the file and Enter.
    ChooseFromMenu(kCompose, at::kInsertMenu, at::kInsertMenuOpen, at::kInsertPicture, "08-insert-menu");
    const std::string pictureDialog = x.WaitForWindow("^图片$");
    ASSERT_FALSE(pictureDialog.empty());
    x.Focus(pictureDialog);
    x.Type(picture);
    x.Key("Return");
    ASSERT_TRUE(x.WaitUntilGone("^图片$")) << "Enter is the dialog's 确定";
    // "插入" > "添加附件": the file chooser.
    {
        const QImage list = Region(Window(kCompose), at::kAttachments, "09-no-attachment");
        ChooseFromMenu(kCompose, at::kInsertMenu, at::kInsertMenuOpen, at::kAddAttachment, "09-insert-menu");
        ChooseFile(attachment);
        ASSERT_TRUE(RegionChanges(Window(kCompose), at::kAttachments, list, "09-attachment"));
    }
    Shot("10-compose");

    // "发送": the mail reaches the SMTP server with its text, its picture and its attachment.
    ClickIn(kCompose, at::kSend.x(), at::kSend.y());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return smtp.Mails().size() == 1; })) << smtp.Log() << Log();
    const kvtest::ReceivedMail sent = smtp.Mails()[0];
    EXPECT_NE(sent.envelope.find("RCPT TO:<buyer@example.com>"), std::string::npos) << sent.envelope;
    EXPECT_NE(sent.data.find("Subject: Quote 7"), std::string::npos);
    EXPECT_NE(sent.data.find("Dear buyer, the quote."), std::string::npos);
    EXPECT_NE(sent.data.find("image/png"), std::string::npos) << "the picture goes inline";
    EXPECT_NE(sent.data.find("quote.txt"), std::string::npos) << "the attachment goes along";
    const std::string progress = Window(kReceive);
    ASSERT_FALSE(progress.empty());
    Shot("11-sent");
    ClickProgressButton(kReceive);
    ASSERT_TRUE(x.WaitUntilGone(kReceive));
    ClickIn(kCompose, at::kComposeClose.x(), at::kComposeClose.y());
    ASSERT_TRUE(x.WaitUntilGone(kCompose));

    // The same bytes wait in the account's Dovecot mailbox: "收取" brings them into the page's list.
    dovecot.AddMessage(kAddress, sent.data);
    {
        const std::string main = Window(kMain);
        const QImage list = Region(main, at::kMailList, "12-list-empty");
        ClickIn(kMain, at::kReceive.x(), at::kReceive.y());
        ASSERT_FALSE(x.WaitForWindow("^收取完成$").empty()) << dovecot.Log() << Log();
        ClickProgressButton("^收取完成$");
        ASSERT_TRUE(x.WaitUntilGone(kReceive));
        ASSERT_TRUE(RegionChanges(Window(kMain), at::kMailList, list, "12-list-received"));
        EXPECT_TRUE(dovecot.Messages(kAddress).size() == 1) << "kept on the server as the account says";
    }
    // Opened: a click on it shows it in the preview.
    {
        const QImage preview = Region(Window(kMain), at::kPreview, "13-preview-empty");
        ClickIn(kMain, at::kFirstMail.x(), at::kFirstMail.y());
        ASSERT_TRUE(RegionChanges(Window(kMain), at::kPreview, preview, "13-opened"));
    }
    // The mail's own menu (a right click on it) > "回复邮件": the compose window addressed to the sender with the
    // subject quoted.
    {
        const std::string main = Window(kMain);
        const QRect menu(at::kFirstMail.x(), at::kFirstMail.y(), 100, 30);
        const QImage before = Region(main, menu, "14-reply-menu-closed");
        ClickIn(kMain, at::kFirstMail.x(), at::kFirstMail.y(), 3);
        ASSERT_TRUE(RegionChanges(main, menu, before, "14-reply-menu-open"));
        ClickIn(kMain, at::kFirstMail.x() + 40, at::kFirstMail.y() + 12);
    }
    ASSERT_FALSE(Window(kCompose).empty());
    {
        ClickIn(kCompose, at::kBody.x(), at::kBody.y());
        ASSERT_TRUE(EditorReady("15-editor-ready"));
        const QImage body = Region(Window(kCompose), at::kBodyText, "15-body-empty");
        x.Type("Thanks.");
        ASSERT_TRUE(RegionChanges(Window(kCompose), at::kBodyText, body, "15-body-typed"));
    }
    Shot("15-reply");
    ClickIn(kCompose, at::kSend.x(), at::kSend.y());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return smtp.Mails().size() == 2; })) << smtp.Log() << Log();
    const kvtest::ReceivedMail reply = smtp.Mails()[1];
    EXPECT_NE(reply.envelope.find(std::string("RCPT TO:<") + kAddress + ">"), std::string::npos) << reply.envelope;
    EXPECT_NE(reply.data.find("Thanks."), std::string::npos);
    EXPECT_NE(reply.data.find("Subject: =?"), std::string::npos) << "回复“Quote 7” goes encoded";
    ASSERT_FALSE(Window(kReceive).empty());
    ClickProgressButton(kReceive);
    ASSERT_TRUE(x.WaitUntilGone(kReceive));

    // The server goes: the next send fails, and its "错误" box stays above the compose window when that comes
    // forward at the send's end, so the mouse answers it.
    smtp.Stop();
    ClickIn(kCompose, at::kSend.x(), at::kSend.y());
    ASSERT_FALSE(x.WaitForWindow(kErrorBox).empty()) << Log();
    ASSERT_FALSE(x.WaitForWindow("^收取邮件$").empty());
    Shot("16-failed-send");
    {
        const std::string box = Window(kErrorBox);
        const kvtest::XWindowGeometry g = x.Geometry(box);
        x.Click(g.x + g.width / 2, g.y + at::kErrorOkY);
    }
    EXPECT_TRUE(x.WaitUntilGone(kErrorBox)) << "the box lies behind another window";
    // The dialog's state holds the whole error: the dialog may have grown under it.
    ClickProgressButton(kReceive);
    ASSERT_TRUE(x.WaitUntilGone(kReceive));
    ClickIn(kCompose, at::kComposeClose.x(), at::kComposeClose.y());
    ASSERT_TRUE(x.WaitUntilGone(kCompose));
    Shot("17-page");

    // "系统" > "退出" ends the program, which writes the account into its settings.
    ChooseFromMenu(kMain, at::kSystemMenu, at::kSystemMenuOpen, at::kExit, "18-system-menu");
    EXPECT_EQ(program->Wait(), 0) << Log();
    TKvProgConfig settings(dir.File("Config.Data"));
    ASSERT_EQ(settings.GetMailConfigCount(), 1);
    EXPECT_EQ(settings.GetMailConfig(0)->EmailAddress(), kAddress);
    EXPECT_EQ(settings.GetMailConfig(0)->SMTPPort(), smtp.Port());
    EXPECT_EQ(settings.GetMailConfig(0)->Pop3Port(), dovecot.Port());
}

// The lead search is modal; the help its F1 opens comes above it and takes the mouse at once: its links and its
// close button work while the search is still up. A suite of its own.
class QuillmateWindows : public QuillmateMail {};

TEST_F(QuillmateWindows, TheHelpThatF1OpensOverTheLeadSearchWorksAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_FALSE(Window(kTip).empty());
    ClickIn(kTip, at::kTipClose.x(), at::kTipClose.y());
    ASSERT_TRUE(x.WaitUntilGone(kTip));

    ClickIn(kMain, 172, 71); // "商机搜寻"
    const std::string search = Window("^商机搜寻$");
    ASSERT_FALSE(search.empty());
    x.Focus(search);
    x.Key("F1");
    const std::string help = Window("^帮助$");
    ASSERT_FALSE(help.empty()) << Log();
    // The topic shows: dark text on the page's light ground. The windows below, seen through the help until it
    // paints, have a title bar across that part.
    const QRect page(20, 60, 400, 60);
    Region(help, page, "help-0-blank");
    EXPECT_TRUE(kvtest::WaitUntil([&] {
        const QImage now = Region(Window("^帮助$"), page, "help-1-topic");
        int light = 0, dark = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x) {
                const int gray = qGray(now.pixel(x, y));
                light += gray > 200;
                dark += gray < 100;
            }
        return dark > 0 && light * 10 >= now.width() * now.height() * 8;
    })) << "the topic never showed";
    Shot("help-2-over-lead-search");
    // Its close button, clicked with the mouse while the search is modal.
    const kvtest::XWindowGeometry g = x.Geometry(Window("^帮助$"));
    x.Click(g.x + g.width - 27, g.y + 9);
    EXPECT_TRUE(x.WaitUntilGone("^帮助$")) << "the help takes no input while the search is up";
    EXPECT_FALSE(x.Windows("^商机搜寻$").empty());
    ClickIn("^商机搜寻$", 659, 7); // the search's close button
    ASSERT_TRUE(x.WaitUntilGone("^商机搜寻$"));
    ClickIn(kMain, 368, 71); // "退出"
    EXPECT_EQ(program->Wait(), 0) << Log();
}

} // namespace
