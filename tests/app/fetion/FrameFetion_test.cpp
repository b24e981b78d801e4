// The Fetion page against the scripted Fetion service, driven by real mouse and key events: the sign-in and the
// buddy tree, the history page read back from its document, sending in both modes and the send box's limit,
// friend requests and a sign-in elsewhere, the picture demand, closing during and after a sign-in, and the drawing
// of a selected buddy.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QBuffer>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "Codecs.h"
#include "ExtImage.h"
#include "FrameFetion.h"
#include "KvCommonFuncs.h"
#include "KvEdits.h"
#include "KvFetionTest.h"
#include "KvTestWaits.h"
#include "KvFrameTitle.h"
#include "KvFrmSetSeriNum.h"
#include "KvLabel.h"
#include "KvSkinWebBrowser.h"
#include "KvSpeedButton.h"
#include "KvTreeView.h"

namespace {

using namespace kvtest;

// The messages of the history page as its document has them: breaks read as "\n".
struct Entry {
    QString kind; // "msg" or "notify"
    QString name;
    QString time;
    bool own = false;
    QString text;
};

// Each direct div child of the body is one entry: a div of class notify is a notice, and any other
// is a message read from its .name, .time and .text parts, with own taken from the own class. The
// script returns JSON text with the entries, the count of pictures, the title and the count of
// scripts, so a test can see whether received text turned into elements.
const char* const kReadEntries = R"(
(function () {
  function read(node) {
    var text = '';
    node.childNodes.forEach(function (n) { text += n.nodeName === 'BR' ? '\n' : n.textContent; });
    return text;
  }
  var entries = [];
  document.querySelectorAll('body > div').forEach(function (e) {
    if (e.classList.contains('notify')) {
      entries.push({kind: 'notify', text: read(e)});
      return;
    }
    entries.push({kind: 'msg', name: e.querySelector('.name').textContent, time: e.querySelector('.time').textContent,
                  own: e.classList.contains('own'), text: read(e.querySelector('.text'))});
  });
  return JSON.stringify({entries: entries, images: document.images.length, title: document.title,
                         scripts: document.scripts.length});
})())";

// One form with one TFetionFrame on it, joined to a scripted peer and relay. A test calls MakePage
// first, then SignIn or SignedIn, and reads the outcome from the tree, the boxes answered and the
// packets the peer and relay saw.
class FetionPage : public FetionTestBase {
protected:
    void SetUp() override
    {
        FetionTestBase::SetUp();
        form = MakeForm(Bounds(20, 20, 780, 540));
        form->SetCaption(QStringLiteral("Quillmate"));
    }
    void TearDown() override
    {
        // The page is deleted before the form that parents it, and the loop is pumped, so whatever
        // it left queued runs while the peer and relay still exist; they are reset only
        // afterwards.
        delete page.data();
        form.reset();
        Pump(50);
        peer.reset();
        relay.reset();
        FetionTestBase::TearDown();
    }

    // Options that name no relay get this fixture's relay, so a test may bring its own. The call
    // returns only once the window is exposed and the browser's document has loaded, because the
    // history tests run script in that document.
    void MakePage(FetionPeerOptions options = {}, FetionAccount account = FetionTestAccount())
    {
        relay = std::make_unique<FetionRelay>();
        if (options.relay.empty())
            options.relay = relay->Address();
        peer = std::make_unique<FetionPeer>(std::move(account), std::move(options));
        page = new TFetionFrame(form.get());
        page->SetParent(form.get());
        page->SetCaption(QStringLiteral("飞信"));
        // The page's client is pointed at the scripted peer here, before anything is typed.
        UseService(*page->KvFetion1, *peer);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kvtest::WaitLimitMs()));
        ASSERT_TRUE(WaitFor([this] { return Browser()->ReadyState() == READYSTATE_COMPLETE; }));
    }

    TEmbeddedWB* Browser() const { return page->KvWebBrowser1->Browser(); }

    void TypeInto(TControl* edit, const QString& text)
    {
        // The click gives the edit focus before the keys are sent to it.
        Click(edit);
        Type(edit, text);
    }

    // Number and password typed, "登录" clicked; returns once the click's sign-in has ended.
    void SignIn()
    {
        TypeInto(page->KvSkinEdit1, QString::fromStdString(peer->Account().mobileNo));
        TypeInto(page->KvPasswordEdit1, QString::fromStdString(peer->Account().password));
        Click(page->KvSpeedButton5);
    }

    void SignedIn()
    {
        SignIn();
        ASSERT_TRUE(page->KvFetion1->LogedIn());
        // The count of packets the peer held at sign-in is the starting point for NextSipc and
        // CountSipc, so traffic from the sign-in is never counted.
        signedInPackets = peer->SipcPackets().size();
    }

    // Top-level nodes are the groups; Buddy(g, i) is the i-th child of group g, so Buddy(1, 0) is
    // the first buddy of the second group, 老张 in the test account.
    TKvTreeNode* Top(int index) const { return page->KvTreeView1->Items().GetItem(index); }
    TKvTreeNode* Buddy(int group, int index) const { return Top(group)->GetItem(index); }

    // Clicks a node's row (its group expanded first by a double click on the group's row).
    void SelectNode(TKvTreeNode* node)
    {
        TKvTreeView* tree = page->KvTreeView1;
        if (node->Parent() && !node->Parent()->Expanded()) {
            // The group is chosen first: a tall row above it shrinks, so its row moves before the double click.
            TRect g = RowOf(node->Parent());
            MouseClick(tree, TPoint(g.Left + 40, (g.Top + g.Bottom) / 2));
            g = RowOf(node->Parent());
            MouseDoubleClick(tree, TPoint(g.Left + 40, (g.Top + g.Bottom) / 2));
            // Posted events are run so the expansion is finished before the child's row is read.
            ASSERT_TRUE(kvtest::PassPostedEvents());
        }
        ASSERT_TRUE(!node->Parent() || node->Parent()->Expanded());
        const TRect r = RowOf(node);
        MouseClick(tree, TPoint(r.Left + 60, r.Top + 5));
        // The check on the selection confirms that the click landed on the node and not beside it.
        ASSERT_EQ(tree->Selected(), node);
    }

    TRect RowOf(TKvTreeNode* node)
    {
        // Repainting lays the rows out again, so ItemRect gives the place the row has now and not
        // the place it had before an expansion or a selection changed row heights.
        page->KvTreeView1->Repaint();
        return node->ItemRect;
    }

    QVariant RunScript(const QString& code)
    {
        QVariant result;
        bool done = false;
        // Script can only be run when the browser's view is a QWebEngineView; otherwise the
        // failure is recorded and an empty QVariant is returned.
        auto* view = qobject_cast<QWebEngineView*>(Browser()->View());
        EXPECT_NE(view, nullptr);
        if (!view)
            return result;
        // runJavaScript answers later through its callback, so the loop is pumped until done is
        // set. ApplicationWorld keeps the reading script apart from the page's own scripts.
        view->page()->runJavaScript(code, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(WaitFor([&] { return done; }));
        return result;
    }

    // An empty or unparsable result gives an empty object, and Entries then returns no entries.
    QJsonObject History() { return QJsonDocument::fromJson(RunScript(kReadEntries).toString().toUtf8()).object(); }

    std::vector<Entry> Entries()
    {
        std::vector<Entry> entries;
        for (const QJsonValue& v : History()[QStringLiteral("entries")].toArray()) {
            const QJsonObject o = v.toObject();
            entries.push_back({o["kind"].toString(), o["name"].toString(), o["time"].toString(), o["own"].toBool(),
                               o["text"].toString()});
        }
        return entries;
    }

    // The reading script is run again on every poll; the wait ends as soon as count or more
    // entries are in the document.
    bool WaitEntries(std::size_t count) { return WaitFor([&] { return Entries().size() >= count; }); }

    std::string Message(const std::string& from, int callId, const std::string& text)
    {
        // Builds an incoming text message with the given sender, call id and plain-text body, for
        // peer->Push to deliver to the client as if the service had sent it.
        return SipcRequest("M 916098834 SIP-C/2.0",
                           {"F: " + from, "I: " + std::to_string(callId), "Q: 2 M", "C: text/plain",
                            "D: Thu, 05 Mar 2009 08:30:15 GMT"},
                           text);
    }

    // The next packet the proxy read after the sign-in that matches.
    std::optional<SipcPacket> NextSipc(const SipcMatch& match)
    {
        std::optional<SipcPacket> p;
        // The search starts at signedInPackets, so no packet from the sign-in can match; if
        // nothing matches before the wait limit, p stays empty.
        WaitFor([&] { return (p = peer->WaitSipc(match, signedInPackets, 0)).has_value(); });
        return p;
    }

    std::size_t CountSipc(const SipcMatch& match)
    {
        std::size_t n = 0;
        const std::vector<SipcPacket> all = peer->SipcPackets();
        // For example, CountSipc(IsSms) reaches 7 after a group send to the seven buddies of the
        // test account.
        for (std::size_t i = signedInPackets; i < all.size(); ++i)
            n += match(all[i]) ? 1 : 0;
        return n;
    }

    std::unique_ptr<TForm> form;
    // QPointer becomes null when the page deletes itself, which the closing tests wait for; in
    // TearDown, deleting a null pointer does nothing.
    QPointer<TFetionFrame> page;
    std::unique_ptr<FetionRelay> relay;
    std::unique_ptr<FetionPeer> peer;
    std::size_t signedInPackets = 0;
};

