/*
 * Builds and runs the skinned frame of a form. Plain geometry functions (hit tests, the window
 * polygon and the button layout) are called by the frame parts and by TKvFrmSkin. The title and
 * border bars map a mouse point to a cursor and a WM_SYSCOMMAND that a left press sends to the
 * form. The system buttons pick their cell of "SystemButton" from their kind and their hot and
 * pressed state. TKvFrmSkin hooks the form's window procedure, OnPaint and OnShow, creates the
 * parts, and on WM_SIZE and on show strips the frame style, reshapes the window region and lays
 * out the buttons again.
 */
#include "KvFrmSkin.h"

#include "Exception.h"
#include "KvCommonFuncs.h"
#include "Resources.h"

namespace {

// Reads an integer of the "SkinForm" section of the skin configuration; without SkinManagers the
// default is returned.
int ReadSkinForm(const char* value, int defaultValue)
{
    return SkinManagers ? SkinManagers->Config().ReadInteger("SkinForm", value, defaultValue) : defaultValue;
}

// The title height from the configuration, or 31 without SkinManagers.
int TitleHeightOf() { return SkinManagers ? SkinManagers->Config().GetTitleHeight() : 31; }

// Only these two styles give the frame its size zones.
bool IsSizeable(TFormBorderStyle style) { return style == bsSizeable || style == bsSizeToolWin; }

// Only these two styles show the icon and move the caption right to make room for it.
bool HasIcon(TFormBorderStyle style) { return style == bsSingle || style == bsSizeable; }

// The sizing command of an edge, with its cursor.
TKvFrameHit Sizing(TCursor cursor, unsigned edge) { return {cursor, SC_SIZE + edge}; }

} // namespace

// ---- plain functions of the frame's geometry

TKvFrameHit TitleHitTest(int x, int y, int width, bool sizeZones, bool canMove)
{
    // The zones are tried in order: a 5 x 5 top-left corner, an 8 x 8 top-right corner, 3-pixel
    // side edges below row 2, then the top 3 rows. With width 200: (1, 1) is top-left, (195, 3) is
    // top-right because 200 - 195 = 5 <= 7, and (199, 20) is the right edge.
    if (sizeZones) {
        if (x <= 4 && y <= 4)
            return Sizing(crSizeNWSE, WMSZ_TOPLEFT);
        if (width - x <= 7 && y <= 7)
            return Sizing(crSizeNESW, WMSZ_TOPRIGHT);
        // x > width - 3 covers the last two columns only; with width 200 these are x 198 and 199.
        if ((x <= 2 || x > width - 3) && y > 2)
            return Sizing(crSizeWE, x <= 2 ? WMSZ_LEFT : WMSZ_RIGHT);
        if (y <= 2)
            return Sizing(crSizeNS, WMSZ_TOP);
    }
    // The interior, or any point when the form cannot size: a drag move when canMove, otherwise
    // command 0, so MouseDown sends nothing.
    return {crDefault, canMove ? SC_DRAGMOVE : 0};
}

TKvFrameHit BottomBarHitTest(int x, int y, int width, int height, bool tall, bool sizeZones)
{
    // Without size zones the bar does nothing and shows the default cursor.
    if (!sizeZones)
        return {};
    // On the tall bar the side columns above its last 4 rows size sideways. With height 33, (2,
    // 10) sizes the left edge and (2, 30) falls through to the bottom-left corner.
    if (tall && y < height - 4 && x <= 4)
        return Sizing(crSizeWE, WMSZ_LEFT);
    if (tall && y < height - 4 && x > width - 4)
        return Sizing(crSizeWE, WMSZ_RIGHT);
    if (x <= 4)
        return Sizing(crSizeNESW, WMSZ_BOTTOMLEFT);
    if (x > width - 4)
        return Sizing(crSizeNWSE, WMSZ_BOTTOMRIGHT);
    // The last 3 rows size the bottom edge.
    if (y >= height - 3)
        return Sizing(crSizeNS, WMSZ_BOTTOM);
    // The size grip of the tall bar sizes without a cursor of its own.
    if (tall && x > width - 12 && y >= height - 12)
        return {crDefault, SC_SIZE + WMSZ_BOTTOMRIGHT};
    return {};
}

