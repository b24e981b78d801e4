/*
 * Lays out, paints and drives a windowless tool bar whose buttons live in a TKvToolButtons
 * collection. LayoutButtons passes the buttons' widths to LayoutToolBar, which places them left to
 * right until one no longer fits. The bar stores their rectangles, lastShown_ and the ">>" mark;
 * the buttons past lastShown_ are offered in a menu built by DropMore. The mouse handlers keep the
 * indices hot_, pressed_ and drop_ plus the mark's flags, repainting only the rectangles that
 * change. Menu callbacks reach buttons through weak tokens, and opener_ keeps the press that
 * closed a menu from reopening it.
 */
#include "KvToolBar.h"

#include <QGuiApplication>
#include <QPointer>
#include <algorithm>

#include "KvCommonFuncs.h"
#include "KvComponent.h"
#include "Resources.h"

namespace {

constexpr int kMarkWidth = 15;  // the ">>" mark, and the drop part of drop-down buttons
constexpr int kDropPart = 15;
constexpr int kMaxGlyph = 32;   // pictures are drawn at most 32 x 32
constexpr int kLook = 39;       // a look of "ToolBtn" is 39 x 39
// The width a button takes when SetToolStyle turns it into a separator.
constexpr int kSplitWidth = 4;
constexpr TColor kDisabledText = RGB(128, 128, 128);

bool IsDropStyle(TToolBtnStyle style) { return style == Kv_MenuOnly || style == Kv_MenuTool; }

TRect DropPartOf(const TRect& b) { return Rect(b.Right - kDropPart, b.Top, b.Right, b.Bottom); }

TKvHintInfoClass ToolBtnHintClass() { return &KvHintInfoClassOf<TKvToolBtnHintInfo>; }

} // namespace

// ---- plain functions

TKvToolBarLayout LayoutToolBar(const std::vector<int>& widths, int clientWidth, int clientHeight)
{
    TKvToolBarLayout layout;
    // lastShown starts at the last index, so when nothing is cut every button shows and the mark
    // stays empty.
    layout.lastShown = int(widths.size()) - 1;
    int x = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        const int w = widths[i];
        // A button is cut when it reaches the right edge or leaves no room for the mark. For
        // example client 200 with widths 60, 60, 70 gives 120 + 70 + 15 > 200, so the mark is
        // (120, 0, 135, h - 2) and lastShown is 1.
        if (x + w >= clientWidth || x + w + kMarkWidth > clientWidth) {
            // The mark takes the full height only when the button itself overflowed; otherwise it
            // stops 2 short, like the buttons.
            layout.more = Rect(x, 0, x + kMarkWidth, x + w >= clientWidth ? clientHeight : clientHeight - 2);
            layout.lastShown = int(i) - 1;
            break;
        }
        // Buttons stop 2 pixels above the bottom, where PaintBottomLine draws.
        layout.buttons.push_back(Rect(x, 0, x + w, clientHeight - 2));
        x += w;
    }
    return layout;
}

