#include "KvPageLayout.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "Controls.h"
#include "KvLessScrollBar.h"

namespace {

constexpr int kBarHeight = 16;
constexpr int kStep = 20;  // pixels a step of the bar moves
constexpr int kMargin = 4; // right of the rightmost control when scrolled to the end

// Runs Handler after whatever the control's OnResize did before.
void OnResizeToo(TControl* control, std::function<void()> handler)
{
    TNotifyEvent before = control->OnResize;
    control->OnResize = [before = std::move(before), handler = std::move(handler)](TObject* sender) {
        if (before)
            before(sender);
        handler();
    };
}

struct TGiveWay {
    TControl* side;
    int keep;
    int least;
    int wanted;
    int set = -1; // the width last given, to tell the splitter's moves from ours
};

void GiveWay(TGiveWay& state)
{
    TWinControl* parent = state.side->Parent();
    if (!parent)
        return;
    if (state.set >= 0 && state.side->Width() != state.set)
        state.wanted = state.side->Width();
    const int width = std::max(state.least, std::min(state.wanted, parent->ClientWidth() - state.keep));
    if (width != state.side->Width())
        state.side->SetWidth(width);
    state.set = state.side->Width();
}

struct TSideScroll {
    TWinControl* panel;
    TKvLessScrollBar* bar;
    int height;     // the panel's own height, without the bar
    int offset = 0; // pixels the controls are moved left
    bool busy = false;
};

// The rightmost edge of the panel's controls other than the bar, as they stand unscrolled.
int ContentRight(const TSideScroll& s)
{
    int right = 0;
    for (int i = 0; i < s.panel->ControlCount(); ++i) {
        const TControl* control = s.panel->Controls(i);
        if (control != s.bar && control->Visible())
            right = std::max(right, control->Left() + control->Width() + s.offset);
    }
    return right;
}

void ScrollTo(TSideScroll& s, int offset)
{
    offset = std::max(0, offset);
    const int delta = offset - s.offset;
    if (delta == 0)
        return;
    s.offset = offset;
    for (int i = 0; i < s.panel->ControlCount(); ++i)
        if (TControl* control = s.panel->Controls(i); control != s.bar)
            control->SetLeft(control->Left() - delta);
}

void UpdateSideScroll(TSideScroll& s)
{
    if (s.busy)
        return;
    s.busy = true;
    // A splitter below the panel may have changed its height: that is its own height now.
    const int bar = s.bar->Visible() ? kBarHeight : 0;
    if (s.panel->Height() != s.height + bar)
        s.height = s.panel->Height() - bar;
    const int overflow = ContentRight(s) + kMargin - s.panel->ClientWidth();
    const bool scrolling = overflow > kMargin;
    if (!scrolling) {
        s.bar->SetVisible(false);
        ScrollTo(s, 0);
        if (s.panel->Height() != s.height)
            s.panel->SetHeight(s.height);
        s.busy = false;
        return;
    }
    if (s.panel->Height() != s.height + kBarHeight)
        s.panel->SetHeight(s.height + kBarHeight);
    const int steps = (overflow + kStep - 1) / kStep;
    const int page = std::max(1, s.panel->ClientWidth() / kStep);
    s.bar->SetBounds(0, s.panel->ClientHeight() - kBarHeight, s.panel->ClientWidth(), kBarHeight);
    s.bar->SetParams(0, steps + page - 1, s.bar->Position(), page);
    s.bar->SetVisible(true);
    s.bar->BringToFront();
    ScrollTo(s, std::min(s.bar->Position() * kStep, overflow));
    s.busy = false;
}

} // namespace

void KvGiveWay(TControl* side, int keep, int least)
{
    auto state = std::make_shared<TGiveWay>(TGiveWay{side, keep, least, side->Width()});
    OnResizeToo(side->Parent(), [state] { GiveWay(*state); });
    GiveWay(*state);
}

TKvLessScrollBar* KvScrollWhenNarrow(TWinControl* panel)
{
    auto* bar = new TKvLessScrollBar(panel);
    bar->SetName(QStringLiteral("SideScrollBar"));
    bar->SetVisible(false);
    bar->SetKind(sbHorizontal);
    bar->SetParent(panel);
    auto state = std::make_shared<TSideScroll>(TSideScroll{panel, bar, panel->Height()});
    bar->OnChange = [state](TObject*) {
        const int overflow = ContentRight(*state) + kMargin - state->panel->ClientWidth();
        ScrollTo(*state, std::min(state->bar->Position() * kStep, overflow));
    };
    OnResizeToo(panel, [state] { UpdateSideScroll(*state); });
    UpdateSideScroll(*state);
    return bar;
}
