// The Fetion client's sign-in and sign-out against the scripted Fetion service on 127.0.0.1: the bytes it sends
// (HTTP requests, SIP-C packets in order with their I and Q numbers and the digest), what it makes of the answers,
// and every way the service can fail it.
#include "BlockSocket.h"
#include "Codecs.h"
#include "Exception.h"
#include "KvCoreTest.h"
#include "KvFetion.h"
#include "KvFetionPeer.h"
#include "KvTestSupport.h"

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <thread>

namespace {

using kvtest::FetionAccount;
using kvtest::FetionBuddy;
using kvtest::FetionHttpReply;
using kvtest::FetionHttpRequest;
using kvtest::FetionPeer;
using kvtest::FetionPeerOptions;
using kvtest::SipcLink;
using kvtest::SipcPacket;

// These are the progress texts a sign-in reports through OnLoging, in order. The last one is what
// SaidSuccess looks for.
const std::string kOkLogs[] = {"准备登录信息.....", "开始验证用户身份.....", "开始连接通信服务器....",
                               "开始获取用户信息....", "开始获取用户好友信息", "登录成功"};

FetionAccount AccountWithBuddies()
{
    FetionAccount a;
    // The groups come in another order than their ids: buddies find theirs by id.
    a.groups = {{"2", "朋友"}, {"1", "同事"}};
    // The third buddy has no group id, and the fourth has "9", which the account does not list, so
    // both end up outside any group. The fourth is also the one with false in its last field, and
    // the whole-road test finds its mobile number empty.
    a.buddies = {
        {"sip:100000001@fetion.com.cn;p=101", "老张", "1", "zhang", "13800000001", "忙", true},
        {"sip:100000002@fetion.com.cn;p=102", "", "2", "li", "", "", true},
        {"sip:100000003@fetion.com.cn;p=103", "小三", "", "san", "13800000003", "", true},
        {"sip:100000004@fetion.com.cn;p=104", "", "9", "si", "13800000004", "", false},
    };
    return a;
}

// What the client told its handlers.
struct Events {
    // The progress texts, in order.
    std::vector<std::string> logs;
    // The code and text of each OnError call.
    std::vector<std::pair<int, std::string>> errors;
    int loged = 0;
    int logout = 0;
    // The first line of each packet the client passed to OnUnParserPack.
    std::vector<std::string> unparsed;

    // This replaces all five handlers. A test that sets one of them afterwards overrides only that
    // one, and the others keep recording here.
    void Attach(TKvFetion& f)
    {
        f.OnLoging = [this](TKvFetion&, const std::string& text) { logs.push_back(text); };
        // The handler gets the code and text by reference, so it could change them. Here they are
        // only recorded, and the 200 test shows what a change does.
        f.OnError = [this](TKvFetion&, int& code, std::string& text) { errors.emplace_back(code, text); };
        f.OnLoged = [this](TKvFetion&) { ++loged; };
        f.OnLogOut = [this](TKvFetion&) { ++logout; };
        f.OnUnParserPack = [this](TKvFetion&, TKvFetionPackage& p) { unparsed.push_back(p.FirstLine); };
    }
    bool SaidSuccess() const { return std::find(logs.begin(), logs.end(), "登录成功") != logs.end(); }
};

std::string Head(const std::string& method, int callId, int cseq, const std::string& lines = "")
{
    return method + " fetion.com.cn SIP-C/2.0\r\nF: 916098834\r\nI: " + std::to_string(callId) + "\r\nQ: " +
           std::to_string(cseq) + " " + method + "\r\n" + lines;
}

std::string WithBody(const std::string& head, const std::string& body)
{
    return head + "L: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string kRegisterArgs =
    "<args><device type=\"PC\" version=\"1\" client-version=\"3.5.2570\"/>"
    "<caps value=\"simple-im;im-session;temp-group;personal-group;im-relay;xeno-im;direct-sms;sms2fetion\"/>"
    "<events value=\"contact;permission;system-message;personal-group;compact\"/><user-info attributes=\"all\"/>"
    "<presence><basic value=\"400\" desc=\"\"/></presence></args>";

class FetionSignIn : public ::testing::Test {
protected:
    // This points the client at the scripted hosts and domains and trusts the peer's CA file, so
    // TLS to the sign-in host verifies. It also sets the number and attaches the events. timeoutMs
    // bounds each wait; tests of silence pass a short one.
    void Prepare(TKvFetion& f, const FetionPeer& peer, int timeoutMs = kvtest::WaitLimitMs())
    {
        f.SetNavigationHost(peer.NavigationHost());
        f.SetSignInHost(peer.SignInHost());
        f.SetServiceDomains(FetionPeer::ServiceDomains());
        f.Http().Sock().SetSSLCAFile(peer.CaFile());
        f.SetTimeout(timeoutMs);
        f.SetPhoneNum(peer.Account().mobileNo);
        events.Attach(f);
    }

    // Signs in and expects success.
    void SignIn(TKvFetion& f, const FetionPeer& peer)
    {
        ASSERT_NO_THROW(f.Login(peer.Account().password));
        // On failure, the last reported error text explains why the client is not signed in.
        ASSERT_TRUE(f.LogedIn()) << (events.errors.empty() ? "" : events.errors.back().second);
    }

    // A failed sign-in: one error with this code and text, no success, nothing kept.
    void ExpectFailed(const TKvFetion& f, int code, const std::string& text)
    {
        // The count must be exactly one: a second OnError would mean the failure was reported
        // twice.
        ASSERT_EQ(events.errors.size(), 1u);
        EXPECT_EQ(events.errors[0].first, code);
        EXPECT_EQ(events.errors[0].second, text);
        // StatusCode keeps the code of the failure after Login returns or throws.
        EXPECT_EQ(f.StatusCode(), code);
        ExpectSignedOut(f);
    }

    // A failed or ended sign-in keeps nothing: no success text, no OnLoged, no own contact, and no
    // groups or contacts.
    void ExpectSignedOut(const TKvFetion& f)
    {
        EXPECT_FALSE(f.LogedIn());
        EXPECT_FALSE(events.SaidSuccess());
        EXPECT_EQ(events.loged, 0);
        EXPECT_EQ(f.OwnContact(), nullptr);
        EXPECT_EQ(f.ContactList().GetGroupCount(), 0);
        EXPECT_EQ(f.ContactList().GetContactCount(), 0);
    }

    // Login, which must raise this text.
    void LoginRaises(TKvFetion& f, const std::string& password, const std::string& text)
    {
        // ADD_FAILURE does not stop the test, so the caller still checks the events after a
        // missing exception.
        try {
            f.Login(password);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), text);
        }
    }