TKvButtonPlaces ToolButtonPlaces(const TRect& b, bool dropPart, bool showCaption, TKvLayout layout, int glyphW,
                                 int glyphH, int textW, int textH)
{
    const int gw = glyphW, gh = glyphH, tw = textW, th = textH;
    const int dropLeft = b.Right - kDropPart;
    TRect g = b;
    // Drop styles give the right 15 pixels to the arrow, out of the glyph's room.
    if (dropPart)
        g.Right = dropLeft;
    if (!showCaption)
        return {Bounds(g.Left + (g.Width() - gw) / 2, g.Top + (g.Height() - gh) / 2, gw, gh), b};
    TRect t;
    if (layout == Kv_LayLeft || layout == Kv_LayRight) {
        // For example a glyph area 80 wide with gw 16 and tw 40 gives a total of 58, so g.Left
        // moves by 11.
        const int total = gw + tw + 2;
        if (total < g.Width()) {
            g.Left += (g.Width() - total) / 2;
            // For Kv_LayRight, g spans glyph plus text here. With b.Left 0, the glyph then goes to
            // 49-65, and the text to max(2, 49 - 40) = 9 up to 49.
            g.Right = layout == Kv_LayLeft ? g.Left + gw : g.Left + gw + tw;
        } else if (layout == Kv_LayLeft) {
            g.Right = g.Left + gw;
        }
        if (gh < g.Height()) {
            g.Top += (g.Height() - gh) / 2;
            g.Bottom = g.Top + gh;
        }
        // With Kv_LayLeft, the text runs from 2 pixels past the glyph to the drop part, or for its
        // own width without one.
        if (layout == Kv_LayLeft) {
            t = Rect(g.Right + 2, 0, dropPart ? dropLeft : g.Right + 2 + tw, b.Bottom);
        } else {
            g.Left = g.Right - gw - 2;
            g.Right -= 2;
            t = Rect(std::max(b.Left + 2, g.Left - tw), b.Top, g.Left, b.Bottom);
        }
        return {g, t};
    }
    // The vertical layouts stack glyph and text with a 2-pixel gap. For example height 37 with gh
    // 16 and th 12 gives a total of 30, so Top += 3.
    const int total = gh + th + 2;
    if (total < g.Height()) {
        g.Top += (g.Height() - total) / 2;
        g.Bottom = layout == Kv_LayTop ? g.Top + gh : g.Top + total;
    } else {
        // When the two do not fit, the glyph loses the text height plus 2 from its bottom.
        g.Bottom -= th + 2;
    }
    if (gw < g.Width()) {
        g.Left += (g.Width() - gw) / 2;
        g.Right = g.Left + gw;
    }
    if (layout == Kv_LayTop) {
        t = Rect(b.Left, g.Bottom + 2, b.Right, g.Bottom + 2 + th);
    } else {
        // The text sits on top at th + 2 high, so the glyph below keeps exactly gh.
        t = Rect(b.Left, g.Top, b.Right, g.Top + th + 2);
        g.Top = t.Bottom;
    }
    return {g, t};
}

std::vector<TKvToolSlice> ToolButtonSlices(TToolBtnStyle style, bool pressed, const TRect& b, int barHeight)
{
    // Each set has three slices: a 7-pixel left edge, a stretched middle and a right edge of
    // rightWidth, all from source rows rowTop to rowTop + 39.
    const auto columns = [&b](int rowTop, const int (&x)[4], int rightWidth) {
        const int rowBottom = rowTop + kLook;
        return std::vector<TKvToolSlice>{
            {Rect(x[0], rowTop, x[1], rowBottom), Rect(b.Left, b.Top, b.Left + 7, b.Bottom)},
            {Rect(x[1], rowTop, x[2], rowBottom), Rect(b.Left + 7, b.Top, b.Right - rightWidth, b.Bottom)},
            {Rect(x[3], rowTop, x[3] + rightWidth, rowBottom), Rect(b.Right - rightWidth, b.Top, b.Right, b.Bottom)}};
    };
    // Drop-tool buttons take a 15-wide right piece that covers the drop part; the pressed look
    // comes from row 39.
    if (style == Kv_MenuTool)
        return columns(pressed ? kLook : 0, {39, 46, 56, 63}, kDropPart);
    // Bars taller than a look use nine pieces scaled to the button, then shifted to its position.
    if (barHeight > kLook) {
        const TKvNinePiece pieces = ToolBtnPieces(pressed ? kLook : 0, 0, b.Width(), b.Height());
        std::vector<TKvToolSlice> slices;
        for (int i = 0; i < 9; ++i)
            slices.push_back({pieces.source[i], pieces.dest[i].Offset(b.Left, b.Top)});
        return slices;
    }
    if (pressed)
        return columns(0, {39, 46, 56, 71}, 7);
    return columns(0, {0, 7, 19, 32}, 7);
}

std::vector<TKvToolSlice> MoreMarkSlices(const TRect& mark, bool pressed)
{
    // The mark has two slices, a 7-pixel left edge and the rest; the pressed look comes from x 39
    // on.
    const int left = pressed ? 39 : 0, right = pressed ? 70 : 31;
    const int rightEnd = pressed ? 78 : 39;
    return {{Rect(left, 0, left + 7, kLook), Rect(mark.Left, mark.Top, mark.Left + 7, mark.Bottom)},
            {Rect(right, 0, rightEnd, kLook), Rect(mark.Left + 7, mark.Top, mark.Right, mark.Bottom)}};
}

// ---- TKvToolButton

TKvToolButton::TKvToolButton(TCollection* collection)
    : TCollectionItem(collection), token_(std::make_shared<TKvToolButton*>(this))
{
    // A change of picture repaints only this button.
    glyph_.OnChange = [this] { Repaint(); };
}

