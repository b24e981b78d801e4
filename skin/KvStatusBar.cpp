/*
 * Lays out and paints the panels of a skinned status bar. Each panel setter reports through the
 * collection's Update to the bar. The bar then repaints just that panel, or, when given no panel,
 * lays every panel out again and repaints everything. LayoutStatusPanels turns the stored widths
 * into rectangles, stretching the last panel to the bar's right edge, and Resize adjusts only that
 * last panel. Paint draws the bar and the dividers from the skin image, then each panel's text.
 */
#include "KvStatusBar.h"

namespace {

TCollectionItemClass PlainPanelClass()
{
    // Makes plain TKvStatusPanel items; it serves both a panel collection without a bar and the
    // bar's default panel class.
    return [](TCollection* collection) { return std::make_unique<TKvStatusPanel>(collection); };
}

} // namespace

// ---- plain functions

std::vector<TRect> LayoutStatusPanels(const std::vector<int>& widths, int barWidth, int height)
{
    std::vector<TRect> rects;
    int left = 0;
    // Example: widths 50, 80 and 60 in a 300-wide bar give 0..50, 50..130 and 130..300, so the
    // last width goes unused. No widths give no rectangles.
    for (size_t i = 0; i < widths.size(); ++i) {
        const bool last = i + 1 == widths.size();
        rects.push_back(Rect(left, 0, last ? barWidth : left + widths[i], height));
        left += widths[i];
    }
    return rects;
}

// ---- TKvStatusPanel

void TKvStatusPanel::SetAlignment(TAlignment alignment)
{
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    // false repaints this panel only; SetWidth passes true because later panels move.
    Changed(false);
}

void TKvStatusPanel::SetText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    Changed(false);
}

void TKvStatusPanel::SetWidth(int width)
{
    if (width == width_)
        return;
    width_ = width;
    Changed(true);
}

void TKvStatusPanel::SetOwnerDraw(bool ownerDraw)
{
    if (ownerDraw == ownerDraw_)
        return;
    ownerDraw_ = ownerDraw;
    Changed(false);
}

void TKvStatusPanel::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TKvStatusPanel*>(&source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // PanelRect is not copied; it comes from the next layout.
    text_ = other->text_;
    width_ = other->width_;
    alignment_ = other->alignment_;
    ownerDraw_ = other->ownerDraw_;
    Changed(false);
}

QString TKvStatusPanel::DisplayName() const { return text_.isEmpty() ? TCollectionItem::DisplayName() : text_; }

// ---- TKvStatusPanels

TKvStatusPanels::TKvStatusPanels(TKvStatusBar* bar)
    : TCollection(bar ? bar->GetPanelClass() : PlainPanelClass()), bar_(bar)
{
}

TPersistent* TKvStatusPanels::GetOwner() const { return bar_; }

void TKvStatusPanels::Update(TCollectionItem* item)
{
    // A collection without a bar reports its changes nowhere.
    if (bar_)
        bar_->PanelChanged(static_cast<TKvStatusPanel*>(item));
}

// ---- TKvStatusBar

TKvStatusBar::TKvStatusBar(TComponent* owner) : TKvGraphicControl(owner)
{
    RequestSkin(QStringLiteral("Statusbar"));
    SetControlStyle(csCaptureMouse | csClickEvents | csOpaque | csDoubleClicks);
    SetHeight(20);
    SetParentFont(false);
    SetAlign(alBottom);
    // Called from the constructor, CreatePanels and the GetPanelClass it leads to run this class's
    // own versions, never a subclass override.
    panels_ = CreatePanels();
}

TKvStatusBar::~TKvStatusBar() { panels_.reset(); }

TCollectionItemClass TKvStatusBar::GetPanelClass() const { return PlainPanelClass(); }

TKvStatusPanel* TKvStatusBar::CreatePanel() { return panels_->Add(); }

