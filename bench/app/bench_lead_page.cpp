// The lead database page over 100,000 leads: opening the page (region tree, province box and every lead of the
// country read into its grid) and switching between a province of half the leads and one of a few hundred, as a
// click in the region tree does; the resident memory once the page is open.
#include "KvBenchData.h"
#include "KvControlsTest.h"
#include "KvTestDatabase.h"

#include "FrmBase2.h"
#include "KvBenchMain.h"
#include "KvDataModule.h"
#include "KvSjInfo.h"
#include "KvTreeView.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kLeads = 100000;

// A program folder with 100,000 leads: half in Guangdong (44), the rest over the other provinces' capitals.
struct LeadFolder {
    kvtest::DatabaseFolder folder;
    TKvFolders folders{folder.Path() + "/", folder.Path() + "/"};
    std::unique_ptr<TKvDModule> dm;

    LeadFolder()
    {
        dm = std::make_unique<TKvDModule>(folders, [](const std::string& m) { throw std::runtime_error(m); });
        static const char* const regions[] = {"11-110100", "12-120100", "13-130100", "31-310100",
                                              "32-320100", "33-330100", "35-350100", "37-370100",
                                              "41-410100", "42-420100", "43-430100", "51-510100"};
        kvtest::InsertLeads(
            dm->DbConnection, kLeads, [](int i) { return (i * 7919) % kLeads; },
            [](int i) { return std::string(i % 2 == 0 ? "44-440300" : regions[(i / 2) % std::size(regions)]); });
    }
};

LeadFolder& Leads()
{
    static LeadFolder leads;
    return leads;
}

struct PageWindow {
    TFormBase2* window;
    explicit PageWindow()
    {
        Leads();
        window = Create<TFormBase2>(nullptr);
        window->SetBounds(0, 0, 800, 600);
        window->Show();
    }
    ~PageWindow() { delete window; }
    TFrameSjInfo* OpenPage()
    {
        auto* page = new TFrameSjInfo(window->KvFormClient1);
        page->SetParent(window->KvFormClient1);
        return page;
    }
};

TKvTreeNode* ProvinceNode(TFrameSjInfo* page, const QString& name)
{
    TKvTreeNode* root = page->KvTreeView1->Items().GetItem(0);
    for (int i = 0; i < root->GetCount(); ++i)
        if (root->GetItem(i)->Text() == name)
            return root->GetItem(i);
    return nullptr;
}

void BM_OpenPage(benchmark::State& state)
{
    PageWindow host;
    const long before = kvtest::StatusKb("VmRSS");
    long openRss = 0;
    for (auto _ : state) {
        TFrameSjInfo* page = host.OpenPage();
        kvtest::Pump(0);
        openRss = kvtest::StatusKb("VmRSS");
        benchmark::DoNotOptimize(page->UniQuery1->RecordCount());
        state.PauseTiming();
        delete page;
        state.ResumeTiming();
    }
    state.counters["leads"] = kLeads;
    state.counters["rss_open_MB"] = openRss / 1024.0;
    state.counters["rss_growth_MB"] = (openRss - before) / 1024.0;
}
BENCHMARK(BM_OpenPage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ProvinceSwitch(benchmark::State& state)
{
    PageWindow host;
    TFrameSjInfo* page = host.OpenPage();
    TKvTreeNode* nodes[] = {ProvinceNode(page, QStringLiteral("广东省")), ProvinceNode(page, QStringLiteral("北京市"))};
    int which = 0;
    for (auto _ : state) {
        TKvTreeNode* node = nodes[which];
        which = 1 - which;
        page->KvTreeView1->SetSelected(node);
        page->KvTreeView1Change(page->KvTreeView1, node);
        benchmark::DoNotOptimize(page->UniQuery1->RecordCount());
    }
    state.counters["peak_rss_MB"] = kvtest::StatusKb("VmHWM") / 1024.0;
    delete page;
}
BENCHMARK(BM_ProvinceSwitch)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

KV_BENCHMARK_MAIN()
