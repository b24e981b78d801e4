// A 100,000-row lead table opened through a query and walked, as a page opens and scrolls its data set.
#include "KvBenchData.h"
#include "KvTestConnection.h"
#include "UniQuery.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 100000;

// The whole table through a query, as the lead page opens it.
void OpenLeads(TUniQuery& q)
{
    q.SQL.Add("select * from KvT1_SjSC");
    q.SQL.Add("where 1=1");
    q.Open();
}

struct LeadDatabase {
    kvtest::DatabaseFolder folder;
    TUniConnection db;
    double openGrowthMb = 0;

    LeadDatabase()
    {
        kvtest::OpenDatabase(db, folder);
        kvtest::InsertLeads(db, kRows, [](int i) { return i; }, [](int) { return std::string("44-440300"); });

        // What one open data set of the whole table holds, measured before any other query ran.
        const long before = kvtest::StatusKb("VmRSS");
        TUniQuery q(db);
        OpenLeads(q);
        openGrowthMb = (kvtest::StatusKb("VmRSS") - before) / 1024.0;
    }
};

LeadDatabase& Leads()
{
    static LeadDatabase leads;
    return leads;
}

void Report(benchmark::State& state)
{
    state.counters["rows"] = kRows;
    state.counters["peak_rss_MB"] = kvtest::StatusKb("VmHWM") / 1024.0;
    state.counters["open_data_set_MB"] = Leads().openGrowthMb;
}

void BM_OpenAndWalk(benchmark::State& state)
{
    LeadDatabase& leads = Leads();
    for (auto _ : state) {
        TUniQuery q(leads.db);
        OpenLeads(q);
        TField& name = q.FieldByName("CompName");
        TField& source = q.FieldByName("SjSource");
        std::size_t bytes = 0;
        std::int64_t sources = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            bytes += name.AsString().size();
            sources += source.AsInteger();
        }
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(sources);
        if (q.RecordCount() != kRows) state.SkipWithError("row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    Report(state);
}
BENCHMARK(BM_OpenAndWalk)->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State& state)
{
    LeadDatabase& leads = Leads();
    for (auto _ : state) {
        TUniQuery q(leads.db);
        OpenLeads(q);
        benchmark::DoNotOptimize(q.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    Report(state);
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// The walk alone, each row's fields looked up by name as the pages' scroll handlers do.
void BM_WalkByFieldName(benchmark::State& state)
{
    LeadDatabase& leads = Leads();
    TUniQuery q(leads.db);
    OpenLeads(q);
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (q.First(); !q.Eof(); q.Next())
            bytes += q.FieldByName("CompName").AsString().size() + q.FieldByName("Address").AsString().size() +
                     q.FieldByName("PhoneNum").AsString().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    Report(state);
}
BENCHMARK(BM_WalkByFieldName)->Unit(benchmark::kMillisecond);

void BM_LocateLastRow(benchmark::State& state)
{
    LeadDatabase& leads = Leads();
    TUniQuery q(leads.db);
    OpenLeads(q);
    const std::vector<SqlValue> last = {"深圳市第" + std::to_string(kRows - 1) + "贸易有限公司"};
    for (auto _ : state) {
        q.First();
        if (!q.Locate("CompName", last)) state.SkipWithError("not found");
    }
    Report(state);
}
BENCHMARK(BM_LocateLastRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