TKvToolButton::~TKvToolButton() = default;

TKvToolBar* TKvToolButton::Bar() const
{
    // Null when the button is in no collection or the collection's owner is not a tool bar.
    return Collection() ? dynamic_cast<TKvToolBar*>(Collection()->GetOwner()) : nullptr;
}

void TKvToolButton::Repaint()
{
    if (TKvToolBar* bar = Bar())
        bar->InvalidateButton(Index());
}

void TKvToolButton::SetCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    Changed(false);
}

void TKvToolButton::SetToolStyle(TToolBtnStyle style)
{
    if (style == toolStyle_)
        return;
    toolStyle_ = style;
    if (style != Kv_Split) {
        Changed(false);
        return;
    }
    // The separator's own width counts in the layout it starts.
    width_ = kSplitWidth;
    if (TKvToolBar* bar = Bar()) {
        bar->LayoutButtons();
        bar->Invalidate();
    }
}

void TKvToolButton::SetWidth(int width)
{
    if (width == width_)
        return;
    width_ = width;
    Changed(false);
}

void TKvToolButton::SetDown(bool down)
{
    if (down == down_)
        return;
    down_ = down;
    Repaint();
}

void TKvToolButton::SetImageIndex(int index)
{
    if (index == imageIndex_)
        return;
    imageIndex_ = index;
    Changed(false);
}

void TKvToolButton::SetDropMenu(TKvMenu* menu)
{
    if (menu == dropMenu_)
        return;
    dropMenu_ = menu;
    // FreeNotification lets the bar's Notification clear DropMenu when the menu is freed.
    if (TKvToolBar* bar = Bar(); bar && menu)
        bar->FreeNotification(menu);
}

void TKvToolButton::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    // Disabling clears the bar's hot or pressed state for this button; enabling only repaints.
    if (TKvToolBar* bar = Bar(); bar && !enabled)
        bar->ButtonDisabled(this);
    Repaint();
}

void TKvToolButton::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TKvToolButton*>(&source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // Only caption, style and width are copied; picture, image index, menu and handlers stay as
    // they are.
    caption_ = other->caption_;
    toolStyle_ = other->toolStyle_;
    width_ = other->width_;
}

void TKvToolButton::Click() { FireEvent(OnClick, this); }

// ---- TKvToolButtons

TKvToolButtons::TKvToolButtons(TKvToolBar* bar)
    : TCollection([](TCollection* collection) { return std::make_unique<TKvToolButton>(collection); }), bar_(bar)
{
}

TKvToolButton* TKvToolButtons::FindButton(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Name() == name)
            return GetItem(i);
    return nullptr;
}

TPersistent* TKvToolButtons::GetOwner() const { return bar_; }

void TKvToolButtons::Update(TCollectionItem* item)
{
    // Only a null item, meaning the whole collection, relayouts and repaints the bar.
    if (item || !bar_)
        return;
    bar_->LayoutButtons();
    bar_->Invalidate();
}

// ---- TKvToolBtnHintInfo

bool TKvToolBtnHintInfo::HasHint(const void*)
{
    const auto* bar = dynamic_cast<const TKvToolBar*>(Data());
    // A hint exists while the mark or a button is hot; for the mark the text stays empty, since
    // only HotButton supplies one.
    return bar && (bar->MoreHot() || bar->HotButton());
}

QString TKvToolBtnHintInfo::GetHintText(const void*)
{
    const auto* bar = dynamic_cast<const TKvToolBar*>(Data());
    const TKvToolButton* hot = bar ? bar->HotButton() : nullptr;
    return hot ? hot->Hint() : QString();
}

// ---- TKvToolBar

TKvToolBar::TKvToolBar(TComponent* owner) : TKvGraphicControl(owner)
{
    buttons_ = std::make_unique<TKvToolButtons>(this);
    // One tool-button hint for every bar, kept by the image.
    RequestSkin(QStringLiteral("ToolBtn"), ToolBtnHintClass());
    // The "Menu" image is used only for the bottom line.
    menuSkin_ = SkinManagers ? SkinManagers->GetSkinManager(QStringLiteral("Menu")) : nullptr;
    // Not opaque: the parent shows between the buttons.
    SetControlStyle(csCaptureMouse | csClickEvents | csDoubleClicks);
    SetHeight(32);
    SetAlign(alTop);
}

