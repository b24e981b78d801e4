/*
 * Four threads each parse the result-page fixture twenty times, each time with a new TKvHtmlParser
 * and an extra last table naming the thread. The test checks that the last table reads back that
 * name and that its cell's private document holds three elements. Mismatches are counted in an
 * atomic that must end at zero.
 */
#include "KvHtmlParser.h"
#include "KvTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(HtmlParserThreads, ParsersOnSeveralThreadsReadTheirOwnTables)
{
    std::string page = kvtest::ReadFile(kvtest::SourceDir() + "/tests/messaging/fixtures/html/result-page.html");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                TKvHtmlParser parser;
                parser.LoadFromString(page + "<table><tr><td>thread " + std::to_string(t) + "</td></tr></table>");
                int last = parser.Tables.GetCount() - 1;
                if (parser.Tables.GetTable(last)->GetCellText(0, 0) != "thread " + std::to_string(t)) ++wrong;
                if (parser.Tables.GetTable(last)->GetCell(0, 0)->Elements.GetCount() != 3) ++wrong;  // html head body
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}