// A short-message send: an M request whose N header is SendSMS. Offline buddies and group sends
// take this form.
bool IsSms(const SipcPacket& p) { return p.Method() == "M" && p.Header("N") == "SendSMS"; }

// ---- signing in

TEST_F(FetionPage, SignInListsGroupsInOrderThenUngroupedByLocalNickOrNumber)
{
    MakePage();
    // Before any sign-in, sending is off and the single-send button BtnSl is down.
    EXPECT_FALSE(page->SendBtn->Enabled());
    EXPECT_FALSE(page->KvMemo1->Enabled());
    EXPECT_TRUE(page->BtnSl->Down());
    SignedIn();
    struct Row {
        const char* group;
        std::vector<const char*> buddies;
    };
    // Groups come in the account's order and the ungrouped buddies come last. Inside a group, a
    // buddy shows under its local nick or, if it has none, under its number, as 13800000004 does.
    const Row rows[] = {{"朋友", {"li", "13800000004"}},
                        {"同事", {"老张", "王五"}},
                        {"客户", {"赵六", "qian"}},
                        {"未分组", {"小三"}}};
    ASSERT_EQ(page->KvTreeView1->Items().GetCount(), 4);
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(Top(g)->Text(), QString::fromUtf8(rows[g].group));
        ASSERT_EQ(Top(g)->GetCount(), int(rows[g].buddies.size()));
        for (int i = 0; i < Top(g)->GetCount(); ++i) {
            EXPECT_EQ(Buddy(g, i)->Text(), QString::fromUtf8(rows[g].buddies[size_t(i)]));
            // The link between contact and node runs both ways: ContactOf finds the contact from
            // the node, and the contact's TreeNode is that same node.
            TKvFetionContact* contact = page->ContactOf(Buddy(g, i));
            ASSERT_NE(contact, nullptr);
            EXPECT_EQ(contact->TreeNode, Buddy(g, i));
        }
    }
    EXPECT_EQ(page->KvSpeedButton5->Caption(), QStringLiteral("登出"));
    EXPECT_TRUE(page->KvSpeedButton5->Enabled());
    EXPECT_TRUE(page->SendBtn->Enabled());
    EXPECT_TRUE(page->KvMemo1->Enabled());
    EXPECT_TRUE(page->BtnQl->Enabled());
    EXPECT_EQ(page->KvLabel12->Caption(), QStringLiteral("单发状态，未指定发送对象"));
    EXPECT_EQ(page->KvLabel7->Caption(), QStringLiteral("登录成功"));

    // Signing out empties the tree and puts the controls back as they were before the sign-in,
    // with the status label cleared.
    Click(page->KvSpeedButton5); // "登出"
    EXPECT_FALSE(page->KvFetion1->LogedIn());
    EXPECT_EQ(page->KvTreeView1->Items().GetCount(), 0);
    EXPECT_EQ(page->KvSpeedButton5->Caption(), QStringLiteral("登录"));
    EXPECT_TRUE(page->KvSkinEdit1->Enabled());
    EXPECT_FALSE(page->SendBtn->Enabled());
    EXPECT_EQ(page->KvLabel7->Caption(), QString());
}