std::unique_ptr<TKvStatusPanels> TKvStatusBar::CreatePanels() { return std::make_unique<TKvStatusPanels>(this); }

void TKvStatusBar::Loaded()
{
    TKvGraphicControl::Loaded();
    // Panels read while loading get their rectangles once loading ends.
    LayoutPanels();
}

void TKvStatusBar::LayoutPanels()
{
    // With no panels nothing changes, nominalWidth_ included.
    if (!panels_ || panels_->Count() == 0)
        return;
    std::vector<int> widths;
    for (int i = 0; i < panels_->Count(); ++i)
        widths.push_back(panels_->Items(i)->Width());
    const std::vector<TRect> rects = LayoutStatusPanels(widths, Width(), ClientHeight());
    for (int i = 0; i < panels_->Count(); ++i)
        panels_->Items(i)->PanelRect = rects[size_t(i)];
    const TKvStatusPanel* last = panels_->Items(panels_->Count() - 1);
    // This uses the last panel's own width, not its stretched one: 130 + 60 = 190 in the example
    // above.
    nominalWidth_ = last->PanelRect.Left + last->Width();
}

void TKvStatusBar::PanelChanged(TKvStatusPanel* panel)
{
    if (panel) {
        // One panel's change needs only its rectangle repainted; a null panel means the layout
        // itself may have changed.
        InvalidateRect(panel->PanelRect);
        return;
    }
    LayoutPanels();
    Invalidate();
}

void TKvStatusBar::Resize()
{
    if (panels_ && panels_->Count() > 0) {
        TKvStatusPanel* last = panels_->Items(panels_->Count() - 1);
        // While nominalWidth_ is still 0, the last panel is made to start at the left edge and
        // fill the height.
        if (nominalWidth_ == 0) {
            last->PanelRect.Left = 0;
            last->PanelRect.Top = 0;
            last->PanelRect.Bottom = ClientHeight();
        }
        // Only the last panel follows the new width.
        last->PanelRect.Right = Width();
        nominalWidth_ = last->PanelRect.Left + last->Width();
        InvalidateRect(last->PanelRect);
    }
    TKvGraphicControl::Resize();
}

// ---- painting

void TKvStatusBar::Paint()
{
    TKvControlSkinManager* image = SkinManager();
    if (!image)
        return;
    const int h = ClientHeight(), w = ClientWidth();
    TCanvas& canvas = Canvas();
    // The first two image columns draw the left edge unstretched; columns 2 to 4 are stretched
    // over the rest.
    image->DrawPart(canvas, Rect(0, 0, 2, h), Rect(0, 0, 2, h));
    image->DrawPart(canvas, Rect(2, 0, 4, h), Rect(2, 0, w, h));
    for (int i = 0; i < panels_->Count(); ++i)
        PaintPanel(panels_->Items(i));
}

void TKvStatusBar::PaintPanel(TKvStatusPanel* panel)
{
    TCanvas& canvas = Canvas();
    const int h = ClientHeight();
    const TRect r = panel->PanelRect;
    // Every panel but the last gets the divider from image columns 4 to 6 on its two rightmost
    // pixels.
    if (panel->Index() < panels_->Count() - 1)
        SkinManager()->DrawPart(canvas, Rect(4, 0, 6, h), Rect(r.Right - 2, 0, r.Right, h));
    // Blank or whitespace-only text draws no text.
    if (panel->Text().trimmed().isEmpty())
        return;
    unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    if (panel->Alignment() == taRightJustify)
        flags |= DT_RIGHT;
    else if (panel->Alignment() == taCenter)
        flags |= DT_CENTER;
    // A clear brush keeps the skin visible behind the text, which is inset two pixels on each side
    // and ends in an ellipsis when it is too long.
    canvas.Brush.Style = bsClear;
    TRect text = Rect(r.Left + 2, 0, r.Right - 2, h);
    canvas.DrawText(panel->Text(), text, flags);
}