TKvFrameHit SideBarHitTest(bool left, bool sizeZones)
{
    // The point does not matter: the whole side bar sizes its edge.
    if (!sizeZones)
        return {};
    return Sizing(crSizeWE, left ? WMSZ_LEFT : WMSZ_RIGHT);
}

// Each corner is cut diagonally, and the right and bottom points are one pixel further in. With
// 100 x 50 and c 3: (0,3) (3,0) (97,0) (100,3) (100,46) (96,50) (4,50) (0,46).
std::vector<TPoint> FrameRegionPolygon(int width, int height, int c)
{
    return {{0, c},
            {c, 0},
            {width - c, 0},
            {width, c},
            {width, height - c - 1},
            {width - c - 1, height},
            {c + 1, height},
            {0, height - c - 1}};
}

// The close button sits rSplit from the right edge; max sits left of close, and min sits left of
// max, or of close when max is hidden. The caption's right edge starts at closeLeft and loses the
// width of each visible button but not btnSplit. With width 400 and the default metrics: close
// 352, max 326, min 301, caption right 301. A hidden button's left stays 0.
TKvButtonLayout LayoutFrameButtons(int formWidth, bool withIcon, bool maxVisible, bool minVisible,
                                   const TKvButtonMetrics& m)
{
    TKvButtonLayout layout;
    // The caption starts at x 28 with an icon or 6 without, and spans rows 0 to two rows above the
    // title's bottom.
    layout.textRect = Rect(withIcon ? 28 : 6, 0, 0, m.titleHeight - 2);
    layout.closeLeft = formWidth - m.closeWidth - m.rSplit;
    layout.textRect.Right = layout.closeLeft;
    if (maxVisible) {
        layout.maxLeft = layout.closeLeft - m.maxWidth - m.btnSplit;
        layout.textRect.Right -= m.maxWidth;
        if (minVisible) {
            layout.minLeft = layout.maxLeft - m.minWidth - m.btnSplit;
            layout.textRect.Right -= m.minWidth;
        }
    } else if (minVisible) {
        layout.minLeft = layout.closeLeft - m.minWidth - m.btnSplit;
        layout.textRect.Right -= m.minWidth;
    }
    return layout;
}

void PaintSkinClientArea(TCanvas& canvas, TKvControlSkinManager* skinForm, const TRect& rect)
{
    // An empty rectangle paints nothing.
    if (rect.IsEmpty())
        return;
    if (!skinForm) {
        // Without a "SkinForm" image the rectangle is filled with the client colour, or clWindow
        // without SkinManagers.
        canvas.Brush = {SkinManagers ? SkinManagers->GetClientColor() : clWindow, bsSolid};
        canvas.FillRect(rect);
        return;
    }
    // The colours come from the skin image just below its title rows: the gradient runs between
    // the pixels at rows th + 2 and th + 17, and the fill stretches a 3 x 1 strip at row th + 17.
    const int th = TitleHeightOf();
    // The gradient is clipped to the rectangle, so one 18 rows high or less gets only the
    // gradient.
    const TRect gradient = Rect(rect.Left, rect.Top, rect.Right, std::min(rect.Top + 18, rect.Bottom));
    GradientFillRect(canvas, gradient, gdHorizontalEnd, skinForm->GetPixel(3, th + 2), skinForm->GetPixel(2, th + 17),
                     1);
    if (rect.Bottom > gradient.Bottom)
        skinForm->DrawPart(canvas, Rect(2, th + 17, 5, th + 18), Rect(rect.Left, gradient.Bottom, rect.Right, rect.Bottom));
}

const TIcon& SmallIcon()
{
    // Loaded once, on the first call; if the "MAINICON" resource is missing the icon stays empty,
    // and the title then draws none.
    static const TIcon icon = [] {
        TIcon loaded;
        loaded.LoadFromResourceName(HInstance, QStringLiteral("MAINICON"));
        return loaded;
    }();
    return icon;
}