TEST_F(FetionPage, EmptyNumberIsRefusedAndNothingReachesTheService)
{
    MakePage();
    BoxAnswers boxes;
    boxes.Then(mbOK);
    // Only the password is typed, so the number is empty when the button is clicked.
    TypeInto(page->KvPasswordEdit1, QStringLiteral("secret"));
    Click(page->KvSpeedButton5);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("请指定一个有效的手机号码"));
    EXPECT_TRUE(page->KvSpeedButton5->Enabled());
    // Posted events run first, so a request the click had queued would show up before the checks.
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(peer->HttpRequests().empty());
    EXPECT_EQ(peer->SipcConnections(), 0);
}

TEST_F(FetionPage, ServiceNotSetIsShownAndTheControlsComeBack)
{
    MakePage();
    // An empty navigation host stands for a service that is not set; the sign-in stops with a box
    // before any HTTP request is made.
    page->KvFetion1->SetNavigationHost("");
    BoxAnswers boxes;
    boxes.Then(mbOK);
    SignIn();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("服务器地址未设置"));
    EXPECT_TRUE(page->KvSpeedButton5->Enabled());
    EXPECT_TRUE(page->KvSkinEdit1->Enabled());
    EXPECT_EQ(page->KvSpeedButton5->Caption(), QStringLiteral("登录"));
    EXPECT_TRUE(peer->HttpRequests().empty());
}

// ---- the history

TEST_F(FetionPage, ReceivedTextReadsBackExactlyWithBreaksAndRunsNoScript)
{
    MakePage();
    SignedIn();
    // The text holds quotes, a backslash, CR LF, a bare LF, a multibyte sequence and markup that
    // would run script if it were inserted as HTML. It must read back as plain text, with only the
    // CR LF folded into one newline.
    const std::string crafted = "say \"hi\" \\ it's\r\nline two\nline three\xE2\x80\xA8same line "
                                "</script><img src=x onerror=\"document.title='hit'\">end";
    ASSERT_TRUE(peer->Push(Message(kZhang, 7, crafted)));
    ASSERT_TRUE(WaitEntries(1));
    const std::vector<Entry> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, QStringLiteral("msg"));
    EXPECT_EQ(entries[0].name, QStringLiteral("老张"));
    EXPECT_FALSE(entries[0].own);
    EXPECT_FALSE(entries[0].time.isEmpty());
    EXPECT_EQ(entries[0].text, QString::fromUtf8("say \"hi\" \\ it's\nline two\nline three\xE2\x80\xA8same line "
                                                 "</script><img src=x onerror=\"document.title='hit'\">end"));
    // A picture's error event, whose handler would be script, has come once every picture is done.
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(QStringLiteral("Array.prototype.every.call(document.images, i => i.complete)")).toBool();
    }));
    const QJsonObject page = History();
    // No picture came from the markup, the title is still the page's own and the count of scripts
    // stays at one, so nothing in the text became an element.
    EXPECT_EQ(page["images"].toInt(), 0);
    EXPECT_EQ(page["title"].toString(), QStringLiteral("MsgHistory"));
    EXPECT_EQ(page["scripts"].toInt(), 1);
}

TEST_F(FetionPage, SenderNotInTheListIsShownByItsAddress)
{
    MakePage();
    SignedIn();
    const std::string stranger = "sip:555000111@fetion.com.cn;p=9";
    ASSERT_TRUE(peer->Push(Message(stranger, 8, "hello")));
    ASSERT_TRUE(WaitEntries(1));
    // A sender who is not a contact is named by the full address from its From header.
    EXPECT_EQ(Entries()[0].name, QString::fromStdString(stranger));
    // A buddy without a local name is shown by the name of its node.
    ASSERT_TRUE(peer->Push(Message(kLi, 9, "hi\r\nsecond line")));
    ASSERT_TRUE(WaitEntries(2));
    EXPECT_EQ(Entries()[1].name, QStringLiteral("li"));
    // A system notice is added directly; its CR LF must also come out as one break.
    page->AppendSysNotify(QStringLiteral("系统消息：\r\n维护"));
    ASSERT_TRUE(WaitEntries(3));
    // The pump gives the browser time to paint before the picture is taken.
    Pump(300);
    RenderToPng(form.get(), QStringLiteral("FetionPageHistory"));
}

TEST_F(FetionPage, UnsentMessageAndSystemMessageAreNotices)
{
    MakePage();
    SignedIn();
    // Both handlers are called directly, with no service involved; the notice text is built from
    // the text and the number, as the expectation shows.
    page->KvFetion1SendUnSuccessEvent(*page->KvFetion1, "100000003", "短信");
    ASSERT_TRUE(WaitEntries(1));
    EXPECT_EQ(Entries()[0].kind, QStringLiteral("notify"));
    EXPECT_EQ(Entries()[0].text, QStringLiteral("发送消息 短信 给 100000003 失败"));
    kv::TDateTime noon = 0;
    ASSERT_TRUE(kv::TryEncodeDateTime({2009, 3, 5, 12, 0, 0, 0}, noon));
    page->KvFetion1GetSystemMsg(*page->KvFetion1, "sip:10000@fetion.com.cn", noon, "text/plain", "维护");
    ASSERT_TRUE(WaitEntries(2));
    // The send time is written with its milliseconds after a colon, and the sender address follows
    // on its own line.
    EXPECT_EQ(Entries()[1].text,
              QStringLiteral("系统消息：\n维护\n发送时间：2009-03-05 12:00:00:000\n来自：sip:10000@fetion.com.cn"));
}

// ---- sending

TEST_F(FetionPage, PrivateSendOnAGroupAsksForABuddy)
{
    MakePage();
    SignedIn();
    // Selecting a group leaves no recipient, so the label still says none is set.
    SelectNode(Top(1));
    EXPECT_EQ(page->KvLabel12->Caption(), QStringLiteral("单发状态，未指定发送对象"));
    TypeInto(page->SendBox(), QStringLiteral("hello"));
    BoxAnswers boxes;
    boxes.Then(mbOK);
    Click(page->SendBtn);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("消息"));
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("请在左边好友列表中指定一个有效的发送人！"));
    // After the refusal the text stays in the box, and the pump makes sure no M request was left
    // queued.
    EXPECT_EQ(page->SendBox()->Text(), QStringLiteral("hello"));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(CountSipc([](const SipcPacket& p) { return p.Method() == "M"; }), 0u);
}

