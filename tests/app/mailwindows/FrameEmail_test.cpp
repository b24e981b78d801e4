// The mail manager page on the real browser engine, driven by real clicks: the account tree and the store it opens,
// the mail list with its groups, marks and drawing, the preview, the attachments, reply and delete; and the page's
// texts as a table.
#include <QBuffer>
#include <QFontMetrics>
#include <QFile>
#include <QTcpServer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "KvMailDialogsTest.h"
#include "KvMailWindowsTest.h"
#include "KvWebFakes.h"

#include "Dialogs.h"
#include "FrameEmail.h"
#include "FrmMain.h"
#include "KvCurFuncLibsForms.h"
#include "KvFrmWriteMail.h"
#include "KvFrmInsertTable.h"
#include "KvHtmlEditor.h"
#include "KvSkinCombobox.h"
#include "KvComponent.h"
#include "KvFrameBar.h"
#include "KvExpandList.h"
#include "KvLabel.h"
#include "KvLessScrollBar.h"
#include "KvListView.h"
#include "KvMailIndex.h"
#include "KvMailNames.h"
#include "KvMailStore.h"
#include "KvSkinManager.h"
#include "KvSkinWebBrowser.h"
#include "KvSplitter.h"
#include "KvToolBar.h"
#include "KvTreeView.h"

namespace fs = std::filesystem;
using namespace kvmailtest;

namespace {

const char* const kA = "a@example.com";
const char* const kB = "b@example.com";
const char* const kTaken = "taken@example.com"; // the fixture's account, first in the tree

std::string Message(const std::string& subject, const std::string& body, const std::string& from = "张三 <li@example.com>",
                    const std::string& date = "Tue, 05 Mar 2024 14:07:09 +0800")
{
    return "From: " + from + "\r\nTo: a@example.com\r\nSubject: " + subject + "\r\nDate: " + date +
           "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
}

// A message with attachments: each a file name and its bytes.
std::string WithAttachments(const std::string& subject, const std::vector<std::pair<std::string, QByteArray>>& files)
{
    std::string text = "From: li@example.com\r\nTo: a@example.com\r\nSubject: " + subject +
                       "\r\nDate: Wed, 06 Mar 2024 09:00:00 +0800\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                       "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nsee attached\r\n";
    for (const auto& [name, bytes] : files)
        text += "--b\r\nContent-Type: application/octet-stream; name=\"" + name +
                "\"\r\nContent-Disposition: attachment; filename=\"" + name +
                "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + bytes.toBase64().toStdString() + "\r\n";
    return text + "--b--\r\n";
}

QByteArray PngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A POP3 server that holds every RETR until the test releases it.
struct GatedPop3 {
    std::vector<std::pair<std::string, std::string>> Messages; // unique id and bytes, numbered from 1
    std::atomic<bool> RetrAsked{false};
    std::atomic<bool> Released{false};
};

void ServeGated(kvtest::PeerConnection& c, GatedPop3& s)
{
    c.Send("+OK ready\r\n");
    while (auto line = c.ReadLine()) {
        const std::string& command = *line;
        if (command.rfind("USER ", 0) == 0 || command.rfind("PASS ", 0) == 0 || command.rfind("DELE ", 0) == 0) {
            c.Send("+OK\r\n");
        } else if (command == "UIDL" || command == "LIST") {
            std::string reply = "+OK\r\n";
            for (std::size_t n = 0; n < s.Messages.size(); ++n)
                reply += std::to_string(n + 1) + " " +
                         (command == "UIDL" ? s.Messages[n].first : std::to_string(s.Messages[n].second.size())) +
                         "\r\n";
            c.Send(reply + ".\r\n");
        } else if (command.rfind("RETR ", 0) == 0) {
            s.RetrAsked = true;
            kvtest::WaitUntil([&s] { return s.Released.load(); });
            const int n = std::atoi(command.c_str() + 5);
            c.Send("+OK\r\n" + kvtest::Pop3Wire(s.Messages.at(std::size_t(n - 1)).second));
        } else if (command == "QUIT") {
            c.Send("+OK\r\n");
            return;
        } else {
            c.Send("-ERR\r\n");
        }
    }
}

class MailPage : public MailDialogs {
protected:
    void SetUp() override
    {
        MailDialogs::SetUp();
        setenv("XDG_CACHE_HOME", view.Path().c_str(), 1);
        // The fixture's account stays first; the page's two come after it.
        settings->AddMailAccountFrom(SampleAccount(kA));
        settings->AddMailAccountFrom(SampleAccount(kB));
    }
    void TearDown() override
    {
        delete FrmWriteMail;
        delete form;
        MailDialogs::TearDown();
        unsetenv("XDG_CACHE_HOME");
    }

    std::string Account(const std::string& address) const { return settings->MailPath() + address; }
    std::string Inbox(const std::string& address) const { return Account(address) + "/收件箱"; }
    void PutInbox(const std::string& address, const std::string& name, const std::string& bytes)
    {
        fs::create_directories(Inbox(address));
        kvtest::WriteFile(Inbox(address) + "/" + name, bytes);
    }
    pugi::xml_document ReadIndex(const std::string& address)
    {
        pugi::xml_document document;
        std::string error;
        EXPECT_TRUE(KvMailIndex::Parse(document, kvtest::ReadFile(Account(address) + "/MailRs.Cfg"), error)) << error;
        return document;
    }