// ---- TKvFramePart

TKvFramePart::TKvFramePart(TComponent* owner, TKvFrmSkin* frame)
    : TKvGraphicControl(owner), frame_(frame), titleLeftR_(ReadSkinForm("TitleLeftR", 8))
{
    // The title and the bars draw from the same "SkinForm" image; titleLeftR_ is read once at
    // construction, default 8.
    RequestSkin(QStringLiteral("SkinForm"));
}

void TKvFramePart::MouseMove(TShiftState shift, int x, int y)
{
    // The cursor follows the subclass's zone at every move.
    SetCursor(HitAt(x, y).cursor);
    TKvGraphicControl::MouseMove(shift, x, y);
}

void TKvFramePart::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomForm* form = frame_->Form();
    // Only a left press sends a command; other buttons go straight to the base handler.
    const unsigned command = button == mbLeft ? HitAt(x, y).command : 0;
    if (form && command) {
        // The press lets go of the mouse first: the window system (or the form) takes it from here.
        ReleaseCapture();
        const TPoint screen = ClientToScreen(TPoint(x, y));
        // The command carries the press in screen coordinates, packed into LPARAM.
        SendMessage(form, WM_SYSCOMMAND, command, MAKELPARAM(screen.x(), screen.y()));
    }
    // The base handler runs after the command, so mouse-down handlers still fire.
    TKvGraphicControl::MouseDown(button, shift, x, y);
}

// ---- TKvSkinTitle

TKvSkinTitle::TKvSkinTitle(TComponent* owner, TKvFrmSkin* frame) : TKvFramePart(owner, frame)
{
    SetHeight(TitleHeightOf());
}

void TKvSkinTitle::SetParent(TWinControl* parent)
{
    TKvFramePart::SetParent(parent);
    // The top alignment is set only once there is a parent.
    if (parent)
        SetAlign(alTop);
}

// Three pieces: the left l columns of the image, its 2-column middle stretched across, and its
// last l columns at the right. With width 300 and l 8 the targets are 0-8, 8-292 and 292-300.
void TKvSkinTitle::Paint()
{
    TCanvas& canvas = Canvas();
    TKvControlSkinManager* image = SkinManager();
    const int th = TitleHeightOf();
    const int l = titleLeftR_;
    if (image) {
        const int iw = image->GetWidth();
        image->DrawPart(canvas, Rect(0, 0, l, th), Rect(0, 0, l, th));
        image->DrawPart(canvas, Rect(l, 0, l + 2, th), Rect(l, 0, Width() - l, th));
        image->DrawPart(canvas, Rect(iw - l, 0, iw, th), Rect(Width() - l, 0, Width(), th));
    }
    TCustomForm* form = frame_->Form();
    if (!form)
        return;
    if (HasIcon(frame_->BorderStyle())) {
        // The form's own icon, or the program's small icon when the form has none, drawn 16 x 16
        // at x 7 and centred vertically.
        const TIcon& icon = form->Icon().Empty() ? SmallIcon() : form->Icon();
        if (!icon.Empty())
            canvas.StretchDraw(Bounds(7, (Height() - 16) / 2, 16, 16), icon);
    }
    canvas.Font = Font();
    canvas.Font.Style |= fsBold;
    canvas.Brush.Style = bsClear;
    const unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    // A black copy of the caption one row lower, then the white caption over it; TextRect comes
    // from the frame's LayoutButtons.
    TRect shadow = TextRect;
    shadow.Top = 1;
    shadow.Bottom += 1;
    canvas.Font.Color = clBlack;
    canvas.DrawText(form->Caption(), shadow, flags);
    TRect text = TextRect;
    text.Top = 0;
    canvas.Font.Color = clWhite;
    canvas.DrawText(form->Caption(), text, flags);
}

TKvFrameHit TKvSkinTitle::HitAt(int x, int y) const
{
    // Moving needs CanMoveForm and a form that is not maximised; the size zones come from the
    // frame.
    return TitleHitTest(x, y, Width(), frame_->SizeZones(), CanMoveForm && !frame_->Maximized());
}