TKvToolBar::~TKvToolBar()
{
    // The menu of the hidden buttons is a component of the bar: it goes (and tells of its closing) while the bar
    // is whole.
    BeginDestruction();
    buttons_.reset();
}

void TKvToolBar::SetImageList(TImageList* images)
{
    if (images == imageList_)
        return;
    imageList_ = images;
    Invalidate();
}

void TKvToolBar::SetGlyLayout(TKvLayout layout)
{
    if (layout == glyLayout_)
        return;
    glyLayout_ = layout;
    Invalidate();
}

void TKvToolBar::Loaded()
{
    TKvGraphicControl::Loaded();
    LayoutButtons();
}

void TKvToolBar::Resize()
{
    // buttons_ is null after the destructor's reset, hence the check.
    if (buttons_)
        LayoutButtons();
    TKvGraphicControl::Resize();
}

void TKvToolBar::LayoutButtons()
{
    std::vector<int> widths;
    for (int i = 0; i < buttons_->Count(); ++i)
        widths.push_back(Button(i)->Width());
    const TKvToolBarLayout layout = LayoutToolBar(widths, ClientWidth(), ClientHeight());
    // Only shown buttons get a new rectangle; hidden ones keep stale rectangles, so hit tests and
    // painting stop at lastShown_.
    for (size_t i = 0; i < layout.buttons.size(); ++i)
        Button(int(i))->ButtonRect = layout.buttons[i];
    lastShown_ = layout.lastShown;
    moreRect_ = layout.more;
    // States of buttons that went away or out of view go with them.
    for (int* index : {&hot_, &pressed_})
        if (*index > lastShown_)
            *index = -1;
    // drop_ stays set while its button exists, even if hidden, since its menu may still be open.
    if (drop_ >= buttons_->Count())
        drop_ = -1;
    if (moreRect_.IsEmpty())
        moreHot_ = morePressed_ = false;
}

TKvToolButton* TKvToolBar::HotButton() const { return hot_ >= 0 ? Button(hot_) : nullptr; }

int TKvToolBar::ButtonAt(const TPoint& p) const
{
    // A separator or disabled button under the point gives -1; no later button is tried.
    for (int i = 0; i <= lastShown_ && i < buttons_->Count(); ++i) {
        const TKvToolButton* button = Button(i);
        if (button->ButtonRect.Contains(p))
            return button->ToolStyle() != Kv_Split && button->Enabled() ? i : -1;
    }
    return -1;
}

void TKvToolBar::InvalidateButton(int index)
{
    // Hidden, out-of-range and -1 indices are ignored, so callers can pass old hot values freely.
    if (index >= 0 && index <= lastShown_ && index < buttons_->Count())
        InvalidateRect(Button(index)->ButtonRect);
}

void TKvToolBar::ShowHintFor(TKvToolButton* button)
{
    if (TKvHintInfo* hint = SkinManager() ? SkinManager()->HintInfo() : nullptr)
        hint->ShowHintFor(button, this);
}

void TKvToolBar::HideHint()
{
    if (TKvHintInfo* hint = SkinManager() ? SkinManager()->HintInfo() : nullptr)
        hint->HideHint();
}

void TKvToolBar::Notification(TComponent* component, TOperation operation)
{
    TKvGraphicControl::Notification(component, operation);
    // Only removals matter: they clear moreMenu_ and any button's DropMenu that points at the
    // freed component.
    if (operation != opRemove)
        return;
    if (component == moreMenu_)
        moreMenu_ = nullptr;
    if (!buttons_)
        return;
    for (int i = 0; i < buttons_->Count(); ++i)
        if (Button(i)->DropMenu() == component)
            Button(i)->SetDropMenu(nullptr);
}

// ---- the mouse

