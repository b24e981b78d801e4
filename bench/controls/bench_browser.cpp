// The HTML editor on the browser engine: one round trip to the page, the state snapshot a display change reads, and
// the HTML of a 50 KB document (with and without the trip that fetches it).
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "Forms.h"
#include "KvHtmlEditor.h"
#include "KvHtmlSerializer.h"
#include "WebEngineDocument.h"

namespace {

// Runs benchmarks against one HTML editor on an offscreen form, which main sets up before any
// benchmark runs. It waits for the embedded browser to load, writes about 50 KB of HTML, and keeps
// the page's resulting HTML in documentHtml. The benchmarks then time a script call, a state
// snapshot after invalidation, GetHtml on the page, and serializing the kept HTML with no page
// involved.
TKvHtmlEditor* editor = nullptr;
QString documentHtml;

// About 50 KB of mail: paragraphs with formats, Chinese text and a table.
QString FiftyKilobytes()
{
    QString body;
    int row = 0;
    // The size is counted in UTF-8, where each Chinese character takes three bytes. The loop stops
    // after the first paragraph or table that reaches 50 KB, so the body usually ends a little
    // over it.
    while (body.toUtf8().size() < 50 * 1024) {
        body += QStringLiteral("<p>第%1段：<b>客户</b>回复了报价，<i>请在周五前</i>确认 &ldquo;订单&rdquo; 的数量与交货期。"
                               "<font color=\"#FF0000\">注意</font> details follow.</p>")
                    .arg(row);
        // A small table follows every tenth paragraph: after rows 10, 20 and so on.
        if (++row % 10 == 0)
            body += QStringLiteral("<table border=1><tr><td>品名</td><td>数量</td></tr><tr><td>A</td><td>%1</td></tr></table>")
                        .arg(row);
    }
    return QStringLiteral("<html><head><title>t</title></head><body>") + body + QStringLiteral("</body></html>");
}

void Pump(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    // Gives up after 30 seconds without reporting it, so the caller goes on even if done never
    // became true.
    while (!done() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_ScriptRoundTrip(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(editor->Browser()->CallScript(QStringLiteral("hasBody")));
}
BENCHMARK(BM_ScriptRoundTrip)->Unit(benchmark::kMillisecond);

void BM_DisplayChangeSnapshot(benchmark::State& state)
{
    auto* document = dynamic_cast<TWebEngineDocument*>(editor->Browser()->Document());
    for (auto _ : state) {
        // Every State read follows an invalidation, as it would after a display change.
        document->Invalidate();
        benchmark::DoNotOptimize(document->State().Commands.size());
    }
}
BENCHMARK(BM_DisplayChangeSnapshot)->Unit(benchmark::kMillisecond);

void BM_GetHtmlFiftyKilobytes(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(editor->GetHtml().size());
    // One extra GetHtml runs after the timed loop, and its UTF-8 size times the iteration count
    // gives the bytes.
    state.SetBytesProcessed(state.iterations() * editor->GetHtml().toUtf8().size());
}
BENCHMARK(BM_GetHtmlFiftyKilobytes)->Unit(benchmark::kMillisecond);

void BM_SerializeFiftyKilobytesWithoutThePage(benchmark::State& state)
{
    // Converted once, outside the loop, so only KvSerializeHtml is timed.
    const QByteArray html = documentHtml.toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(KvSerializeHtml(std::string_view(html.constData(), std::size_t(html.size()))).size());
}
BENCHMARK(BM_SerializeFiftyKilobytesWithoutThePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    TGuiApplication app(argc, argv);
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 640, 480);
    editor = new TKvHtmlEditor(form.get());
    editor->SetParent(form.get());
    editor->SetBounds(0, 0, 640, 480);
    form->Show();
    editor->SetEditMode(true);
    Pump([] { return editor->GetEmbeddedWB()->IsLoaded(); });
    editor->WriteHtml(FiftyKilobytes());
    // Read from the page once the HTML is written, for the serializer benchmark.
    documentHtml = editor->Browser()->Document()->DocumentElementHtml();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    editor = nullptr;
    return 0;
}
