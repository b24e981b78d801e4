// Parses ahead on threads of their own: results come to the main thread in the order given, failures carry their
// reason, and freeing the object while parses run drops what is left.
#include "KvParseAhead.h"

#include "KvCoreTest.h"
#include "KvTestSupport.h"
#include "Thread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// GLib's own locks and one-time initialisations are futexes that ThreadSanitizer does not see: its slice allocator,
// the GObject type data that the parse reads through GMime's type checks, GMime's shared tables and glibc's time-zone
// state, each guarded inside its library, would be taken for races between parses of separate messages.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libglib-2.0.so\nrace:libgobject-2.0.so\nrace:libgmime-3.0.so\nrace:tzset_internal\n"
           "race:KvEmailCommon.cpp\n";
}

namespace {

// Messages of very different sizes, so that later ones often finish first.
std::string Message(int n)
{
    std::string body;
    const int lines = (n % 3 == 0) ? 3000 : 2;
    for (int i = 0; i < lines; ++i) body += "line " + std::to_string(i) + " of message " + std::to_string(n) + "\r\n";
    return "From: li@example.com\r\nSubject: message " + std::to_string(n) +
           "\r\nDate: Tue, 05 Mar 2024 14:07:09 +0800\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body;
}

class ParseAhead : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CACHE_HOME", view.Path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

    kvtest::TempDir view;
};

TEST_F(ParseAhead, ResultsComeToTheMainThreadInTheOrderGiven)
{
    std::vector<int> order;
    std::vector<std::string> subjects;
    bool offMain = false;
    TKvParseAhead parses([&](TKvParsedMail& parsed) {
        offMain = offMain || !kv::TThread::IsMainThread();
        order.push_back(parsed.MailNo);
        ASSERT_TRUE(parsed.Mail) << parsed.Error;
        subjects.push_back(parsed.Mail->MailInfo.Subject);
        EXPECT_EQ(parsed.Bytes, Message(parsed.MailNo));
    }, 4);
    for (int n = 1; n <= 40; ++n) parses.Add(n, Message(n));
    EXPECT_EQ(parses.Pending(), 40);
    ASSERT_TRUE(kv::WaitPumping([&] { return order.size() == 40; }, kvtest::WaitLimitMs()));
    EXPECT_FALSE(offMain);
    EXPECT_EQ(parses.Pending(), 0);
    for (int n = 1; n <= 40; ++n) {
        EXPECT_EQ(order[n - 1], n);
        EXPECT_EQ(subjects[n - 1], "message " + std::to_string(n));
    }
}

TEST_F(ParseAhead, AParseThatFailsComesWithItsReasonAndNoMail)
{
    // The view folder cannot be made: writing the preview page fails.
    const std::string blocker = view.File("file");
    kvtest::WriteFile(blocker, "x");
    setenv("XDG_CACHE_HOME", blocker.c_str(), 1);
    std::vector<TKvParsedMail> results;
    TKvParseAhead parses([&](TKvParsedMail& parsed) { results.push_back(std::move(parsed)); });
    parses.Add(7, Message(7));
    ASSERT_TRUE(kv::WaitPumping([&] { return results.size() == 1; }, kvtest::WaitLimitMs()));
    EXPECT_EQ(results[0].MailNo, 7);
    EXPECT_FALSE(results[0].Mail);
    EXPECT_FALSE(results[0].Error.empty());
    EXPECT_EQ(results[0].Bytes, Message(7));
}

TEST_F(ParseAhead, FreedWhileParsingItWaitsForTheParsesUnderWayAndHandsNothingMore)
{
    int handed = 0;
    auto parses = std::make_unique<TKvParseAhead>([&](TKvParsedMail&) { ++handed; }, 2);
    for (int n = 1; n <= 30; ++n) parses->Add(n, Message(n * 3));
    parses.reset();
    // The parse threads have ended: what they handed over is posted.
    ASSERT_TRUE(kvtest::PassPostedCalls());
    EXPECT_EQ(handed, 0);
}

TEST_F(ParseAhead, FreedFromItsOwnHandOverItStopsThere)
{
    int handed = 0;
    std::unique_ptr<TKvParseAhead> parses;
    parses = std::make_unique<TKvParseAhead>([&](TKvParsedMail&) {
        ++handed;
        parses.reset();
    }, 2);
    for (int n = 1; n <= 6; ++n) parses->Add(n, Message(1));
    ASSERT_TRUE(kv::WaitPumping([&] { return !parses; }, kvtest::WaitLimitMs()));
    // The parse threads have ended: what they handed over is posted.
    ASSERT_TRUE(kvtest::PassPostedCalls());
    EXPECT_EQ(handed, 1);
}

}  // namespace
