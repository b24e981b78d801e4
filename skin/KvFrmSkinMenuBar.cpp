// The menu bar of the frame skin's unit.
#include <QGuiApplication>

#include "KvFrmSkin.h"

namespace {

constexpr TColor kOpenFrame = RGB(78, 143, 176); // 11571022
constexpr TColor kHotFill = RGB(198, 211, 239);  // 15717318
constexpr TColor kHotFrame = RGB(49, 105, 198);  // 13003057

} // namespace

// The "SkinForm" skin is reached in Paint through SkinManager(); the "Menu" skin stays null when
// SkinManagers is unset, and Paint then skips the bottom line. The 20-pixel height becomes every
// entry's height.
TKvMenuBar::TKvMenuBar(TComponent* owner) : TKvGraphicControl(owner)
{
    RequestSkin(QStringLiteral("SkinForm"));
    menuSkin_ = SkinManagers ? SkinManagers->GetSkinManager(QStringLiteral("Menu")) : nullptr;
    // The parent's background shows through: the bar paints only its entries and lines.
    SetControlStyle(ControlStyle() & ~csOpaque);
    SetColor(clYellow);
    SetAlign(alTop);
    SetHeight(20);
}

TKvMenuBar::~TKvMenuBar()
{
    // The menus are components of the bar: they go before the entries that point at them.
    BeginDestruction();
}

// Returns when SetComponentReference reports no change. A null menu keeps the current entries;
// otherwise one entry is built per visible top-level item, so indexes count visible items only.
// Clearing laidOut_ makes the next Paint or EntryAt measure again.
void TKvMenuBar::SetMainMenu(TMainMenu* value)
{
    if (!SetComponentReference(this, mainMenu_, value))
        return;
    laidOut_ = false;
    if (!value)
        return;
    FreeEntries();
    const TMenuItem* root = value->Items();
    for (int i = 0; i < root->Count(); ++i)
        if (TMenuItem* item = root->Items(i); item->Visible())
            entries_.push_back(std::make_unique<TKvMenuBarItem>(this, BuildMenu(item)));
    Invalidate();
}

// The bar owns the popup; its root item holds the caption that LayoutItems measures and Paint
// draws, and OnHide reports each close to MenuHide.
TKvMenu* TKvMenuBar::BuildMenu(TMenuItem* item)
{
    auto* menu = new TKvMenu(this);
    menu->OnHide = [this](TObject* sender) { MenuHide(sender); };
    menu->Items()->SetCaption(item->Caption());
    CopyItems(item, menu->Items());
    return menu;
}

void TKvMenuBar::CopyItems(const TMenuItem* from, TKvMenuItem* to)
{
    // Captions and handlers only: every copied item shows and is enabled.
    for (int i = 0; i < from->Count(); ++i) {
        const TMenuItem* source = from->Items(i);
        TKvMenuItem* copy = to->Add();
        copy->SetCaption(source->Caption());
        copy->OnClick = source->OnClick;
        CopyItems(source, copy);
    }
}

// OnHide is cleared before each delete so no MenuHide call reaches the bar from a menu being
// destroyed; the indexes reset because their entries are gone.
void TKvMenuBar::FreeEntries()
{
    for (const auto& entry : entries_) {
        entry->Menu->OnHide = nullptr;
        delete entry->Menu;
    }
    entries_.clear();
    menuOpen_ = false;
    hotIndex_ = -1;
    previousHotIndex_ = -1;
}

void TKvMenuBar::Notification(TComponent* component, TOperation operation)
{
    TKvGraphicControl::Notification(component, operation);
    // The entries stay: they no longer need the main menu.
    if (operation == opRemove && component == mainMenu_)
        mainMenu_ = nullptr;
}

// Entries run left to right from x = 5, each as wide as its caption plus 10, with 2 pixels
// between: captions 30 and 40 wide give 5..45 and 47..97.
void TKvMenuBar::LayoutItems()
{
    TCanvas& canvas = Canvas();
    canvas.Font = Font();
    int x = 5;
    for (const auto& entry : entries_) {
        const int w = canvas.TextWidth(entry->Menu->Items()->Caption());
        entry->ItemRect = Rect(x, 0, x + w + 10, Height());
        x += w + 12;
    }
    laidOut_ = true;
}

void TKvMenuBar::FontChanged()
{
    Canvas().Font = Font();
    LayoutItems();
    Invalidate();
}

int TKvMenuBar::EntryAt(int x, int y)
{
    if (!laidOut_)
        LayoutItems();
    for (int i = 0; i < EntryCount(); ++i)
        if (entries_[size_t(i)]->ItemRect.Contains(TPoint(x, y)))
            return i;
    return -1;
}

void TKvMenuBar::InvalidateEntry(int index)
{
    if (index >= 0 && index < EntryCount())
        InvalidateRect(entries_[size_t(index)]->ItemRect);
}

// Expects a valid index; the corners are converted to screen coordinates so the popup opens under
// the entry.
void TKvMenuBar::OpenEntry(int index)
{
    const TRect r = entries_[size_t(index)]->ItemRect;
    const TPoint topLeft = ClientToScreen(r.TopLeft());
    const TPoint bottomRight = ClientToScreen(r.BottomRight());
    entries_[size_t(index)]->Menu->PopupBelow(Rect(topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()));
}

