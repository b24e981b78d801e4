/*
 * Implements tabbed pages: TKvSkinPage children held by a TKvSkinPageContainer, and
 * TKvSkinPageControl, which adds a tab strip whose TKvTabsDataList entries stay index-aligned with
 * the container's pages_. A page joins through SetContainer, which calls InsertPage, and leaves
 * through RemovePage, called from SetContainer or the page's destructor. The control overrides
 * InsertPage, RemovePage, MovePage and SetActivePage to mirror every page change in the tab
 * entries. Its mouse handlers track the hot tab and activate a page on press. The destructors call
 * BeginDestruction before freeing pages, so pages that leave then activate no other page.
 */
#include "KvSkinPageControl.h"

#include "KvCommonFuncs.h"

namespace {

// Vertical offset of the page's samples in the skin image; a fixed 31 when no skin manager exists.
int SkinTitleHeight() { return SkinManagers ? SkinManagers->Config().GetTitleHeight() : 31; }

} // namespace

// ---- TKvSkinPage

TKvSkinPage::TKvSkinPage(TComponent* owner) : TCustomControl(owner), TKvSkinControlClient(this)
{
    // Pages accept child controls and fill the container (alClient), and they start hidden.
    SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks |
                    csNoDesignVisible | csReplicatable);
    RequestSkin(QStringLiteral("SkinForm"));
    SetVisible(false);
    SetAlign(alClient);
    SetTabStop(false);
    DoubleBuffered = true;
}

TKvSkinPage::~TKvSkinPage()
{
    // Leaving the container drops this page from its list and, in a page control, from the tabs.
    if (container_)
        container_->RemovePage(this);
}

// Null when the container is a plain TKvSkinPageContainer, so tab updates are then skipped.
TKvSkinPageControl* TKvSkinPage::Control() const { return dynamic_cast<TKvSkinPageControl*>(container_); }

int TKvSkinPage::PageIndex() const { return container_ ? container_->pages_.IndexOf(this) : -1; }

void TKvSkinPage::SetPageIndex(int value)
{
    if (!container_)
        return;
    // Valid indices run from 0 to PageCount-1; anything else throws EListError carrying the value
    // and the last index. Without a container the call does nothing.
    const int last = container_->PageCount() - 1;
    if (value < 0 || value > last)
        throw EListError(QStringLiteral("%1 是一个无效的值, PageIndex 必须在0和%2之间").arg(value).arg(last).toStdString());
    container_->MovePage(this, value);
    Invalidate();
}

void TKvSkinPage::SetImageIndex(int value)
{
    if (value == imageIndex_)
        return;
    imageIndex_ = value;
    // Only a visible tab needs a repaint.
    if (tabVisible_ && Control())
        Control()->InvalidateTab(PageIndex());
}

void TKvSkinPage::SetShowCaption(bool value)
{
    if (value == showCaption_)
        return;
    showCaption_ = value;
    if (tabVisible_ && Control())
        Control()->InvalidateTab(PageIndex());
}

void TKvSkinPage::SetCaption(const QString& caption)
{
    // The comparison ignores case, so a change of letter case alone leaves the caption untouched.
    if (caption.compare(Caption(), Qt::CaseInsensitive) == 0)
        return;
    TCustomControl::SetCaption(caption);
    TKvSkinPageControl* control = Control();
    if (!control)
        return;
    // The tab entry copies the caption only while both the caption and the tab are shown; the
    // whole strip is then repainted.
    if (showCaption_ && tabVisible_)
        control->Tabs().Items(PageIndex())->Caption = caption;
    control->InvalidateTab(-1);
}

void TKvSkinPage::SetTabVisible(bool value)
{
    if (value == tabVisible_)
        return;
    if (TKvSkinPageControl* control = Control()) {
        control->Tabs().Items(PageIndex())->Visible = value;
        // The tabs after it move: the whole strip.
        control->InvalidateTab(-1);
    }
    // Updated after the tab entry.
    tabVisible_ = value;
}