void TKvToolBar::MouseMove(TShiftState shift, int x, int y)
{
    TKvGraphicControl::MouseMove(shift, x, y);
    // While a button or the mark is held, the hot state stays frozen.
    if (pressed_ >= 0 || morePressed_)
        return;
    const TPoint p(x, y);
    if (moreRect_.Contains(p)) {
        if (!moreHot_) {
            moreHot_ = true;
            InvalidateRect(moreRect_);
        }
        if (hot_ >= 0) {
            const int old = hot_;
            hot_ = -1;
            // While a menu is open, the old hot button is not repainted.
            if (!Dropped())
                InvalidateButton(old);
        }
    } else {
        if (moreHot_) {
            moreHot_ = false;
            InvalidateRect(moreRect_);
        }
        const int hot = ButtonAt(p);
        if (Dropped()) {
            // The open menu's button keeps its look; the hint waits for the menu to close.
            hot_ = hot;
            return;
        }
        if (hot != hot_) {
            const int old = hot_;
            hot_ = hot;
            // Both the new and the old hot button are repainted, and -1 is ignored.
            InvalidateButton(hot);
            InvalidateButton(old);
        }
    }
    if (!Dropped())
        ShowHintFor(HotButton());
}

void TKvToolBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    QPointer<TKvToolBar> guard(this);
    TKvGraphicControl::MouseDown(button, shift, x, y);
    // The base handler may free the bar, so nothing runs after that.
    if (!guard)
        return;
    // The press acts on what lies under it, whether or not the mouse moved there first (a dialog that just closed
    // leaves the pointer on a button that never became hot).
    const TPoint p(x, y);
    const int oldHot = hot_;
    const bool wasMoreHot = moreHot_;
    moreHot_ = moreRect_.Contains(p);
    hot_ = moreHot_ ? -1 : ButtonAt(p);
    if (!Dropped() && hot_ != oldHot) {
        InvalidateButton(oldHot);
        InvalidateButton(hot_);
    }
    if (moreHot_ != wasMoreHot)
        InvalidateRect(moreRect_);
    // The click hides the hint, also one still to come, until the pointer goes to another button.
    ShowHintFor(HotButton());
    HideHint();
    // A press that closed a menu of this bar on its way here leaves it closed.
    const bool closedMenu = opener_.PressClosedPopup();
    if (hot_ >= 0) {
        PressButton(hot_, p, closedMenu);
    } else if (moreHot_) {
        morePressed_ = true;
        InvalidateRect(moreRect_);
        // The mark shows pressed even when its menu stays closed.
        if (!closedMenu)
            DropMore();
    }
}

TRect TKvToolBar::OnScreen(const TRect& r) const
{
    const TPoint topLeft = ClientToScreen(r.TopLeft());
    return Bounds(topLeft.x(), topLeft.y(), r.Width(), r.Height());
}

void TKvToolBar::PressButton(int index, const TPoint& p, bool closedMenu)
{
    // pressed_ is set for every style; Click on a normal button waits for MouseUp.
    pressed_ = index;
    TKvToolButton* button = Button(index);
    const TRect b = button->ButtonRect;
    switch (button->ToolStyle()) {
    case Kv_MenuTool: {
        const TRect d = DropPartOf(b);
        // A press on the main part repaints just that part. A press on the drop part opens its
        // menu below, from the part's left edge down to the bar's bottom.
        if (!d.Contains(p)) {
            InvalidateRect(Rect(b.Left, b.Top, d.Left, b.Bottom));
            return;
        }
        InvalidateRect(d);
        if (button->DropMenu() && !closedMenu)
            DropDown(button, Rect(d.Left, d.Top, d.Left, Height()));
        return;
    }
    case Kv_MenuOnly:
        InvalidateButton(index);
        // A menu-only button without a menu clicks at once on the press; MouseUp never clicks it,
        // because its click area is empty.
        if (!button->DropMenu())
            button->Click();
        else if (!closedMenu)
            DropDown(button, Rect(b.Left, b.Top, b.Right, Height()));
        return;
    default:
        InvalidateButton(index);
        return;
    }
}

void TKvToolBar::DropDown(TKvToolButton* button, const TRect& below)
{
    TKvMenu* menu = button->DropMenu();
    const std::weak_ptr<TKvToolButton*> token = button->Token();
    // Once the button is freed the weak token fails to lock, and closing the menu touches nothing.
    menu->OnHide = [token](TObject*) {
        if (const auto alive = token.lock())
            if (TKvToolBar* bar = (*alive)->Bar())
                bar->DropMenuHidden(*alive);
    };
    const TPoint topLeft = ClientToScreen(below.TopLeft()), bottomRight = ClientToScreen(below.BottomRight());
    QPointer<TKvToolBar> guard(this);
    menu->PopupBelow(Rect(topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()));
    // drop_ is set only if the bar outlived the popup call.
    if (guard)
        drop_ = button->Index();
}

