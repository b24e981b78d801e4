/*
 * Implements a bar of stacked pages, each with a title control the bar creates and owns; clicking
 * a title opens its page. The open page fills the space between titles docked to the top (up to
 * and including its own) and titles docked to the bottom (those after it). InsertPage and
 * RemovePage keep pages_, each title's Tag (its index) and each page's bar_ in step. SetActivePage
 * moves focus out of the page being hidden, shows the new one, hides the old one, redocks the
 * titles and fires OnChanged. Each page scrolls its own child controls with a scroll bar shown
 * only when they overflow, and a page name set during loading is applied by EndLoad.
 */
#include "KvOutLookBar.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <climits>

#include "KvLessScrollBar.h"
#include "MMSystem.h"
#include "Resources.h"

namespace {

// PaintSkin reads closed titles from rows 0 to 21 of the skin image and the open title from rows
// 22 to 43.
constexpr int kTitleBand = 22; // rows of one band of "OutLookbar": closed titles above, the open title below

TColor ClientColour() { return SkinManagers ? SkinManagers->GetClientColor() : RGB(240, 248, 253); }

} // namespace

void PlayWavResource(const QString& name) { PlayWaveResource(HInstance, name); }

// Source columns in the skin image of the left cap, the stretched middle and the right cap for
// each mouse state.
TKvTitleCells OutLookTitleCells(bool mouseIn, bool mousePressed)
{
    if (!mouseIn)
        return {0, 3, 4};
    if (mousePressed)
        return {19, 22, 23};
    return {38, 42, 42};
}

// ---- TKvOutLookPageTitle

TKvOutLookPageTitle::TKvOutLookPageTitle(TComponent* owner) : TGraphicControl(owner) {}

void TKvOutLookPageTitle::Paint()
{
    // A title with no page, or whose page is in no bar, paints nothing.
    if (!Page || !Page->OutLookBar())
        return;
    TKvOutLookBar* bar = Page->OutLookBar();
    // While set, UpdateTitle does not invalidate, so calls made during painting, including from
    // OndrawPageTitle, do not queue another paint.
    Page->paintingTitle_ = true;
    TCanvas& canvas = Canvas();
    const TRect client = ClientRect();
    TKvControlSkinManager* image = bar->SkinManager();
    // Without a parent or skin image the title is a red fill with a black frame.
    if (!Parent() || !image || image->IsEmpty()) {
        canvas.Brush = {clRed, bsSolid};
        canvas.FillRect(client);
        canvas.Brush = {clBlack, bsSolid};
        canvas.FrameRect(client);
    } else {
        PaintSkin(canvas, *image, bar->ActivePage() == Page);
    }
    canvas.Brush.Style = bsClear;
    canvas.Font = bar->Font();
    TRect text = client;
    canvas.DrawText(Page->Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    // The hook gets the title inset 4 pixels left and right, plus the hover and press state.
    if (bar->OndrawPageTitle)
        bar->OndrawPageTitle(Page, &canvas, Rect(4, 0, Width() - 4, Height()), mouseIn_, mousePressed_);
    Page->paintingTitle_ = false;
}

// Columns 0 and W - 1 stay the bar's background.
void TKvOutLookPageTitle::PaintSkin(TCanvas& canvas, TKvControlSkinManager& image, bool open)
{
    // The left cap is 4 source columns drawn into x 1 to 5, the 1-column middle is stretched over
    // 5 to w - 16, and the right cap is 15 columns; for example, hovered, it is source 42 to 57
    // drawn into w - 16 to w - 1. The top-left pixel of the image is the transparent colour.
    const TKvTitleCells cells = OutLookTitleCells(mouseIn_, mousePressed_);
    const int top = open ? kTitleBand : 0;
    const int w = Width(), h = Height();
    const TColor key = image.GetPixel(0, 0);
    image.DrawTransparent(canvas, Rect(cells.left, top, cells.left + 4, top + kTitleBand), Rect(1, 0, 5, h), key,
                          false);
    image.DrawTransparent(canvas, Rect(cells.middle, top, cells.middle + 1, top + kTitleBand), Rect(5, 0, w - 16, h),
                          key, false);
    image.DrawTransparent(canvas, Rect(cells.right, top, cells.left + 19, top + kTitleBand), Rect(w - 16, 0, w - 1, h),
                          key, false);
}

void TKvOutLookPageTitle::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Only the left button shows the pressed look.
    mousePressed_ = button == mbLeft;
    Invalidate();
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TKvOutLookPageTitle::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    mousePressed_ = false;
    Invalidate();
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TKvOutLookPageTitle::MouseEnter()
{
    mouseIn_ = true;
    Invalidate();
    TGraphicControl::MouseEnter();
}

void TKvOutLookPageTitle::MouseLeave()
{
    mouseIn_ = false;
    Invalidate();
    TGraphicControl::MouseLeave();
}

// ---- TKvOutLookPage

TKvOutLookPage::TKvOutLookPage(TComponent* owner) : TCustomControl(owner)
{
    SetAlign(alClient);
    SetParentColor(true);
    SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks |
                    csNoDesignVisible | csReplicatable);
    DoubleBuffered = true;
    // The scroll bar is a child of the page, hidden until the children overflow.
    scrollBar_ = new TKvLessScrollBar(this);
    scrollBar_->SetName(QStringLiteral("ScrollBar"));
    scrollBar_->SetVisible(false);
    scrollBar_->SetKind(sbVertical);
    scrollBar_->SetParent(this);
    scrollBar_->OnChange = [this](TObject*) { BarChanged(); };
}

