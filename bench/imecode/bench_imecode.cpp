// Costs of the Glyphkey look-ups: a company name through both code kinds, and the table load at library load.
#include "KvImeCodeInternal.h"

#include <benchmark/benchmark.h>

using namespace KvImeCode;

namespace {

// "北京 Quillmate 贸易有限公司" in GBK: a typical lead name.
const std::string kCompanyName = "\xB1\xB1\xBE\xA9 Quillmate \xC3\xB3\xD2\xD7\xD3\xD0\xCF\xDE\xB9\xAB\xCB\xBE";

void BM_WbInitials(benchmark::State& state)
{
    const TKvWbCodeTable& table = WbTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(WbCodes(table, kCompanyName, true, kMaxLength));
}
BENCHMARK(BM_WbInitials);

void BM_PyInitials(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertToPinyin(kCompanyName, kPyKeepSingleBytes, kMaxLength));
}
BENCHMARK(BM_PyInitials);

void BM_PyWholeSyllables(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertToPinyin(kCompanyName, kPyKeepSingleBytes | kPyWholeSyllables, kMaxLength));
}
BENCHMARK(BM_PyWholeSyllables);

// The design scans the line list from the first line for every character; the table keeps an index instead.
void BM_WbLinearScanPerCharacter(benchmark::State& state)
{
    const std::vector<std::string>& lines = WbTable().Lines();
    const std::string key = "\xCB\xBE";  // a level-1 character late in the table
    for (auto _ : state) {
        std::string code;
        for (const std::string& line : lines) {
            if (line.compare(0, 2, key) == 0) {
                code = line.substr(2, 10);
                break;
            }
        }
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(BM_WbLinearScanPerCharacter);

void BM_WbTableLoad(benchmark::State& state)
{
    std::string_view text = FindResource("TXT", "WbRootCode");
    for (auto _ : state) {
        TKvWbCodeTable table(text);
        benchmark::DoNotOptimize(table.LineCount());
    }
}
BENCHMARK(BM_WbTableLoad);

}  // namespace

BENCHMARK_MAIN();