void TKvSkinTitle::DblClick()
{
    TKvSkinSysButton* maxButton = frame_->MaxButton();
    // On a sizeable form a double click acts as a click of the maximise button, which maximises or
    // restores; otherwise it gets the default handling.
    if (IsSizeable(frame_->BorderStyle()) && maxButton && maxButton->OnClick) {
        maxButton->OnClick(maxButton);
        return;
    }
    TKvFramePart::DblClick();
}

// ---- TKvSkinBar

TKvSkinBar::TKvSkinBar(TComponent* owner, TKvFrmSkin* frame) : TKvFramePart(owner, frame) { SetWidth(2); }

void TKvSkinBar::SetParent(TWinControl* parent)
{
    TKvFramePart::SetParent(parent);
    // Giving a bar a parent turns on the form's double buffering.
    if (parent && frame_->Form())
        frame_->Form()->DoubleBuffered = true;
}

void TKvSkinBar::RequestAlign()
{
    // A side bar's cursor does not depend on the point, so it is set at alignment; the bottom
    // bar's cursor follows the mouse through MouseMove.
    if (Align() == alLeft || Align() == alRight)
        SetCursor(SideBarHitTest(Align() == alLeft, frame_->SizeZones()).cursor);
    TKvFramePart::RequestAlign();
}

TKvFrameHit TKvSkinBar::HitAt(int x, int y) const
{
    // Only the bottom bar looks at the point; any other alignment is treated as a side bar.
    if (Align() == alBottom)
        return BottomBarHitTest(x, y, Width(), Height(), frame_->MaxBtmHeightStyle(), frame_->SizeZones());
    return SideBarHitTest(Align() == alLeft, frame_->SizeZones());
}

void TKvSkinBar::Paint()
{
    TKvControlSkinManager* image = SkinManager();
    if (!image)
        return;
    const int iw = image->GetWidth();
    // Side bars stretch a 2 x 1 cell at row 10: columns 0-1 for the left bar, the image's last two
    // columns for the right one.
    if (Align() == alLeft)
        image->DrawPart(Canvas(), Rect(0, 10, 2, 11), Rect(0, 0, Width(), Height()));
    else if (Align() == alRight)
        image->DrawPart(Canvas(), Rect(iw - 2, 10, iw, 11), Rect(0, 0, Width(), Height()));
    else if (frame_->MaxBtmHeightStyle())
        PaintTallBottom(*image);
    else
        PaintBottom(*image);
}

// Rows 49-57 of the image make 8 rows: the left l columns, the 2-column middle stretched, and the
// remaining iw - l - 2 columns unstretched at the right. With iw 100, l 8 and width 400, that last
// part covers 310-400.
void TKvSkinBar::PaintBottom(TKvControlSkinManager& image)
{
    TCanvas& canvas = Canvas();
    const int w = Width(), iw = image.GetWidth(), l = titleLeftR_;
    image.DrawPart(canvas, Rect(0, 49, l, 57), Rect(0, 0, l, 8));
    image.DrawPart(canvas, Rect(l, 49, l + 2, 57), Rect(l, 0, w - l, 8));
    image.DrawPart(canvas, Rect(l + 2, 49, iw, 57), Rect(w - (iw - l - 2), 0, w, 8));
}

// Six bottom rows from rows 59-65 in the same three pieces, side edges from 2 x 1 cells, three top
// rows stretched from a 1 x 3 cell, and a gradient inside between the pixels (3, 58) and (3, 60).
void TKvSkinBar::PaintTallBottom(TKvControlSkinManager& image)
{
    TCanvas& canvas = Canvas();
    const int w = Width(), h = Height(), iw = image.GetWidth(), l = titleLeftR_;
    image.DrawPart(canvas, Rect(0, 59, l, 65), Rect(0, h - 6, l, h));
    image.DrawPart(canvas, Rect(l, 59, l + 2, 65), Rect(l, h - 6, w - l, h));
    image.DrawPart(canvas, Rect(l + 2, 59, iw, 65), Rect(w - (iw - l - 2), h - 6, w, h));
    image.DrawPart(canvas, Rect(0, 57, 2, 58), Rect(0, 0, 2, h - 6));
    image.DrawPart(canvas, Rect(iw - 2, 10, iw, 11), Rect(w - 2, 0, w, h - 6));
    image.DrawPart(canvas, Rect(3, 56, 4, 59), Rect(2, 0, w - 2, 3));
    GradientFillRect(canvas, Rect(2, 3, w - 2, h - 6), gdHorizontalEnd, image.GetPixel(3, 58), image.GetPixel(3, 60), 1);
    if (frame_->ShowSizeFlag())
        image.DrawTransparent(canvas, Rect(9, 41, 17, 49), Rect(w - 12, 21, w - 4, 29), image.GetPixel(0, 0), false);
}