void TKvSkinPage::SetContainer(TKvSkinPageContainer* container)
{
    if (container == container_)
        return;
    // Leaving the old container clears container_ through RemovePage; InsertPage on the new one
    // then sets container_ and the parent and activates the page.
    if (container_)
        container_->RemovePage(this);
    container_ = container;
    if (container)
        container->InsertPage(this);
}

void TKvSkinPage::WndProc(TMessage& message)
{
    switch (message.Msg) {
    // Lets hit tests pass through the page.
    case WM_NCHITTEST: message.Result = HTTRANSPARENT; return;
    case WM_KVSKINCHANGED: Invalidate(); return;
    default: TCustomControl::WndProc(message);
    }
}

void TKvSkinPage::Paint()
{
    const TKvControlSkinManager* image = SkinManager();
    // Without a skin manager nothing is painted.
    if (!image)
        return;
    TCanvas& canvas = Canvas();
    const int th = SkinTitleHeight();
    const TRect client = ClientRect();
    // The top 18 pixels get a gradient between two pixels sampled from the skin image below the
    // title height; a skin strip is stretched over the rest.
    GradientFillRect(canvas, Rect(client.Left, client.Top, client.Right, client.Top + 18), gdHorizontalEnd,
                     image->GetPixel(3, th + 2), image->GetPixel(2, th + 17), 1);
    if (client.Bottom > client.Top + 18)
        image->DrawPart(canvas, Rect(2, th + 17, 5, th + 18),
                        Rect(client.Left, client.Top + 18, client.Right, client.Bottom));
}

// ---- TKvSkinPageContainer

TKvSkinPageContainer::TKvSkinPageContainer(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(Left(), Top(), 80, 80);
}

TKvSkinPageContainer::~TKvSkinPageContainer()
{
    // Marked as going first: pages that leave now activate no other one.
    BeginDestruction();
    FreeAllPages();
}

// Deletes from the end. Each delete runs the page destructor, which removes the page from pages_,
// so the count falls on every pass.
void TKvSkinPageContainer::FreeAllPages()
{
    while (PageCount() > 0)
        delete pages_.Item(PageCount() - 1);
}

void TKvSkinPageContainer::SetActivePage(TKvSkinPage* page)
{
    // Pages of another container are ignored; OnPageChanged fires only when pages_.Activate
    // reports a change.
    if (page && page->container_ != this)
        return;
    if (pages_.Activate(page))
        FireEvent(OnPageChanged, this);
}

void TKvSkinPageContainer::InsertPage(TKvSkinPage* page)
{
    pages_.Append(page);
    page->container_ = this;
    page->SetParent(this);
    // Appending a page also makes it the active one.
    SetActivePage(page);
}

void TKvSkinPageContainer::RemovePage(TKvSkinPage* page)
{
    // Whether the page was active is read before removal. If it was, and the container is not
    // being destroyed, the first remaining page becomes active.
    const bool wasActive = pages_.Active() == page;
    page->container_ = nullptr;
    pages_.Remove(page);
    if (wasActive && !Destroying())
        SelectFirstPage();
}

void TKvSkinPageContainer::MovePage(TKvSkinPage* page, int index) { pages_.Move(page, index); }

void TKvSkinPageContainer::SetActivePageIndex(int index) { SetActivePage(pages_.Item(index)); }

bool TKvSkinPageContainer::SelectFirstPage()
{
    if (PageCount() == 0)
        return false;
    SetActivePage(pages_.Item(0));
    return true;
}

bool TKvSkinPageContainer::SelectNextPage()
{
    const int index = pages_.ActiveIndex();
    // Returns false at the last page.
    if (index >= PageCount() - 1)
        return false;
    SetActivePage(pages_.Item(index + 1));
    return true;
}

void TKvSkinPageContainer::ShowControl(TControl* control)
{
    // Activates the control if it is one of the pages; other controls are ignored.
    for (int i = 0; i < PageCount(); ++i)
        if (pages_.Item(i) == control)
            SetActivePage(pages_.Item(i));
}

// ---- TKvTabsTitleData and TKvTabsDataList