TEST_F(FetionPage, OnlineBuddyGetsAMessageAndOfflineOneAnSms)
{
    MakePage();
    SignedIn();
    // In this test, a presence value of 400 is enough for the client to mark 老张 online.
    peer->Push(SipcNotice("PresenceV2", "PresenceChanged",
                          "<contact uri=\"" + kZhang + "\"><presence><basic value=\"400\"/></presence></contact>"));
    ASSERT_TRUE(WaitFor([&] { return page->KvFetion1->FindContactByUri(kZhang)->OnLine; }));

    SelectNode(Buddy(1, 0)); // 老张, online
    EXPECT_EQ(page->KvLabel12->Caption(), QStringLiteral("单发状态，对象为：老张"));
    TypeInto(page->SendBox(), QStringLiteral("online hello"));
    Click(page->SendBtn);
    std::optional<RelayPacket> got;
    // A message to an online buddy goes as an M packet through the relay, not through the proxy
    // the peer scripts, so the relay is searched from its first packet.
    ASSERT_TRUE(WaitFor([&] { return (got = relay->Wait([](const SipcPacket& p) { return p.Method() == "M"; }, 0, 0)).has_value(); }));
    EXPECT_EQ(got->packet.body, "online hello");
    EXPECT_EQ(page->SendBox()->Text(), QString());
    ASSERT_TRUE(WaitEntries(1));
    EXPECT_TRUE(Entries()[0].own);
    // The message you send yourself is shown under the account's own name, 小明, and marked own.
    EXPECT_EQ(Entries()[0].name, QStringLiteral("小明"));
    EXPECT_EQ(Entries()[0].text, QStringLiteral("online hello"));

    SelectNode(Buddy(3, 0)); // 小三, offline
    TypeInto(page->SendBox(), QStringLiteral("sms hello"));
    Click(page->SendBtn);
    // A buddy who is offline gets an SMS through the proxy instead, with the T header naming that
    // buddy.
    const auto sms = NextSipc(IsSms);
    ASSERT_TRUE(sms.has_value());
    EXPECT_EQ(sms->body, "sms hello");
    EXPECT_EQ(sms->Header("T"), kSan);
    ASSERT_TRUE(WaitEntries(2));
}

TEST_F(FetionPage, GroupSendReachesEveryBuddyAndAddsNoHistory)
{
    MakePage();
    SignedIn();
    // BtnQl and BtnSl work as a pair: pressing one releases the other, and the label then warns
    // that every buddy will receive the message.
    Click(page->BtnQl);
    EXPECT_TRUE(page->BtnQl->Down());
    EXPECT_FALSE(page->BtnSl->Down());
    EXPECT_EQ(page->KvLabel12->Caption(), QStringLiteral("群发状态，消息将发给所有用户！"));
    TypeInto(page->SendBox(), QStringLiteral("to all"));
    Key(page->SendBox(), Qt::Key_Return, Qt::ControlModifier);
    // Every buddy of the test account gets one SMS, whether online or not: four groups holding
    // seven buddies in all.
    ASSERT_TRUE(WaitFor([&] { return CountSipc(IsSms) == 7; }));
    EXPECT_EQ(page->SendBox()->Text(), QString());
    // What the sends still had queued has run, and reached the page before it is read.
    ASSERT_TRUE(kvtest::PassPostedEvents());
    // A group send writes nothing into the history, unlike the single sends above.
    EXPECT_TRUE(Entries().empty());
    std::vector<std::string> to;
    const std::vector<SipcPacket> all = peer->SipcPackets();
    for (std::size_t i = signedInPackets; i < all.size(); ++i)
        if (IsSms(all[i]))
            to.push_back(all[i].Header("T"));
    // Groups in order, then the ungrouped buddy.
    EXPECT_EQ(to, (std::vector<std::string>{kLi, "sip:100000004@fetion.com.cn;p=104", kZhang,
                                            "sip:100000005@fetion.com.cn;p=105", "sip:100000006@fetion.com.cn;p=106",
                                            "sip:100000007@fetion.com.cn;p=107", kSan}));

    // Pressing BtnSl returns to single sending and releases BtnQl.
    Click(page->BtnSl);
    EXPECT_TRUE(page->BtnSl->Down());
    EXPECT_FALSE(page->BtnQl->Down());
}

TEST_F(FetionPage, CtrlEnterSendsAndLeavesNoNewLine)
{
    MakePage();
    SignedIn();
    SelectNode(Buddy(3, 0));
    TypeInto(page->SendBox(), QStringLiteral("first"));
    Key(page->SendBox(), Qt::Key_Return, Qt::ControlModifier);
    const auto sms = NextSipc(IsSms);
    ASSERT_TRUE(sms.has_value());
    EXPECT_EQ(sms->body, "first");
    EXPECT_EQ(page->SendBox()->Text(), QString());
    // Right after the send, the box is empty and SendBtn is off; the typing below turns it on
    // again.
    EXPECT_FALSE(page->SendBtn->Enabled());
    // Enter alone breaks the line.
    Type(page->SendBox(), QStringLiteral("a"));
    Key(page->SendBox(), Qt::Key_Return);
    Type(page->SendBox(), QStringLiteral("b"));
    // Return with no modifier puts a CR LF break into the box.
    EXPECT_EQ(page->SendBox()->Text(), QStringLiteral("a\r\nb"));
    EXPECT_TRUE(page->SendBtn->Enabled());
}

