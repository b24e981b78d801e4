/*
 * Builds and shows a skinned popup menu. The menu is a tree of TKvMenuItem nodes owned by TKvMenu,
 * and each level of it is shown in its own TKvMenuPopWindow. Popup and PopupBelow call OpenRoot,
 * which binds the root window to the root item with ShowItem, sizes it with CalcWidth and then
 * CalcRects, and places it on the monitor under the point. Hovering runs HotTrack, which arms
 * per-item timers, and Timer then opens a child window for an item that is still hot or closes one
 * whose item went cold. Items and windows point at each other through SubWindow and OwnerWindow;
 * Detach clears those links when a window closes, and a click closes every level up to the root
 * before the item's handler runs.
 */
#include "KvComponent.h"

#include <algorithm>

#include "Forms.h"
#include "KvCommonFuncs.h"
#include "KvFrmSkin.h"

namespace {

constexpr int kSubmenuDelay = 200;        // ms before a submenu opens or closes
constexpr TColor kKeyColor = clFuchsia;   // outside pixels of the "Menu" picture
// These are the row heights CalcRects stacks: a normal item takes 20 pixels and a separator
// (caption "-") takes 4.
constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 4;

// The form a menu's windows belong to: the form of the menu's owner when that is a control, else the main form.
TWinControl* PopupParentOf(const TKvMenu* menu)
{
    // An owner that is not a control, or a control with no form, falls back to the main form; the
    // result is nullptr when there is no Application.
    if (const auto* control = dynamic_cast<const TControl*>(menu->Owner()))
        if (TCustomForm* form = GetParentForm(control))
            return form;
    return Application ? Application->MainForm() : nullptr;
}

// The placement functions test overflow against this monitor rectangle; it is empty when there is
// no Screen.
TRect DesktopAt(const TPoint& point) { return Screen ? Screen->MonitorRectAt(point) : TRect{}; }

} // namespace

// ---- placement

TPoint MenuPopupPlace(const TPoint& point, const QSize& size, const TRect& desktop)
{
    // The menu flips left of the point or above it when it would run past the right or bottom
    // edge; the left and top edges are not tested. Example: point x 900, width 200, desktop right
    // 1024: 1100 > 1024, so x becomes 700.
    TPoint at = point;
    if (at.x() + size.width() > desktop.Right)
        at.rx() -= size.width();
    if (at.y() + size.height() > desktop.Bottom)
        at.ry() -= size.height();
    return at;
}

TPoint MenuPopupBelowPlace(const TRect& rect, const QSize& size, const TRect& desktop)
{
    // The menu is left-aligned under the rect. If it would overflow to the right, its right edge
    // lines up with the smaller of the rect's right and the desktop's right. Example: rect
    // 950..1000, width 200, desktop right 1024: x = 1000 - 200 = 800.
    int x = rect.Left;
    if (x + size.width() > desktop.Right)
        x = std::min(rect.Right, desktop.Right) - size.width();
    else if (x < desktop.Left)
        x = desktop.Left;
    // The menu overlaps the rect's bottom by 2 pixels; if it does not fit below, it goes wholly
    // above the rect instead.
    int y = rect.Bottom - 2;
    if (y + size.height() > desktop.Bottom)
        y = rect.Top - size.height();
    return {x, y};
}

TPoint SubmenuPlace(const TRect& ownerWindow, const TRect& itemRect, const QSize& size, int topBottomH,
                    const TRect& desktop)
{
    // The submenu opens one pixel right of the item's right edge in screen terms; past the
    // desktop's right edge it flips to the left of the owner window.
    int x = ownerWindow.Left + itemRect.Right + 1;
    if (x + size.width() > desktop.Right)
        x = ownerWindow.Left - size.width();
    // Subtracting topBottomH lines the submenu's first item up with the parent item; if the
    // submenu would overflow the bottom, it ends at the owner window's top.
    int y = ownerWindow.Top + itemRect.Top - topBottomH;
    if (y + size.height() > desktop.Bottom)
        y = ownerWindow.Top - size.height();
    return {x, y};
}

// ---- TKvMenuItem

TKvMenuItem::TKvMenuItem(TKvMenu* menu, TKvMenuItem* parent) : menu_(menu), parent_(parent) {}

