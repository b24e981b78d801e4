// The scripted Fetion service's check of how packets end: one CR LF after each packet of the main connection, none
// after a packet of a session. A missing, second or stray CR LF fails the running test, and the link reads on in
// step.
#include "BlockSocket.h"
#include "KvFetionPeer.h"
#include "KvScriptedPeer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

using kvtest::PeerConnection;
using kvtest::ScriptedPeer;
using kvtest::SipcFraming;
using kvtest::SipcLink;
using kvtest::SipcPacket;

const std::string kRegister = "R fetion.com.cn SIP-C/2.0\r\nF: 916098834\r\nI: 1\r\nQ: 1 R\r\n\r\n";
const std::string kMessage = "M fetion.com.cn SIP-C/2.0\r\nF: 916098834\r\nI: 5\r\nQ: 1 M\r\n"
                             "T: sip:1@fetion.com.cn\r\nN: CatMsg\r\nL: 2\r\n\r\nhi";

struct FramingCase {
    const char* name;
    SipcFraming framing;
    std::string bytes;  // what the client sends before it closes
    const char* fault;  // the text of the failure; empty: none
};

void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

const FramingCase kCases[] = {
    {"MainWithOneCrLfEach", SipcFraming::MainConnection, kRegister + "\r\n" + kMessage + "\r\n", ""},
    {"MainWithoutCrLf", SipcFraming::MainConnection, kRegister + kMessage + "\r\n", "no CR LF after a packet"},
    {"MainWithTwoCrLf", SipcFraming::MainConnection, kRegister + "\r\n\r\n" + kMessage + "\r\n",
     "a second CR LF after a packet"},
    {"MainEndsWithoutCrLf", SipcFraming::MainConnection, kRegister + "\r\n" + kMessage,
     "the connection ended without the CR LF after a packet"},
    {"SessionAsBuilt", SipcFraming::Session, kRegister + kMessage, ""},
    {"SessionWithCrLf", SipcFraming::Session, kRegister + "\r\n" + kMessage, "a CR LF after a packet"},
};

class FetionPeerFraming : public ::testing::TestWithParam<FramingCase> {
protected:
    // Sends the bytes to a link of the case's kind, closes, and gives the packets the link read.
    std::vector<SipcPacket> Feed(const FramingCase& c)
    {
        std::promise<std::vector<SipcPacket>> read;
        ScriptedPeer peer([&](PeerConnection& connection) {
            SipcLink link(connection, c.framing);
            std::vector<SipcPacket> packets;
            while (auto p = link.Read()) packets.push_back(*p);
            read.set_value(packets);
        });
        kv::TTCPBlockSocket client;
        client.Connect("127.0.0.1", std::to_string(peer.Port()));
        client.SendString(c.bytes);
        client.CloseSocket();
        std::future<std::vector<SipcPacket>> done = read.get_future();
        if (done.wait_for(kvtest::WaitLimit()) != std::future_status::ready) return {};
        return done.get();
    }
};

TEST_P(FetionPeerFraming, FailsTheTestOnAWrongCrLfAndReadsOnInStep)
{
    const FramingCase& c = GetParam();
    std::vector<SipcPacket> packets;
    if (*c.fault)
        EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(packets = Feed(c), c.fault);
    else
        packets = Feed(c);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].raw, kRegister);
    EXPECT_EQ(packets[1].raw, kMessage);
    EXPECT_EQ(packets[1].body, "hi");
}

INSTANTIATE_TEST_SUITE_P(Endings, FetionPeerFraming, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