TEST_F(FetionPage, SendBoxStopsAtItsBytesButBackspaceAndDeleteWork)
{
    MakePage();
    SignedIn();
    Click(page->SendBox());
    // At two bytes per Chinese character, 80 × 2 + 10 = 170 bytes, which is the box's limit, so
    // both the letter and the character typed next are refused.
    const QString full = QString(80, QChar(0x6C49)) + QString(10, QLatin1Char('x')); // 160 + 10 bytes
    Type(page->SendBox(), full);
    EXPECT_EQ(kv::GbkLength(page->SendBox()->Text().toStdString()), 170u);
    Type(page->SendBox(), QStringLiteral("y"));
    Type(page->SendBox(), QString(QChar(0x5B57)));
    EXPECT_EQ(page->SendBox()->Text(), full);
    Key(page->SendBox(), Qt::Key_Backspace);
    // Backspace drops the last x, leaving 169 bytes; Delete at the start then drops the first
    // Chinese character, leaving 167 bytes.
    EXPECT_EQ(page->SendBox()->Text(), full.chopped(1));
    Key(page->SendBox(), Qt::Key_Home);
    Key(page->SendBox(), Qt::Key_Delete);
    EXPECT_EQ(page->SendBox()->Text(), full.mid(1).chopped(1));
    // 167 bytes: one more Chinese character fits, the next letter does not.
    Key(page->SendBox(), Qt::Key_End, Qt::ControlModifier);
    Type(page->SendBox(), QString(QChar(0x5B57)));
    // 167 + 2 = 169 bytes. Of the two letters after it, only the first fits, which brings the
    // total to 170.
    EXPECT_EQ(kv::GbkLength(page->SendBox()->Text().toStdString()), 169u);
    Type(page->SendBox(), QStringLiteral("zz"));
    EXPECT_EQ(kv::GbkLength(page->SendBox()->Text().toStdString()), 170u);

    // A paste takes what fits, cut between whole characters.
    page->SendBox()->SetText(QString(84, QChar(0x6C49))); // 168 bytes
    Key(page->SendBox(), Qt::Key_End, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QString(3, QChar(0x5B57)) + QStringLiteral("abc"));
    Key(page->SendBox(), Qt::Key_V, Qt::ControlModifier);
    // 168 bytes leave room for 2: only the first of the three pasted characters fits, and "abc"
    // after it is dropped, since the cut falls between whole characters.
    EXPECT_EQ(page->SendBox()->Text().toStdString(), (QString(84, QChar(0x6C49)) + QString(QChar(0x5B57))).toStdString());
    page->SendBox()->SetText(QStringLiteral("ab"));
    Key(page->SendBox(), Qt::Key_End, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("short"));
    Key(page->SendBox(), Qt::Key_V, Qt::ControlModifier);
    // A paste that fits is taken whole: 2 + 5 = 7 bytes.
    EXPECT_EQ(page->SendBox()->Text().toStdString(), "abshort");
}

TEST_F(FetionPage, EmptySendBoxAsksForAText)
{
    MakePage();
    SignedIn();
    // With an empty box the button is still on; the click itself asks for a text.
    ASSERT_TRUE(page->SendBtn->Enabled());
    BoxAnswers boxes;
    boxes.Then(mbOK);
    Click(page->SendBtn);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("消息"));
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("请指定有效的信息后发送"));
}

// ---- what the service says

std::string FriendRequest(const std::string& uri)
{
    // A friend request notice from the given address; its desc goes into the question the page
    // asks.
    return SipcNotice("contact", "AddBuddyApplication",
                      "<application uri=\"" + uri + "\" desc=\"老王\" time=\"2009-03-05 16:30:15\" type=\"1\" "
                      "addbuddy-phrase-id=\"2\" user-id=\"777\"/>");
}

TEST_F(FetionPage, FriendRequestYesAcceptsAndIgnoreDenies)
{
    MakePage();
    SignedIn();
    BoxAnswers boxes;
    // The first request is answered Yes and the second Ignore.
    boxes.Then(mbYes).Then(mbIgnore);
    const std::string first = "sip:200000009@fetion.com.cn;p=9", second = "sip:200000008@fetion.com.cn;p=8";
    peer->Push(FriendRequest(first));
    const auto yes = NextSipc([&](const SipcPacket& p) { return p.Header("N") == "HandleContactRequest"; });
    ASSERT_TRUE(yes.has_value());
    // Yes answers the first address with result 1.
    EXPECT_NE(yes->body.find("uri=\"" + first + "\" result=\"1\""), std::string::npos) << yes->body;
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("消息"));
    EXPECT_EQ(boxes.seen[0].text, QString::fromStdString(first) + QStringLiteral("请求添加您为好友\r\n详细信息：老王"));
    EXPECT_EQ(boxes.seen[0].buttons, (TMsgDlgButtons{mbYes, mbNo, mbIgnore}));

    peer->Push(FriendRequest(second));
    std::optional<SipcPacket> no;
    ASSERT_TRUE(WaitFor([&] {
        // The reply is searched for from the peer's first packet, matched by the second address in
        // its body; Ignore answers with result 0.
        no = peer->WaitSipc([&](const SipcPacket& p) { return p.body.find(second) != std::string::npos; }, 0, 0);
        return no.has_value();
    }));
    EXPECT_NE(no->body.find("result=\"0\""), std::string::npos) << no->body;
}

TEST_F(FetionPage, SignInElsewhereTellsTheUserAndSignsOut)
{
    MakePage();
    SignedIn();
    // A buddy is selected first, so the sign-out empties a tree that has a selection, and the
    // Repaint below draws that emptied tree.
    SelectNode(Buddy(1, 0));
    BoxAnswers boxes;
    boxes.Then(mbOK);
    // A deregistered notice brings up a box and signs the page out.
    peer->Push(SipcNotice("registration", "deregistered"));
    ASSERT_TRUE(WaitFor([&] { return !boxes.seen.empty() && page->KvTreeView1->Items().GetCount() == 0; }));
    EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("消息"));
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("用户在其他地方登陆"));
    EXPECT_FALSE(page->KvFetion1->LogedIn());
    EXPECT_EQ(page->KvSpeedButton5->Caption(), QStringLiteral("登录"));
    EXPECT_FALSE(page->SendBtn->Enabled());
    EXPECT_TRUE(page->KvSkinEdit1->Enabled());
    page->KvTreeView1->Repaint();
}

TEST_F(FetionPage, DroppedLineIsAnErrorAndTheControlsComeBack)
{
    MakePage();
    SignedIn();
    BoxAnswers boxes;
    boxes.Then(mbOK);
    // A disconnect notice is an error with the 错误 caption rather than a message, and the page is
    // signed out as well.
    peer->Push(SipcNotice("registration", "disconnect"));
    ASSERT_TRUE(WaitFor([&] { return !boxes.seen.empty() && page->KvTreeView1->Items().GetCount() == 0; }));
    EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("网络可能已经断开，请检查"));
    EXPECT_EQ(page->KvSpeedButton5->Caption(), QStringLiteral("登录"));
    EXPECT_TRUE(page->KvSpeedButton5->Enabled());
}

// ---- the picture demand