TKvMenuItem::~TKvMenuItem()
{
    // The window showing the children is closed first, so its Detach still finds live children to
    // unlink.
    CloseSubWindow();
    // Children go last first, as Clear frees them.
    while (!items_.empty())
        items_.pop_back();
}

void TKvMenuItem::CloseSubWindow()
{
    if (SubWindow)
        SubWindow->ClosePopup();
}

TKvMenuItem* TKvMenuItem::Add()
{
    // The child is owned by items_. visibleItems_ holds non-owning pointers, and a new child joins
    // that list at once.
    items_.push_back(std::make_unique<TKvMenuItem>(menu_, this));
    TKvMenuItem* child = items_.back().get();
    visibleItems_.push_back(child);
    return child;
}

TKvMenuItem* TKvMenuItem::GetItem(int index) const
{
    // An out-of-range index yields nullptr instead of failing.
    return index >= 0 && index < GetCount() ? items_[size_t(index)].get() : nullptr;
}

int TKvMenuItem::IndexOf(const TKvMenuItem* item) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (items_[size_t(i)].get() == item)
            return i;
    return -1;
}

void TKvMenuItem::Delete(int index)
{
    TKvMenuItem* child = GetItem(index);
    if (!child)
        return;
    // The open window lists the child: it goes first, with the child's own submenus.
    CloseSubWindow();
    // The child's pointer leaves the visible list before the erase in items_ frees it, so no
    // dangling pointer remains there.
    visibleItems_.erase(std::remove(visibleItems_.begin(), visibleItems_.end(), child), visibleItems_.end());
    items_.erase(items_.begin() + index);
}

void TKvMenuItem::Clear()
{
    // Closing first lets the window detach from the children while they still exist.
    CloseSubWindow();
    visibleItems_.clear();
    while (!items_.empty())
        items_.pop_back();
}

void TKvMenuItem::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    // The root item has no parent and only records the flag. Other items keep the parent's visible
    // list in step, and an item shown again goes to the end of that list.
    if (!parent_)
        return;
    std::vector<TKvMenuItem*>& list = parent_->visibleItems_;
    const auto it = std::find(list.begin(), list.end(), this);
    if (!visible && it != list.end())
        list.erase(it);
    else if (visible && it == list.end())
        list.push_back(this);
}

// This returns 0 when no window shows this item's children.
int TKvMenuItem::SubWidth() const { return SubWindow ? SubWindow->Width() : 0; }

int TKvMenuItem::SubHeight() const { return SubWindow ? SubWindow->Height() : 0; }

void TKvMenuItem::Click()
{
    // A copy: the handler may free the menu and this item with it.
    const TNotifyEvent handler = OnClick;
    if (handler)
        handler(this);
}

// ---- TKvMenuPopWindow

TKvMenuPopWindow::TKvMenuPopWindow(TComponent* owner, TKvMenu* menu) : TKvSkinPopUpControl(owner), menu_(menu)
{
    RequestSkin(QStringLiteral("Menu"));
    SetControlStyle(csCaptureMouse);
    DoubleBuffered = true;
    SetIsPopup(true);
    SetVisible(false);
}

TKvMenuPopWindow::~TKvMenuPopWindow()
{
    // A window freed without ClosePopup still unlinks from its items, so they hold no pointer to
    // it.
    if (!closed_)
        Detach();
}

int TKvMenuPopWindow::ReadConfig(int& cache, const char* name, int defaultValue)
{
    // A negative cache means the value has not been read yet. It is read once from the Menu
    // section of the skin config (or the default when there are no skin managers) and reused; a
    // negative value stored in the config would be read again on every call.
    if (cache < 0)
        cache = SkinManagers ? SkinManagers->Config().ReadInteger("Menu", name, defaultValue) : defaultValue;
    return cache;
}

int TKvMenuPopWindow::TopBottomH() { return ReadConfig(topBottomH_, "TopBottomH", 3); }
int TKvMenuPopWindow::IconW() { return ReadConfig(iconW_, "IconW", 29); }
int TKvMenuPopWindow::CheckRectT() { return ReadConfig(checkRectT_, "CheckRectT", 18); }
int TKvMenuPopWindow::CheckRectL() { return ReadConfig(checkRectL_, "CheckRectL", 8); }
int TKvMenuPopWindow::ClipRgnW() { return ReadConfig(clipRgnW_, "ClipRgnW", 3); }