void TKvTabsTitleData::SetSelected(bool value)
{
    // Selecting clears Selected on every sibling first, so a list holds at most one selected
    // entry; deselecting touches only this entry.
    if (value && Owner)
        for (int i = 0; i < Owner->Count(); ++i)
            Owner->Items(i)->Selected = false;
    Selected = value;
}

void TKvTabsTitleData::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TKvTabsTitleData*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    Caption = other->Caption;
    Visible = other->Visible;
    HitRect = other->HitRect;
    PageIndex = other->PageIndex;
    Selected = other->Selected;
    TabRect = other->TabRect;
    TabWidth = other->TabWidth;
    MouseIn = other->MouseIn;
    // Owner is copied too; the list's Assign sets it back to itself afterwards.
    Owner = other->Owner;
}

TKvTabsTitleData* TKvTabsDataList::Items(int index) const { return OwnedAt(items_, index); }

TKvTabsTitleData* TKvTabsDataList::Add()
{
    items_.push_back(std::make_unique<TKvTabsTitleData>());
    // Each new entry points back at this list, which SetSelected uses to reach its siblings.
    items_.back()->Owner = this;
    return items_.back().get();
}

void TKvTabsDataList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Later entries shift down one place, so their PageIndex drops by one to keep matching their
    // position: deleting 1 from 0..3 renumbers 2 and 3 as 1 and 2.
    for (int i = index + 1; i < Count(); ++i)
        --items_[size_t(i)]->PageIndex;
    // Hot is cleared when it points at the deleted entry, so it never refers to a freed object.
    if (Hot == items_[size_t(index)].get())
        Hot = nullptr;
    items_.erase(items_.begin() + index);
}

void TKvTabsDataList::Clear()
{
    Hot = nullptr;
    items_.clear();
}

void TKvTabsDataList::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    auto entry = std::move(items_[size_t(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(entry));
    // After the move, every PageIndex is renumbered to its new position.
    for (int i = 0; i < Count(); ++i)
        items_[size_t(i)]->PageIndex = i;
}

void TKvTabsDataList::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TKvTabsDataList*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // A deep copy: new entries owned by this list.
    Clear();
    for (int i = 0; i < other->Count(); ++i) {
        TKvTabsTitleData* entry = Add();
        entry->Assign(*other->Items(i));
        entry->Owner = this;
    }
}

// ---- TKvSkinPageControl

TKvSkinPageControl::TKvSkinPageControl(TComponent* owner) : TKvSkinPageContainer(owner), TKvSkinControlClient(this)
{
    RequestSkin(QStringLiteral("TabControl"));
    DoubleBuffered = true;
}

TKvSkinPageControl::~TKvSkinPageControl()
{
    // The pages go while the tabs are still here.
    BeginDestruction();
    FreeAllPages();
}

TRect TKvSkinPageControl::TabStripRect() const
{
    // The strip runs along the top or left edge, tabWidthHeight_ thick, and starts 1 pixel in when
    // the frame shows. Other layouts have no strip and get an empty rectangle.
    const int f = showFrame_ ? 1 : 0;
    switch (tabLayout_) {
    case Tab_Top: return Rect(f, 0, Width(), tabWidthHeight_);
    case Tab_Left: return Rect(0, f, tabWidthHeight_, Height());
    default: return {};
    }
}

TRect TKvSkinPageControl::ClientRectFor(TKvTabLayout layout) const
{
    const int f = showFrame_ ? 1 : 0;
    const int w = Width(), h = Height();
    switch (layout) {
    // Example: Tab_Top at 200x150 with 24-pixel tabs and the frame on gives (1,24,199,149).
    case Tab_Top: return Rect(f, tabWidthHeight_, w - f, h - f);
    case Tab_Left: return Rect(tabWidthHeight_, f, w - f, h - f);
    default: return Rect(0, 0, w, h);
    }
}

void TKvSkinPageControl::AdjustClientRect(TRect& rect)
{
    // Only the top and left layouts change the area that alClient pages fill.
    if (tabLayout_ == Tab_Top || tabLayout_ == Tab_Left)
        rect = ClientRectFor(tabLayout_);
}