void TKvToolBar::DropMenuHidden(TKvToolButton* button)
{
    drop_ = -1;
    const TRect b = button->ButtonRect;
    // opener_ gets the screen rectangle that opened the menu, so MouseDown's PressClosedPopup can
    // recognise a closing press there.
    opener_.PopupClosed(OnScreen(button->ToolStyle() == Kv_MenuTool ? DropPartOf(b) : b));
    // A hot drop-tool button was not repainted while the menu was open, so it is now.
    if (const TKvToolButton* hot = HotButton(); hot && hot->ToolStyle() == Kv_MenuTool)
        InvalidateButton(hot_);
    InvalidateButton(button->Index());
}

void TKvToolBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    QPointer<TKvToolBar> guard(this);
    if (morePressed_) {
        morePressed_ = false;
        InvalidateRect(moreRect_);
    } else if (pressed_ >= 0) {
        const int index = pressed_;
        pressed_ = -1;
        if (!Dropped())
            InvalidateButton(index);
        TKvToolButton* released = Button(index);
        const TRect b = released->ButtonRect;
        TRect area;
        // Normal buttons click anywhere inside them, and drop-tools outside the drop part. Other
        // styles get an empty area and never click here.
        if (released->ToolStyle() == Kv_Normal)
            area = b;
        else if (released->ToolStyle() == Kv_MenuTool)
            area = Rect(b.Left, b.Top, b.Right - kDropPart, b.Bottom);
        if (area.Contains(TPoint(x, y)))
            released->Click();
    }
    // The base MouseUp runs only if the bar survived the Click.
    if (guard)
        TKvGraphicControl::MouseUp(button, shift, x, y);
}

void TKvToolBar::MouseLeave()
{
    if (hot_ >= 0) {
        const int old = hot_;
        hot_ = -1;
        if (!Dropped())
            InvalidateButton(old);
    } else if (moreHot_) {
        moreHot_ = false;
        InvalidateRect(moreRect_);
    }
    ShowHintFor(nullptr);
    TKvGraphicControl::MouseLeave();
}

void TKvToolBar::ButtonDisabled(TKvToolButton* button)
{
    // A button disabled under the mouse or while held down is neither hot nor pressed any more, so the release
    // that follows cannot click it.
    const int index = button->Index();
    if (index != hot_ && index != pressed_)
        return;
    if (hot_ == index)
        hot_ = -1;
    if (pressed_ == index)
        pressed_ = -1;
    if (!Dropped())
        ShowHintFor(nullptr);
}

// ---- the menu of the hidden buttons

void TKvToolBar::DropMore()
{
    // The menu is created once and owned by the bar; Notification clears the pointer when it is
    // freed.
    if (!moreMenu_) {
        moreMenu_ = new TKvMenu(this);
        moreMenu_->OnHide = [this](TObject*) { MoreMenuHidden(); };
    }
    TKvMenuItem* root = moreMenu_->Items();
    // The menu is rebuilt on each drop from the buttons past lastShown_, skipping separators.
    root->Clear();
    TImageList* icons = moreMenu_->ImageList();
    icons->Clear();
    for (int i = lastShown_ + 1; i < buttons_->Count(); ++i) {
        TKvToolButton* button = Button(i);
        if (button->ToolStyle() == Kv_Split)
            continue;
        TKvMenuItem* item = root->Add();
        // A button without a caption shows its hint as the item text.
        item->SetCaption(button->Caption().isEmpty() ? button->Hint() : button->Caption());
        item->SetEnabled(button->Enabled());
        QImage picture;
        // The button's own picture wins; otherwise the image list entry at its index is used.
        if (const TGraphic* graphic = button->Glphy().Graphic(); graphic && !graphic->Empty())
            picture = graphic->ToImage();
        else if (imageList_)
            picture = imageList_->Image(button->ImageIndex());
        if (!picture.isNull())
            item->SetImageIndex(icons->AddImage(picture));
        const std::weak_ptr<TKvToolButton*> token = button->Token();
        item->OnClick = [this, token](TObject*) {
            if (const auto alive = token.lock())
                ChooseHidden(*alive);
        };
    }
    // When every hidden button is a separator, no menu opens and moreDropped_ stays false.
    if (root->GetCount() == 0)
        return;
    const TPoint topLeft = ClientToScreen(moreRect_.TopLeft());
    // The menu opens below the mark, spanning its width, from the bar's bottom.
    const TPoint bottomRight = ClientToScreen(TPoint(moreRect_.Right, Height()));
    moreMenu_->PopupBelow(Rect(topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()));
    moreDropped_ = true;
}