    // Keeps the requests made to one host, "nav" for the configuration or "ssi" for the sign-in.
    static std::vector<FetionHttpRequest> Of(const std::vector<FetionHttpRequest>& all, const std::string& host)
    {
        std::vector<FetionHttpRequest> out;
        std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const auto& r) { return r.host == host; });
        return out;
    }

    // The handlers capture the fixture's this, not the record. Assigning events = {} therefore
    // clears it while the attached handlers keep writing into it.
    Events events;
};

// ---- the whole road

TEST_F(FetionSignIn, WholeSignInAndSignOutSendTheServicesBytesInOrder)
{
    FetionPeer peer(AccountWithBuddies());
    // The name passed here prefixes the client's abort event name, as
    // TwoClientsOfOneNameKeepTheirEventsApart checks.
    TKvFetion client("KvFetion1");
    Prepare(client, peer);
    SignIn(client, peer);

    // std::equal with four iterators also requires equal lengths, so no extra progress text may
    // appear.
    EXPECT_TRUE(std::equal(std::begin(kOkLogs), std::end(kOkLogs), events.logs.begin(), events.logs.end()));
    EXPECT_TRUE(events.errors.empty());
    EXPECT_EQ(events.loged, 1);

    // HTTP: the configuration, then the sign-in with the number, the domains and the salted digest.
    auto http = peer.HttpRequests();
    // With no stored service number, the configuration request comes first and the sign-in request
    // second.
    ASSERT_EQ(http.size(), 2u);
    const std::string config =
        "<config><user mobile-no=\"13912345678\"/><client type=\"PC\" version=\"3.5.2570\" platform=\"W5.1\"/>"
        "<servers version=\"0\"/><service-no version=\"69\"/><parameters version=\"81\"/><hints version=\"72\"/>"
        "<http-applications version=\"109\"/><client-config version=\"2.0.0.0\"/><services version=\"0\"/>"
        "<banners version=\"0\"/></config>";
    EXPECT_EQ(http[0].host, "nav");
    EXPECT_EQ(http[0].head, "POST /nav/getsystemconfig.aspx HTTP/1.1\r\nHost: " + peer.NavigationHost() +
                                "\r\nContent-Type: application/oct-stream\r\nUser-Agent: IIC2.0/PC 3.5.2570\r\n"
                                "Connection: Keep-Alive\r\nCache-Control: no-cache\r\nContent-Length: " +
                                std::to_string(config.size()) + "\r\n\r\n");
    EXPECT_EQ(http[0].body, config);
    EXPECT_EQ(http[1].host, "ssi");
    // The digest parameter is the salt followed by the same password digest as in the package
    // tests. The three domains are joined with "%3b".
    EXPECT_EQ(http[1].head,
              "GET /ssiportal/SSIAppSignInV2.aspx?mobileno=13912345678&domains=fetion.com.cn%3bm161.com.cn%3bwww.ikuwa.cn"
              "&digest=5B19C4E26743D7A132A851A1035331C561946D5ED6D7988B HTTP/1.1\r\nHost: " +
                  peer.SignInHost() + "\r\nUser-Agent: IIC2.0/PC 3.5.2570\r\nConnection: Keep-Alive\r\n\r\n");

    // SIP-C: register, register with the digest answer, own data, contact list, contacts' data, subscription.
    ASSERT_TRUE(peer.WaitSipcPackets(6));
    const auto packets = peer.SipcPackets();
    // The cnonce is random, so it is read back from the A line that was sent. The 8 skips
    // `cnonce="`, and the 32 is the length of a cnonce.
    const std::string auth = packets[1].Header("A");
    const std::string cnonce = auth.substr(auth.find("cnonce=\"") + 8, 32);
    const std::string self = "sip:916098834@fetion.com.cn;p=2242";
    const std::string b1 = "sip:100000001@fetion.com.cn;p=101", b2 = "sip:100000002@fetion.com.cn;p=102",
                      b3 = "sip:100000003@fetion.com.cn;p=103", b4 = "sip:100000004@fetion.com.cn;p=104";
    // Recomputing the response from the peer's nonce and the sent cnonce checks the digest the
    // client put in the A line.
    const std::string response = KvFetion::DigestResponse("916098834", "fetion.com.cn",
                                                          "6743D7A132A851A1035331C561946D5ED6D7988B",
                                                          peer.Account().nonce, cnonce);
    const std::vector<std::string> expected = {
        WithBody(Head("R", 1, 1), kRegisterArgs),
        WithBody(Head("R", 1, 1, "A: Digest algorithm=\"SHA1-sess\",response=\"" + response + "\",cnonce=\"" + cnonce +
                                     "\",salt=\"5B19C4E2\",ssic=\"ssic-7F3A9C\"\r\n"),
                 kRegisterArgs),
        WithBody(Head("S", 2, 1, "N: GetPersonalInfo\r\n"),
                 "<args><personal attributes=\"all\"/><services version=\"\" attributes=\"all\"/>"
                 "<config attributes=\"all\"/><quota attributes=\"all\"/></args>"),
        WithBody(Head("S", 3, 1, "N: GetContactList\r\n"),
                 "<args><contacts><buddy-lists/><buddies attributes=\"all\"/><mobile-buddies attributes=\"all\"/>"
                 "<chat-friends/><blacklist/></contacts></args>"),
        WithBody(Head("S", 4, 1, "N: GetContactsInfo\r\n"),
                 "<args><contacts attributes=\"all\"><contact uri=\"" + b1 + "\"/><contact uri=\"" + b2 +
                     "\"/><contact uri=\"" + b3 + "\"/><contact uri=\"" + b4 + "\"/></contacts></args>"),
        WithBody(Head("SUB", 5, 1, "N: compactlist\r\n"),
                 "<args><subscription><contacts><contact uri=\"" + self + "\" type=\"3\"/><contact uri=\"" + b1 +
                     "\" type=\"3\"/><contact uri=\"" + b2 + "\" type=\"3\"/><contact uri=\"" + b3 +
                     "\" type=\"3\"/><contact uri=\"" + b4 + "\" type=\"3\"/></contacts></subscription></args>"),
    };
    // The index in the message tells which packet of the six differs.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(packets[i].raw, expected[i]) << i;

    // What the client made of the answers.
    EXPECT_EQ(client.FetionNum(), "916098834");
    EXPECT_EQ(client.SipDomain(), "fetion.com.cn");
    // The own contact is filled from the personal-info answer, with its number taken from the
    // address after "sip:".
    const TKvFetionContact* own = client.OwnContact();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Owner, &client);
    EXPECT_TRUE(own->OnLine);
    EXPECT_EQ(own->Uri, self);
    EXPECT_EQ(own->Sid, "916098834");
    EXPECT_EQ(own->MobileNo, "13912345678");
    EXPECT_EQ(own->NickName, "小明");
    EXPECT_EQ(own->BirthDate, "1980-01-02");
    EXPECT_TRUE(own->BirthdayValid);

    const TContactList& list = client.ContactList();
    ASSERT_EQ(list.GetGroupCount(), 2);
    // Groups keep the order of the service's list, not their ids: index 0 is the group with id 2.
    const TContactGroup* friends = list.GetGroup(0);
    const TContactGroup* work = list.GetGroup(1);
    EXPECT_EQ(friends->Name, "朋友");
    EXPECT_EQ(friends->Id, 2);
    EXPECT_EQ(work->Name, "同事");
    ASSERT_EQ(work->GetCount(), 1);
    ASSERT_EQ(friends->GetCount(), 1);
    const TKvFetionContact* zhang = work->GetContact(0);
    EXPECT_EQ(zhang->Uri, b1);
    EXPECT_EQ(zhang->LocalName, "老张");
    EXPECT_EQ(zhang->NickName, "zhang");
    EXPECT_EQ(zhang->MobileNo, "13800000001");
    EXPECT_EQ(zhang->Impresa, "忙");
    EXPECT_EQ(zhang->Sid, "100000001");
    EXPECT_EQ(zhang->Group, work);
    // The second buddy has no mobile number, so the client stores a placeholder text in its place.
    EXPECT_EQ(friends->GetContact(0)->MobileNo, "未公开");
    ASSERT_EQ(list.GetContactCount(), 2);  // no group, and a group id the service does not list
    EXPECT_EQ(list.GetContact(0)->Uri, b3);
    // A contact outside any group points back to the list itself rather than to a group.
    EXPECT_EQ(list.GetContact(0)->OwnerList, &list);
    EXPECT_EQ(list.GetContact(1)->Uri, b4);
    EXPECT_EQ(list.GetContact(1)->MobileNo, "");  // not in the contacts' data
    EXPECT_EQ(list.GetContact(1)->Sid, "100000004");
    // FindBySid also finds contacts inside groups.
    EXPECT_EQ(list.FindBySid("100000002"), friends->GetContact(0));

    // Look-ups by SIP address.
    EXPECT_EQ(client.FindContactByUri("SIP:916098834@FETION.COM.CN;P=2242"), own);
    EXPECT_EQ(client.FindContactByUri(b3), list.GetContact(0));
    EXPECT_EQ(client.FindContactByUri("SIP:100000003@fetion.com.cn;p=103"), nullptr);  // ungrouped: exact only
    EXPECT_EQ(client.FindContactByUri("SIP:100000001@FETION.com.cn;p=101"), zhang);
    // An address the list does not hold gives null.
    EXPECT_EQ(client.FindContactByUri("sip:5@fetion.com.cn"), nullptr);

    // Sign-out: end of subscription and unregister, then the connection closes.
    client.Logout();
    EXPECT_FALSE(client.LogedIn());
    EXPECT_EQ(events.logout, 1);
    EXPECT_TRUE(client.Stopped());
    EXPECT_TRUE(client.AbortEvent().IsSet());
    EXPECT_EQ(client.OwnContact(), nullptr);
    EXPECT_EQ(client.ContactList().GetGroupCount(), 0);
    EXPECT_EQ(client.ContactList().GetContactCount(), 0);
    EXPECT_EQ(client.FindContactByUri(b3), nullptr);
    peer.WaitSipcClosed();
    // Every packet on the main connection is followed by one CR LF. The end of subscription goes
    // out as I 6, Q 3. The unregister goes out as I 7, Q 1, and has no body, so it ends with the
    // header's blank line plus the packet's CR LF.
    std::string stream;
    for (const std::string& p : expected) stream += p + "\r\n";  // every packet of the main connection ends in CR LF
    stream += WithBody(Head("SUB", 6, 3, "N: PGPresence\r\nX: 0\r\n"),
                       "<args><subscription><groups/></subscription></args>") + "\r\n";
    stream += Head("R", 7, 1, "X: 0\r\n") + "\r\n\r\n";
    EXPECT_EQ(peer.SipcReceived(), stream);
}

