// Lunar conversion speed: every day of 1901-2100 through the engine and through the day texts, and the 42 day
// texts of one month view; and every day's texts in a fresh process, as a program's first views find the calendar
// with nothing of any year worked out yet.
#include "KvCalendarUse.h"
#include "KvCnCalendar.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

// The texts of every day of 1901-2100 in this process; the seconds taken.
static double EveryDayTexts()
{
    const auto start = std::chrono::steady_clock::now();
    TKvCalendarInfo info;
    const double first = KvCalendarUse::EncodeDate(1901, 1, 1);
    const double last = KvCalendarUse::EncodeDate(2100, 12, 31);
    for (double date = first; date <= last; ++date) {
        info.SetDate(date);
        benchmark::DoNotOptimize(info.GzMonth);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr const char* kColdRun = "--cold-calendar-run";

// Each iteration runs this program again to do EveryDayTexts once, from a start with nothing worked out.
static void BM_CalendarInfoEveryDay1901To2100FreshProcess(benchmark::State& state)
{
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            dup2(fds[1], STDOUT_FILENO);
            execl("/proc/self/exe", "bench_calendar", kColdRun, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char text[64] = {};
        const ssize_t got = read(fds[0], text, sizeof text - 1);
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the fresh process failed");
            return;
        }
        state.SetIterationTime(std::stod(text));
    }
    state.SetItemsProcessed(state.iterations() * 73049);
}
BENCHMARK(BM_CalendarInfoEveryDay1901To2100FreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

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

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], kColdRun) == 0) {
        std::printf("%.9f\n", EveryDayTexts());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