void TKvToolBar::MoreMenuHidden()
{
    // The closing is recorded only for a menu that was opened here.
    if (moreDropped_)
        opener_.PopupClosed(OnScreen(moreRect_));
    moreDropped_ = false;
    InvalidateRect(moreRect_);
}

void TKvToolBar::ChooseHidden(TKvToolButton* button)
{
    // What a click on the button would do, the drop-down's menu opening under the mark.
    if (!button->Enabled() || !Enabled())
        return;
    // A hidden menu-only button with a menu opens it under the mark; every other style just
    // clicks.
    if (button->ToolStyle() == Kv_MenuOnly && button->DropMenu()) {
        DropDown(button, Rect(moreRect_.Left, moreRect_.Top, moreRect_.Right, Height()));
        return;
    }
    button->Click();
}

// ---- painting

void TKvToolBar::Paint()
{
    TCanvas& canvas = Canvas();
    TKvControlSkinManager* image = SkinManager();
    // The key for transparent drawing is white for a PNG or with no image; otherwise it is the
    // image's top-left pixel.
    const TColor key = !image || image->IsPng() ? clWhite : image->GetPixel(0, 0);
    TBitmap arrow;
    arrow.LoadFromResourceName(HInstance, QStringLiteral("Arrow"));
    // One scratch bitmap serves every button in this paint, and only when there is an image list.
    std::unique_ptr<TBitmap> scratch = imageList_ ? std::make_unique<TBitmap>() : nullptr;
    for (int i = 0; i <= lastShown_ && i < buttons_->Count(); ++i)
        PaintButton(Button(i), key, scratch.get(), arrow);
    if (lastShown_ < buttons_->Count() - 1)
        PaintMore(canvas);
    PaintBottomLine(canvas);
}

void TKvToolBar::PaintButton(TKvToolButton* button, TColor keyColor, TBitmap* scratch, TBitmap& arrow)
{
    TCanvas& canvas = Canvas();
    const TRect b = button->ButtonRect;
    const TToolBtnStyle style = button->ToolStyle();
    if (style == Kv_Split) {
        canvas.Pen = {SkinManagers ? SkinManagers->GetFrameColor() : clGray, 1, psSolid};
        canvas.MoveTo(b.Left + 1, b.Top + 3);
        canvas.LineTo(b.Left + 1, b.Bottom - 3);
        canvas.Pen.Color = clWhite;
        canvas.MoveTo(b.Left + 2, b.Top + 3);
        canvas.LineTo(b.Left + 2, b.Bottom - 3);
        return;
    }
    const int index = button->Index();
    TKvControlSkinManager* image = SkinManager();
    // The skin look appears only on hot or down buttons, pressed while held or down.
    if (image && (index == hot_ || button->Down())) {
        const bool pressed = index == pressed_ || button->Down();
        for (const TKvToolSlice& slice : ToolButtonSlices(style, pressed, b, Height()))
            image->DrawTransparent(canvas, slice.source, slice.dest, keyColor, false);
    }
    if (IsDropStyle(style) && !arrow.Empty()) {
        const TRect d = DropPartOf(b);
        // A 7 x 4 arrow from rows 4-8 of "Arrow" is centred in the drop part. For example a part
        // 30 high gives left + 4 and top + 13.
        const TRect place = Bounds(d.Left + (kDropPart - 7) / 2, d.Top + (d.Height() - 4) / 2, 7, 4);
        TransparentDraw(canvas, arrow.Canvas(), place, Rect(0, 4, 7, 8), arrow.TransparentColor());
    }
    canvas.Font = Font();
    TRect text = b;
    PaintPicture(button, canvas, scratch, text);
    if (!showBtnCaption_)
        return;
    canvas.Brush.Style = bsClear;
    const unsigned flags = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
    if (button->Enabled() && Enabled()) {
        canvas.DrawText(button->Caption(), text, flags);
        return;
    }
    // A disabled caption is drawn as a white copy offset by (1, 1) under a grey one.
    TRect raised = text.Offset(1, 1);
    canvas.Font.Color = clWhite;
    canvas.DrawText(button->Caption(), raised, flags);
    canvas.Font.Color = kDisabledText;
    canvas.DrawText(button->Caption(), text, flags);
}