void TKvSkinPageControl::InvalidateTab(int index)
{
    // An index out of range, including -1, repaints the whole strip.
    const TKvTabsTitleData* entry = index >= 0 && index < PageCount() ? tabs_.Items(index) : nullptr;
    InvalidateRect(entry ? entry->TabRect : TabStripRect());
}

void TKvSkinPageControl::InvalidateStripAndFrame()
{
    InvalidateRect(TabStripRect());
    InvalidateRect(Rect(0, 0, 4, Height()));
    InvalidateRect(Rect(0, 0, Width(), 4));
    InvalidateRect(Rect(Width() - 2, 0, Width(), Height()));
    InvalidateRect(Rect(0, Height() - 3, Width(), Height()));
}

void TKvSkinPageControl::SetActivePage(TKvSkinPage* page)
{
    TKvSkinPage* old = ActivePage();
    if (page == old)
        return;
    // The old index is taken before the switch. The tab is selected only if the base accepted the
    // page, since it rejects pages of another container.
    const int oldIndex = pages_.IndexOf(old);
    TKvSkinPageContainer::SetActivePage(page);
    if (page && ActivePage() == page) {
        if (TKvTabsTitleData* entry = tabs_.Items(pages_.IndexOf(page)))
            entry->SetSelected(true);
    }
    // Repaints only once parented.
    if (Parent()) {
        InvalidateTab(oldIndex);
        InvalidateTab(pages_.IndexOf(page));
    }
}

void TKvSkinPageControl::InsertPage(TKvSkinPage* page)
{
    // The tab entry is added before the base appends the page, so both lists grow in step;
    // PageIndex is filled in once the page's position is known.
    TKvTabsTitleData* entry = tabs_.Add();
    entry->Caption = page->Caption();
    entry->Visible = page->TabVisible();
    TKvSkinPageContainer::InsertPage(page);
    entry->PageIndex = pages_.IndexOf(page);
    entry->SetSelected(true);
    Invalidate();
}

void TKvSkinPageControl::RemovePage(TKvSkinPage* page)
{
    // The entry is deleted at the page's index while the page is still in pages_. After the base
    // removes the page and may activate the first one, the active page's entry is reselected.
    tabs_.Delete(pages_.IndexOf(page));
    TKvSkinPageContainer::RemovePage(page);
    if (TKvTabsTitleData* entry = tabs_.Items(ActivePageIndex()))
        entry->SetSelected(true);
    Invalidate();
}

void TKvSkinPageControl::MovePage(TKvSkinPage* page, int index)
{
    // The old index is read before the base moves the page.
    const int from = pages_.IndexOf(page);
    TKvSkinPageContainer::MovePage(page, index);
    tabs_.Move(from, index);
    Invalidate();
}

// ---- property writers

void TKvSkinPageControl::SetTabLayout(TKvTabLayout value)
{
    if (value == tabLayout_)
        return;
    tabLayout_ = value;
    Realign();
    Invalidate();
}

void TKvSkinPageControl::SetTabWidthHeight(int value)
{
    if (value == tabWidthHeight_)
        return;
    tabWidthHeight_ = value;
    Realign();
    Invalidate();
}

void TKvSkinPageControl::SetTabColorStart(TColor value)
{
    tabColorStart_ = value;
    // The strip colours repaint only the strip.
    InvalidateRect(TabStripRect());
}

void TKvSkinPageControl::SetTabColorEnd(TColor value)
{
    tabColorEnd_ = value;
    InvalidateRect(TabStripRect());
}

void TKvSkinPageControl::SetFrameColor(TColor value)
{
    frameColor_ = value;
    if (showFrame_)
        Invalidate();
}

void TKvSkinPageControl::SetSelectPageFrameColor(TColor value)
{
    selectPageFrameColor_ = value;
    // The selected-tab colours repaint only the active tab.
    InvalidateTab(ActivePageIndex());
}

void TKvSkinPageControl::SetSelectPageColorStart(TColor value)
{
    selectPageColorStart_ = value;
    InvalidateTab(ActivePageIndex());
}