// ---- TKvSkinSysButton

TKvSkinSysButton::TKvSkinSysButton(TComponent* owner, TKvFrmSkin* frame, int kind)
    : TKvGraphicControl(owner), frame_(frame), kind_(kind)
{
    RequestSkin(QStringLiteral("SystemButton"));
    // A press on a system button does not capture the mouse.
    SetControlStyle(ControlStyle() & ~csCaptureMouse);
    const TKvSkinConfig* config = SkinManagers ? &SkinManagers->Config() : nullptr;
    // Sized to the close width and SysBtnH at first; the frame then sets the width of the min and
    // max buttons.
    SetBounds(0, 0, config ? config->GetCloseWidth() : 42, ReadSkinForm("SysBtnH", 18));
}

TRect TKvSkinSysButton::SourceRect() const
{
    const TKvSkinConfig* config = SkinManagers ? &SkinManagers->Config() : nullptr;
    const int minW = config ? config->GetMinWidth() : 25;
    const int maxW = config ? config->GetMaxWidth() : 26;
    int x = 0;
    // Kind 0 (close) starts at minW + 2 x maxW, kind 1 at 0, and kind 2 at minW + maxW, or at minW
    // while maximised. With the defaults the close cell is at x 77.
    if (kind_ == 0)
        x = minW + 2 * maxW;
    else if (kind_ == 2)
        x = frame_->Maximized() ? minW : minW + maxW;
    const int h = Height();
    // Row 0 unless hot; a hot button uses row h, or 2h while down, so down without hot still shows
    // row 0. With h 18 a pressed hot button reads rows 36-54.
    const int y = !hot_ ? 0 : down_ ? 2 * h : h;
    return Bounds(x, y, Width(), h);
}

void TKvSkinSysButton::Paint()
{
    if (TKvControlSkinManager* image = SkinManager())
        image->DrawPart(Canvas(), SourceRect(), Rect(0, 0, Width(), Height()));
}

void TKvSkinSysButton::MouseEnter()
{
    hot_ = true;
    // down_ follows the real button, so entering with the button held shows the pressed cell.
    down_ = IsPrimaryButtonDown();
    Invalidate();
    TKvGraphicControl::MouseEnter();
}

void TKvSkinSysButton::MouseLeave()
{
    hot_ = false;
    down_ = IsPrimaryButtonDown();
    Invalidate();
    TKvGraphicControl::MouseLeave();
}

void TKvSkinSysButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    down_ = true;
    Invalidate();
    TKvGraphicControl::MouseDown(button, shift, x, y);
}

void TKvSkinSysButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    down_ = false;
    Invalidate();
    TKvGraphicControl::MouseUp(button, shift, x, y);
}

// ---- TKvFrmSkin

// The frame skin's OnShow hook, recognisable so that the frame can take it back when it goes first.
struct TKvFrmSkin::ShowHook {
    // A named hook type, so the destructor can find it through std::function::target and restore
    // the saved OnShow.
    TKvFrmSkin* frame;
    void operator()(TObject* sender) const { frame->FormShow(sender); }
};

