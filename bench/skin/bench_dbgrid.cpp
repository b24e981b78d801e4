// The skinned grid over the lead table: an 800 x 600 grid of five columns painting a page, paging down and jumping
// with the bar's thumb (repaint included) at 1,000 and 100,000 rows, binding an open data set, and the sort in
// memory by a title click.
#include "KvBenchData.h"
#include "KvBenchMain.h"
#include "KvControlsTest.h"
#include "KvTestConnection.h"

#include "KvStdSkinControl.h"
#include "UniQuery.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 100000;

struct LeadDatabase {
    kvtest::DatabaseFolder folder;
    TUniConnection db;

    LeadDatabase()
    {
        kvtest::OpenDatabase(db, folder);
        // Names in no order, so that the sort has work to do.
        kvtest::InsertLeads(
            db, kRows, [](int i) { return (i * 7919) % kRows; }, [](int) { return std::string("44-440300"); });
    }
};

LeadDatabase& Leads()
{
    static LeadDatabase leads;
    return leads;
}

// A form with an 800 x 600 grid panel of the page's five lead columns over a query of Rows leads.
struct LeadGrid {
    std::unique_ptr<TForm> form = kvtest::MakeForm(Bounds(0, 0, 820, 620));
    TUniQuery query{Leads().db};
    TDataSource source;
    TKvDbGridEh* panel = new TKvDbGridEh(form.get());
    QImage image;

    explicit LeadGrid(int rows, bool bind = true)
    {
        query.SQL.Add("select * from KvT1_SjSC");
        query.SQL.Add("where SjNo <= " + std::to_string(rows));
        source.SetDataSet(&query);
        panel->SetBounds(0, 0, 800, 600);
        panel->SetParent(form.get());
        panel->Columns().Add("CompName", QString::fromUtf8("公司名称"), 200);
        panel->Columns().Add("Address", QString::fromUtf8("地址"), 200);
        panel->Columns().Add("Yb", QString::fromUtf8("邮编"), 50);
        panel->Columns().Add("PhoneNum", QString::fromUtf8("电话"), 60);
        panel->Columns().Add("SjSource", QString::fromUtf8("商机来源"), 64);
        panel->GetGrid()->SetOptions(panel->GetGrid()->Options() | dgRowSelect | dgAlwaysShowSelection);
        form->Show();
        query.Open();
        if (bind)
            panel->SetDataSource(&source);
        QWidget* viewport = Grid()->Viewport();
        image = QImage(viewport->size(), QImage::Format_RGB32);
    }
    TKvDbGrid* Grid() const { return panel->GetGrid(); }
    // Paints the rows in view, as the viewport's paint event does.
    void Paint()
    {
        Grid()->Viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
};

void BM_PaintPage(benchmark::State& state)
{
    LeadGrid grid(int(state.range(0)));
    grid.query.SetRecNo(int(state.range(0)) / 2);
    for (auto _ : state)
        grid.Paint();
    state.counters["rows_in_view"] = grid.Grid()->VisibleRowCount();
}
BENCHMARK(BM_PaintPage)->Arg(1000)->Arg(kRows)->Unit(benchmark::kMillisecond);

void BM_PageDown(benchmark::State& state)
{
    LeadGrid grid(int(state.range(0)));
    const int page = grid.Grid()->VisibleRowCount();
    for (auto _ : state) {
        if (grid.query.Eof())
            grid.query.First();
        grid.query.MoveBy(page);
        grid.Paint();
    }
}
BENCHMARK(BM_PageDown)->Arg(1000)->Arg(kRows)->Unit(benchmark::kMillisecond);

void BM_ThumbJump(benchmark::State& state)
{
    const int rows = int(state.range(0));
    LeadGrid grid(rows);
    TKvLessScrollBar* bar = grid.Grid()->VertBar();
    unsigned seed = 12345;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        bar->SetPosition(1 + int(seed % unsigned(rows)));
        grid.Paint();
    }
    if (grid.query.RecNo() != bar->Position())
        state.SkipWithError("the record does not follow the bar");
}
BENCHMARK(BM_ThumbJump)->Arg(1000)->Arg(kRows)->Unit(benchmark::kMillisecond);

// Binding a data set that is open already and painting its first page; its Open is measured apart.
void BM_BindAndPaintFirstPage(benchmark::State& state)
{
    LeadGrid grid(kRows, false);
    for (auto _ : state) {
        state.PauseTiming();
        grid.panel->SetDataSource(nullptr);
        grid.query.Close();
        grid.query.Open();
        state.ResumeTiming();
        grid.panel->SetDataSource(&grid.source);
        grid.Paint();
    }
}
BENCHMARK(BM_BindAndPaintFirstPage)->Unit(benchmark::kMillisecond);

void BM_OpenLeads(benchmark::State& state)
{
    TUniQuery query(Leads().db);
    query.SQL.Add("select * from KvT1_SjSC");
    query.SQL.Add("where SjNo <= " + std::to_string(kRows));
    for (auto _ : state) {
        query.Close();
        query.Open();
    }
}
BENCHMARK(BM_OpenLeads)->Unit(benchmark::kMillisecond);

// A title click sorting every row, in the table's order, by the company name; repaint included.
void BM_SortLocal(benchmark::State& state)
{
    LeadGrid grid(kRows);
    grid.panel->SetSortLocal(true);
    for (auto _ : state) {
        state.PauseTiming();
        grid.query.SetIndexFieldNames("");
        state.ResumeTiming();
        grid.Grid()->TitleClick(0);
        grid.Paint();
    }
    if (grid.query.RecordCount() != kRows)
        state.SkipWithError("row count");
}
BENCHMARK(BM_SortLocal)->Unit(benchmark::kMillisecond);

} // namespace

KV_BENCHMARK_MAIN()