TKvOutLookPage::~TKvOutLookPage()
{
    // RemovePage also deletes this page's title.
    if (bar_)
        bar_->RemovePage(this);
}

void TKvOutLookPage::SetOutLookBar(TKvOutLookBar* bar)
{
    if (bar == bar_)
        return;
    if (bar_)
        bar_->RemovePage(this);
    bar_ = bar;
    if (bar)
        bar->InsertPage(this);
}

int TKvOutLookPage::PageIndex() const
{
    if (!bar_)
        return -1;
    for (int i = 0; i < bar_->PageCount(); ++i)
        if (bar_->Pages(i) == this)
            return i;
    return -1;
}

void TKvOutLookPage::UpdateTitle()
{
    if (title_ && title_->Parent() && !paintingTitle_)
        title_->Invalidate();
}

void TKvOutLookPage::TitleClick(TObject*)
{
    // OnTitleClick is fired only if the page still exists after it was activated.
    QPointer<TKvOutLookPage> guard(this);
    if (bar_ && bar_->ActivePage() != this) {
        bar_->SetActivePage(this);
        PlayWavResource(QStringLiteral("floader"));
    }
    if (guard)
        FireEvent(OnTitleClick, this);
}

// Adds scrollOffset_ back to measure the unscrolled layout: a child at Top 10, 30 high, with
// offset 20 gives 60.
int TKvOutLookPage::ContentBottom() const
{
    int bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* control = Controls(i);
        if (control != scrollBar_ && control->Visible())
            bottom = std::max(bottom, control->Top() + control->Height() + scrollOffset_);
    }
    return bottom;
}