void TKvMenuPopWindow::ShowItem(TKvMenuItem* item)
{
    item_ = item;
    if (!item)
        return;
    // This links both ways: the item's SubWindow is this window and each child's OwnerWindow is
    // this window, which is the link CloseUpToRoot climbs. It must run before CalcWidth and
    // CalcRects, which do nothing without an item.
    item->SubWindow = this;
    for (int i = 0; i < item->GetCount(); ++i)
        item->GetItem(i)->OwnerWindow = this;
}

void TKvMenuPopWindow::CalcWidth()
{
    if (!item_)
        return;
    TCanvas& canvas = bitmap_.Canvas();
    canvas.Font = Font();
    int width = 0;
    for (int i = 0; i < item_->GetCount(); ++i) {
        TKvMenuItem* child = item_->GetItem(i);
        if (!child->Visible()) {
            child->ItemRect = TRect{};
            continue;
        }
        // The width is the widest visible caption plus IconW plus 26, with 6 more for an item with
        // children. Example: a 60-pixel caption, IconW 29, with children: 60 + 29 + 26 + 6 = 121.
        // Only the width changes here; CalcRects sets the height.
        int w = canvas.TextWidth(child->Caption()) + IconW() + 26;
        if (child->HasChildren())
            w += 6;
        width = std::max(width, w);
    }
    SetBounds(Left(), Top(), width, Height());
}

void TKvMenuPopWindow::CalcRects()
{
    if (!item_)
        return;
    const int width = Width();
    // Visible items are stacked from TopBottomH down, inset one pixel on each side, which needs
    // CalcWidth's width first. Example: TopBottomH 3, two items then a separator: rows 3..23,
    // 23..43 and 43..47, and a height of 47 + 3 = 50.
    int y = TopBottomH();
    for (int i = 0; i < item_->GetCount(); ++i) {
        TKvMenuItem* child = item_->GetItem(i);
        if (!child->Visible()) {
            child->ItemRect = TRect{};
            continue;
        }
        child->IsSeparator = child->Caption().compare(QStringLiteral("-"), Qt::CaseInsensitive) == 0;
        const int h = child->IsSeparator ? kSeparatorHeight : kItemHeight;
        child->ItemRect = Rect(1, y, width - 1, y + h);
        y += h;
    }
    SetBounds(Left(), Top(), width, y + TopBottomH());
    if (Visible())
        Invalidate();
}

void TKvMenuPopWindow::UpdateRegion()
{
    // This clips the window to a frame polygon built from its size and ClipRgnW; Resize calls it,
    // so the shape follows every SetBounds.
    SetWindowRgn(CreatePolygonRgn(FrameRegionPolygon(Width(), Height(), ClipRgnW())));
}

void TKvMenuPopWindow::Resize()
{
    UpdateRegion();
    TKvSkinPopUpControl::Resize();
}

void TKvMenuPopWindow::HotTrack(int x, int y)
{
    if (!item_)
        return;
    // Only the first enabled item under the pointer becomes hot. Timer ids are item indexes:
    // SubPending 0 asks the timer to open a submenu, and 1 asks it to close the open submenu of an
    // item that lost the hover.
    hotItem_ = nullptr;
    hotIndex_ = -1;
    for (int i = 0; i < item_->GetCount(); ++i) {
        TKvMenuItem* child = item_->GetItem(i);
        if (!hotItem_ && child->Enabled() && child->ItemRect.Contains(TPoint(x, y))) {
            hotItem_ = child;
            hotIndex_ = i;
            child->Hot = true;
            if (child->HasChildren()) {
                child->SubPending = 0;
                SetTimer(unsigned(i), kSubmenuDelay);
            }
        } else if (child->Hot) {
            child->Hot = false;
            // An open submenu closes when its timer finds the item still cold.
            if (child->SubWindow) {
                child->SubPending = 1;
                SetTimer(unsigned(i), kSubmenuDelay);
            }
        }
    }
    Invalidate();
}