TEST_F(FetionSignIn, NextSignInWithTheServiceNumberSkipsTheConfiguration)
{
    FetionPeer peer;
    TKvFetion client;
    Prepare(client, peer);
    SignIn(client, peer);
    client.Logout();
    SignIn(client, peer);
    auto http = peer.HttpRequests();
    // Only three requests are made, because the second sign-in skips the configuration.
    ASSERT_EQ(http.size(), 3u);
    EXPECT_EQ(http[2].host, "ssi");
    // The stored service number replaces mobileno in the second sign-in.
    EXPECT_EQ(http[2].target.substr(0, http[2].target.find('&')), "/ssiportal/SSIAppSignInV2.aspx?sid=916098834");
    EXPECT_EQ(peer.SipcConnections(), 2);
}

TEST_F(FetionSignIn, AnotherNumberDoesNotUseTheEarlierServiceNumber)
{
    FetionPeer peer;
    TKvFetion client;
    Prepare(client, peer);
    SignIn(client, peer);
    client.Logout();
    // Changing the number drops the stored service number.
    client.SetPhoneNum("13700000000");
    EXPECT_EQ(client.FetionNum(), "");
    LoginRaises(client, peer.Account().password, "认证失败");  // the service knows only the first number
    auto http = peer.HttpRequests();
    // With the service number gone, the configuration is fetched again for the new number, and the
    // sign-in goes by mobileno with no sid.
    ASSERT_EQ(http.size(), 4u);
    EXPECT_NE(http[2].body.find("mobile-no=\"13700000000\""), std::string::npos);
    EXPECT_EQ(http[3].Param("mobileno"), "13700000000");
    EXPECT_EQ(http[3].Param("sid"), "");
}

TEST_F(FetionSignIn, SameNumberKeepsTheServiceNumber)
{
    FetionPeer peer;
    TKvFetion client;
    Prepare(client, peer);
    SignIn(client, peer);
    client.Logout();
    client.SetPhoneNum(peer.Account().mobileNo);
    // Setting the same number again keeps the service number.
    EXPECT_EQ(client.FetionNum(), "916098834");
}

