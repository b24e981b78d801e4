// The list box of 200 x 300 at 1,000, 10,000 and 100,000 items: a fill inside the items' update bracket and one item
// at a time, and Down, PgDn, End and a wheel step, each followed by a synchronous repaint.
#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <benchmark/benchmark.h>
#include <memory>

#include "Forms.h"
#include "KvBenchMain.h"
#include "KvSkinListBox.h"

namespace {

// Evaluated during static initialization, before KV_BENCHMARK_MAIN runs, so the request for a
// Controls application made by MakeApplication<TGuiApplication> is in place before any Bench
// builds a form; the bool is kept only to force that call.
const bool applicationAsked =
    kvtest::AskForApplication(kvtest::ApplicationKind::Controls, kvtest::MakeApplication<TGuiApplication>);

// A shown list box on a form of its own.
struct Bench {
    std::unique_ptr<TForm> form;
    TKvSkinListBox* list;

    // The 240 x 340 form leaves room for the 200 x 300 list at 10,10; pending events are processed
    // once after Show so the list is shown before it takes focus.
    explicit Bench(int count)
    {
        KvSkinManagerInitialization();
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 240, 340);
        // The list is created with the form as its owner and kept only as a raw pointer beside the
        // form's unique_ptr.
        list = new TKvSkinListBox(form.get());
        list->SetBounds(10, 10, 200, 300);
        list->SetScrollBars(ssBoth);
        list->SetParent(form.get());
        Fill(count);
        form->Show();
        QApplication::processEvents();
        list->SetFocus();
    }

    // Clear and every Add sit inside one BeginUpdate/EndUpdate pair, which is the difference from
    // BM_FillOneByOne; with count 0 it just empties the list, which is how both fill benchmarks
    // start.
    void Fill(int count)
    {
        TStringList& items = list->Items();
        items.BeginUpdate();
        items.Clear();
        for (int i = 0; i < count; ++i)
            items.Add(QStringLiteral("Contact %1, Beijing office").arg(i));
        items.EndUpdate();
    }

    // The press goes straight to the list through sendEvent, not through the window system, and no
    // release follows; repaint() draws synchronously, so the timed step includes painting the new
    // position.
    void Key(int qtKey)
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        list->repaint();
    }

    // One downward notch of -120 angle delta at list-local 50,50, with the global position derived
    // by mapToGlobal.
    void WheelDown()
    {
        const QPointF at(50, 50);
        QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &wheel);
        list->repaint();
    }
};

void BM_FillBracketed(benchmark::State& state)
{
    Bench bench(0);
    for (auto _ : state)
        bench.Fill(int(state.range(0)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillBracketed)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// No update bracket here, so each Add stands alone; only the Clear between iterations is left out
// of the timing.
void BM_FillOneByOne(benchmark::State& state)
{
    Bench bench(0);
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        bench.list->Items().Clear();
        state.ResumeTiming();
        for (int i = 0; i < count; ++i)
            bench.list->Items().Add(QStringLiteral("Contact %1, Beijing office").arg(i));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FillOneByOne)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Starts at the middle item and wraps back to 0 once the selection reaches the last item, so every
// Down has an item to move to; with 1000 items it starts at 500 and wraps after 499 steps.
void BM_Down(benchmark::State& state)
{
    Bench bench(int(state.range(0)));
    bench.list->SetItemIndex(state.range(0) / 2);
    for (auto _ : state) {
        if (bench.list->ItemIndex() >= bench.list->Count() - 1)
            bench.list->SetItemIndex(0);
        bench.Key(Qt::Key_Down);
    }
}
BENCHMARK(BM_Down)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Home is pressed once the top row plus two pages would pass the item count, so the PageDown that
// follows still has a full page below it; that Home and its repaint fall inside the timing.
void BM_PageDown(benchmark::State& state)
{
    Bench bench(int(state.range(0)));
    for (auto _ : state) {
        if (bench.list->TopRow() + 2 * bench.list->RowCount() > bench.list->Count())
            bench.Key(Qt::Key_Home);
        bench.Key(Qt::Key_PageDown);
    }
}
BENCHMARK(BM_PageDown)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Home runs with timing paused, so each iteration times only the jump from the first item to the
// last, with its repaint.
void BM_End(benchmark::State& state)
{
    Bench bench(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        bench.Key(Qt::Key_Home);
        state.ResumeTiming();
        bench.Key(Qt::Key_End);
    }
}
BENCHMARK(BM_End)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Goes back to Home once the last page is in view, that is once TopRow + RowCount reaches Count,
// so each wheel step still has rows to scroll.
void BM_WheelStep(benchmark::State& state)
{
    Bench bench(int(state.range(0)));
    for (auto _ : state) {
        if (bench.list->TopRow() + bench.list->RowCount() >= bench.list->Count())
            bench.Key(Qt::Key_Home);
        bench.WheelDown();
    }
}
BENCHMARK(BM_WheelStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

KV_BENCHMARK_MAIN()