void TKvMenuPopWindow::Timer(unsigned id)
{
    // A hidden window, or an id that no longer names an item, only stops the timer.
    TKvMenuItem* child = item_ ? item_->GetItem(int(id)) : nullptr;
    if (!Visible() || !child) {
        KillTimer(id);
        return;
    }
    if (child->SubPending == 1) {
        // On a close request, an item that turned hot again keeps its timer running so it is
        // checked again next tick.
        if (child->Hot)
            return;
        KillTimer(id);
        if (child->SubWindow)
            child->SubWindow->ClosePopup();
        child->Hot = false;
        child->SubOpen = false;
        return;
    }
    KillTimer(id);
    // On an open request, the submenu opens only if the item is still hot, has no open window and
    // has visible children.
    if (child->Hot && !child->SubWindow && child->VisibleCount() > 0) {
        OpenSubmenu(child);
        // Its next tick only stops it.
        SetTimer(id, kSubmenuDelay);
    }
}

void TKvMenuPopWindow::OpenSubmenu(TKvMenuItem* child)
{
    // Every level belongs to the menu, so that freeing one level never frees another twice.
    auto* window = new TKvMenuPopWindow(menu_, menu_);
    // The child level copies the owner-draw settings, so custom drawing applies at every depth.
    window->OwneDraw = OwneDraw;
    window->OnDrawItem = OnDrawItem;
    window->SetParent(Parent());
    window->ShowItem(child);
    window->CalcWidth();
    window->CalcRects();
    const TRect owner = BoundsRect();
    // The monitor is chosen by the item's top-right corner in screen terms.
    const TPoint anchor(owner.Left + child->ItemRect.Right, owner.Top + child->ItemRect.Top);
    window->Popup(SubmenuPlace(owner, child->ItemRect, QSize(window->Width(), window->Height()), TopBottomH(),
                               DesktopAt(anchor)));
    child->SubOpen = true;
}

void TKvMenuPopWindow::MouseMove(TShiftState shift, int x, int y)
{
    HotTrack(x, y);
    TKvSkinPopUpControl::MouseMove(shift, x, y);
}

void TKvMenuPopWindow::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The guard detects this window being freed during the base handler; only left-button releases
    // pick an item.
    QPointer<TKvMenuPopWindow> guard(this);
    TKvSkinPopUpControl::MouseUp(button, shift, x, y);
    if (guard && button == mbLeft)
        Click();
}

void TKvMenuPopWindow::Click()
{
    // The item is taken before the windows close and let go of their items.
    TKvMenuItem* item = hotItem_;
    if (!item || !item->Enabled() || item->IsSeparator)
        return;
    // An item with visible children opens its submenu by hovering.
    if (item->VisibleCount() > 0)
        return;
    // All levels close before the handler runs. An item whose children are all hidden closes the
    // menu without firing.
    CloseUpToRoot();
    if (!item->HasChildren())
        item->Click();
}

void TKvMenuPopWindow::CloseUpToRoot()
{
    for (TKvMenuPopWindow* window = this; window;) {
        TKvMenuItem* shown = window->Item();
        // The parent window is read before ClosePopup, because Detach clears item_. The loop stops
        // at a window whose item has no OwnerWindow.
        TKvMenuPopWindow* up = shown ? shown->OwnerWindow : nullptr;
        window->ClosePopup();
        if (shown) {
            shown->Hot = false;
            shown->SubOpen = false;
        }
        window = up;
    }
}

void TKvMenuPopWindow::MouseLeave()
{
    TKvSkinPopUpControl::MouseLeave();
    // The highlight clears only if the hot item's submenu is not showing; with the submenu open,
    // the highlight stays on its path.
    if (hotItem_ && hotItem_->SubWindow && !hotItem_->SubWindow->Visible()) {
        hotItem_->Hot = false;
        hotItem_ = nullptr;
        hotIndex_ = -1;
        Invalidate();
    }
    // A submenu whose item went cold (the mouse did not go back to it) closes.
    if (!IsRoot && item_ && !item_->Hot)
        ClosePopup();
}

void TKvMenuPopWindow::ClosePopup()
{
    // closed_ makes repeated or nested calls return at once, including the calls that come from
    // Detach and the destructor.
    if (closed_)
        return;
    closed_ = true;
    // Only a root window owned by the menu clears menu_->root_ and fires OnHide; the guard stops
    // here if the handler freed this window.
    if (IsRoot && menu_ && Owner() == menu_) {
        if (menu_->root_ == this)
            menu_->root_ = nullptr;
        QPointer<TKvMenuPopWindow> guard(this);
        FireEvent(menu_->OnHide, menu_);
        if (!guard)
            return;
    }
    TKvSkinPopUpControl::ClosePopup();
    // Detach closes every child level recursively before Release.
    Detach();
    Release();
}