    // The page on a form of the test's own, shown.
    void OpenPage()
    {
        form = Create<TForm>(nullptr);
        form->SetBounds(10, 10, 900, 640);
        page = new TFrameEmailManage(form);
        page->SetParent(form);
        page->KvWebBrowser1->OnNewDocumentComplete = [this](TObject*, const QString& url) { loaded << url; };
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs()));
        kvtest::Pump(20);
    }

    TKvTreeNode* Node(int account, int box = -1) const
    {
        TKvTreeNode* root = page->ttreemailAccount->Items().GetItem(account);
        return box < 0 ? root : root->GetItem(box);
    }
    void ClickNode(TKvTreeNode* node) { kvtest::ClickAccountNode(page, node); }
    void ExpandNode(TKvTreeNode* node)
    {
        kvtest::ClickAccountNode(page, node, true);
        kvtest::Pump(10);
    }

    // A tool button takes a press once the mouse has come over it.
    void ClickToolButton(int index)
    {
        const TRect& r = page->KvToolBar1->Buttons().GetItem(index)->ButtonRect;
        kvtest::MouseMove(page->KvToolBar1, TPoint(r.Left + 2, r.Top + 2));
        kvtest::MouseMove(page->KvToolBar1, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        kvtest::MouseClick(page->KvToolBar1, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    }
    std::vector<TFrmGetMails*> ReceiveDialogs() const { return kvtest::ReceiveDialogsOf(page); }

    // The list row of the message with that subject.
    TKvExpandChildItem* Row(const std::string& subject) const
    {
        TKvExpandListItems& items = page->MailList->ListItems();
        for (int i = 0; i < items.GetRowCount(); ++i)
            if (TKvMimeObj* mail = TFrameEmailManage::MailOf(items.GetRow(i)); mail && mail->MailInfo.Subject == subject)
                return static_cast<TKvExpandChildItem*>(items.GetRow(i));
        return nullptr;
    }
    TRect RowRect(TKvListBoxItem* item) const
    {
        TRect rect;
        EXPECT_TRUE(page->MailList->GetRowRect(item, rect));
        return rect;
    }
    TRect Cell(TKvListBoxItem* item, int column) const
    {
        const TRect row = RowRect(item);
        const TRect& c = page->MailList->Columns().GetItem(column)->ColumnRect();
        return Rect(c.Left, row.Top, c.Right, row.Bottom);
    }
    void ClickAt(const TPoint& point) { kvtest::MouseClick(page->MailList, point); }
    void ClickRow(TKvListBoxItem* item)
    {
        const TRect cell = Cell(item, 4);
        ClickAt(TPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    }

    // Selects the row and answers the text the preview shows once the page at Path has loaded anew (two
    // messages may share the address of their preview).
    QString ShowRow(TKvListBoxItem* row, const std::string& path)
    {
        loaded.clear();
        ClickRow(row);
        TEmbeddedWB* browser = page->KvWebBrowser1->Browser();
        const QString url = QUrl::fromLocalFile(QString::fromStdString(path)).toString();
        // The row's page may already be loading when the row is clicked, and the engine can report the end of
        // that load before the document of the one asked for is made: the text is read once the page shown
        // answers with some (every preview of these tests has a body).
        QString text;
        EXPECT_TRUE(kvtest::WaitFor([&] {
            if (!loaded.contains(url) || browser->ReadyState() != READYSTATE_COMPLETE || !browser->Document())
                return false;
            try {
                text = browser->Document()->BodyText();
                return !text.trimmed().isEmpty();
            } catch (const EWebScriptError&) {
                return false;
            }
        })) << browser->LocationURL().toStdString();
        return text;
    }

    kvtest::TempDir view;
    TForm* form = nullptr;
    TFrameEmailManage* page = nullptr;
    std::vector<TKvComposeRequest> composed;
    QStringList loaded; // the addresses of the pages the preview finished loading
    std::vector<std::string> receives;
};

// ---- the texts

TEST(MailPageTexts, SizesDatesAndReplies)
{
    struct SizeRow {
        std::int64_t size;
        const char* text;
    };
    for (const SizeRow& row : {SizeRow{1048577, "1.00MB"}, SizeRow{1048576, "1024.00KB"}, SizeRow{1025, "1.00KB"},
                               SizeRow{1024, "1024B"}, SizeRow{0, "0B"}})
        EXPECT_EQ(KvMailPage::MailSizeText(row.size), row.text) << row.size;
    struct FieldRow {
        const char* field;
        const char* text;
    };
    for (const FieldRow& row : {FieldRow{"", "未知"}, FieldRow{"1048577", "1.00000095367432MB"}, FieldRow{"2048", "2KB"},
                                FieldRow{"1536", "1.5KB"}, FieldRow{"1024", "1024"}, FieldRow{"12", "12"}})
        EXPECT_EQ(KvMailPage::AttachmentSizeText(row.field), row.text) << row.field;
    kv::TDateTime date = 0;
    ASSERT_TRUE(kv::TryEncodeDateTime({2024, 3, 5, 14, 7, 9, 0}, date));
    EXPECT_EQ(KvMailPage::MailDateText(date), "2024年03月05日");
    EXPECT_EQ(KvMailPage::ReplySubject("s"), "回复“s”");
    struct ReplyRow {
        const char* from;
        const char* address;
    };
    for (const ReplyRow& row : {ReplyRow{"张三 <a@b.com>", "a@b.com"}, ReplyRow{"a@b.com", "a@b.com"},
                                ReplyRow{"张三 a@b.com", "a@b.com"}, ReplyRow{"\"Li, Si\" li@x.cn (work)", "li@x.cn"},
                                ReplyRow{"张三", ""}, ReplyRow{"", ""}, ReplyRow{"<>", ""}})
        EXPECT_EQ(KvMailPage::ReplyAddress(row.from), row.address) << row.from;
    const KvMailPage::TAttachmentEntry entry = KvMailPage::ParseAttachment("a.txt=12=/v/a=b.txt");
    EXPECT_EQ(entry.Name, "a.txt");
    EXPECT_EQ(entry.Size, "12");
    EXPECT_EQ(entry.Path, "/v/a=b.txt");
}

TEST(MailPageTexts, OnlyHarmlessKindsOpen)
{
    kvtest::TempDir dir;
    struct Row {
        const char* name;
        QByteArray bytes;
        bool opens;
    };
    const Row rows[] = {
        {"photo.png", PngBytes(), true},
        {"notes.txt", "just words\n", true},
        {"paper.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n", true},
        {"run.sh", "#!/bin/sh\necho hi\n", false},
        {"notes.txt.sh", "just words\n", false},
        {"setup.exe", "MZ\x90\x00\x03\x00\x00\x00", false},
        {"disguised.txt", QByteArray("\x7f" "ELF\x02\x01\x01\x00", 8) + QByteArray(64, '\0'), false},
        {"page.html", "<html><script>alert(1)</script></html>", false},
        {"drawing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>1</script></svg>", false},
    };
    for (const Row& row : rows) {
        const QString path = QString::fromStdString(dir.File(row.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.bytes);
        file.close();
        EXPECT_EQ(KvMailPage::SafeToOpen(path), row.opens) << row.name;
    }
}

// ---- the tree and the store

TEST_F(MailPage, TheTreeListsEachAccountWithItsBoxesAndTheFirstAccountsInbox)
{
    PutInbox(kA, "1.eml", Message("one", "first"));
    PutInbox(kA, "2.eml", Message("two", "second"));
    OpenPage();
    TKvTreeNodes& nodes = page->ttreemailAccount->Items();
    ASSERT_EQ(nodes.GetCount(), 3);
    EXPECT_EQ(nodes.GetItem(1)->Text(), kA);
    EXPECT_EQ(nodes.GetItem(1)->ImageIndex(), 0);
    const QStringList boxes = {"收件箱", "发件箱", "已发送邮件箱", "垃圾邮件箱"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Node(1, i)->Text(), boxes[i]);
        EXPECT_EQ(Node(1, i)->ImageIndex(), i + 1);
    }
    EXPECT_EQ(page->ttreemailAccount->Selected(), Node(0));
    EXPECT_TRUE(Node(0)->Expanded());
    EXPECT_EQ(page->Caption(), "邮件管理");
    EXPECT_FALSE(page->FrameClient->Glyph().Graphic() == nullptr);

    ExpandNode(Node(1));
    ClickNode(Node(1));
    EXPECT_EQ(page->Store().Store()->Address(), kA);
    EXPECT_EQ(page->ListedBox(), "收件箱");
    ASSERT_NE(page->UnreadGroup(), nullptr);
    EXPECT_EQ(page->UnreadGroup()->Caption(), "未读的信件");
    EXPECT_EQ(page->UnreadGroup()->GetChildCount(), 2);
    EXPECT_EQ(page->ReadGroup(), nullptr);
    EXPECT_TRUE(page->UnreadGroup()->Expanded());
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(page->MailList->Columns().GetItem(c)->Width(), (std::vector<int>{36, 36, 120, 36, 200, 100, 70})[c]);
    EXPECT_EQ(page->MailList->Columns().GetItem(2)->Caption(), "发件人");
}

TEST_F(MailPage, ThePageFactoryMakesThePageAndItsStripButtonKeepsToTheRightEdge)
{
    RegisterMailPage();
    const auto unregister = qScopeGuard([] { KvCurFuncLibs::UnregisterFrameClasses(); });
    form = Create<TForm>(nullptr);
    form->SetBounds(10, 10, 900, 640);
    auto* bar = new TKvFrameBar(form);
    bar->SetAlign(alBottom);
    bar->SetParent(form);
    form->Show();
    bool created = false;
    TKvFrame* made = KvCurFuncLibs::ShowModuleFrame("邮件管理", form, bar, created);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(created);
    page = dynamic_cast<TFrameEmailManage*>(made);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(bar->GetFrameCount(), 1);
    const auto placed = [this] {
        const int right = page->KvSkinPanel3->ClientWidth() - page->KvSpeedButton1->Width() - 10;
        return page->KvSpeedButton1->Left() == right &&
               page->Label1->Left() + page->Label1->Width() == page->KvSpeedButton1->Left();
    };
    EXPECT_TRUE(kvtest::WaitFor(placed)) << "10 pixels from the right edge, the subject up to it";
    form->SetWidth(1000);
    EXPECT_TRUE(kvtest::WaitFor(placed)) << "both anchored";
    EXPECT_EQ(page->Label1->Font().Name, "Fixedsys");
    EXPECT_EQ(page->Label1->Font().Color, clOlive);
}

TEST_F(MailPage, ADamagedIndexIsToldOnceWhenItsAccountOpensAndTheReadMarkSurvives)
{
    PutInbox(kA, "1.eml", Message("read one", "a"));
    PutInbox(kA, "2.eml", Message("new one", "b"));
    kvtest::WriteFile(Account(kA) + "/MailRs.Cfg",
                      "<a@example.com><ReciveBox><MailRecord HasRead=\"True\" Subject=\"read one\" MailFile=\"" +
                          Inbox(kA) + "/1.eml\"/><MailRecord HasRead=\"Tr");
    OpenPage();
    Node(1)->SetExpanded(true);  // without selecting the account, which would open its store
    kvtest::Pump(20);
    script.On<TMsgForm>([](TMsgForm* box) { Click(box->Button(mbOK)); });
    script.Run([&] { ClickNode(Node(1, 0)); });
    ASSERT_EQ(script.boxTexts.size(), 1u);
    EXPECT_TRUE(script.boxTexts[0].startsWith(QStringLiteral("邮件索引已损坏"))) << script.boxTexts[0].toStdString();
    EXPECT_TRUE(script.boxTexts[0].contains(QString::fromStdString(Account(kA) + "/MailRs.Cfg.damaged")));
    EXPECT_EQ(script.boxCaptions, std::vector<QString>{QStringLiteral("错误")});
    ASSERT_EQ(page->Store().MailObjects().size(), 2u);
    EXPECT_FALSE(page->Store().MailObjects()[0]->MailInfo.UnRead) << "the mark of the record still readable";
    EXPECT_TRUE(page->Store().MailObjects()[1]->MailInfo.UnRead);

    // Away and back: the rebuilt index opens without a word (a box now would be left unanswered, and fail).
    script.Run([&] {
        ExpandNode(Node(2));
        ClickNode(Node(2, 0));
        ClickNode(Node(1, 0));
        kvtest::Pump(50);
    });
    EXPECT_EQ(script.boxTexts.size(), 1u);
    EXPECT_EQ(page->Store().Store()->Address(), kA);
}

TEST_F(MailPage, TheSameBoxTwiceDoesNotReloadAndAnotherAccountsBoxOpensItsStore)
{
    PutInbox(kA, "1.eml", Message("for a", "a"));
    PutInbox(kB, "1.eml", Message("for b", "b"));
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1));
    ASSERT_EQ(page->Store().MailObjects().size(), 1u);
    const TKvMimeObj* first = page->Store().MailObjects()[0].get();
    ClickNode(Node(1, 0));
    ASSERT_EQ(page->Store().MailObjects().size(), 1u);
    EXPECT_EQ(page->Store().MailObjects()[0].get(), first) << "the listed box is not read again";

    ExpandNode(Node(2));
    ClickNode(Node(2, 0));
    EXPECT_EQ(page->Store().Store()->Address(), kB);
    EXPECT_EQ(page->OpenAccount()->EmailAddress(), kB);
    EXPECT_EQ(page->ListedBox(), "收件箱");
    ASSERT_NE(Row("for b"), nullptr) << "the other account's inbox, though the box has the same name";
    EXPECT_EQ(Row("for a"), nullptr);
    EXPECT_TRUE(fs::is_regular_file(Account(kA) + "/MailRs.Cfg")) << "A's index was written before B's opened";

    ClickNode(Node(2, 3));
    EXPECT_EQ(page->ListedBox(), "垃圾邮件箱");
    EXPECT_EQ(page->MailList->ListItems().GetRowCount(), 0);
}