TEST_F(FetionSignIn, HiddenPresenceRegistersWithZeroAndDoesNotSubscribe)
{
    FetionPeer peer;
    TKvFetion client;
    Prepare(client, peer);
    client.SetLoginOnLineStyle(Kv_Hide);
    SignIn(client, peer);
    ASSERT_TRUE(peer.WaitSipcPackets(4));
    auto packets = peer.SipcPackets();
    // A hidden sign-in registers with presence value 0.
    EXPECT_NE(packets[0].body.find("<basic value=\"0\" desc=\"\"/>"), std::string::npos);
    client.Logout();
    peer.WaitSipcClosed();
    packets = peer.SipcPackets();
    ASSERT_EQ(packets.size(), 6u);  // R, R, S, S (no buddies: no contacts' data), SUB end, R end
    EXPECT_EQ(packets[3].Header("N"), "GetContactList");
    // The fifth packet is the end of subscription, sent at logout, not a compactlist subscription.
    EXPECT_EQ(packets[4].Header("N"), "PGPresence");
}

TEST_F(FetionSignIn, NothingHappensWithoutPasswordOrNumber)
{
    FetionPeer peer;
    TKvFetion client;
    Prepare(client, peer);
    // An empty password does nothing. A set password with an empty number does nothing either: no
    // progress text, error or request.
    client.Login("");
    client.SetPhoneNum("");
    client.Login("secret");
    EXPECT_TRUE(events.logs.empty());
    EXPECT_TRUE(events.errors.empty());
    EXPECT_TRUE(peer.HttpRequests().empty());
    EXPECT_FALSE(client.LogedIn());
}

TEST_F(FetionSignIn, HostsThatAreNotSetAreNotGuessed)
{
    FetionPeer peer;
    TKvFetion client;
    Prepare(client, peer);
    client.SetNavigationHost("");
    // Without a navigation host the client fails before any request, reporting ErrHostNotFound
    // with the text it raises.
    LoginRaises(client, peer.Account().password, "服务器地址未设置");
    ExpectFailed(client, kv::TTCPBlockSocket::ErrHostNotFound, "服务器地址未设置");
    EXPECT_TRUE(peer.HttpRequests().empty());
}

TEST_F(FetionSignIn, SignOutWhenSignedOutOnlyStops)
{
    TKvFetion client;
    events.Attach(client);
    // Logging out while signed out still stops the client and sets the abort event, but raises no
    // OnLogOut.
    client.Logout();
    EXPECT_TRUE(client.Stopped());
    EXPECT_TRUE(client.AbortEvent().IsSet());
    EXPECT_EQ(events.logout, 0);
}

TEST_F(FetionSignIn, DestructionSignsOutWithoutTheEvent)
{
    FetionPeer peer;
    {
        TKvFetion client;
        Prepare(client, peer);
        SignIn(client, peer);
    }
    // The destructor sends the end of subscription and the unregister, and the peer sees the
    // connection close. No OnLogOut is raised.
    peer.WaitSipcClosed();
    auto packets = peer.SipcPackets();
    ASSERT_GE(packets.size(), 2u);
    EXPECT_EQ(packets[packets.size() - 2].Header("N"), "PGPresence");
    EXPECT_EQ(packets.back().Header("X"), "0");
    EXPECT_EQ(events.logout, 0);
}

TEST_F(FetionSignIn, SignInAfterAnAbortSignsOutQuietlyFirst)
{
    FetionPeer peer;
    TKvFetion client;
    Prepare(client, peer);
    SignIn(client, peer);
    // Abort stops work but keeps the signed-in state.
    client.Abort();
    EXPECT_TRUE(client.LogedIn());  // an abort signs nothing out
    // The next Login first signs the old session out quietly, with no OnLogOut. It then opens a
    // second connection and raises OnLoged a second time.
    SignIn(client, peer);
    EXPECT_EQ(events.logout, 0);
    EXPECT_EQ(events.loged, 2);
    EXPECT_EQ(peer.SipcConnections(), 2);
}

TEST_F(FetionSignIn, LoginWhileSigningInIsIgnored)
{
    FetionPeer peer;
    TKvFetion client;
    Prepare(client, peer);
    client.OnLoging = [&](TKvFetion& f, const std::string& text) {
        events.logs.push_back(text);
        // A Login made from inside the first progress event must be ignored. The counts below show
        // a single configuration and sign-in pair and one connection.
        if (text == "准备登录信息.....") f.Login(peer.Account().password);
    };
    SignIn(client, peer);
    EXPECT_EQ(peer.HttpRequests().size(), 2u);
    EXPECT_EQ(events.loged, 1);
    EXPECT_EQ(peer.SipcConnections(), 1);
}

TEST_F(FetionSignIn, SignOutWhileSigningInEndsItQuietly)
{
    FetionPeer peer(AccountWithBuddies());
    TKvFetion client;
    Prepare(client, peer);
    client.OnLoging = [this](TKvFetion& f, const std::string& text) {
        events.logs.push_back(text);
        // Logging out during the fifth progress step ends the sign-in with code 1000, with no
        // error event and no exception.
        if (text == "开始获取用户好友信息") f.Logout();  // the page closes
    };
    EXPECT_NO_THROW(client.Login(peer.Account().password));
    EXPECT_TRUE(events.errors.empty());
    EXPECT_EQ(events.logout, 0);
    EXPECT_EQ(client.StatusCode(), 1000);
    ExpectSignedOut(client);
    peer.WaitSipcClosed();  // the connection went with the sign-in
}

TEST_F(FetionSignIn, AbortEndsAWaitForASilentProxy)
{
    FetionPeerOptions options;
    // Returning true tells the peer the packet is handled and leaves it unanswered, so the
    // register waits.
    options.sipc = [](SipcLink&, const SipcPacket&) { return true; };
    FetionPeer peer({}, options);
    TKvFetion client;
    Prepare(client, peer, 600000);  // without the abort the test would not end
    client.OnLoging = [this](TKvFetion& f, const std::string& text) {
        events.logs.push_back(text);
        // The abort comes from a Qt timer 50 ms later, so the test ends only if Login runs the
        // event loop while it waits.
        if (text == "开始连接通信服务器....") QTimer::singleShot(50, [&f] { f.Abort(); });
    };
    EXPECT_NO_THROW(client.Login(peer.Account().password));
    EXPECT_TRUE(events.errors.empty());
    EXPECT_EQ(client.StatusCode(), 1000);
    ExpectSignedOut(client);
}