TKvFrmSkin::TKvFrmSkin(TComponent* owner) : TComponent(owner)
{
    // The check comes before any hook is installed, so a refused owner leaves the form untouched.
    form_ = dynamic_cast<TCustomForm*>(owner);
    if (!form_)
        throw Exception("TKvFrmSkin must be owned by a form");
    // When the form goes first, Notification clears form_, and every handler returns on a null
    // form_.
    FreeNotification(form_);

    TSizeConstraints constraints = form_->Constraints();
    // The form is held to at least 31 rows and 130 columns.
    if (constraints.MinHeight <= 30)
        constraints.MinHeight = 31;
    if (constraints.MinWidth < 130)
        constraints.MinWidth = 130;
    form_->SetConstraints(constraints);

    // The saved procedure runs first in FormWindowProc; OnPaint below is replaced, not chained.
    savedWindowProc_ = form_->WindowProc;
    form_->WindowProc = [this](TMessage& message) { FormWindowProc(message); };
    form_->OnPaint = [this](TObject* sender) { FormPaint(sender); };
    savedOnShow_ = form_->OnShow;
    form_->OnShow = ShowHook{this};

    // Each part is owned by this component and parented to the form.
    title_ = new TKvSkinTitle(this, this);
    title_->SetParent(form_);
    leftBar_ = new TKvSkinBar(this, this);
    leftBar_->SetAlign(alLeft);
    leftBar_->SetParent(form_);
    rightBar_ = new TKvSkinBar(this, this);
    rightBar_->SetAlign(alRight);
    rightBar_->SetParent(form_);
    bottomBar_ = new TKvSkinBar(this, this);
    bottomBar_->SetAlign(alBottom);
    bottomBar_->SetHeight(SkinManagers ? SkinManagers->Config().GetBottomHeight() : 7);
    bottomBar_->SetParent(form_);
    const TKvSkinConfig* config = SkinManagers ? &SkinManagers->Config() : nullptr;
    // The min button is created first because its height (SysBtnH) sets the height of close and
    // max.
    minButton_ = new TKvSkinSysButton(this, this, 1);
    minButton_->SetWidth(config ? config->GetMinWidth() : 25);
    minButton_->SetParent(form_);
    closeButton_ = new TKvSkinSysButton(this, this, 0);
    closeButton_->SetBounds(0, 0, config ? config->GetCloseWidth() : 42, minButton_->Height());
    closeButton_->SetParent(form_);
    maxButton_ = new TKvSkinSysButton(this, this, 2);
    maxButton_->SetBounds(0, 0, config ? config->GetMaxWidth() : 26, minButton_->Height());
    maxButton_->SetParent(form_);
    // All three share one handler, which tells them apart by sender.
    for (TKvSkinSysButton* button : {minButton_, closeButton_, maxButton_})
        button->OnClick = [this](TObject* sender) { SysButtonClick(sender); };

    windowStyle_ = form_->WindowStyle();
    // Set directly, not through SetBorderStyle, which would return early on an equal value;
    // ApplyBorderStyle then shows the parts and lays them out.
    borderStyle_ = bsSizeable;
    ApplyBorderStyle();
}

TKvFrmSkin::~TKvFrmSkin()
{
    if (form_) {
        form_->OnPaint = nullptr;
        form_->WindowProc = savedWindowProc_;
        // OnShow is restored only when it still holds this frame's hook; a handler put there later
        // stays.
        if (const ShowHook* hook = form_->OnShow.target<ShowHook>(); hook && hook->frame == this)
            form_->OnShow = savedOnShow_;
    }
    // The bars and buttons go while the frame is whole: each one leaving realigns the others, which ask the frame.
    BeginDestruction();
}

void TKvFrmSkin::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == form_)
        form_ = nullptr;
}

bool TKvFrmSkin::Maximized() const { return form_ && form_->WindowState() == wsMaximized; }

// Size zones need a sizeable style, a live form and a window that is not maximised.
bool TKvFrmSkin::SizeZones() const { return IsSizeable(borderStyle_) && form_ && !Maximized(); }

int TKvFrmSkin::ClipRgnW()
{
    // Read once, -1 meaning not yet read; later changes to the configuration are not seen.
    if (clipRgnW_ < 0)
        clipRgnW_ = ReadSkinForm("ClipRgnW", 3);
    return clipRgnW_;
}