TEST_F(MailPage, AReceiveIntoAWhileTheTreeMovesToBLeavesItsRecordsInAsIndexOnly)
{
    PutInbox(kA, "1.eml", Message("old a", "a"));
    PutInbox(kB, "1.eml", Message("old b", "b"));
    GatedPop3 server;
    server.Messages = {{"U1", Message("new for a", "fresh", "li@example.com", "Wed, 06 Mar 2024 10:00:00 +0800")}};
    kvtest::ScriptedPeer peer([&server](kvtest::PeerConnection& c) { ServeGated(c, server); });
    TKvMailConfig* a = settings->GetMailConfig(1);
    a->SetPop3Server("127.0.0.1");
    a->SetPop3Port(peer.Port());
    a->SetPOP3SSL(false);
    a->SetReciveDelete(false);
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1, 0));
    EXPECT_TRUE(page->ListsInboxOf("A@EXAMPLE.COM"));

    ClickToolButton(0);
    EXPECT_TRUE(page->Receiving());
    ASSERT_EQ(ReceiveDialogs().size(), 1u);
    ASSERT_TRUE(kvtest::WaitFor([&] { return server.RetrAsked.load(); }));
    ClickToolButton(0);
    EXPECT_EQ(ReceiveDialogs().size(), 1u) << "one receive at a time";

    ExpandNode(Node(2));
    ClickNode(Node(2, 0));
    EXPECT_FALSE(page->ListsInboxOf(kA));
    server.Released = true;
    ASSERT_TRUE(kvtest::WaitFor([&] { return !page->Receiving(); }));
    EXPECT_EQ(Row("new for a"), nullptr) << "B's list stays B's";
    EXPECT_NE(Row("old b"), nullptr);

    auto subjects = [this](const std::string& address) {
        std::vector<std::string> found;
        pugi::xml_document index = ReadIndex(address);
        for (pugi::xml_node record : index.document_element().child("ReciveBox").children("MailRecord"))
            found.emplace_back(record.attribute("Subject").value());
        return found;
    };
    TFrmGetMails* dialog = ReceiveDialogs().front();
    dialog->Store()->Flush();
    EXPECT_EQ(subjects(kA), (std::vector<std::string>{"old a", "new for a"}));
    page->Store().Store()->Flush();
    EXPECT_EQ(subjects(kB), (std::vector<std::string>{"old b"}));
    Click(dialog->KvSpeedButton1);
    EXPECT_TRUE(kvtest::WaitFor([&] { return ReceiveDialogs().empty(); })) << "closed, the dialog freed itself";

    ClickNode(Node(1, 0));
    EXPECT_NE(Row("new for a"), nullptr) << "back on A, its new message is listed";
}