void TKvMenuPopWindow::Detach()
{
    hotItem_ = nullptr;
    hotIndex_ = -1;
    TKvMenuItem* item = item_;
    // item_ is cleared before the loop, so a call that comes back in finds nothing to detach.
    // Back-links are dropped only where they point at this window, which leaves links set by a
    // newer window alone.
    item_ = nullptr;
    if (!item)
        return;
    for (int i = 0; i < item->GetCount(); ++i) {
        TKvMenuItem* child = item->GetItem(i);
        child->Hot = false;
        if (child->SubWindow)
            child->SubWindow->ClosePopup();
        child->SubOpen = false;
        if (child->OwnerWindow == this)
            child->OwnerWindow = nullptr;
    }
    if (item->SubWindow == this) {
        item->SubWindow = nullptr;
        item->SubOpen = false;
    }
}

void TKvMenuPopWindow::Paint()
{
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0)
        return;
    // All drawing goes to the off-screen bitmap_, which is copied to the window in one step at the
    // end.
    bitmap_.SetSize(w, h);
    TCanvas& canvas = bitmap_.Canvas();
    canvas.Font = Font();
    canvas.Brush = {clWhite, bsSolid};
    canvas.FillRect(Rect(0, 0, w, h));
    if (TKvControlSkinManager* image = SkinManager()) {
        const int iw = image->GetWidth(), icon = IconW();
        // The frame: the four top parts over rows 0..8 and the four bottom parts over the last 10 rows.
        const auto frameRow = [&](int srcTop, int destTop, int rows) {
            const auto row = [&](int left, int right) { return Rect(left, srcTop, right, srcTop + rows); };
            const auto dest = [&](int left, int right) { return Rect(left, destTop, right, destTop + rows); };
            image->DrawPart(canvas, row(0, 8), dest(0, 8));
            image->DrawPart(canvas, row(8, icon), dest(8, icon));
            image->DrawPart(canvas, row(icon, iw - 8), dest(icon, w - 8));
            image->DrawPart(canvas, row(iw - 8, iw), dest(w - 8, w));
        };
        // The top band maps source rows 0..8 to the window's top, and the bottom band maps source
        // rows 8..18 to its last 10 rows; the corners keep 8 pixels and the middle pieces stretch.
        frameRow(0, 0, 8);
        frameRow(8, h - 10, 10);
        // The side borders stretch 3-pixel-wide source slices down the body between the bands.
        image->DrawPart(canvas, Rect(0, 6, 3, 9), Rect(0, 8, 3, h - 10));
        image->DrawPart(canvas, Rect(iw - 3, 6, iw, 9), Rect(w - 3, 8, w, h - 10));
        // The icon column and text area gradients take their end colours from fixed pixels of the
        // skin picture.
        GradientFillRect(canvas, Rect(3, 8, icon, h - 10), gdHorizontalEnd, image->GetPixel(4, 7),
                         image->GetPixel(5, 9), 1);
        GradientFillRect(canvas, Rect(icon, 8, w - 3, h - 10), gdHorizontalEnd, image->GetPixel(29, 7),
                         image->GetPixel(29, 9), 1);
    }
    // Only visible items are drawn, each at the ItemRect set by CalcRects.
    if (item_)
        for (TKvMenuItem* child : item_->VisibleItems())
            DrawItem(child);
    Canvas().StretchBlt(Rect(0, 0, w, h), bitmap_.Image(), Rect(0, 0, w, h));
}