// A verification picture of 98 x 23 whose colour tells which one it is.
std::string PictureBytes(int number)
{
    QImage image(98, 23, QImage::Format_RGB32);
    // The number sets the red: 1 gives (40, 100, 200) as PNG, 2 gives (80, 100, 200) as BMP, and 3
    // gives (120, 100, 200) as PNG again.
    image.fill(QColor(40 * number, 100, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, number % 2 ? "PNG" : "BMP");
    return bytes.toStdString();
}

QRgb PictureColour(const TFormSetSeriNum& dialog)
{
    // Reads the pixel at 10, 10 of the dialog's picture, or 0 when no picture is shown.
    return dialog.Image1->Picture().Graphic() ? dialog.Image1->Picture().Graphic()->ToImage().pixel(10, 10) : 0;
}

TEST_F(FetionPage, PictureDialogShowsThePictureAndTheErrorOnlyForAWrongCode)
{
    FetionPeerOptions options;
    // The peer asks for a picture code, K7#2, and serves a fresh picture from PictureBytes each
    // time one is fetched.
    options.pictureCode = "K7#2";
    options.picture = PictureBytes;
    MakePage(options);
    // With the form set as main form, the dialog disables it while shown, as the first step
    // checks.
    Application->SetMainForm(form.get());
    Steps steps;
    bool labelAfterNewPicture = true, labelAfterWrongCode = false;
    std::size_t picturesBefore = 0;
    // The steps run in order from the loop that SignIn pumps: each one waits for its condition and
    // then acts, so one sign-in goes through the first picture, a new picture, a wrong code and
    // then the right code.
    steps.When([] { return FormSetSeriNum && FormSetSeriNum->isVisible(); },
               [&] {
                   EXPECT_EQ(FormSetSeriNum->Caption(), QStringLiteral("设置验证码"));
                   EXPECT_EQ(FormSetSeriNum->Image1->Picture().Width(), 98);
                   EXPECT_EQ(FormSetSeriNum->Image1->Picture().Height(), 23);
                   EXPECT_EQ(QColor(PictureColour(*FormSetSeriNum)), QColor(40, 100, 200));
                   RenderToPng(FormSetSeriNum, QStringLiteral("FetionPictureCode"));
                   EXPECT_FALSE(form->Enabled());
                   EXPECT_FALSE(FormSetSeriNum->KvLabel6->Visible());
                   picturesBefore = peer->Pictures().size();
                   Click(FormSetSeriNum->KvLabel3); // "重新获取"
               })
        .When([&] { return peer->Pictures().size() > picturesBefore && FormSetSeriNum &&
                           !FormSetSeriNum->NewPictureAsked; },
              [&] {
                  // After a new picture the wrong-code label is hidden; the check after SignIn
                  // expects false.
                  labelAfterNewPicture = FormSetSeriNum->KvLabel6->Visible();
                  EXPECT_EQ(QColor(PictureColour(*FormSetSeriNum)), QColor(80, 100, 200)); // a BMP this time
                  picturesBefore = peer->Pictures().size();
                  TypeInto(FormSetSeriNum->KvSkinEdit1, QStringLiteral("WRONG"));
                  Click(FormSetSeriNum->KvSpeedButton1);
              })
        .When([&] { return FormSetSeriNum && FormSetSeriNum->KvLabel6->Visible(); },
              [&] {
                  labelAfterWrongCode = true;
                  EXPECT_EQ(QColor(PictureColour(*FormSetSeriNum)), QColor(120, 100, 200));
                  RenderToPng(FormSetSeriNum, QStringLiteral("FetionPictureCodeWrong"));
                  FormSetSeriNum->KvSkinEdit1->SetText(QString());
                  TypeInto(FormSetSeriNum->KvSkinEdit1, QStringLiteral("K7#2"));
                  Click(FormSetSeriNum->KvSpeedButton1);
              });
    SignIn();
    EXPECT_TRUE(steps.Done()) << "stopped before step " << steps.Next();
    EXPECT_FALSE(labelAfterNewPicture);
    EXPECT_TRUE(labelAfterWrongCode);
    EXPECT_TRUE(page->KvFetion1->LogedIn());
    EXPECT_TRUE(WaitFor([&] {
        // The dialog is deleted later, so deferred deletions are sent here until FormSetSeriNum
        // turns null and the form is enabled again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return FormSetSeriNum.isNull() && form->Enabled();
    }));
    bool newPictureCode = false;
    // Asking for a new picture sends an HTTP request whose pic parameter is kNewPictureCode.
    for (const FetionHttpRequest& r : peer->HttpRequests())
        newPictureCode |= r.Param("pic") == TFormSetSeriNum::kNewPictureCode;
    EXPECT_TRUE(newPictureCode);
    Application->SetMainForm(nullptr);
}

TEST_F(FetionPage, PictureDialogCancelledEndsTheSignIn)
{
    FetionPeerOptions options;
    options.pictureCode = "K7#2";
    MakePage(options);
    Steps steps;
    steps.When([] { return FormSetSeriNum && FormSetSeriNum->isVisible(); },
               [] { Click(FormSetSeriNum->KvSpeedButton2); });
    BoxAnswers boxes;
    boxes.Then(mbOK);
    SignIn();
    EXPECT_TRUE(steps.Done());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("用户取消"));
    EXPECT_FALSE(page->KvFetion1->LogedIn());
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return FormSetSeriNum.isNull() && form->Enabled();
    }));
    EXPECT_TRUE(page->KvSpeedButton5->Enabled());
}

// ---- closing

TEST_F(FetionPage, ClosingThePageDuringASignInFreesItOnceLoginReturned)
{
    FetionPeerOptions options;
    options.http = [](const FetionHttpRequest& r) {
        // The sign-in host never replies, so the sign-in stays waiting on its HTTP request.
        return r.host == "ssi" ? FetionHttpReply{FetionHttpReply::Silent, {}} : FetionHttpReply{};
    };
    MakePage(options);
    // The timeout is four wait limits, so a sign-in that ends within one wait limit shows that the
    // close stopped it and that the timeout did not.
    page->KvFetion1->SetTimeout(4 * WaitLimitMs());
    Steps steps;
    bool hiddenWhileSigningIn = false, stillThere = false;
    steps.When([&] { return page && page->SigningIn() && !peer->HttpRequests().empty(); },
               [&] {
                   const TRect close = page->FrameClient->Title()->CloseRect();
                   MouseClick(page->FrameClient->Title(), TPoint((close.Left + close.Right) / 2,
                                                                 (close.Top + close.Bottom) / 2));
                   hiddenWhileSigningIn = !page->isVisible();
                   // Inside the step, the page is hidden but still exists; it may be freed only
                   // after the sign-in returns.
                   stillThere = page;
               });
    QElapsedTimer clock;
    clock.start();
    SignIn();
    EXPECT_LT(clock.elapsed(), WaitLimitMs()) << "the close stopped the client";
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(hiddenWhileSigningIn);
    EXPECT_TRUE(stillThere);
    // The page, and its client with it, may be gone by now: the service shows that the sign-in went no further.
    EXPECT_EQ(peer->SipcConnections(), 0);
    ASSERT_TRUE(WaitFor([&] { return page.isNull(); }));
}