int TKvFrmSkin::BtnSplit()
{
    if (btnSplit_ < 0)
        btnSplit_ = ReadSkinForm("BtnSplit", 0);
    return btnSplit_;
}

void TKvFrmSkin::SetBorderStyle(TFormBorderStyle style)
{
    // An equal style changes nothing.
    if (style == borderStyle_)
        return;
    borderStyle_ = style;
    ApplyBorderStyle();
}

void TKvFrmSkin::ApplyBorderStyle()
{
    const bool all = borderStyle_ == bsSingle || borderStyle_ == bsSizeable;
    // bsNone hides only the three buttons; the title and bars keep their visibility and no layout
    // runs.
    if (borderStyle_ == bsNone) {
        for (TKvSkinSysButton* button : {minButton_, closeButton_, maxButton_})
            button->Hide();
        return;
    }
    title_->Show();
    leftBar_->Show();
    rightBar_->Show();
    bottomBar_->Show();
    closeButton_->Show();
    minButton_->SetVisible(all);
    maxButton_->SetVisible(all);
    // Positions that keep the alignment order: title above the bars, left bar left of the right one.
    title_->SetTop(-1);
    leftBar_->SetLeft(-1);
    bottomBar_->SetLeft(-1);
    // The right bar is placed at the form's width so it aligns right of the left bar.
    rightBar_->SetLeft(form_ ? form_->Width() : 0);
    LayoutButtons();
}

TBorderIcons TKvFrmSkin::BorderIcons() const { return form_ ? form_->BorderIcons() : 0; }

void TKvFrmSkin::SetBorderIcons(TBorderIcons icons)
{
    if (!form_)
        return;
    form_->SetBorderIcons(icons);
    // Only in the single and sizeable styles do the icons decide whether min and max show.
    if (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) {
        maxButton_->SetVisible(icons & biMaximize);
        minButton_->SetVisible(icons & biMinimize);
    }
    LayoutButtons();
}

void TKvFrmSkin::SetMaxBtmHeightStyle(bool value)
{
    if (value == maxBtmHeightStyle_)
        return;
    maxBtmHeightStyle_ = value;
    // 33 rows for the tall bar, otherwise the configured bottom height, 7 without SkinManagers.
    bottomBar_->SetHeight(value ? 33 : (SkinManagers ? SkinManagers->Config().GetBottomHeight() : 7));
    bottomBar_->Invalidate();
}

void TKvFrmSkin::SetShowSizeFlag(bool value)
{
    if (value == showSizeFlag_)
        return;
    showSizeFlag_ = value;
    // Only the tall bar draws the grip, so only then is a repaint needed.
    if (maxBtmHeightStyle_)
        bottomBar_->Invalidate();
}

void TKvFrmSkin::LayoutButtons()
{
    // Calls that come before the form, title and max button exist do nothing.
    if (!form_ || !title_ || !maxButton_)
        return;
    TKvButtonMetrics metrics;
    // The metrics come from the buttons' current widths, not from the configuration.
    metrics.closeWidth = closeButton_->Width();
    metrics.maxWidth = maxButton_->Width();
    metrics.minWidth = minButton_->Width();
    metrics.rSplit = SkinManagers ? SkinManagers->Config().GetRSplit() : 6;
    metrics.btnSplit = BtnSplit();
    metrics.titleHeight = title_->Height();
    const TKvButtonLayout layout = LayoutFrameButtons(form_->Width(), HasIcon(borderStyle_), maxButton_->Visible(),
                                                      minButton_->Visible(), metrics);
    // Buttons sit on row 0; hidden ones keep their old position.
    closeButton_->SetBounds(layout.closeLeft, 0, closeButton_->Width(), closeButton_->Height());
    if (maxButton_->Visible())
        maxButton_->SetBounds(layout.maxLeft, 0, maxButton_->Width(), maxButton_->Height());
    if (minButton_->Visible())
        minButton_->SetBounds(layout.minLeft, 0, minButton_->Width(), minButton_->Height());
    title_->TextRect = layout.textRect;
}