TEST_F(MailPage, AReceiveIntoTheListedInboxAddsItsMessagesToTheUnreadGroup)
{
    PutInbox(kA, "1.eml", Message("old", "a"));
    GatedPop3 server;
    server.Released = true;
    server.Messages = {{"U1", Message("arrived", "fresh", "li@example.com", "Wed, 06 Mar 2024 10:00:00 +0800")}};
    kvtest::ScriptedPeer peer([&server](kvtest::PeerConnection& c) { ServeGated(c, server); });
    TKvMailConfig* a = settings->GetMailConfig(1);
    a->SetPop3Server("127.0.0.1");
    a->SetPop3Port(peer.Port());
    a->SetPOP3SSL(false);
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1, 0));
    ClickRow(Row("old"));
    ClickToolButton(0);
    ASSERT_TRUE(kvtest::WaitFor([&] { return Row("arrived") != nullptr; }));
    EXPECT_EQ(Row("arrived")->MainItem(), page->UnreadGroup());
    EXPECT_EQ(Row("old")->MainItem(), page->UnreadGroup()) << "read now, but listed where it was";
    ASSERT_TRUE(kvtest::WaitFor([&] { return !page->Receiving(); }));
    Click(ReceiveDialogs().front()->KvSpeedButton1);
}

// The receive dialog belongs to the page's window, which it stays above. While it shows, "收取" brings it forward
// instead of opening a second one: while its receive runs, and after the receive failed, the dialog still open.
TEST_F(MailPage, TheReceiveDialogBelongsToThePagesWindowAndReceiveAgainBringsItForward)
{
    GatedPop3 server;
    server.Messages = {{"U1", Message("arrived", "fresh")}};
    kvtest::ScriptedPeer gated([&server](kvtest::PeerConnection& c) { ServeGated(c, server); });
    kvtest::Pop3Script refusing;
    refusing.RefuseLogin = true;
    kvtest::ScriptedPeer refused([&refusing](kvtest::PeerConnection& c) { kvtest::ServePop3(c, refusing); });
    kvtest::BoxAnswerer boxes;
    TKvMailConfig* a = settings->GetMailConfig(1);
    a->SetPop3Server("127.0.0.1");
    a->SetPOP3SSL(false);
    a->SetReciveDelete(false);
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1, 0));

    struct Case {
        const char* what;
        kvtest::ScriptedPeer* server;
        std::function<bool()> ready;  // the state the second "收取" comes in
    };
    const Case cases[] = {
        {"running", &gated, [&] { return server.RetrAsked.load(); }},
        {"failed", &refused, [&] { return !page->Receiving() && !boxes.Texts.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->SetPop3Port(c.server->Port());
        ClickToolButton(0);
        ASSERT_EQ(ReceiveDialogs().size(), 1u);
        const QPointer<TFrmGetMails> dialog = ReceiveDialogs().front();
        EXPECT_EQ(dialog->PopupParent(), form);
        ASSERT_NE(dialog->windowHandle(), nullptr);
        EXPECT_EQ(dialog->windowHandle()->transientParent(), form->windowHandle());
        ASSERT_TRUE(kvtest::WaitFor(c.ready));

        // The main window clicked, then "收取" again.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs()));
        ClickToolButton(0);
        EXPECT_EQ(ReceiveDialogs(), std::vector<TFrmGetMails*>{dialog.data()}) << "a second receive dialog";
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.data(), kvtest::WaitLimitMs())) << "not brought forward";
        EXPECT_EQ(c.server->Connections(), 1);

        server.Released = true;
        ASSERT_TRUE(kvtest::WaitFor([&] { return !page->Receiving(); }));
        Click(dialog->KvSpeedButton1);
        ASSERT_TRUE(kvtest::WaitFor([&] { return dialog.isNull(); }));
    }
}

