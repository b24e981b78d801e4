// Parses messages whose header lines are as long as a hostile sender makes them: one 100 MB Subject line, and one
// 100 MB header line in a part of a multipart message. Each parse should take time linear in the message's size.
#include "KvEmailCommon.h"
#include "KvTestSupport.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kLineBytes = 100u << 20;

std::string LongSubject()
{
    return "From: li@example.com\r\nSubject: " + std::string(kLineBytes, 'x') +
           "\r\nDate: Tue, 05 Mar 2024 14:07:09 +0800\r\nContent-Type: text/plain\r\n\r\nbody\r\n";
}

std::string LongPartHeader()
{
    return "From: li@example.com\r\nSubject: part\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
           "--b\r\nContent-Type: text/plain\r\nX-Long: " + std::string(kLineBytes, 'y') +
           "\r\n\r\nbody\r\n--b--\r\n";
}

void Parse(benchmark::State& state, const std::string& message)
{
    kvtest::TempDir view;
    setenv("XDG_CACHE_HOME", view.Path().c_str(), 1);
    TKvContentIdMap contentIds;
    for (auto _ : state) {
        TKvMimeObj mime;
        LoadMailFromBytes(mime, message, contentIds);
        benchmark::DoNotOptimize(mime.MailInfo.Subject.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}

void BM_HundredMegabyteSubject(benchmark::State& state) { Parse(state, LongSubject()); }
void BM_HundredMegabytePartHeader(benchmark::State& state) { Parse(state, LongPartHeader()); }

}  // namespace

BENCHMARK(BM_HundredMegabyteSubject)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HundredMegabytePartHeader)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