void TKvToolBar::PaintPicture(TKvToolButton* button, TCanvas& canvas, TBitmap* scratch, TRect& text)
{
    const TRect b = button->ButtonRect;
    const bool disabled = !button->Enabled() || !Enabled();
    const TGraphic* graphic = button->Glphy().Graphic();
    const bool hasGlyph = graphic && !graphic->Empty();
    const int index = button->ImageIndex();
    // The image list is used only without a glyph, with an index in range and a scratch bitmap.
    const bool hasListed = !hasGlyph && imageList_ && scratch && index >= 0 && index < imageList_->Count();
    if (!hasGlyph && !hasListed)
        return; // the caption takes the whole button
    int gw = 0, gh = 0;
    if (hasGlyph) {
        // Both sides are capped at 32, and the picture is stretched into its place.
        gw = std::min(graphic->Width(), kMaxGlyph);
        gh = graphic->Height();
    } else {
        scratch->SetSize(imageList_->Width(), imageList_->Height());
        scratch->Canvas().Brush = {clWhite, bsSolid};
        // The white fill covers whatever the list's bitmap leaves undrawn.
        scratch->Canvas().FillRect(Rect(0, 0, scratch->Width(), scratch->Height()));
        imageList_->GetBitmap(index, *scratch);
        gw = std::min(imageList_->Width(), kMaxGlyph);
        gh = imageList_->Height();
    }
    gh = std::min(gh, kMaxGlyph);
    const QSize extent = canvas.TextExtent(button->Caption());
    const TKvButtonPlaces places = ToolButtonPlaces(b, IsDropStyle(button->ToolStyle()), showBtnCaption_, glyLayout_,
                                                    gw, gh, extent.width(), extent.height());
    text = places.text;
    const TRect g = places.glyph;
    if (hasGlyph) {
        const auto* png = dynamic_cast<const TPngImage*>(graphic);
        // A disabled PNG is greyed on a copy; other graphic types draw unchanged.
        if (disabled && png) {
            TPngImage grey(*png);
            GrayPng(grey);
            canvas.StretchDraw(g, grey);
        } else {
            canvas.StretchDraw(g, *graphic);
        }
        return;
    }
    if (disabled)
        GrayBitmap(*scratch);
    // Scaled into its own top-left corner and cut to the picture's size.
    if (scratch->Width() != gw || scratch->Height() != gh) {
        TBitmap cut(gw, gh);
        cut.Canvas().StretchBlt(Rect(0, 0, gw, gh), scratch->Image(), Rect(0, 0, scratch->Width(), scratch->Height()));
        cut.Canvas().Release();
        *scratch = cut;
    }
    // The transparent colour is then taken from the bitmap itself.
    scratch->SetTransparent(true);
    TransparentDraw(canvas, scratch->Canvas(), g, Rect(0, 0, gw, gh), scratch->TransparentColor());
}

void TKvToolBar::PaintMore(TCanvas& canvas)
{
    if (moreRect_.IsEmpty())
        return;
    TKvControlSkinManager* image = SkinManager();
    // The skin look shows only while the mark is hot or its menu is open, pressed while held or
    // open.
    if (image && (moreHot_ || moreDropped_)) {
        for (const TKvToolSlice& slice : MoreMarkSlices(moreRect_, morePressed_ || moreDropped_))
            image->DrawTransparent(canvas, slice.source, slice.dest, clWhite, false);
    }
    canvas.Font = Font();
    // The ">>" mark uses a fixed font face at size 8.
    canvas.Font.Name = QStringLiteral("宋体");
    canvas.Font.SetSize(8);
    canvas.Brush.Style = bsClear;
    TRect r = moreRect_;
    canvas.DrawText(QStringLiteral(">>"), r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

void TKvToolBar::PaintBottomLine(TCanvas& canvas)
{
    if (!menuSkin_)
        return;
    // The bottom two rows of "Menu" are drawn: its first 6 columns at the left, and columns 6-9
    // stretched across the rest.
    const int h = menuSkin_->GetHeight(), height = Height();
    menuSkin_->DrawPart(canvas, Rect(0, h - 2, 6, h), Rect(0, height - 2, 6, height));
    menuSkin_->DrawPart(canvas, Rect(6, h - 2, 9, h), Rect(6, height - 2, Width(), height));
}
