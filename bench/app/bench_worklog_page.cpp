// The work-log page over 2,000 entries of about 300 KB each (a picture in every stored message): opening the page
// (the list without the stored messages, the current entry's preview unpacked and written) and the resident memory
// with the page open; "编辑" until the editor shows the entry's body. The browser engine is started once before the
// timing.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QImage>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "FrameRz.h"
#include "KvFrmWriteWorkLog.h"
#include "KvHtmlEditor.h"
#include "Forms.h"
#include "KvBenchData.h"
#include "KvCurFuncLibsMime.h"
#include "KvDataModule.h"
#include "KvTestDatabase.h"
#include "KvTestSupport.h"
#include "UniQuery.h"

namespace {

constexpr int kEntries = 2000;

void Pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One stored entry of about 300 KB: text and a picture of noise (which does not compress).
std::string EntryMessage(const kvtest::TempDir& files)
{
    QImage picture(300, 250, QImage::Format_RGB32);
    QRandomGenerator random(2024);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, random.generate() | 0xFF000000u);
    picture.save(QString::fromStdString(files.File("photo.png")), "PNG");
    std::ostringstream out;
    KvCurFuncLibs::BuildHtmlMessage("<html>\n<head>\n</head>\n<body><p>今天拜访了客户，谈了下一季度的订单。</p><img src=\"" +
                                        files.File("photo.png") + "\"></body>\n</html>\n",
                                    "今天拜访了客户，谈了下一季度的订单。", out, "", "");
    return out.str();
}

struct WorkLogDatabase {
    kvtest::DatabaseFolder folder;
    kvtest::TempDir files;
    std::unique_ptr<TKvDModule> module;
    std::size_t messageBytes = 0;

    WorkLogDatabase()
    {
        module = std::make_unique<TKvDModule>(TKvFolders{folder.Path() + "/", folder.Path() + "/"},
                                              [](const std::string&) {});
        const std::string message = EntryMessage(files);
        messageBytes = message.size();
        TUniConnection& db = module->DbConnection;
        db.ExecuteDirect("begin");
        TLiteStatement insert(db.Lite(), "insert into KvT1_WorkLog(RecordDate, Weather, subject, Context) "
                                         "values(?, ?, ?, ?)");
        for (int i = 0; i < kEntries; ++i) {
            const std::string date = "2024-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-" +
                                     std::to_string(10 + i % 18) + " 09:00:00";
            insert.BindAll({date, std::string("晴"), "拜访客户 " + std::to_string(i), SqlBlob{message}});
            insert.Step();
            insert.Reset();
        }
        db.ExecuteDirect("commit");
    }
};

WorkLogDatabase* database = nullptr;

// A page on a form of its own, opened and shown.
struct OpenPage {
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    TFrameWorkLog* page = nullptr;

    OpenPage()
    {
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 760, 560);
        page = new TFrameWorkLog(form.get());
        page->SetParent(form.get());
        form->Show();
        QCoreApplication::processEvents();
    }
};

void BM_OpenWorkLogPage(benchmark::State& state)
{
    long rssKb = 0;
    for (auto _ : state) {
        auto open = std::make_unique<OpenPage>();
        state.PauseTiming();
        rssKb = std::max(rssKb, kvtest::StatusKb("VmRSS"));
        if (open->page->QueryWorkLog->RecordCount() != kEntries)
            state.SkipWithError("the page does not list every entry");
        open.reset();
        Pump(20);
        state.ResumeTiming();
    }
    state.counters["entries"] = kEntries;
    state.counters["entry_KB"] = static_cast<double>(database->messageBytes) / 1024.0;
    state.counters["rss_open_MB"] = static_cast<double>(rssKb) / 1024.0;
    state.counters["peak_rss_MB"] = static_cast<double>(kvtest::StatusKb("VmHWM")) / 1024.0;
}
BENCHMARK(BM_OpenWorkLogPage)->Unit(benchmark::kMillisecond)->Iterations(10);

// "编辑" on the current entry until the editor shows the entry's body: the time from the click to the stored text in
// the editor's page, which is what the user waits for. Each editor is closed and freed before the next.
void BM_EditShowsTheEntrysBody(benchmark::State& state)
{
    OpenPage open;
    const QString bodyText = QStringLiteral("今天拜访了客户");
    for (auto _ : state) {
        QElapsedTimer clock;
        double seconds = -1;
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* editor = dynamic_cast<TFrmWorkLog*>(QApplication::activeModalWidget());
            TKVEmWeb* browser = editor ? editor->KvHtmlEditor1->GetEmbeddedWB() : nullptr;
            if (!browser || !editor->Loaded() || browser->Busy() || editor->ModalResult() != mrNone)
                return;
            try {
                if (!browser->GetBodyText().contains(bodyText))
                    return;
            } catch (const std::exception&) {
                return;
            }
            seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            editor->SetModalResult(mrCancel);
        });
        look.start();
        clock.start();
        open.page->KvToolBar1Buttons1Click(nullptr);
        look.stop();
        if (seconds < 0) {
            state.SkipWithError("the editor closed before it showed the entry's body");
            break;
        }
        state.SetIterationTime(seconds);
        state.PauseTiming();
        Pump(20);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditShowsTheEntrysBody)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    TGuiApplication app(argc, argv);
    WorkLogDatabase data;
    database = &data;
    {
        // The browser engine starts with the first page; it stays for the rest.
        OpenPage warmUp;
        Pump(2000);
    }
    Pump(100);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    database = nullptr;
    return 0;
}