TEST_F(FetionPage, ClosingTheMainWindowDuringASignInWaitsForIt)
{
    FetionPeerOptions options;
    options.http = [](const FetionHttpRequest& r) {
        return r.host == "ssi" ? FetionHttpReply{FetionHttpReply::Silent, {}} : FetionHttpReply{};
    };
    MakePage(options);
    // A long timeout keeps the sign-in running while the window is asked to close.
    page->KvFetion1->SetTimeout(20000);
    Application->SetMainForm(form.get());
    int closes = 0;
    bool pageThereAtClose = false;
    // The handler counts the closes, records whether the page was there and no longer signing in,
    // deletes the page, and keeps the form open with caNone.
    form->OnClose = [&](TObject*, TCloseAction& action) {
        ++closes;
        pageThereAtClose = page && !page->SigningIn();
        delete page.data();
        action = caNone;
    };
    Steps steps;
    int closesAtOnce = -1;
    bool visibleAtOnce = false;
    steps.When([&] { return page && page->SigningIn() && !peer->HttpRequests().empty(); },
               [&] {
                   form->Close();
                   closesAtOnce = closes;
                   // Close during the sign-in does not run OnClose at once: the count is still 0
                   // and the window is still shown.
                   visibleAtOnce = form->isVisible() && page && page->SigningIn();
               });
    SignIn();
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(closesAtOnce, 0) << "the window waits for the sign-in";
    EXPECT_TRUE(visibleAtOnce);
    // The put-off close runs exactly once, after the sign-in has ended.
    ASSERT_TRUE(WaitFor([&] { return closes == 1; }));
    EXPECT_TRUE(pageThereAtClose);
    EXPECT_TRUE(page.isNull());
    Application->SetMainForm(nullptr);
}

// Records the windows that show, by caption.
class ShownWindows : public QObject {
public:
    // The filter watches the whole application and comes off in the destructor, so it does not
    // outlive the test.
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    QStringList captions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* form = dynamic_cast<TCustomForm*>(watched);
        // Only Show events of forms are recorded; returning false lets every event pass on
        // unchanged.
        if (form && event->type() == QEvent::Show)
            captions << form->Caption();
        return false;
    }
};

TEST_F(FetionPage, ClosingASignedInPageSignsOutUnderTheProgressWindow)
{
    MakePage();
    SignedIn();
    Application->SetMainForm(form.get());
    ShownWindows shown;
    const TRect close = page->FrameClient->Title()->CloseRect();
    MouseClick(page->FrameClient->Title(), TPoint((close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2));
    ASSERT_TRUE(WaitFor([&] { return page.isNull(); }));
    // The progress window captioned 注销飞信 was shown while the page signed out, and the loop below
    // checks that no visible one is left.
    EXPECT_TRUE(shown.captions.contains(QStringLiteral("注销飞信")));
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* f = dynamic_cast<TCustomForm*>(w);
        EXPECT_FALSE(f && f->Caption() == QStringLiteral("注销飞信") && f->isVisible());
    }
    EXPECT_TRUE(form->Enabled());
    // The sign-out sends an R request with X set to 0, and then the link to the peer closes.
    const auto unregister = NextSipc([](const SipcPacket& p) { return p.Method() == "R" && p.Header("X") == "0"; });
    EXPECT_TRUE(unregister.has_value());
    peer->WaitSipcClosed();
    Application->SetMainForm(nullptr);
}

