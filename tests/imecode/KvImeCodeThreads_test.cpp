// The tables are read-only after loading, so look-ups from several threads need no locks.
#include "KvImeCodeInternal.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace KvImeCode;

TEST(GlyphkeyThreads, ConcurrentLookUpsAgree)
{
    const std::string text = "ABC \xD6\xD0\xB9\xFA \xB0\xA1";  // ABC 中国 啊
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            std::string r;
            for (int i = 0; i < 200; ++i) {
                r = WbCodes(WbTable(), text, true, kMaxLength) + "|" + ConvertToPinyin(text, kPyWholeSyllables, kMaxLength);
            }
            results[t] = r;
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const std::string& r : results)
        EXPECT_EQ(r, "ABC kl k|ABCzhongguoa");
}
