// The contacts page over 100,000 contacts: opening the page (query, tree, grid, first paint) and switching the
// tree's filter with a repaint, with the resident memory of the process once the page is open.
#include "KvBenchData.h"
#include "KvControlsTest.h"
#include "KvTestDatabase.h"

#include "FrameRenM.h"
#include "FrmBase2.h"
#include "KvBenchMain.h"
#include "KvDataModule.h"
#include "KvStdSkinControl.h"
#include "KvTreeView.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kContacts = 100000;

struct ContactsDatabase {
    kvtest::DatabaseFolder folder;
    std::unique_ptr<TKvDModule> dm;

    ContactsDatabase()
    {
        const TKvFolders folders{folder.Path() + "/", folder.Path() + "/"};
        dm = std::make_unique<TKvDModule>(folders, [](const std::string&) {});
        TUniConnection& db = dm->DbConnection;
        db.ExecuteDirect("begin");
        TLiteStatement insert(db.Lite(),
                              "insert into KVT0_Contact (ContactName, Pym, Wbm, Sex, RelationLevel, Jobposition, "
                              "Name, FetionContact, MSNContact, QQContact, MobilePhone, Email) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < kContacts; ++i) {
            const std::string n = std::to_string(i);
            auto channel = [&](int k, const std::string& value) { return i % 5 == k ? SqlValue(value) : SqlValue(); };
            insert.BindAll({"联系人" + n, "lxr" + n, "bwl" + n, std::int64_t(i % 3), std::int64_t(i % 7),
                            std::string("销售经理"), "深圳市第" + n + "贸易有限公司", channel(0, "1" + n),
                            channel(1, n + "@msn.example"), channel(2, "9" + n), "139" + n, n + "@example.com"});
            insert.Step();
            insert.Reset();
        }
        db.ExecuteDirect("commit");
    }
};

ContactsDatabase& Contacts()
{
    static ContactsDatabase contacts;
    return contacts;
}

// The window the page opens in, as the main window's client area holds it.
struct PageWindow {
    TFormBase2* form = Create<TFormBase2>(nullptr);
    TFrameRenMai* page = nullptr;
    QImage image;

    PageWindow()
    {
        Contacts();
        form->SetBounds(0, 0, 900, 700);
        form->Show();
    }
    ~PageWindow() { delete form; }

    void OpenPage()
    {
        page = new TFrameRenMai(form->KvFormClient1);
        page->SetParent(form->KvFormClient1);
        Paint();
    }
    void ClosePage()
    {
        delete page;
        page = nullptr;
    }
    // Paints the grid's rows in view and the tree, as their paint events do.
    void Paint()
    {
        QWidget* viewport = page->KvDbGrid1->GetGrid()->Viewport();
        if (image.size() != viewport->size())
            image = QImage(viewport->size(), QImage::Format_RGB32);
        viewport->render(&image);
        page->KvTreeView1->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    TKvTreeNode* Node(int top, int child) const
    {
        return page->KvTreeView1->Items().GetItem(0)->GetItem(top)->GetItem(child);
    }
};

void BM_OpenContactsPage(benchmark::State& state)
{
    PageWindow window;
    for (auto _ : state) {
        window.OpenPage();
        state.PauseTiming();
        state.counters["rows"] = window.page->QueryContact->RecordCount();
        state.counters["rss_mb"] = kvtest::StatusKb("VmRSS") / 1024.0;
        window.ClosePage();
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = kvtest::StatusKb("VmHWM") / 1024.0;
}
BENCHMARK(BM_OpenContactsPage)->Unit(benchmark::kMillisecond);

// One switch between the QQ contacts and a relation level, as a click on the node does, with the repaint.
void BM_TreeFilterSwitch(benchmark::State& state)
{
    PageWindow window;
    window.OpenPage();
    TKvTreeNode* nodes[] = {window.Node(0, 2), window.Node(1, 3), window.Node(0, 3),
                            window.page->KvTreeView1->Items().GetItem(0)};
    int next = 0;
    for (auto _ : state) {
        TKvTreeNode* node = nodes[next++ % 4];
        window.page->KvTreeView1->SetSelected(node);
        window.page->KvTreeView1Change(window.page->KvTreeView1, node);
        window.Paint();
    }
    state.counters["rss_mb"] = kvtest::StatusKb("VmRSS") / 1024.0;
    state.counters["peak_rss_mb"] = kvtest::StatusKb("VmHWM") / 1024.0;
}
BENCHMARK(BM_TreeFilterSwitch)->Unit(benchmark::kMillisecond);

} // namespace

KV_BENCHMARK_MAIN()