void TKvMenuPopWindow::DrawItem(TKvMenuItem* item)
{
    TCanvas& canvas = bitmap_.Canvas();
    const TRect r = item->ItemRect;
    // Owner drawing replaces all the built-in drawing, including the highlight and separators.
    if (OwneDraw && OnDrawItem) {
        OnDrawItem(canvas, r, item);
        return;
    }
    TKvControlSkinManager* image = SkinManager();
    const int icon = IconW(), ct = CheckRectT(), cl = CheckRectL();
    const int iw = image ? image->GetWidth() : 0, ih = image ? image->GetHeight() : 0;
    canvas.Font = Font();
    if (item->Hot && !item->IsSeparator) {
        if (image) {
            // The hot bar has a 6-pixel left cap, a stretched middle and a 6-pixel right cap, all
            // taken from the 20-row band starting at CheckRectT.
            image->DrawPart(canvas, Rect(0, ct, 6, ct + 20), Rect(3, r.Top, 10, r.Bottom));
            image->DrawPart(canvas, Rect(3, ct, cl, ct + 20), Rect(10, r.Top, r.Right - 8, r.Bottom));
            image->DrawPart(canvas, Rect(iw - 6, ct, iw, ct + 20), Rect(r.Right - 8, r.Top, r.Right - 2, r.Bottom));
        }
        canvas.Font.Color = clWhite;
    }
    if (item->IsSeparator) {
        if (image) {
            image->DrawPart(canvas, Rect(0, ih - 2, 6, ih), Rect(icon + 3, r.Top + 1, icon + 9, r.Bottom - 1));
            image->DrawPart(canvas, Rect(6, ih - 2, 9, ih), Rect(icon + 9, r.Top + 1, r.Right - 4, r.Bottom - 1));
        }
        return;
    }
    TImageList* images = menu_ ? menu_->ImageList() : nullptr;
    if (item->ImageIndex() != -1 && images) {
        // The icon is centred in the column right of 4 pixels. Example: IconW 29 and 16-pixel
        // images give x = 4 + (29 - 4 - 16) / 2 = 8.
        const int x = 4 + (icon - 4 - images->Width()) / 2;
        const int y = r.Top + (r.Height() - images->Height()) / 2;
        images->Draw(canvas, x, y, item->ImageIndex());
    }
    canvas.Brush.Style = bsClear;
    const unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    TRect text = Rect(icon + 4, r.Top, r.Right, r.Bottom);
    if (!item->Enabled()) {
        // A disabled caption is drawn one pixel down-right in the highlight colour and then in its
        // place in the shadow colour, which gives an embossed look.
        TRect shadow = text.Offset(1, 1);
        canvas.Font.Color = clBtnHighlight;
        canvas.DrawText(item->Caption(), shadow, flags);
        canvas.Font.Color = clBtnShadow;
    }
    canvas.DrawText(item->Caption(), text, flags);
    // The submenu arrow: the picture is opaque, its outside pixels magenta.
    if (item->HasChildren() && image)
        image->DrawTransparent(canvas, Rect(cl + 16, ct, cl + 20, ct + 7),
                               Rect(r.Right - 10, r.Top + 6, r.Right - 6, r.Top + 13), kKeyColor, true);
}

// ---- TKvMenu

TKvMenu::TKvMenu(TComponent* owner)
    : TComponent(owner), items_(std::make_unique<TKvMenuItem>(this, nullptr)),
      ownImages_(std::make_unique<TImageList>()), imageList_(ownImages_.get())
{
    // The Menu skin manager is requested when skin managers exist. imageList_ starts out pointing
    // at the menu's own list.
    if (SkinManagers)
        SkinManagers->GetSkinManager(QStringLiteral("Menu"));
}

TKvMenu::~TKvMenu()
{
    // The windows go first: they let go of the items they show.
    BeginDestruction();
}

TKvMenuPopWindow* TKvMenu::OpenRoot()
{
    // Any open menu is closed first, so only one root exists. The window is sized before the
    // callers place it, because placement needs its width and height.
    CloseMenu();
    auto* window = new TKvMenuPopWindow(this, this);
    window->IsRoot = true;
    window->OwneDraw = OwneDraw;
    window->OnDrawItem = OnDrawItem;
    window->SetParent(PopupParentOf(this));
    window->ShowItem(items_.get());
    window->CalcWidth();
    window->CalcRects();
    root_ = window;
    return window;
}

void TKvMenu::Popup(const TPoint& point)
{
    TKvMenuPopWindow* window = OpenRoot();
    window->Popup(MenuPopupPlace(point, QSize(window->Width(), window->Height()), DesktopAt(point)));
}

void TKvMenu::PopupBelow(const TRect& rect)
{
    TKvMenuPopWindow* window = OpenRoot();
    // The monitor is chosen by the rect's top-left corner.
    window->Popup(MenuPopupBelowPlace(rect, QSize(window->Width(), window->Height()), DesktopAt(rect.TopLeft())));
}

void TKvMenu::CloseMenu()
{
    // Closing the root clears root_, and its Detach closes each open submenu level recursively.
    if (root_)
        root_->ClosePopup();
}