void TKvSkinPageControl::SetSelectPageColorEnd(TColor value)
{
    selectPageColorEnd_ = value;
    InvalidateTab(ActivePageIndex());
}

void TKvSkinPageControl::SetSelectPageInnerColor(TColor value)
{
    selectPageInnerColor_ = value;
    InvalidateTab(ActivePageIndex());
}

void TKvSkinPageControl::SetInTabTitleColorStart(TColor value)
{
    inTabTitleColorStart_ = value;
    // The hover colours show only on the hot tab, if there is one.
    if (tabs_.Hot)
        InvalidateTab(tabs_.Hot->PageIndex);
}

void TKvSkinPageControl::SetInTabTitleColorEnd(TColor value)
{
    inTabTitleColorEnd_ = value;
    if (tabs_.Hot)
        InvalidateTab(tabs_.Hot->PageIndex);
}

void TKvSkinPageControl::SetShowFrame(bool value)
{
    if (value == showFrame_)
        return;
    showFrame_ = value;
    Realign();
    Invalidate();
}

void TKvSkinPageControl::SetUseSkin(bool value)
{
    if (value == useSkin_)
        return;
    useSkin_ = value;
    InvalidateRect(TabStripRect());
}

void TKvSkinPageControl::SetImageList(TImageList* value)
{
    if (value == imageList_)
        return;
    imageList_ = value;
    // With top tabs, an image taller than the strip raises tabWidthHeight_ to the image height + 2
    // (24-pixel images on a 20-pixel strip give 26). This setter never shrinks the strip.
    if (tabLayout_ == Tab_Top && value && value->Height() > tabWidthHeight_)
        tabWidthHeight_ = value->Height() + 2;
    InvalidateRect(TabStripRect());
}

// ---- messages and the mouse

void TKvSkinPageControl::WndProc(TMessage& message)
{
    if (message.Msg == WM_KVSKINCHANGED) {
        // A skin change repaints only the strip and the frame edges.
        InvalidateStripAndFrame();
        return;
    }
    TKvSkinPageContainer::WndProc(message);
}

void TKvSkinPageControl::Resize()
{
    TKvSkinPageContainer::Resize();
    // Re-lays out the pages into the new client area.
    Realign();
    InvalidateRect(TabStripRect());
}

void TKvSkinPageControl::MouseMove(TShiftState shift, int x, int y)
{
    TKvTabsTitleData* old = tabs_.Hot;
    tabs_.Hot = nullptr;
    // The hot tab becomes the last visible tab whose HitRect holds the point; hidden tabs keep
    // their previous MouseIn.
    for (int i = 0; i < tabs_.Count(); ++i) {
        TKvTabsTitleData* entry = tabs_.Items(i);
        if (!entry->Visible)
            continue;
        entry->MouseIn = entry->HitRect.Contains(TPoint(x, y));
        if (entry->MouseIn)
            tabs_.Hot = entry;
    }
    // On a change, the old hot tab is repainted, and so is the new one unless it is already
    // selected.
    if (tabs_.Hot != old) {
        if (old)
            InvalidateTab(old->PageIndex);
        if (tabs_.Hot && !tabs_.Hot->Selected)
            InvalidateTab(tabs_.Hot->PageIndex);
    }
    TKvSkinPageContainer::MouseMove(shift, x, y);
}

void TKvSkinPageControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // A press while a tab is hot selects it and activates its page; every press then reaches the
    // base.
    if (TKvTabsTitleData* hot = tabs_.Hot) {
        hot->SetSelected(true);
        SetActivePage(Pages(hot->PageIndex));
    }
    TKvSkinPageContainer::MouseDown(button, shift, x, y);
}

void TKvSkinPageControl::MouseLeave()
{
    // Leaving the control clears the hover state and repaints the strip.
    if (tabs_.Hot) {
        tabs_.Hot->MouseIn = false;
        tabs_.Hot = nullptr;
    }
    InvalidateRect(TabStripRect());
    TKvSkinPageContainer::MouseLeave();
}
