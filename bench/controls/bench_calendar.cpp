// Lunar conversion speed: every day of 1901-2100 through the engine and through the day texts, and the 42 day
// texts of one month view.
#include "KvCalendarUse.h"
#include "KvCnCalendar.h"

#include <benchmark/benchmark.h>

using namespace KvCnCalendar;

static void BM_SolarToLunarEveryDay1901To2100(benchmark::State& state)
{
    const int first = GetDayNumber(1901, 1, 1);
    const int last = GetDayNumber(2100, 12, 31);
    for (auto _ : state) {
        for (int n = first; n <= last; ++n) {
            int y = 0, m = 0, d = 0, ly = 0, lm = 0, ld = 0;
            bool leap = false;
            DecodeDayNumber(n, y, m, d);
            SolarToLunar(y, m, d, ly, lm, ld, leap);
            benchmark::DoNotOptimize(ld);
        }
    }
    state.SetItemsProcessed(state.iterations() * (last - first + 1));
}
BENCHMARK(BM_SolarToLunarEveryDay1901To2100)->Unit(benchmark::kMillisecond);

static void BM_CalendarInfoEveryDay1901To2100(benchmark::State& state)
{
    TKvCalendarInfo info;
    const double first = KvCalendarUse::EncodeDate(1901, 1, 1);
    const double last = KvCalendarUse::EncodeDate(2100, 12, 31);
    for (auto _ : state) {
        for (double date = first; date <= last; ++date) {
            info.SetDate(date);
            benchmark::DoNotOptimize(info.GzMonth);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(last - first + 1));
}
BENCHMARK(BM_CalendarInfoEveryDay1901To2100)->Unit(benchmark::kMillisecond);

static void BM_CalendarInfoMonthView(benchmark::State& state)
{
    TKvCalendarInfo info;
    const double first = KvCalendarUse::EncodeDate(2024, 2, 1) - 4;
    for (auto _ : state) {
        for (int cell = 0; cell < 42; ++cell) {
            info.SetDate(first + cell);
            benchmark::DoNotOptimize(info.CnDay);
        }
    }
    state.SetItemsProcessed(state.iterations() * 42);
}
BENCHMARK(BM_CalendarInfoMonthView)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