TEST_F(MailPage, AReceivedMessageJoinsTheUnreadGroupOfTheListedInbox)
{
    PutInbox(kA, "1.eml", Message("old", "a"));
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1, 0));
    ClickRow(Row("old"));
    ClickNode(Node(1, 0)); // unchanged box: the list stays, "old" is read now but still under unread
    ASSERT_TRUE(page->ListsInboxOf(kA));
    auto mail = std::make_unique<TKvMimeObj>();
    mail->MailInfo.Subject = "arrived";
    page->AddReceivedMail(std::move(mail));
    ASSERT_NE(Row("arrived"), nullptr);
    EXPECT_EQ(Row("arrived")->MainItem(), page->UnreadGroup());
    EXPECT_EQ(page->AccountAddresses(), (std::vector<std::string>{"taken@example.com", kA, kB}));
}

// ---- reading messages

TEST_F(MailPage, OpeningAnUnreadMessageShowsItAndWritesHasRead)
{
    PutInbox(kA, "1.eml", Message("hello", "the body text"));
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1, 0));
    TKvExpandChildItem* row = Row("hello");
    ASSERT_NE(row, nullptr);
    TKvMimeObj* mail = TFrameEmailManage::MailOf(row);
    EXPECT_FALSE(page->KvToolBar1->Buttons().GetItem(6)->Enabled());
    const std::string preview = KvMailNames::PreviewPagePath("hello", mail->MailInfo.Date);
    EXPECT_TRUE(ShowRow(row, preview).contains("the body text"));
    EXPECT_EQ(mail->HtmlFile, preview);
    EXPECT_EQ(page->MailList->GetSelected(), row);
    EXPECT_EQ(page->Label1->Caption(), "hello");
    EXPECT_FALSE(mail->MailInfo.UnRead);
    EXPECT_STREQ(mail->MailRecord.attribute("HasRead").value(), "True");
    EXPECT_EQ(row->MainItem(), page->UnreadGroup()) << "it stays under the unread group until listed again";
    for (int button : {4, 5, 6})
        EXPECT_TRUE(page->KvToolBar1->Buttons().GetItem(button)->Enabled()) << button;
    EXPECT_FALSE(page->AttachmentsShown());
    EXPECT_FALSE(page->ListViewAttach->Visible());
    page->Store().Store()->Flush();
    pugi::xml_document index = ReadIndex(kA);
    EXPECT_STREQ(index.document_element().child("ReciveBox").child("MailRecord").attribute("HasRead").value(), "True");

    // A group row selects no message.
    const TRect group = RowRect(page->UnreadGroup());
    ClickAt(TPoint(200, (group.Top + group.Bottom) / 2));
    EXPECT_EQ(page->Label1->Caption(), "");
    EXPECT_FALSE(page->KvToolBar1->Buttons().GetItem(4)->Enabled());
}

TEST_F(MailPage, TwoMessagesWithOneSubjectAndDateEachShowTheirOwnText)
{
    PutInbox(kA, "1.eml", Message("same", "the first body"));
    PutInbox(kA, "2.eml", Message("same", "the second body"));
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1, 0));
    TKvExpandListItem* group = page->UnreadGroup();
    ASSERT_EQ(group->GetChildCount(), 2);
    TKvExpandChildItem* first = group->GetChild(0);
    TKvExpandChildItem* second = group->GetChild(1);
    const TKvMimeObj* mail = TFrameEmailManage::MailOf(first);
    const std::string preview = KvMailNames::PreviewPagePath(mail->MailInfo.Subject, mail->MailInfo.Date);
    const auto body = [&](TKvExpandChildItem* row) { return ShowRow(row, preview); };
    const QString one = body(first), two = body(second), again = body(first);
    EXPECT_NE(one.contains("the first body"), two.contains("the first body"));
    EXPECT_TRUE(one.contains("first body") || one.contains("second body"));
    EXPECT_EQ(one, again) << "the first message shows its own text again";
    EXPECT_NE(one, two);
}

TEST_F(MailPage, APreviewPageWithAScriptAndARemotePictureRunsAndLoadsNothing)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        ++connections;
        delete server.nextPendingConnection();
    });
    PutInbox(kA, "1.eml", Message("gone", "never shown"));
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1, 0));
    TKvMimeObj* mail = TFrameEmailManage::MailOf(Row("gone"));
    ASSERT_NE(mail, nullptr);
    // The message file is gone; a preview page of the same name is there, written by someone else.
    fs::remove(mail->MailInfo.MailFile);
    const std::string preview = KvMailNames::PreviewPagePath(mail->MailInfo.Subject, mail->MailInfo.Date);
    const std::string port = std::to_string(server.serverPort());
    kvtest::WriteFile(preview, "<html><head><title>stale</title></head><body><p>stale preview</p>"
                               "<script>document.title = 'ran'; document.body.setAttribute('data-ran', '1');</script>"
                               "<img src=\"http://127.0.0.1:" + port + "/x.png\">"
                               "<img src=\"http://127.0.0.1:" + port + "/y.png\" onerror=\"document.title='ran'\">"
                               "</body></html>");
    EXPECT_TRUE(ShowRow(Row("gone"), preview).contains("stale preview"));
    // The page has loaded: its scripts, and its pictures' loads with their error handlers, have had their turn, and
    // a connection made for a picture is in the server's queue if the notice of it has not come yet.
    server.waitForNewConnection(0);
    TWebDocument* document = page->KvWebBrowser1->Browser()->Document();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->Title(), "stale");
    EXPECT_EQ(document->BodyAttribute("data-ran"), "");
    EXPECT_EQ(connections, 0);
}

TEST_F(MailPage, AMessageWithoutItsFileOrAPreviewRaisesTheFileError)
{
    PutInbox(kA, "1.eml", Message("vanished", "x"));
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1, 0));
    TKvMimeObj* mail = TFrameEmailManage::MailOf(Row("vanished"));
    fs::remove(mail->MailInfo.MailFile);
    // The rebuild of the index parsed the message and wrote its preview page: that goes too.
    ASSERT_TRUE(fs::remove(KvMailNames::PreviewPagePath(mail->MailInfo.Subject, mail->MailInfo.Date)));
    kvtest::ExpectedExceptions raised;
    ClickRow(Row("vanished"));
    ASSERT_EQ(raised.messages.size(), 1u) << "the default handler shows it";
    EXPECT_EQ(raised.messages[0].rfind("无法打开文件“" + mail->MailInfo.MailFile + "”", 0), 0u) << raised.messages[0];
}