void TKvOutLookPage::UpdateScrollRange()
{
    // The flag stops re-entry while the border and the children are being adjusted; the scope
    // guard clears it on every return.
    if (updatingScroll_ || Destroying())
        return;
    updatingScroll_ = true;
    const auto done = qScopeGuard([this] { updatingScroll_ = false; });
    // The overflow test uses the full Height, not ClientHeight.
    const bool cut = ContentBottom() > Height();
    if (cut != scrolling_) {
        scrolling_ = cut;
        // NCCalcSize takes the bar's strip from the client area only while scrolling_ is set.
        BorderChanged(); // the client area gives way to the bar, or takes its strip back
    }
    if (!scrolling_) {
        scrollBar_->SetVisible(false);
        ScrollTo(0);
        return;
    }
    // Example: content bottom 300 with margin 10 and client height 200 gives overflow 110; with a
    // step of 20 that is 6 steps, rounding up, and a page of 10 steps.
    const int overflow = ContentBottom() + kScrollMargin - ClientHeight();
    const int steps = (overflow + kScrollStep - 1) / kScrollStep;
    const int page = std::max(1, ClientHeight() / kScrollStep);
    // The bar sits just right of the client area, in the strip NCCalcSize removed.
    scrollBar_->SetBounds(ClientWidth(), 0, kScrollBarWidth, ClientHeight());
    scrollBar_->SetParams(0, steps + page - 1, scrollBar_->Position(), page);
    scrollBar_->SetVisible(true);
    // Capped at overflow, so the last step scrolls no further than the content plus margin.
    ScrollTo(std::min(scrollBar_->Position() * kScrollStep, overflow));
}

void TKvOutLookPage::ScrollSteps(int steps)
{
    // Does nothing while the children fit.
    if (scrolling_)
        scrollBar_->SetPosition(scrollBar_->Position() + steps);
}

void TKvOutLookPage::BarChanged()
{
    const int overflow = ContentBottom() + kScrollMargin - ClientHeight();
    ScrollTo(std::min(scrollBar_->Position() * kScrollStep, overflow));
}

void TKvOutLookPage::ScrollTo(int offset)
{
    // Negative offsets become 0; children move by the difference, so 0 to 40 moves each up 40.
    offset = std::max(0, offset);
    const int delta = offset - scrollOffset_;
    if (delta == 0)
        return;
    scrollOffset_ = offset;
    for (int i = 0; i < ControlCount(); ++i)
        if (TControl* control = Controls(i); control != scrollBar_)
            control->SetTop(control->Top() - delta);
}

void TKvOutLookPage::Resize()
{
    TCustomControl::Resize();
    UpdateScrollRange();
}

void TKvOutLookPage::NCCalcSize(TRect& rect)
{
    if (scrolling_)
        rect.Right -= kScrollBarWidth;
}

bool TKvOutLookPage::DoMouseWheel(TShiftState, int wheelDelta, const TPoint&)
{
    if (!scrolling_)
        return false;
    // A positive wheel delta scrolls one step up, a negative one a step down.
    ScrollSteps(wheelDelta > 0 ? -1 : 1);
    return true;
}

void TKvOutLookPage::Paint()
{
    TCanvas& canvas = Canvas();
    canvas.Brush = {ClientColour(), bsSolid};
    canvas.FillRect(ClientRect());
}

// ---- TKvOutLookBar

TKvOutLookBar::TKvOutLookBar(TComponent* owner) : TCustomControl(owner), TKvSkinControlClient(this)
{
    RequestSkin(QStringLiteral("OutLookbar"));
    SetControlStyle((ControlStyle() & ~csAcceptsControls) | csOpaque);
    DoubleBuffered = true;
    SetColor(15263976);
    SetBounds(Left(), Top(), 200, 200);
}

TKvOutLookBar::~TKvOutLookBar()
{
    // Set first so RemovePage returns before opening another page.
    freeing_ = true; // pages leaving now open no other page
    FreeAllPages();
}

TKvOutLookPage* TKvOutLookBar::Pages(int index) const
{
    // An index outside the list gives nullptr.
    return index >= 0 && index < PageCount() ? pages_[size_t(index)] : nullptr;
}

int TKvOutLookBar::ActivePageIndex() const
{
    for (int i = 0; i < PageCount(); ++i)
        if (pages_[size_t(i)] == activePage_)
            return i;
    return -1;
}

void TKvOutLookBar::SetActivePageIndex(int index)
{
    if (TKvOutLookPage* page = Pages(index))
        SetActivePage(page);
}

bool TKvOutLookBar::SelectFirstPage()
{
    if (pages_.empty())
        return false;
    SetActivePage(pages_.front());
    return true;
}