void TKvFrmSkin::UpdateRegion()
{
    if (!form_)
        return;
    // The window shape is rebuilt from the current size, cut by ClipRgnW (default 3).
    form_->SetWindowRgn(CreatePolygonRgn(FrameRegionPolygon(form_->Width(), form_->Height(), ClipRgnW())));
}

void TKvFrmSkin::StripFrameStyle()
{
    // Without a caption and thick frame the window system draws no frame of its own.
    if (form_)
        form_->SetWindowStyle(form_->WindowStyle() & ~(WS_CAPTION | WS_THICKFRAME));
}

void TKvFrmSkin::SysButtonClick(TObject* sender)
{
    if (!form_)
        return;
    if (sender == closeButton_) {
        form_->Close();
    } else if (sender == minButton_) {
        SendMessage(form_, WM_SYSCOMMAND, SC_MINIMIZE);
    } else if (sender == maxButton_) {
        // Any state but normal, minimised included, restores; a normal form is maximised and given
        // the work area as bounds.
        if (form_->WindowState() != wsNormal) {
            form_->SetWindowState(wsNormal);
        } else {
            form_->SetWindowState(wsMaximized);
            form_->SetBoundsRect(WorkAreaOf(form_));
        }
        // The max button repaints because its cell depends on Maximized.
        maxButton_->Invalidate();
    }
}

void TKvFrmSkin::Loaded()
{
    TComponent::Loaded();
    StripFrameStyle();
}

void TKvFrmSkin::FormWindowProc(TMessage& message)
{
    // The form handles the message first; form_ is checked after the call.
    savedWindowProc_(message);
    if (!form_)
        return;
    switch (message.Msg) {
    case WM_SIZE:
        StripFrameStyle();
        UpdateRegion();
        LayoutButtons();
        break;
    case WM_GETMINMAXINFO: {
        // A maximised form gets the size and position of the work area instead of the whole
        // screen.
        auto* info = reinterpret_cast<TMinMaxInfo*>(message.LParam);
        const TRect area = WorkAreaOf(form_);
        info->ptMaxSize = TPoint(area.Width(), area.Height());
        info->ptMaxPosition = area.TopLeft();
        break;
    }
    case CM_TEXTCHANGED:
        // A caption change repaints only the caption rectangle, moved into form coordinates.
        form_->InvalidateRect(title_->TextRect.Offset(title_->Left(), title_->Top()));
        break;
    default: break;
    }
}

void TKvFrmSkin::FormShow(TObject*)
{
    if (!form_)
        return;
    StripFrameStyle();
    bottomBar_->SendToBack();
    // The form's own OnShow runs after the style is stripped and before the region and layout are
    // updated.
    if (savedOnShow_)
        savedOnShow_(form_);
    UpdateRegion();
    LayoutButtons();
}

void TKvFrmSkin::FormPaint(TObject*)
{
    if (!form_)
        return;
    // The client lies between the visible parts; a hidden part leaves that edge at the client
    // border.
    const int left = leftBar_->Visible() ? leftBar_->Left() + leftBar_->Width() : 0;
    const int right = rightBar_->Visible() ? rightBar_->Left() : form_->ClientWidth();
    const int top = title_->Visible() ? title_->Top() + title_->Height() : 0;
    const int bottom = bottomBar_->Visible() ? bottomBar_->Top() : form_->ClientHeight();
    TKvControlSkinManager* image = SkinManagers ? SkinManagers->GetSkinManager(QStringLiteral("SkinForm")) : nullptr;
    PaintSkinClientArea(form_->Canvas(), image, Rect(left, top, right, bottom));
}

// ---- KvFormClient

KvFormClient::KvFormClient(TComponent* owner) : TKvCustomcontrol(owner)
{
    RequestSkin(QStringLiteral("SkinForm"));
    DoubleBuffered = true;
    // Accepts child controls, unlike the windowless frame parts.
    SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks |
                    csReplicatable);
}

void KvFormClient::Paint() { PaintSkinClientArea(Canvas(), SkinManager(), ClientRect()); }

void KvFormClient::SkinChanged()
{
    // A repaint is asked for only once the control has a parent.
    if (Parent())
        Invalidate();
}