TEST_F(FetionSignIn, HostThatDropsTheLineIsReportedAsDisconnected)
{
    FetionPeerOptions options;
    // Every HTTP request is met by the peer closing the connection without an answer.
    options.http = [](const FetionHttpRequest&) { return FetionHttpReply{FetionHttpReply::Close, ""}; };
    FetionPeer peer({}, options);
    TKvFetion client;
    Prepare(client, peer);
    LoginRaises(client, peer.Account().password, "网络可能已经断开，请检查");
    ExpectFailed(client, 300, "网络可能已经断开，请检查");
    // Six requests means the configuration request was sent six times in all before the failure,
    // reported as 300.
    EXPECT_EQ(peer.HttpRequests().size(), 6u);
}

TEST_F(FetionSignIn, TwoClientsOfOneNameKeepTheirEventsApart)
{
    TKvFetion a("KvFetion1"), b("KvFetion1");
    a.Abort();
    EXPECT_TRUE(a.AbortEvent().IsSet());
    EXPECT_FALSE(b.AbortEvent().IsSet());
    // Event names are made unique per client even when the client names match: each begins with
    // the client's name and ends with "Abort".
    EXPECT_NE(a.AbortEvent().Name(), b.AbortEvent().Name());
    EXPECT_EQ(a.AbortEvent().Name().rfind("KvFetion1", 0), 0u);
    EXPECT_TRUE(a.AbortEvent().Name().ends_with("Abort"));
}

TEST_F(FetionSignIn, PacketsBeforeTheAnswerAreDispatchedAndTheAnswerStillCounts)
{
    FetionPeerOptions options;
    options.sipc = [](SipcLink& link, const SipcPacket& p) {
        if (p.Header("N") != "GetPersonalInfo") return false;
        // The peer sends an unrequested packet before the answer. The client passes it to
        // OnUnParserPack and keeps waiting for its own answer.
        link.Send(kvtest::SipcRequest("BN 916098834 SIP-C/2.0", {"N: PresenceV2", "I: 99"}));
        // The pause keeps the unrequested packet apart from the answer, so each arrives in its own
        // read.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return false;  // and then the service's own answer
    };
    FetionPeer peer({}, options);
    TKvFetion client;
    Prepare(client, peer);
    SignIn(client, peer);
    ASSERT_EQ(events.unparsed.size(), 1u);
    EXPECT_EQ(events.unparsed[0], "BN 916098834 SIP-C/2.0");
}

// ---- verification pictures

class FetionPictures : public FetionSignIn {
protected:
    // Types each code of `codes` in turn when a picture comes, the way the picture dialog does, from the event loop.
    void TypeCodes(TKvFetion& f, std::vector<std::string> codes)
    {
        // `codes` is copied so the lambda outlives the call. The index repeats the last code once
        // the list runs out. For {"WRONG", "K7#2"}, the first picture gets WRONG, and the second
        // and any later ones get K7#2.
        auto type = [&f, this, codes](const TKvPicture& pic) {
            shown.push_back(pic);
            std::string code = codes[std::min(shown.size(), codes.size()) - 1];
            // The code is typed from the event loop after the handler returns, not from inside it.
            // "<cancel>" and "<abort>" stand for the two other ways to close the dialog.
            QTimer::singleShot(0, [&f, code] {
                if (code == "<cancel>")
                    f.CancelSetSeriNum();
                else if (code == "<abort>")
                    f.Abort();
                else
                    f.SetSeriNum(code);
            });
        };
        // Called with the first picture of a sign-in.
        f.OnLogedSeirNum = [type](TKvFetion&, const TKvPicture& pic) { type(pic); };
        // Called after each typed code, with whether it was right. On a wrong code it brings the
        // next picture, which is typed in turn.
        f.OnSetSeriNumRet = [this, type](TKvFetion&, const TKvPicture* pic, bool right) {
            results.push_back(right);
            if (pic) type(*pic);
        };
    }

    // Every picture the client showed.
    std::vector<TKvPicture> shown;
    // Whether each typed code was right, in order.
    std::vector<bool> results;
};

TEST_F(FetionPictures, WrongCodeBringsANewPictureAndTheRightOneSignsIn)
{
    FetionPeerOptions options;
    options.pictureCode = "K7#2";
    FetionPeer peer({}, options);
    TKvFetion client;
    Prepare(client, peer);
    TypeCodes(client, {"WRONG", "K7#2"});
    SignIn(client, peer);

    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Bytes, peer.Pictures()[0]);
    EXPECT_EQ(shown[0].Kind, Kv_PicPng);
    EXPECT_EQ(shown[1].Bytes, peer.Pictures()[1]);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    auto http = peer.HttpRequests();
    // The five requests are the configuration, a sign-in answered with a picture, a sign-in with
    // WRONG, a request for a new picture, and a sign-in with the right code.
    ASSERT_EQ(http.size(), 5u);
    EXPECT_EQ(http[1].Param("pid"), "");
    EXPECT_EQ(http[2].Param("pid"), "pid-1");
    EXPECT_EQ(http[2].Param("pic"), "WRONG");
    EXPECT_EQ(http[3].head.substr(0, http[3].head.find("\r\n")), "GET /nav/GetPicCode.aspx HTTP/1.1");
    EXPECT_EQ(http[4].Param("pid"), "pid-2");
    // The "#" of the typed code is sent as "%23".
    EXPECT_NE(http[4].target.find("&pid=pid-2&pic=K7%232"), std::string::npos);  // the typed code is URL-encoded
}

TEST_F(FetionPictures, TheCodeIsSentWhenSigningInWithTheServiceNumberToo)
{
    FetionPeerOptions options;
    options.pictureCode = "ABCD";
    FetionPeer peer({}, options);
    TKvFetion client;
    Prepare(client, peer);
    TypeCodes(client, {"ABCD"});
    SignIn(client, peer);
    client.Logout();
    shown.clear();
    SignIn(client, peer);
    auto ssi = Of(peer.HttpRequests(), "ssi");
    // Each sign-in makes two sign-in requests, so the fourth request is the second sign-in's
    // answer to its picture.
    ASSERT_EQ(ssi.size(), 4u);
    EXPECT_EQ(ssi[3].Param("sid"), "916098834");
    EXPECT_EQ(ssi[3].Param("pid"), "pid-2");
    EXPECT_EQ(ssi[3].Param("pic"), "ABCD");
}

struct PictureFailure {
    const char* name;
    // The names "<cancel>" and "<abort>" close the dialog instead of typing a code.
    std::vector<std::string> codes;  // what the user types in turn; none: no picture handler
    int code;
    std::string text;
    std::size_t pictures;  // shown to the user
};

void PrintTo(const PictureFailure& c, std::ostream* os) { *os << c.name; }