void TKvOutLookBar::SetActivePage(TKvOutLookPage* page)
{
    // Null or the open page: nothing changes and no event fires.
    if (!page || page == activePage_)
        return;
    // Focus leaves the page that is about to hide.
    QWidget* focus = QApplication::focusWidget();
    // Focus inside the bar is parked on the bar itself before the page that holds it is hidden.
    if (focus && focus != this && isAncestorOf(focus) && GetParentForm(this))
        setFocus(Qt::OtherFocusReason);
    // The new page is shown and its scroll range set before the previous one is hidden.
    page->BringToFront();
    page->SetVisible(true);
    page->SetAlign(alClient);
    page->UpdateScrollRange();
    TKvOutLookPage* previous = activePage_;
    if (previous)
        previous->SetVisible(false);
    activePage_ = page;
    // Focus parked on the bar moves to the first visible, enabled, tab-focusable widget inside it.
    if (QApplication::focusWidget() == this)
        FocusFirstInside();
    ArrangeTitles();
    if (previous)
        previous->UpdateTitle();
    page->UpdateTitle();
    FireEvent(OnChanged, this);
}

void TKvOutLookBar::FocusFirstInside()
{
    // Walks the focus chain from the bar until it returns to the bar, skipping widgets outside it.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

void TKvOutLookBar::ArrangeTitles()
{
    // Titles after the open page dock to the bottom, the rest to the top. Example: 4 pages, page 1
    // open: titles 0 and 1 at the top, 2 and 3 at the bottom, the page between them. With none
    // open (-1) every title docks to the bottom.
    const int active = ActivePageIndex();
    for (int i = PageCount() - 1; i >= 0; --i) {
        TKvOutLookPageTitle* title = pages_[size_t(i)]->title_;
        if (title && title->Tag > active && title->Align() != alBottom)
            title->SetAlign(alBottom);
    }
    for (int i = 0; i < PageCount(); ++i) {
        TKvOutLookPageTitle* title = pages_[size_t(i)]->title_;
        if (title && title->Tag <= active && title->Align() != alTop)
            title->SetAlign(alTop);
    }
}

void TKvOutLookBar::InsertPage(TKvOutLookPage* page)
{
    pages_.push_back(page);
    page->SetParent(this);
    page->bar_ = this;
    // Only the open page shows; this one shows when it opens.
    page->SetVisible(false);

    auto* title = new TKvOutLookPageTitle(this);
    title->SetParent(this);
    title->Page = page;
    title->OnClick = [page](TObject* sender) { page->TitleClick(sender); };
    page->title_ = title;
    // The title's Tag is its page's index, which ArrangeTitles compares with the open index.
    title->Tag = PageCount() - 1;
    title->SetTop(INT_MAX); // below everything: the bottom alignment puts it lowest
    title->SetAlign(alBottom);
    title->SetHeight(pageTitleHeight_);

    // During loading the first page whose name matches the pending name, ignoring case, is
    // recorded; an empty pending name matches nothing.
    if (pendingIndex_ == -1 && page->Name().compare(pendingName_, Qt::CaseInsensitive) == 0 && !pendingName_.isEmpty())
        pendingIndex_ = PageCount() - 1;
    // While loading, pages are not opened as they arrive; EndLoad chooses.
    if (!loading_)
        SetActivePage(page);
}

void TKvOutLookBar::RemovePage(TKvOutLookPage* page)
{
    int index = -1;
    for (int i = 0; i < PageCount(); ++i)
        if (pages_[size_t(i)] == page)
            index = i;
    // A page not in this bar is ignored.
    if (index < 0)
        return;
    delete page->title_;
    page->title_ = nullptr;
    page->bar_ = nullptr;
    pages_.erase(pages_.begin() + index);
    // Tags are renumbered so they stay equal to the indices after the erase.
    for (int i = 0; i < PageCount(); ++i)
        if (TKvOutLookPageTitle* title = pages_[size_t(i)]->title_)
            title->Tag = i;
    const bool wasActive = page == activePage_;
    if (wasActive)
        activePage_ = nullptr;
    // While the bar is being freed no page is redocked or opened.
    if (freeing_ || Destroying())
        return;
    // When the first page goes, the new first page is redocked under its title: unaligned, title
    // to the top, moved below it, then filling the client again.
    if (index == 0 && !pages_.empty()) {
        TKvOutLookPage* first = pages_.front();
        first->SetAlign(alNone);
        if (first->title_)
            first->title_->SetAlign(alTop);
        first->SetTop(pageTitleHeight_);
        first->SetAlign(alClient);
    }
    // Removing the open page opens the first one.
    if (wasActive)
        SelectFirstPage();
}

void TKvOutLookBar::FreeAllPages()
{
    // Each delete runs the page destructor, which calls RemovePage, so the vector shrinks.
    while (!pages_.empty())
        delete pages_.back(); // its destructor takes it out of the list
}

void TKvOutLookBar::SetPageTitleHeight(int value)
{
    if (value == pageTitleHeight_)
        return;
    pageTitleHeight_ = value;
    for (TKvOutLookPage* page : pages_) {
        if (page->title_)
            page->title_->SetHeight(value);
        TSizeConstraints limits = page->Constraints();
        // The open page keeps 20 pixels more than a title's height, the others just a title's
        // height.
        limits.MinHeight = page == activePage_ ? value + 20 : value;
        page->SetConstraints(limits);
    }
    ArrangeTitles();
}

void TKvOutLookBar::SetFrameVisible(bool value)
{
    if (value == frameVisible_)
        return;
    frameVisible_ = value;
    Realign();
    Invalidate();
}

QString TKvOutLookBar::ActivePageName() const { return activePage_ ? activePage_->Name() : QString(); }

void TKvOutLookBar::SetActivePageName(const QString& name)
{
    // Only records the name; loading_ makes InsertPage defer opening to EndLoad.
    pendingName_ = name;
    loading_ = true;
}

void TKvOutLookBar::EndLoad()
{
    // The last page is opened, then the named page if one matched; no match leaves index -1, which
    // SetActivePageIndex ignores.
    if (!pages_.empty())
        SetActivePage(pages_.back());
    if (!pendingName_.isEmpty())
        SetActivePageIndex(pendingIndex_);
    loading_ = false;
}

void TKvOutLookBar::Loaded()
{
    TCustomControl::Loaded();
    // EndLoad runs only when a page name was set.
    if (loading_)
        EndLoad();
}

void TKvOutLookBar::WndProc(TMessage& message)
{
    // A skin change only repaints.
    if (message.Msg == WM_KVSKINCHANGED) {
        Invalidate();
        return;
    }
    TCustomControl::WndProc(message);
}

void TKvOutLookBar::AdjustClientRect(TRect& rect)
{
    // One row is kept off the bottom, and with the frame 1 pixel on each side.
    rect.Bottom -= 1;
    if (frameVisible_)
        rect = rect.Inflate(-1, -1);
}

void TKvOutLookBar::Paint()
{
    // Without the frame nothing is painted.
    if (!frameVisible_)
        return;
    TCanvas& canvas = Canvas();
    canvas.Brush = {ClientColour(), bsSolid};
    canvas.FillRect(ClientRect());
    canvas.Brush = {SkinManagers ? SkinManagers->GetFrameColor() : RGB(100, 171, 202), bsSolid};
    canvas.FrameRect(ClientRect());
}

void TKvOutLookBar::Resize()
{
    TCustomControl::Resize();
    const int w = Width(), h = Height();
    // Only edge strips are invalidated: 4 pixels on the left and top, 3 at the bottom and 2 on the
    // right.
    InvalidateRect(Rect(0, 0, 4, h));
    InvalidateRect(Rect(4, h - 3, w - 1, h));
    InvalidateRect(Rect(4, 0, w, 4));
    InvalidateRect(Rect(w - 2, 4, w, h));
}