// suppressHide_ makes MenuHide ignore this close, so switching entries keeps the bar open; a menu
// that is not shown is left alone.
void TKvMenuBar::CloseEntry(int index)
{
    if (index < 0 || index >= EntryCount())
        return;
    TKvMenu* menu = entries_[size_t(index)]->Menu;
    if (!menu->RootWindow())
        return;
    suppressHide_ = true;
    menu->CloseMenu();
    suppressHide_ = false;
}

// Each entry loses its bottom 2 pixels, which the menu skin's line fills. The hot entry is only
// framed while open, and filled then framed while closed.
void TKvMenuBar::Paint()
{
    if (!laidOut_)
        LayoutItems();
    TCanvas& canvas = Canvas();
    canvas.Font = Font();
    for (int i = 0; i < EntryCount(); ++i) {
        const TKvMenuBarItem& entry = *entries_[size_t(i)];
        TRect r = entry.ItemRect;
        r.Bottom -= 2;
        if (i == hotIndex_) {
            if (menuOpen_) {
                canvas.Brush = {kOpenFrame, bsSolid};
            } else {
                canvas.Brush = {kHotFill, bsSolid};
                canvas.FillRect(r);
                canvas.Brush.Color = kHotFrame;
            }
            canvas.FrameRect(r);
        }
        canvas.Brush.Style = bsClear;
        canvas.DrawText(entry.Menu->Items()->Caption(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    const int w = Width(), h = Height();
    if (menuSkin_) {
        const int mh = menuSkin_->GetHeight();
        // Copies the menu skin's bottom 2 rows: a 6-pixel left piece, then the 3-pixel column at x
        // 6 stretched to the right edge.
        menuSkin_->DrawPart(canvas, Rect(0, mh - 2, 6, mh), Rect(0, h - 2, 6, h));
        menuSkin_->DrawPart(canvas, Rect(6, mh - 2, 9, mh), Rect(6, h - 2, w, h));
    }
    TKvControlSkinManager* skinForm = SkinManager();
    // Only on a form: the form skin's edge columns at row 10 are stretched over the full height at
    // both sides.
    if (skinForm && dynamic_cast<TCustomForm*>(Parent())) {
        const int iw = skinForm->GetWidth();
        skinForm->DrawPart(canvas, Rect(0, 10, 2, 11), Rect(0, 0, 2, h));
        skinForm->DrawPart(canvas, Rect(iw - 2, 10, iw, 11), Rect(w - 2, 0, w, h));
    }
}

// While open, moving onto another entry closes the old menu quietly and opens the new one. Off the
// entries, the highlight clears only when no menu is open.
void TKvMenuBar::MouseMove(TShiftState shift, int x, int y)
{
    TKvGraphicControl::MouseMove(shift, x, y);
    const int index = EntryAt(x, y);
    if (index >= 0 && index != hotIndex_) {
        previousHotIndex_ = hotIndex_;
        hotIndex_ = index;
        // The bar stays open: the previous menu goes without telling the bar.
        if (menuOpen_) {
            CloseEntry(previousHotIndex_);
            OpenEntry(index);
        }
        InvalidateEntry(previousHotIndex_);
        InvalidateEntry(index);
    } else if (index < 0 && !menuOpen_ && hotIndex_ >= 0) {
        const int old = hotIndex_;
        hotIndex_ = -1;
        InvalidateEntry(old);
    }
}

void TKvMenuBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TKvGraphicControl::MouseDown(button, shift, x, y);
    const int index = EntryAt(x, y);
    if (opener_.PressClosedPopup()) {
        // This press already closed the open menu on its way here: the bar stays closed.
        hotIndex_ = index;
        InvalidateEntry(index);
        return;
    }
    if (menuOpen_) {
        // Closed here, not by the press on its way: the bar leaves the open state first.
        menuOpen_ = false;
        if (hotIndex_ >= 0)
            entries_[size_t(hotIndex_)]->Menu->CloseMenu();
        return;
    }
    if (index < 0)
        return;
    menuOpen_ = true;
    hotIndex_ = index;
    InvalidateEntry(index);
    OpenEntry(index);
}

void TKvMenuBar::MouseLeave()
{
    TKvGraphicControl::MouseLeave();
    if (menuOpen_ || hotIndex_ < 0)
        return;
    const int old = hotIndex_;
    hotIndex_ = -1;
    InvalidateEntry(old);
}

// A suppressed close is consumed once and changes nothing. opener_ gets the bar's screen rectangle
// only when the bar was open.
void TKvMenuBar::MenuHide(TObject*)
{
    if (suppressHide_) {
        suppressHide_ = false;
        return;
    }
    // A press on the bar closes the open menu before the bar sees it; the bar must not open it again.
    if (menuOpen_)
        opener_.PopupClosed(TRect::FromQRect(QRect(ClientToScreen(TPoint(0, 0)), QSize(Width(), Height()))));
    menuOpen_ = false;
    const int old = hotIndex_;
    hotIndex_ = -1;
    InvalidateEntry(old);
}