// A send to an online buddy waits for the relay with the loop pumped: a close meanwhile hides the page and stops the
// client at once, and the page goes, signing out, once the send has returned.
TEST_F(FetionPage, ClosingDuringASendStopsItAndThePageGoesOnceItHasReturned)
{
    FetionRelayOptions relayOptions;
    relayOptions.hook = [](SipcLink&, const SipcPacket& p, int) { return p.Method() == "R"; }; // never answered
    // This silent relay stands in for the fixture's relay through options.relay, so the M send
    // waits for a reply that never comes.
    FetionRelay silent(relayOptions);
    FetionPeerOptions options;
    options.relay = silent.Address();
    MakePage(options);
    SignedIn();
    page->KvFetion1->SetTimeout(4 * WaitLimitMs());
    Application->SetMainForm(form.get());
    peer->Push(SipcNotice("PresenceV2", "PresenceChanged",
                          "<contact uri=\"" + kZhang + "\"><presence><basic value=\"400\"/></presence></contact>"));
    ASSERT_TRUE(WaitFor([&] { return page->KvFetion1->FindContactByUri(kZhang)->OnLine; }));
    SelectNode(Buddy(1, 0)); // 老张, online
    TypeInto(page->SendBox(), QStringLiteral("wait for me"));
    const std::size_t before = peer->SipcPackets().size();
    bool hiddenAtOnce = false;
    Steps steps;
    // The step fires once the silent relay has a connection and a packet, that is, while the send
    // is waiting.
    steps.When([&] { return silent.Connections() > 0 && !silent.Packets().empty(); },
               [&] {
                   const TRect close = page->FrameClient->Title()->CloseRect();
                   MouseClick(page->FrameClient->Title(),
                              TPoint((close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2));
                   hiddenAtOnce = page && !page->isVisible();
               });
    QElapsedTimer clock;
    clock.start();
    Click(page->SendBtn);
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(hiddenAtOnce);
    ASSERT_TRUE(WaitFor([&] { return page.isNull(); }));
    EXPECT_LT(clock.elapsed(), WaitLimitMs()) << "the close stops the send, whose wait lasts far longer";
    // The unregister is searched for only among packets after the count taken before the send.
    EXPECT_TRUE(peer->WaitSipc([](const SipcPacket& p) { return p.Method() == "R" && p.Header("X") == "0"; }, before)
                    .has_value());
    Application->SetMainForm(nullptr);
}

// The listener waits for data with the loop pumped, so a user's close usually comes inside its read: the page signs
// out and goes there, and its client goes once the read has returned.
TEST_F(FetionPage, ClosingInsideTheListenersReadSignsOutAndFreesTheClientAfterIt)
{
    MakePage();
    SignedIn();
    Application->SetMainForm(form.get());
    TKvFetion& client = *page->KvFetion1;
    bool insideRead = false;
    // The existing handler is kept and called first, so the message is shown before the close. The
    // close is clicked from inside the handler, and Reading() tells whether that happened during
    // the listener's read.
    client.OnRecivedMsg = [&, shown = client.OnRecivedMsg](TKvFetion& sender, const std::string& from,
                                                           kv::TDateTime date, const std::string& msg) {
        shown(sender, from, date, msg);
        insideRead = sender.Reading();
        const TRect close = page->FrameClient->Title()->CloseRect();
        MouseClick(page->FrameClient->Title(), TPoint((close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2));
    };
    ASSERT_TRUE(peer->Push(Message(kZhang, 7, "bye")));
    ASSERT_TRUE(WaitFor([&] { return page.isNull(); }));
    EXPECT_TRUE(insideRead);
    const auto unregister = NextSipc([](const SipcPacket& p) { return p.Method() == "R" && p.Header("X") == "0"; });
    EXPECT_TRUE(unregister.has_value());
    peer->WaitSipcClosed();
    EXPECT_TRUE(WaitFor([&] { return form->Enabled(); }));
    Application->SetMainForm(nullptr);
}

TEST_F(FetionPage, SettingsOfTheBuildOrTheEnvironmentReachTheClient)
{
    // The variables are set only around the frame's construction and removed before the checks,
    // which shows that the values were read when the frame was built.
    setenv("QUILLMATE_FETION_NAVIGATION_HOST", "nav.example:8080", 1);
    setenv("QUILLMATE_FETION_SIGNIN_HOST", "ssi.example", 1);
    setenv("QUILLMATE_FETION_DOMAINS", " fetion.com.cn ; ;m161.com.cn", 1);
    TFetionFrame fresh(form.get());
    unsetenv("QUILLMATE_FETION_NAVIGATION_HOST");
    unsetenv("QUILLMATE_FETION_SIGNIN_HOST");
    unsetenv("QUILLMATE_FETION_DOMAINS");
    EXPECT_EQ(fresh.KvFetion1->NavigationHost(), "nav.example:8080");
    EXPECT_EQ(fresh.KvFetion1->SignInHost(), "ssi.example");
    // Each domain is trimmed of spaces and empty entries are dropped, so " fetion.com.cn ;
    // ;m161.com.cn" gives two domains.
    EXPECT_EQ(fresh.KvFetion1->ServiceDomains(), (std::vector<std::string>{"fetion.com.cn", "m161.com.cn"}));
    TFetionFrame unset(form.get());
    // With nothing set, this build gives an empty navigation host and no domains.
    EXPECT_EQ(unset.KvFetion1->NavigationHost(), "");
    EXPECT_TRUE(unset.KvFetion1->ServiceDomains().empty());
}

// ---- drawing

TEST_F(FetionPage, SelectedBuddyRowIsTallWithItsGradientAndAnOfflineFaceIsGrey)
{
    MakePage();
    SignedIn();
    form->SetBounds(20, 20, 640, 420);
    SelectNode(Buddy(1, 0)); // 老张, offline
    TKvTreeView* tree = page->KvTreeView1;
    const TRect row = Buddy(1, 0)->ItemRect;
    // The selected buddy's row is 54 pixels tall.
    EXPECT_EQ(row.Height(), 54);
    const QImage image = RenderToPng(tree, QStringLiteral("FetionBuddyTree"));
    RenderToPng(form.get(), QStringLiteral("FetionPage"));
    // The gradient, as the common routine draws it into the row: its first colour on top, its second at the
    // bottom, on the columns left of the face.
    TBitmap reference(row.Width(), row.Height());
    // A reference gradient is drawn with the same routine and colours, so the row's columns can be
    // compared pixel by pixel.
    GradientFillRect(reference.Canvas(), Rect(0, 0, row.Width(), row.Height()), gdHorizontalEnd, RGB(252, 236, 175),
                     RGB(253, 242, 198), 1);
    const QImage expected = reference.ToImage();
    EXPECT_EQ(QColor(expected.pixel(0, 0)), QColor(252, 236, 175));
    EXPECT_EQ(QColor(expected.pixel(0, row.Height() - 1)), QColor(253, 242, 198));
    // Only the columns at Left and Left + 1 are compared, because the face starts at Left + 2.
    for (int x = row.Left; x < row.Left + 2; ++x)
        for (int y = row.Top; y < row.Bottom; ++y)
            ASSERT_EQ(QColor(image.pixel(x, y)), QColor(expected.pixel(x - row.Left, y - row.Top))) << x << "," << y;
    // The face, 40 x 40 at the left, centred: every pixel grey.
    const int faceTop = row.Top + (54 - 40) / 2;
    for (int fy = faceTop; fy < faceTop + 40; ++fy)
        for (int fx = row.Left + 2; fx < row.Left + 42; ++fx) {
            const QColor c(image.pixel(fx, fy));
            // Grey means equal red, green and blue in every pixel of the face.
            ASSERT_TRUE(c.red() == c.green() && c.green() == c.blue()) << fx << "," << fy;
        }
    // An online buddy's face keeps its colours.
    peer->Push(SipcNotice("PresenceV2", "PresenceChanged",
                          "<contact uri=\"" + kZhang + "\"><presence><basic value=\"600\"/></presence></contact>"));
    ASSERT_TRUE(WaitFor([&] { return page->KvFetion1->FindContactByUri(kZhang)->OnLine; }));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    const QImage online = RenderToPng(tree, QStringLiteral("FetionBuddyTreeOnlineBusy"));
    bool coloured = false;
    // Only the face's middle line is scanned; a single pixel whose red differs from its blue
    // counts as colour.
    for (int fx = row.Left + 2; fx < row.Left + 42; ++fx) {
        const QColor c(online.pixel(fx, faceTop + 20));
        coloured |= c.red() != c.blue();
    }
    EXPECT_TRUE(coloured);
    // The busy overlay stands at 29, 29 of the picture.
    const QColor overlay(online.pixel(row.Left + 2 + 29 + 5, faceTop + 29 + 2));
    EXPECT_GT(overlay.red(), 150);
    EXPECT_LT(overlay.green(), 120);
}

} // namespace