// ---- marks

TEST_F(MailPage, ClicksOnTheMarksToggleThemAndSaveThemWithoutSelecting)
{
    PutInbox(kA, "1.eml", Message("marked", "x"));
    PutInbox(kA, "2.eml", Message("other", "y"));
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1, 0));
    TKvExpandChildItem* row = Row("marked");
    TKvMimeObj* mail = TFrameEmailManage::MailOf(row);
    const int selected = page->MailList->SelectedIndex();
    const TRect important = Cell(row, 1);
    const TPoint centre((important.Left + important.Right) / 2, (important.Top + important.Bottom) / 2);
    ClickAt(centre);
    EXPECT_TRUE(mail->MailInfo.IsImportant);
    EXPECT_STREQ(mail->MailRecord.attribute("IsImportant").value(), "True");
    EXPECT_EQ(page->MailList->SelectedIndex(), selected) << "the selection does not change";
    ClickAt(TPoint(centre.x() + 5, centre.y() + 3)); // still inside the 12 x 12 square
    EXPECT_FALSE(mail->MailInfo.IsImportant);
    ClickAt(centre);

    const TRect read = Cell(row, 3);
    const TPoint readCentre((read.Left + read.Right) / 2, (read.Top + read.Bottom) / 2);
    ClickAt(readCentre);
    EXPECT_FALSE(mail->MailInfo.UnRead);
    EXPECT_STREQ(mail->MailRecord.attribute("HasRead").value(), "True");
    EXPECT_EQ(page->MailList->SelectedIndex(), selected);
    ClickAt(TPoint(readCentre.x() + 5, readCentre.y())); // outside the 8 x 8 square: an ordinary click
    EXPECT_EQ(page->MailList->GetSelected(), row);
    EXPECT_FALSE(mail->MailInfo.UnRead);
    EXPECT_TRUE(mail->MailInfo.IsImportant) << "opening the message keeps its marks";
    kvtest::RenderToPng(form, "mail-page-marks");

    delete form; // the page writes its index
    form = nullptr;
    pugi::xml_document index = ReadIndex(kA);
    pugi::xml_node record = index.document_element().child("ReciveBox").child("MailRecord");
    EXPECT_STREQ(record.attribute("Subject").value(), "marked");
    EXPECT_STREQ(record.attribute("IsImportant").value(), "True");
    EXPECT_STREQ(record.attribute("HasRead").value(), "True");
}

// ---- attachments

TEST_F(MailPage, AttachmentsAreListedSavedAndOpenedOnlyWhenHarmless)
{
    kvtest::UmaskScope umask(022);
    const QByteArray shell = "#!/bin/sh\necho hi\n";
    PutInbox(kA, "1.eml", WithAttachments("files", {{"photo.png", PngBytes()}, {"run.sh", shell}}));
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1, 0));
    ClickRow(Row("files"));
    EXPECT_TRUE(page->AttachmentsShown());
    EXPECT_TRUE(page->ListViewAttach->Visible());
    EXPECT_TRUE(page->KvSplitter3->Visible());
    EXPECT_LT(page->KvSplitter3->Top(), page->ListViewAttach->Top());
    TKvListItems& items = page->ListViewAttach->ListItems();
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Items(0)->Caption(), "photo.png");
    EXPECT_EQ(items.Items(0)->SubItems()[0], QString::number(PngBytes().size()));
    EXPECT_EQ(items.Items(0)->ImageIndex, 2);
    EXPECT_EQ(items.Items(1)->Caption(), "run.sh");
    const QString shPath = items.Items(1)->SubItems()[1];
    ASSERT_TRUE(QFileInfo(shPath).isFile());
    struct stat st {};
    ASSERT_EQ(stat(shPath.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH), 0u) << "unpacked files are never executable";

    TUrlRecorder opener;
    auto rowCentre = [this](int index) {
        const TRect& r = page->ListViewAttach->RowRects().at(size_t(index));
        return TPoint(40, (r.Top + r.Bottom) / 2);
    };
    script.On<TMsgForm>([](TMsgForm* box) { Click(box->Button(mbOK)); });
    script.Run([&] { kvtest::MouseDoubleClick(page->ListViewAttach, rowCentre(1)); });
    EXPECT_EQ(script.boxTexts, std::vector<QString>{"此附件可能含有可执行内容，请先导出后再处理"});
    EXPECT_TRUE(opener.opened.isEmpty()) << "the script is not opened";
    kvtest::MouseDoubleClick(page->ListViewAttach, rowCentre(0));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened[0].endsWith(".png"));

    // "导出": a right click remembers the row and shows only that item.
    QString askedName, askedFilter;
    const QString target = QString::fromStdString(view.File("saved.sh"));
    kvtest::WriteFile(target.toStdString(), "old");
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        askedName = dialog.FileName;
        askedFilter = dialog.Filter;
        dialog.FileName = target;
        return dialog.Saving();
    };
    const auto noAnswer = qScopeGuard([] { TOpenDialog::Answer = nullptr; });
    kvtest::MouseClick(page->ListViewAttach, rowCentre(1), Qt::RightButton);
    EXPECT_EQ(page->SelectedAttachment(), items.Items(1));
    ASSERT_NE(page->KvMenu1->RootWindow(), nullptr);
    EXPECT_EQ(page->KvMenu1->Items()->VisibleItems(), std::vector<TKvMenuItem*>{page->MenuExport});
    page->KvMenu1->CloseMenu();
    page->MenuExport->Click();
    EXPECT_EQ(askedName, "run.sh");
    EXPECT_EQ(askedFilter, "*.sh|*.sh|所有文件(*.*)|*.*");
    EXPECT_EQ(QByteArray::fromStdString(kvtest::ReadFile(target.toStdString())), shell) << "replaced";
    EXPECT_EQ(kvtest::PathsNotPrivate(target.toStdString()), std::vector<std::string>{}) << "the copy is private too";
    EXPECT_EQ(kvtest::PathsNotPrivate(view.Path() + "/Quillmate"), std::vector<std::string>{});

    // The strip button hides and shows the list.
    Click(page->KvSpeedButton1);
    EXPECT_FALSE(page->ListViewAttach->Visible());
    EXPECT_EQ(page->KvSpeedButton1->Tag, 0);
    Click(page->KvSpeedButton1);
    EXPECT_TRUE(page->ListViewAttach->Visible());
    EXPECT_EQ(page->KvSpeedButton1->Tag, 1);
    kvtest::RenderToPng(form, "mail-page-attachments");
}

