// The list controls with many rows: a 600 x 400 list view of four columns and an 800 x 300 mail list of two groups,
// each filled inside an update bracket, then single steps of the user (keys, a wheel step, a click, expanding a
// group), each followed by a synchronous repaint. Argument: the number of rows.
#include <benchmark/benchmark.h>

#include <QWheelEvent>

#include "KvBenchMain.h"
#include "KvControlsTest.h"
#include "KvExpandList.h"
#include "KvListView.h"

namespace {

// The row counts every benchmark in the file runs with, registered through Sizes.
const int kSizes[] = {1000, 10000, 100000};

// A form holding one control, shown and active, so that keys and clicks arrive as a user's would.
template <class Control>
struct Stage {
    std::unique_ptr<TForm> form;
    Control* control = nullptr;

    // The form is shown, activated and waited on, up to kvtest::WaitLimitMs, before the control
    // takes focus, because Key sends through the form's window and reaches whichever widget holds
    // focus; the wait's bool result is discarded.
    Stage(int width, int height)
    {
        form = kvtest::MakeForm(Bounds(20, 20, width + 20, height + 20));
        control = new Control(form.get());
        control->SetBounds(10, 10, width, height);
        control->SetParent(form.get());
        form->Show();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs());
        control->SetFocus();
    }
    // QTest::keyClick sends both press and release to the window, not to the control.
    void Key(Qt::Key key) { QTest::keyClick(form->windowHandle(), key); }
    void Click(const TPoint& p) { kvtest::MouseClick(control, p); }
    // The control-relative point is turned into window coordinates by kvtest::InWindow, and the
    // event is sent to the window, which passes it to the widget under that point.
    void Wheel(const TPoint& p, int delta)
    {
        QWindow* window = form->windowHandle();
        const QPoint local = kvtest::InWindow(control, p);
        QWheelEvent wheel(QPointF(local), QPointF(window->mapToGlobal(local)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &wheel);
    }
};

// ---- list view

void FillListView(TKvListView& view, int rows)
{
    // Clear and all rows share one BeginUpdate/EndUpdate pair; each row gets a caption and three
    // subitems, one for each of the four columns. The phone text uses i % 10000, so row 12345
    // gives 020-38882345.
    view.BeginUpdate();
    view.ListItems().Clear();
    for (int i = 0; i < rows; ++i) {
        TKvListItem* item = view.ListItems().Add();
        item->SetCaption(QStringLiteral("华信贸易有限公司 %1").arg(i));
        item->SubItems().Add(QStringLiteral("广州市天河区体育西路 %1 号").arg(i));
        item->SubItems().Add(QStringLiteral("510620"));
        item->SubItems().Add(QStringLiteral("020-3888%1").arg(i % 10000));
    }
    view.EndUpdate();
}

// Shows the column headers and adds four columns totalling 580 pixels, 150+200+80+150, inside the
// 600-wide view; fills it and repaints once before returning.
std::unique_ptr<Stage<TKvListView>> ListViewStage(int rows)
{
    auto stage = std::make_unique<Stage<TKvListView>>(600, 400);
    TKvListView& view = *stage->control;
    view.SetColumnVisible(true);
    for (int width : {150, 200, 80, 150})
        view.Columns().Add()->SetWidth(width);
    FillListView(view, rows);
    view.Repaint();
    return stage;
}

// The stage starts empty; each iteration refills it with range(0) rows, the Clear inside
// FillListView dropping the last pass's rows, and the fill and repaint are both timed.
void BM_ListViewFill(benchmark::State& state)
{
    auto stage = ListViewStage(0);
    for (auto _ : state) {
        FillListView(*stage->control, int(state.range(0)));
        stage->control->Repaint();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One step of the user from a starting place, timed with its repaint.
// StartIndex -1: the bottom row of the first page.
template <class Step>
void ListViewStep(benchmark::State& state, int startIndex, Step step)
{
    // The view is built and filled with range(0) rows once, outside the loop; only the step and
    // its repaint are timed.
    auto stage = ListViewStage(int(state.range(0)));
    TKvListView& view = *stage->control;
    // -1 is resolved after the fill from RowsPerPage, so with 20 rows per page the start index is
    // 19.
    if (startIndex < 0)
        startIndex = view.RowsPerPage() - 1;
    for (auto _ : state) {
        // Untimed reset before each step: scroll to the top, select the start row and repaint, so
        // every iteration begins from the same state.
        state.PauseTiming();
        view.VertScrollBar()->SetPosition(0);
        view.SetItemIndex(startIndex);
        view.Repaint();
        state.ResumeTiming();
        step(*stage);
        view.Repaint();
    }
}

void BM_ListViewDown(benchmark::State& state)
{
    // From the bottom row of the first page: the step scrolls one row.
    ListViewStep(state, -1, [](Stage<TKvListView>& s) { s.Key(Qt::Key_Down); });
}

void BM_ListViewPageDown(benchmark::State& state)
{
    ListViewStep(state, 0, [](Stage<TKvListView>& s) { s.Key(Qt::Key_PageDown); });
}

void BM_ListViewEnd(benchmark::State& state)
{
    ListViewStep(state, 0, [](Stage<TKvListView>& s) { s.Key(Qt::Key_End); });
}

void BM_ListViewWheel(benchmark::State& state)
{
    ListViewStep(state, 0, [](Stage<TKvListView>& s) { s.Wheel(TPoint(200, 200), -120); });
}

void BM_ListViewClick(benchmark::State& state)
{
    // x 200, y = 21 + 17 * 10 + 5 = 196 in control coordinates; because each step starts scrolled
    // to the top, the same row is hit on every iteration.
    ListViewStep(state, 0, [](Stage<TKvListView>& s) { s.Click(TPoint(200, 21 + 17 * 10 + 5)); });
}

// ---- mail list

void FillMailList(TKvExpandListBox& box, int rows)
{
    // Clear(false) runs first, then two groups are added, each with rows / 2 children, so 1001
    // rows give 500 children per group, 1000 in all. Each child gets six subitems, two of them
    // empty.
    box.BeginUpdate();
    box.Clear(false);
    for (const char* group : {"未读的信件", "已读的信件"}) {
        TKvExpandListItem* item = box.ListItems().Add();
        item->SetCaption(QString::fromUtf8(group));
        for (int i = 0; i < rows / 2; ++i) {
            TKvExpandChildItem* child = item->AddChild();
            for (const QString& text : {QString(), QStringLiteral("张三 <zhangsan@example.com>"), QString(),
                                        QStringLiteral("报价单 %1").arg(i), QStringLiteral("2010年05月12日"),
                                        QStringLiteral("12.50KB")})
                child->SubItems().Add(text);
        }
    }
    // Only the first group is expanded here, while still inside the update bracket.
    box.ListItems().GetItem(0)->SetExpanded(true);
    box.EndUpdate(true, true, true, true);
}

// Item height 18 and seven columns totalling 598 pixels, 36+36+120+36+200+100+70, inside the
// 800-wide box.
std::unique_ptr<Stage<TKvExpandListBox>> MailStage(int rows)
{
    auto stage = std::make_unique<Stage<TKvExpandListBox>>(800, 300);
    TKvExpandListBox& box = *stage->control;
    box.SetItemHeight(18);
    for (int width : {36, 36, 120, 36, 200, 100, 70})
        box.Columns().Add()->SetWidth(width);
    FillMailList(box, rows);
    box.Repaint();
    return stage;
}

void BM_MailListFill(benchmark::State& state)
{
    auto stage = MailStage(0);
    for (auto _ : state) {
        FillMailList(*stage->control, int(state.range(0)));
        stage->control->Repaint();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Step>
void MailStep(benchmark::State& state, Step step)
{
    // The box is built and filled once; each iteration scrolls to the top and clears the selection
    // with -1 before the timed step, so every step starts with nothing selected and the top in
    // view.
    auto stage = MailStage(int(state.range(0)));
    TKvExpandListBox& box = *stage->control;
    for (auto _ : state) {
        state.PauseTiming();
        box.VertScrollBar()->SetPosition(0);
        box.SetSelectedIndex(-1);
        box.Repaint();
        state.ResumeTiming();
        step(*stage);
        box.Repaint();
    }
}

void BM_MailListWheel(benchmark::State& state)
{
    MailStep(state, [](Stage<TKvExpandListBox>& s) { s.Wheel(TPoint(300, 150), -120); });
}

void BM_MailListClick(benchmark::State& state)
{
    // y = 17 + 18 * 5 + 5 = 112, where 18 is the item height set in MailStage: five rows of that
    // height past 17, then 5 pixels into the next row.
    MailStep(state, [](Stage<TKvExpandListBox>& s) { s.Click(TPoint(300, 17 + 18 * 5 + 5)); });
}

// Sets the scroll bar straight to its Max, so the timed cost is the jump and the repaint of the
// last rows.
void BM_MailListScrollToEnd(benchmark::State& state)
{
    MailStep(state, [](Stage<TKvExpandListBox>& s) {
        s.control->VertScrollBar()->SetPosition(s.control->VertScrollBar()->Max());
    });
}

// Expanding the read group, which holds half of the rows.
void BM_MailListExpandGroup(benchmark::State& state)
{
    // Builds range(0) * 2 rows so that each group holds range(0) children, which matches the items
    // reported; 1000 gives 2000 rows, 1000 per group.
    auto stage = MailStage(int(state.range(0)) * 2);
    TKvExpandListBox& box = *stage->control;
    // Item 1 is the second group added by FillMailList.
    TKvExpandListItem* group = box.ListItems().GetItem(1);
    for (auto _ : state) {
        state.PauseTiming();
        // Collapsing and its repaint are untimed; only the expansion and the repaint of the shown
        // children are measured.
        group->SetExpanded(false);
        box.Repaint();
        state.ResumeTiming();
        group->SetExpanded(true);
        box.Repaint();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Applied to every benchmark in the file: each of kSizes becomes an argument, and results are
// reported in milliseconds.
void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : kSizes)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ListViewFill)->Apply(Sizes);
BENCHMARK(BM_ListViewDown)->Apply(Sizes);
BENCHMARK(BM_ListViewPageDown)->Apply(Sizes);
BENCHMARK(BM_ListViewEnd)->Apply(Sizes);
BENCHMARK(BM_ListViewWheel)->Apply(Sizes);
BENCHMARK(BM_ListViewClick)->Apply(Sizes);
BENCHMARK(BM_MailListFill)->Apply(Sizes);
BENCHMARK(BM_MailListWheel)->Apply(Sizes);
BENCHMARK(BM_MailListClick)->Apply(Sizes);
BENCHMARK(BM_MailListScrollToEnd)->Apply(Sizes);
BENCHMARK(BM_MailListExpandGroup)->Apply(Sizes);

KV_BENCHMARK_MAIN()