class FetionPictureFailure : public FetionPictures, public ::testing::WithParamInterface<PictureFailure> {};

TEST_P(FetionPictureFailure, EndsTheSignInWithItsCode)
{
    const PictureFailure& c = GetParam();
    FetionPeerOptions options;
    options.pictureCode = "ABCD";
    FetionPeer peer({}, options);
    TKvFetion client;
    Prepare(client, peer);
    // With no codes, no picture handler is attached, and the sign-in fails with 422 without
    // showing a picture.
    if (!c.codes.empty()) TypeCodes(client, c.codes);
    LoginRaises(client, peer.Account().password, c.text);
    EXPECT_EQ(shown.size(), c.pictures);
    ExpectFailed(client, c.code, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, FetionPictureFailure,
    ::testing::Values(PictureFailure{"NoHandlerFailsWith422", {}, 422, "登录失败，错误代码：422", 0},
                      PictureFailure{"CancelledFirstCode", {"<cancel>"}, 1000, "用户取消", 1},
                      PictureFailure{"CancelledLaterCode", {"WRONG", "<cancel>"}, 1000, "用户取消", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetionPictures, AnAbortWhileThePictureShowsEndsWithoutAnEvent)
{
    FetionPeerOptions options;
    options.pictureCode = "ABCD";
    FetionPeer peer({}, options);
    TKvFetion client;
    Prepare(client, peer);
    TypeCodes(client, {"<abort>"});
    // An abort while the picture shows ends the sign-in with 1000 and no error, like a logout
    // does.
    EXPECT_NO_THROW(client.Login(peer.Account().password));
    EXPECT_TRUE(events.errors.empty());
    EXPECT_EQ(client.StatusCode(), 1000);
    ExpectSignedOut(client);
}

TEST_F(FetionPictures, FirstBytesChooseThePictureKind)
{
    // The kind is chosen from the leading bytes of the decoded picture. Bytes matching no kind
    // give no picture.
    const std::pair<std::string, int> kinds[] = {{"BM6\x01", Kv_PicBitmap},
                                                 {std::string("\xFF\xD8\xFF\xE0", 4), Kv_PicJpeg},
                                                 {"GIF89a", Kv_PicGif},
                                                 {"\x89PNG", Kv_PicPng},
                                                 {"XXXX", -1}};
    for (const auto& [bytes, kind] : kinds) {
        FetionPeerOptions options;
        // Every sign-in request gets a 422 answer carrying the bytes as Base64. Other hosts get
        // the default reply.
        options.http = [bytes = bytes](const FetionHttpRequest& r) {
            FetionHttpReply reply;
            if (r.host != "ssi") return reply;
            std::string body = "<results><verification picture-id=\"p1\">" + kv::EncodeBase64(bytes) +
                               "</verification></results>";
            reply.kind = FetionHttpReply::Answer;
            reply.bytes = "HTTP/1.1 422 Verify\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            return reply;
        };
        FetionPeer peer({}, options);
        TKvFetion client;
        // The fixture lives through every iteration, so the records are cleared and the handlers
        // attached again for each client.
        events = {};
        shown.clear();
        Prepare(client, peer);
        TypeCodes(client, {"<cancel>"});
        try {
            client.Login(peer.Account().password);
        } catch (const Exception&) {
        }
        if (kind < 0) {
            EXPECT_TRUE(shown.empty());
            // Without a readable picture, the client does not show one and keeps 422 as its code.
            EXPECT_EQ(client.StatusCode(), 422);
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << kind;
        EXPECT_EQ(shown[0].Kind, kind);
        EXPECT_EQ(shown[0].Bytes, bytes);
        EXPECT_EQ(client.StatusCode(), 1000);
    }
}

// ---- the configuration and the sign-in address

struct ConfigCase {
    const char* name;
    // The sign-in address the configuration gives, with %P for the sign-in host's port.
    std::string signInUrl;  // %P is the sign-in host's port
    // The Host line the sign-in request must carry.
    std::string usedHost;   // the Host line of the sign-in request, %P again
};

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class FetionConfig : public FetionSignIn, public ::testing::WithParamInterface<ConfigCase> {};

// Only the first %P is replaced.
std::string WithPort(std::string text, int port)
{
    std::size_t at = text.find("%P");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(port));
    return text;
}

TEST_P(FetionConfig, OnlyAnHttpsAddressOnTheSignInHostIsTaken)
{
    const ConfigCase& c = GetParam();
    FetionPeerOptions options;
    // The handler runs on the peer's thread, while the test fills in the ports only after the peer
    // starts, so both are atomics.
    std::atomic<int> port{0};
    std::atomic<int> proxyPort{0};
    options.http = [&](const FetionHttpRequest& r) {
        FetionHttpReply reply;
        if (r.target != "/nav/getsystemconfig.aspx") return reply;
        // The proxy in the configuration is the peer's own, so the sign-in reaches the SIP-C step
        // whichever host is used.
        std::string body = "<config><servers><sipc-proxy>127.0.0.1:" + std::to_string(proxyPort) +
                           "</sipc-proxy><ssi-app-sign-in-v2>" + WithPort(c.signInUrl, port) +
                           "</ssi-app-sign-in-v2></servers></config>";
        reply.kind = FetionHttpReply::Answer;
        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return reply;
    };
    FetionPeer peer({}, options);
    // The port is the text after the ":" of the "host:port" sign-in host.
    port = std::stoi(peer.SignInHost().substr(peer.SignInHost().find(':') + 1));
    proxyPort = peer.ProxyPort();
    TKvFetion client;
    Prepare(client, peer);
    SignIn(client, peer);
    auto ssi = Of(peer.HttpRequests(), "ssi");
    ASSERT_EQ(ssi.size(), 1u);
    // An accepted address keeps its host as written, "LOCALHOST" included. A refused one leaves
    // the configured "localhost".
    EXPECT_NE(ssi[0].head.find("\r\nHost: " + WithPort(c.usedHost, port) + "\r\n"), std::string::npos) << ssi[0].head;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, FetionConfig,
    ::testing::Values(ConfigCase{"HttpsOnTheHost", "https://LOCALHOST:%P/ssiportal/SSIAppSignInV2.aspx", "LOCALHOST:%P"},
                      ConfigCase{"PlainHttpIsRefused", "http://localhost:%P/ssiportal/SSIAppSignInV2.aspx", "localhost:%P"},
                      ConfigCase{"OtherHostIsRefused", "https://127.0.0.1:%P/ssiportal/SSIAppSignInV2.aspx", "localhost:%P"},
                      ConfigCase{"UserPartIsNoHost", "https://localhost@127.0.0.1:%P/ssiportal/SSIAppSignInV2.aspx",
                                 "localhost:%P"},
                      ConfigCase{"HostAsSuffixIsRefused", "https://evillocalhost:%P/ssiportal/SSIAppSignInV2.aspx",
                                 "localhost:%P"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetionSignIn, ConfigurationNotFoundFallsBackToTheSignInHost)
{
    FetionPeerOptions options;
    options.http = [](const FetionHttpRequest& r) {
        FetionHttpReply reply;
        if (r.host == "nav") {
            reply.kind = FetionHttpReply::Answer;
            reply.bytes = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        }
        return reply;
    };
    FetionPeer peer({}, options);
    TKvFetion client;
    Prepare(client, peer);
    // The sign-in goes to the configured host; without a proxy from the configuration the connection fails.
    try {
        client.Login(peer.Account().password);
        ADD_FAILURE() << "no exception";
    } catch (const Exception&) {
    }
    ASSERT_EQ(Of(peer.HttpRequests(), "ssi").size(), 1u);
    ASSERT_EQ(events.errors.size(), 1u);
    // Without a proxy from the configuration, the connection fails with a code other than 200.
    EXPECT_NE(events.errors[0].first, 200);
    ExpectSignedOut(client);
}

TEST_F(FetionSignIn, ValuesInTheAddressAreUrlEncoded)
{
    FetionPeer peer;
    TKvFetion client;
    Prepare(client, peer);
    client.SetPhoneNum("138 0&x=1");
    client.SetServiceDomains({"a;b", "c"});
    LoginRaises(client, peer.Account().password, "认证失败");
    auto http = peer.HttpRequests();
    ASSERT_EQ(http.size(), 2u);
    // The number is XML-escaped in the configuration body, so "&" becomes "&amp;".
    EXPECT_NE(http[0].body.find("<user mobile-no=\"138 0&amp;x=1\"/>"), std::string::npos);
    // In the query, a space becomes %20, "&" becomes %26 and "=" becomes %3D. A ";" inside a
    // domain becomes %3B, and the separator between domains stays "%3b".
    EXPECT_EQ(http[1].target.substr(0, http[1].target.find("&digest")),
              "/ssiportal/SSIAppSignInV2.aspx?mobileno=138%200%26x%3D1&domains=a%3Bb%3bc");
}

TEST_F(FetionSignIn, UntrustedCertificateIsRefusedAndTheDigestStaysHome)
{
    FetionPeerOptions options;
    options.untrustedCertificate = true;
    FetionPeer peer({}, options);
    TKvFetion client;
    Prepare(client, peer);
    try {
        client.Login(peer.Account().password);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("certificate"), std::string::npos) << e.Message();
    }
    ASSERT_EQ(events.errors.size(), 1u);
    // The code is ErrTlsVerify, and the peer sees at least one failed handshake. No request
    // reaches the sign-in host, so the digest is never sent.
    EXPECT_EQ(events.errors[0].first, kv::TTCPBlockSocket::ErrTlsVerify);
    EXPECT_GE(peer.FailedHandshakes(), 1);
    EXPECT_TRUE(Of(peer.HttpRequests(), "ssi").empty());
    ExpectSignedOut(client);
}

// ---- failures

TEST_F(FetionSignIn, WrongPasswordFailsWith401AndTheNextSignInWorks)
{
    FetionPeer peer;
    TKvFetion client;
    Prepare(client, peer);
    LoginRaises(client, "wrong", "认证失败");
    ExpectFailed(client, 401, "认证失败");
    // A rejected password ends the sign-in before any SIP-C connection.
    EXPECT_EQ(peer.SipcConnections(), 0);
    // The record is cleared and attached again, so the successful sign-in is checked on fresh
    // events.
    events = {};
    events.Attach(client);
    SignIn(client, peer);
}

TEST_F(FetionSignIn, HandlerThatSetsTheCodeTo200PreventsTheException)
{
    FetionPeer peer;
    TKvFetion client;
    Prepare(client, peer);
    client.OnError = [this](TKvFetion& f, int& code, std::string& text) {
        events.errors.emplace_back(code, text);
        f.Abort();
        // Setting the code to 200 only stops Login from raising. StatusCode and the recorded error
        // still show 401.
        code = 200;
    };
    EXPECT_NO_THROW(client.Login("wrong"));
    ExpectFailed(client, 401, "认证失败");
}

struct SilentCase {
    const char* name;
    std::function<FetionHttpReply(const FetionHttpRequest&)> http;
    std::function<bool(SipcLink&, const SipcPacket&)> sipc;
    bool raises;
    std::size_t httpRequests;  // how many the client sent
    // This counts the retry texts of the own-data step.
    int retryLogs;             // "获取自身信息失败！获取超时" lines
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

// The reply is silent only for the named host. Every other host gets the peer's usual answer.
FetionHttpReply SilentOn(const FetionHttpRequest& r, const std::string& host)
{
    FetionHttpReply reply;
    if (r.host == host) reply.kind = FetionHttpReply::Silent;
    return reply;
}

class FetionSilent : public FetionSignIn, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(FetionSilent, TimeOutIsReportedAsTimeOut)
{
    const SilentCase& c = GetParam();
    FetionPeerOptions options;
    options.http = c.http;
    options.sipc = c.sipc;
    FetionPeer peer({}, options);
    TKvFetion client;
    // With one second per wait, a silent HTTP host makes the client try six times, which is why
    // the sign-in case counts 1 + 6 = 7 requests.
    Prepare(client, peer, 1000);  // each wait the service leaves unanswered; what it answers comes far within
    // An HTTP step that times out raises. A SIP-C step reports 408 through OnError only.
    if (c.raises)
        LoginRaises(client, peer.Account().password, "命令请求超时");
    else
        EXPECT_NO_THROW(client.Login(peer.Account().password));
    ExpectFailed(client, 408, "命令请求超时");
    EXPECT_EQ(peer.HttpRequests().size(), c.httpRequests);
    // Silence on the own-data query yields five retry texts, and no other step logs any.
    EXPECT_EQ(std::count(events.logs.begin(), events.logs.end(), "获取自身信息失败！获取超时"), c.retryLogs);
}

INSTANTIATE_TEST_SUITE_P(
    Service, FetionSilent,
    ::testing::Values(
        SilentCase{"Configuration", [](const FetionHttpRequest& r) { return SilentOn(r, "nav"); }, nullptr, true, 6, 0},
        SilentCase{"SignIn", [](const FetionHttpRequest& r) { return SilentOn(r, "ssi"); }, nullptr, true, 7, 0},
        SilentCase{"Register", nullptr, [](SipcLink&, const SipcPacket&) { return true; }, false, 2, 0},
        SilentCase{"RegisterAnswer", nullptr,
                   [](SipcLink&, const SipcPacket& p) { return !p.Header("A").empty(); }, false, 2, 0},
        SilentCase{"OwnData", nullptr,
                   [](SipcLink&, const SipcPacket& p) { return p.Header("N") == "GetPersonalInfo"; }, false, 2, 5},
        SilentCase{"ContactList", nullptr,
                   [](SipcLink&, const SipcPacket& p) { return p.Header("N") == "GetContactList"; }, false, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::function<bool(SipcLink&, const SipcPacket&)> sipc;
    int code;
    std::string text;
    bool raises;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Answers the first packet that matches with these bytes.
std::function<bool(SipcLink&, const SipcPacket&)> AnswerWith(std::function<bool(const SipcPacket&)> match,
                                                              std::function<std::string(const SipcPacket&)> bytes)
{
    // Returning true marks the packet as answered, so the peer sends nothing else for it.
    // Returning false lets the peer give its usual answer.
    return [match, bytes](SipcLink& link, const SipcPacket& p) {
        if (!match(p)) return false;
        link.Send(bytes(p));
        return true;
    };
}

// A register is the answer to the challenge when it has an A line. The first register has none.
bool IsAuthedRegister(const SipcPacket& p) { return p.Method() == "R" && !p.Header("A").empty(); }
bool IsFirstRegister(const SipcPacket& p) { return p.Method() == "R" && p.Header("A").empty(); }

class FetionRefusal : public FetionSignIn, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(FetionRefusal, EndsTheSignInWithTheCodeAndItsText)
{
    const RefusalCase& c = GetParam();
    FetionPeerOptions options;
    options.sipc = c.sipc;
    FetionPeer peer(AccountWithBuddies(), options);
    TKvFetion client;
    Prepare(client, peer, 2000);  // only a body that never comes waits for it
    // Only a 500 on the first register raises. The other refusals are reported through OnError
    // alone.
    if (c.raises)
        LoginRaises(client, peer.Account().password, c.text);
    else
        EXPECT_NO_THROW(client.Login(peer.Account().password));
    ExpectFailed(client, c.code, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Proxy, FetionRefusal,
    ::testing::Values(
        RefusalCase{"DigestAnswerRefused",
                    AnswerWith(IsAuthedRegister, [](const SipcPacket& p) { return kvtest::SipcReply(p, "401 Unauthorized"); }),
                    401, "认证失败", false},
        RefusalCase{"RegisterAnsweredWithServerError",
                    AnswerWith(IsFirstRegister, [](const SipcPacket& p) { return kvtest::SipcReply(p, "500 Server Error"); }),
                    500, "服务器错误", true},
        RefusalCase{"ContactListRefused",
                    AnswerWith([](const SipcPacket& p) { return p.Header("N") == "GetContactList"; },
                               [](const SipcPacket& p) { return kvtest::SipcReply(p, "504 Server Error"); }),
                    504, "服务器错误", false},
        RefusalCase{"ContactsDataRefused",
                    AnswerWith([](const SipcPacket& p) { return p.Header("N") == "GetContactsInfo"; },
                               [](const SipcPacket& p) { return kvtest::SipcReply(p, "486 Busy"); }),
                    486, "在一个会话中只能得到一次联系人的资料", false},
        RefusalCase{"BodyLongerThanTheLimit",
                    AnswerWith(IsFirstRegister,
                               [](const SipcPacket& p) { return kvtest::SipcReply(p, "401 Unauthorized", {"L: 99999999"}); }),
                    400, "消息格式错误", false},
        RefusalCase{"BodyThatNeverComes",
                    AnswerWith(IsFirstRegister,
                               [](const SipcPacket& p) {
                                   // "only part" is 9 bytes of the 40 announced, so the read waits
                                   // and then fails, giving 400.
                                   return kvtest::SipcReply(p, "401 Unauthorized", {"L: 40"}) + "only part";
                               }),
                    400, "消息格式错误", false},
        RefusalCase{"PersonalDataThatIsNoXml",
                    AnswerWith([](const SipcPacket& p) { return p.Header("N") == "GetPersonalInfo"; },
                               [](const SipcPacket& p) { return kvtest::SipcReply(p, "200 OK", {}, "<results><perso"); }),
                    400, "消息格式错误", false},
        RefusalCase{"ConnectionDropped",
                    [](SipcLink& link, const SipcPacket& p) {
                        if (!IsAuthedRegister(p)) return false;
                        link.Connection().Close();
                        return true;
                    },
                    300, "网络可能已经断开，请检查", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetionSignIn, AnswerThatMatchesNothingIsDispatchedAndTheWaitTimesOut)
{
    FetionPeerOptions options;
    // The reply is not a SIP-C packet. The client passes it on as unparsed, and the register's
    // wait runs out with 408.
    options.sipc = AnswerWith(IsFirstRegister, [](const SipcPacket&) { return std::string("HELLO THERE\r\n\r\n"); });
    FetionPeer peer({}, options);
    TKvFetion client;
    Prepare(client, peer, 2000);
    client.Login(peer.Account().password);
    ExpectFailed(client, 408, "命令请求超时");
    EXPECT_EQ(events.unparsed, std::vector<std::string>{"HELLO THERE"});
}

TEST_F(FetionSignIn, ProxyThatRefusesTheConnection)
{
    // A port free on the loopback address at this moment, given as the proxy, so the connection is
    // refused.
    const int closedPort = kvtest::FreeLoopbackPort();
    FetionPeerOptions options;
    options.http = [closedPort](const FetionHttpRequest& r) {
        FetionHttpReply reply;
        if (r.target != "/nav/getsystemconfig.aspx") return reply;
        std::string body = "<config><sipc-proxy>127.0.0.1:" + std::to_string(closedPort) + "</sipc-proxy></config>";
        reply.kind = FetionHttpReply::Answer;
        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return reply;
    };
    FetionPeer peer({}, options);
    TKvFetion client;
    Prepare(client, peer);
    try {
        client.Login(peer.Account().password);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        ASSERT_EQ(events.errors.size(), 1u);
        // The exception's message is the same text the one OnError call reported.
        EXPECT_EQ(e.Message(), events.errors[0].second);
    }
    // The error code is the system's connection-refused number itself.
    EXPECT_EQ(events.errors[0].first, ECONNREFUSED);
    ExpectSignedOut(client);
}

}  // namespace