// ---- commands

TEST_F(MailPage, ReplyingOpensTheComposeWindowWithTheSubjectAndTheSendersAddress)
{
    PutInbox(kA, "1.eml", Message("s", "x", "张三 <zhang@example.com>"));
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1, 0));
    TKvExpandChildItem* row = Row("s");
    const TRect cell = Cell(row, 4);
    kvtest::MouseClick(page->MailList, TPoint(cell.Left + 10, (cell.Top + cell.Bottom) / 2), Qt::RightButton);
    EXPECT_EQ(page->MailList->GetSelected(), row);
    ASSERT_NE(page->KvMenu1->RootWindow(), nullptr);
    EXPECT_EQ(page->KvMenu1->Items()->VisibleItems(), std::vector<TKvMenuItem*>{page->MenuReply});
    page->KvMenu1->CloseMenu();
    page->MenuReply->Click();
    ASSERT_NE(FrmWriteMail, nullptr);
    TFrmWriteMail* window = FrmWriteMail;
    EXPECT_EQ(window->Owner(), Application);
    EXPECT_EQ(window->MailPage, static_cast<TKvMailFrameLink*>(page));
    EXPECT_EQ(window->Account, settings->GetMailConfig(1));
    EXPECT_EQ(window->EdtSubject->Text(), "回复“s”");
    EXPECT_EQ(window->EdtSEndTo->Text(), "zhang@example.com");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->KvHtmlEditor1->Visible());
    EXPECT_FALSE(window->KvMemo1->Visible());
    ASSERT_EQ(window->KvSkinCombobox1->GetCount(), 3) << "the senders are the tree's accounts";
    EXPECT_EQ(window->KvSkinCombobox1->Items()[1], kA);
    EXPECT_EQ(page->KvMenu1->Items()->VisibleItems().size(), 3u) << "the compose items again, reply hidden";
    EXPECT_FALSE(page->MenuReply->Visible());

    page->MenuPlain->Click();
    EXPECT_EQ(FrmWriteMail, window) << "one window at a time";
    EXPECT_TRUE(window->KvMemo1->Visible());
    EXPECT_FALSE(window->KvHtmlEditor1->Visible());
    EXPECT_FALSE(window->KvToolBar2->Visible());
    ClickToolButton(1);
    EXPECT_TRUE(window->KvHtmlEditor1->Visible());
    EXPECT_FALSE(window->KvMemo1->Visible());
    kvtest::RenderToPng(window, "mail-page-reply");
}

TEST_F(MailPage, TheComposeWindowsTableButtonInsertsATableThroughTheDialog)
{
    OpenPage();
    ClickToolButton(1);
    ASSERT_NE(FrmWriteMail, nullptr);
    TFrmWriteMail* window = FrmWriteMail;
    TKvHtmlEditor* editor = window->KvHtmlEditor1;
    ASSERT_TRUE(kvtest::WaitFor([editor] { return editor->GetEmbeddedWB()->IsLoaded(); }));
    TKvToolButton* table = window->FormatButton(25);
    ASSERT_NE(table, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, kvtest::WaitLimitMs()));
    script.On<TFrmTableProp>([](TFrmTableProp* dialog) {
        EXPECT_EQ(dialog->Owner(), FrmWriteMail);
        Click(dialog->BtnOk);
    });
    script.Run([&] {
        const TRect& r = table->ButtonRect;
        const TPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        kvtest::MouseMove(window->KvToolBar2, TPoint(r.Left + 2, r.Top + 2));
        kvtest::MouseMove(window->KvToolBar2, centre);
        kvtest::MouseClick(window->KvToolBar2, centre);
    });
    const QString html = editor->GetHtml().toLower();
    EXPECT_EQ(html.count("<td"), 10) << html.toStdString();
    EXPECT_TRUE(html.contains("cellpadding=\"2\"")) << html.toStdString();
}

TEST_F(MailPage, DeletingAsksRemovesTheFileAndTheRecordAndSelectsTheNeighbour)
{
    PutInbox(kA, "1.eml", Message("first", "x"));
    PutInbox(kA, "2.eml", Message("second", "y"));
    PutInbox(kA, "3.eml", Message("third", "z"));
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1, 0));
    TKvExpandChildItem* row = Row("second");
    const std::string file = TFrameEmailManage::MailOf(row)->MailInfo.MailFile;
    ClickRow(row);
    const int index = row->RowIndex();

    script.On<TMsgForm>([](TMsgForm* box) { Click(box->Button(mbNo)); });
    script.On<TMsgForm>([](TMsgForm* box) { Click(box->Button(mbYes)); });
    script.Run([this] {
        page->KvToolBar1Buttons6Click(nullptr);
        ASSERT_NE(Row("second"), nullptr) << "No keeps it";
        page->KvToolBar1Buttons6Click(nullptr);
    });
    EXPECT_EQ(script.boxTexts, (std::vector<QString>{"确实需要删除本邮件吗？", "确实需要删除本邮件吗？"}));
    EXPECT_EQ(script.boxCaptions[0], "询问");
    EXPECT_EQ(Row("second"), nullptr);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(page->MailList->SelectedIndex(), index);
    EXPECT_EQ(TFrameEmailManage::MailOf(page->MailList->GetSelected())->MailInfo.Subject, "third");
    EXPECT_EQ(page->Label1->Caption(), "third");
    page->Store().Store()->Flush();
    std::vector<std::string> subjects;
    pugi::xml_document index2 = ReadIndex(kA);
    for (pugi::xml_node record : index2.document_element().child("ReciveBox").children("MailRecord"))
        subjects.emplace_back(record.attribute("Subject").value());
    EXPECT_EQ(subjects, (std::vector<std::string>{"first", "third"}));
}

// ---- the page in the main window

// The page as the main window's page factory makes it, in the main window at the size a new user gets.
class MailPageInMain : public MailPage {
protected:
    void TearDown() override
    {
        KvCurFuncLibs::UnregisterFrameClasses();
        MailPage::TearDown();
    }

    void OpenInMain()
    {
        dm->ProgConfig()->SetShowDayTip(false);
        RegisterMailPage();
        ASSERT_TRUE(OpenMainWindow(main));
        bool created = false;
        page = dynamic_cast<TFrameEmailManage*>(
            KvCurFuncLibs::ShowModuleFrame(QStringLiteral("邮件管理"), main->KvFormClient2, main->KvFrameBar1, created));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(kvtest::PassPostedEvents());
    }

    // The columns of the mail list whose header does not show whole left of the vertical bar, when it shows.
    QStringList CutColumns() const
    {
        TKvExpandListBox* list = page->MailList;
        TKvLessScrollBar* bar = list->VertScrollBar();
        const int shown = list->ClientWidth() - (bar->Visible() ? bar->Width() : 0);
        const QFontMetrics metrics(list->ColumnFont().ToQFont());
        QStringList cut;
        for (int i = 0; i < list->Columns().Count(); ++i) {
            const TKvExpandListColumn* column = list->Columns().GetItem(i);
            const TRect& r = column->ColumnRect();
            const int text = metrics.horizontalAdvance(column->Caption());
            if (r.Left < 0 || r.Right > shown || text > r.Width())
                cut << QStringLiteral("%1 %2: %3..%4, its caption %5 wide, %6 shown")
                           .arg(i)
                           .arg(column->Caption())
                           .arg(r.Left)
                           .arg(r.Right)
                           .arg(text)
                           .arg(shown);
        }
        return cut;
    }
    std::vector<int> Widths() const
    {
        std::vector<int> widths;
        for (int i = 0; i < page->MailList->Columns().Count(); ++i)
            widths.push_back(page->MailList->Columns().GetItem(i)->Width());
        return widths;
    }

    TFormMain* main = nullptr;
};

// Every column of the mail list shows whole in the main window at the size a new user gets, with the vertical bar
// (a long inbox) and without it (an empty box); the columns keep their order, and at a large size their own widths.
TEST_F(MailPageInMain, EveryColumnOfTheMailListShowsWholeAtTheDefaultSizeAndKeepsItsWidthWhenLarge)
{
    for (int n = 1; n <= 12; ++n)
        PutInbox(kTaken, std::to_string(n) + ".eml", Message("message " + std::to_string(n), "x"));
    OpenInMain();
    ASSERT_EQ(main->Width(), 723);
    ASSERT_EQ(main->Height(), 575);
    ASSERT_EQ(page->ListedBox(), "收件箱");

    struct Case {
        const char* what;
        int width, height;
        int box;         // the box of the first account clicked in the tree
        bool scrollBar;  // the list has more rows than it shows
        bool ownWidths;  // the columns have the widths they were made with
    };
    const Case cases[] = {
        {"default", 723, 575, 0, true, false},
        {"default-empty", 723, 575, 1, false, false},
        {"large", 1280, 960, 0, true, true},
        {"large-empty", 1280, 960, 1, false, true},
    };
    const QStringList captions = {"邮件", "标记", "发件人", "标记", "主题", "时间", "大小"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main->SetBounds(0, 0, c.width, c.height);
        ClickNode(Node(0, c.box));
        ASSERT_TRUE(kvtest::WaitFor([&] { return page->MailList->Width() > 0 && main->Width() == c.width; }));
        ASSERT_TRUE(kvtest::PassPostedEvents());  // the list's layout after the resize and the box's rows
        EXPECT_EQ(page->MailList->VertScrollBar()->Visible(), c.scrollBar);
        QStringList shown;
        for (int i = 0; i < page->MailList->Columns().Count(); ++i)
            shown << page->MailList->Columns().GetItem(i)->Caption();
        EXPECT_EQ(shown, captions);
        const QStringList cut = CutColumns();
        EXPECT_TRUE(cut.isEmpty()) << cut.join("; ").toStdString();
        if (c.ownWidths) {
            EXPECT_EQ(Widths(), (std::vector<int>{36, 36, 120, 36, 200, 100, 70}));
        }
        kvtest::RenderToPng(main, QStringLiteral("mail-page-main-%1").arg(c.what));
    }
}

// ---- drawing

TEST_F(MailPage, RendersWithTheSelectedRowDrawnFromTheMenuCuts)
{
    PutInbox(kA, "1.eml", Message("read one", "x"));
    PutInbox(kA, "2.eml", WithAttachments("with a file", {{"photo.png", PngBytes()}}));
    PutInbox(kA, "3.eml", Message("important", "z"));
    OpenPage();
    ExpandNode(Node(1));
    ClickNode(Node(1, 0));
    ClickRow(Row("read one"));
    ClickNode(Node(1, 3));
    ClickNode(Node(1, 0)); // listed again: "read one" under the read group
    ASSERT_NE(page->ReadGroup(), nullptr);
    const TRect important = Cell(Row("important"), 1);
    ClickAt(TPoint((important.Left + important.Right) / 2, (important.Top + important.Bottom) / 2));
    ClickRow(Row("with a file"));
    kvtest::MouseMove(page->ttreemailAccount, TPoint(2, 200));
    kvtest::Pump(50);
    kvtest::RenderToPng(form, "mail-page");

    const QImage shot = page->MailList->grab().toImage();
    const TKvControlSkinManager* menu = SkinManagers->FindSkinManager("Menu");
    ASSERT_NE(menu, nullptr);
    const TRect row = RowRect(Row("with a file"));
    const int w = row.Width(), h = row.Height();
    TBitmap expected(w, h);
    menu->DrawPart(expected.Canvas(), Rect(0, 18, 6, 38), Rect(0, 0, 6, h));
    menu->DrawPart(expected.Canvas(), Rect(3, 18, 5, 38), Rect(6, 0, w - 6, h));
    menu->DrawPart(expected.Canvas(), Rect(44, 18, 50, 38), Rect(w - 6, 0, w, h));
    auto at = [&](int x, int y) { return ColorFromRgb(shot.pixel(row.Left + x, row.Top + y)); };
    int compared = 0;
    for (int y = 0; y < h; ++y)
        for (int x : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, w - 6, w - 5, w - 4, w - 3, w - 1}) {
            if ((x == 1 || x == w - 2) && (y == 1 || y == h - 2))
                continue;
            EXPECT_EQ(at(x, y), expected.Pixel(x, y)) << x << "," << y;
            ++compared;
        }
    EXPECT_GT(compared, 250);
    EXPECT_EQ(at(1, 1), expected.Pixel(0, 0)) << "the corner pixel copied one step inwards";
    EXPECT_EQ(at(w - 2, h - 2), expected.Pixel(w - 1, h - 1));
}

} // namespace
