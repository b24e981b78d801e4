/*
 * Number arithmetic and the behaviour of the single-line edits. The plain functions clamp,
 * validate and format the numbers that TKvSkinNumEdit reads and writes. TKvCustomEdit filters
 * window messages to enforce its read-only rule, send Enter and Esc to the form, and open its own
 * right-click menu. TKvSkinEdit reserves a two-pixel border, paints it from the skin, and repaints
 * it when the mouse enters or leaves. The number and password edits use guard flags, raised and
 * lowered by scope guards, so they can tell their own text writes and requests from anyone else's.
 */
#include "KvEdits.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Forms.h"
#include "KvCommonFuncs.h"
#include "MessageBeep.h"

// ---- plain functions

int EditRectTop(int height, int fontHeight) { return (height - fontHeight - 4) / 2; }

// Example: with limits 0 and 100, an x of 150 gives 100. The number edit's default limits are 0
// and 0, so a new edit returns x unchanged.
double ClampNumber(double x, double minValue, double maxValue)
{
    if (minValue == maxValue)
        return x;
    if (x < minValue)
        return minValue;
    if (x > maxValue)
        return maxValue;
    return x;
}

// Only ASCII digits pass: digits from other scripts satisfy isDigit but lie above '9', so they
// fall into the check below. Example: "-12" is valid; "1-2" fails the minus check; "3000000000"
// fails toInt as an integer.
bool IsValidNumberText(const QString& text, TKvValueType type)
{
    if (text.isEmpty() || text == QLatin1String("-"))
        return false;
    for (const QChar ch : text)
        if (!ch.isDigit() || ch.unicode() > '9') {
            if (ch != QLatin1Char('-') && !(type == vtFloat && ch == QLatin1Char('.')))
                return false;
        }
    const qsizetype minus = text.count(QLatin1Char('-'));
    if (minus > 1 || (minus == 1 && !text.startsWith(QLatin1Char('-'))))
        return false;
    bool ok = false;
    if (type == vtInteger) {
        text.toInt(&ok); // a number beyond 32 bits is no number here
        return ok;
    }
    // Only floats reach here, because the integer case has already returned.
    if (text.count(QLatin1Char('.')) > 1 || text.startsWith(QLatin1Char('.')))
        return false;
    const double value = text.toDouble(&ok);
    // A digit string too long for a double is turned away here.
    return ok && std::isfinite(value);
}

namespace {

// X rounded to an integer, a half going to the even neighbour.
double RoundHalfEvenDouble(double x)
{
    // Example: 2.5 gives floor 2, diff 0.5, 2 is even, so 2. 3.5 gives 4. -2.5 gives floor -3,
    // which is odd, so -2.
    double r = std::floor(x);
    const double diff = x - r;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0))
        r += 1.0;
    return r;
}

// The 15 significant digits of |V| and the exponent of the first (V = 0.d1d2... x 10^(Exponent + 1)).
void SignificantDigits(double v, std::string& digits, int& exponent)
{
    char buffer[64];
    // "%.14e" always gives one digit, '.', 14 digits, then 'e' and a signed exponent. Example:
    // 123.45 gives "1.23450000000000e+02", so digits is "123450000000000" and atoi("+02") is 2.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(v));
    const std::string text(buffer);
    const std::size_t e = text.find('e');
    digits = text.substr(0, 1) + text.substr(2, e - 2);
    exponent = std::atoi(text.c_str() + e + 1);
}

// Digits (no leading sign) divided by 10^Shift, rounded half to even.
std::string ShiftRoundHalfEven(const std::string& digits, int shift)
{
    // A shift of zero or less multiplies by appending zeros. A shift longer than the digits leaves
    // under one half, so the result is 0. A shift equal to the length empties kept, which then
    // rounds up from "0".
    if (shift <= 0)
        return digits + std::string(std::size_t(-shift), '0');
    if (shift > int(digits.size()))
        return "0";
    std::string kept = digits.substr(0, digits.size() - std::size_t(shift));
    const std::string dropped = digits.substr(digits.size() - std::size_t(shift));
    if (kept.empty())
        kept = "0";
    // Example: "125" shifted by 1 gives kept "12" and dropped "5", an exact half on an even digit,
    // so "12". "135" gives "14". "995" carries to "100".
    const bool over = dropped[0] > '5' || (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string::npos);
    const bool half = dropped[0] == '5' && dropped.find_first_not_of('0', 1) == std::string::npos;
    const bool odd = (kept.back() - '0') % 2 == 1;
    if (over || (half && odd)) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[std::size_t(i)] == '9')
            kept[std::size_t(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[std::size_t(i)];
    }
    return kept;
}

// The rounding is done on the 15 decimal digits, not on the binary value. Example: 1.005 with
// Decimal 2 gives digits "100500000000000" and exponent 0, so the shift is 12. The dropped part is
// an exact half, the kept "100" ends even, and the result is "1.00".
QString FormatFixed(double value, int decimal)
{
    if (value == 0)
        return decimal > 0 ? QStringLiteral("0.") + QString(decimal, QLatin1Char('0')) : QStringLiteral("0");
    std::string digits;
    int exponent = 0;
    SignificantDigits(value, digits, exponent);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    // Example: 1e20 gives the mantissa "1.00000000000000", trimmed to "1", so the result is
    // "1E+20".
    if (exponent >= 15) {
        // More whole digits than the precision: the scientific form.
        std::string mantissa = digits.substr(0, 1) + "." + digits.substr(1);
        while (mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.back() == '.')
            mantissa.pop_back();
        return sign + QString::fromStdString(mantissa) + QStringLiteral("E+") + QString::number(exponent);
    }
    // Value = digits x 10^(exponent - 14); keep Decimal fractional digits.
    std::string kept = ShiftRoundHalfEven(digits, 14 - exponent - decimal);
    // Strips leading zeros but always keeps at least one character.
    kept.erase(0, std::min(kept.find_first_not_of('0'), kept.size() - 1));
    // Pads so that one whole digit precedes the decimals. Example: kept "5" with Decimal 2 becomes
    // "005", which gives "0.05".
    if (int(kept.size()) <= decimal)
        kept.insert(0, std::size_t(decimal + 1) - kept.size(), '0');
    QString text = QString::fromStdString(kept);
    if (decimal > 0)
        text.insert(text.size() - decimal, QLatin1Char('.'));
    // A value that rounds to zero loses its sign. Example: -0.05 with Decimal 1 gives shift 15,
    // kept "0", dropped an exact half, so "0.0" and not "-0.0".
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    return zero ? text : sign + text;
}

} // namespace

// Infinities and NaN take Qt's own text. Integers are rounded half to even, then printed without
// decimals; 400 bytes hold the widest double.
QString FormatNumber(double value, TKvValueType type, int decimal)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (type == vtFloat)
        return FormatFixed(value, std::max(0, decimal));
    const double whole = RoundHalfEvenDouble(value);
    char buffer[400];
    // A negative zero, such as from -0.0, is printed as "0" and never as "-0".
    std::snprintf(buffer, sizeof buffer, "%.0f", whole == 0 ? 0.0 : whole);
    return QString::fromLatin1(buffer);
}

// Example with limits 10 to 100: typed 5 clamps to 10 without a rewrite, since "5" may still
// become "50". Typed 500 clamps to 100 and is rewritten. With limits -100 to -10: typed -5 is
// kept, and typed -500 is rewritten to -100.
bool NumberNeedsRewrite(double typed, double clamped, double minValue, double maxValue)
{
    const bool bothNegative = clamped < 0 && typed < 0;
    return (bothNegative && clamped > typed) || (!bothNegative && clamped < typed) || (minValue > 0 && typed < 0) ||
           (maxValue < 0 && typed > 0);
}

// ---- TKvCustomEdit

TKvCustomEdit::TKvCustomEdit(TComponent* owner) : TCustomMaskEdit(owner)
{
    SetControlStyle(ControlStyle() | csOpaque);
}

TKvCustomEdit::~TKvCustomEdit()
{
    // The menus go while the edit is whole: an open one lets go of its windows.
    if (popupMenu_)
        popupMenu_->RemoveFreeNotification(this);
    // The own menu is created with this edit as owner and is freed here, before the base
    // destructor runs.
    delete contextMenu_;
    contextMenu_ = nullptr;
}

void TKvCustomEdit::SetPopupMenu(TKvMenu* menu)
{
    SetComponentReference(this, popupMenu_, menu);
}

// Clears the pointer to whichever menu is being destroyed, so a stale menu is never popped up or
// deleted.
void TKvCustomEdit::Notification(TComponent* component, TOperation operation)
{
    TCustomMaskEdit::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == popupMenu_)
        popupMenu_ = nullptr;
    if (component == contextMenu_)
        contextMenu_ = nullptr;
}

// Example: height 20 and font height 12 give a top of (20 - 12 - 4) / 2 = 2.
void TKvCustomEdit::UpdateEditRect()
{
    const int fontHeight = QFontMetrics(Font().ToQFont()).height();
    TRect r = ClientRect();
    r.Top = EditRectTop(Height(), fontHeight);
    Perform(EM_SETRECT, 0, reinterpret_cast<std::intptr_t>(&r));
}

void TKvCustomEdit::AddMenuItem(const QString& caption, void (TCustomEdit::*operation)(), bool enabled)
{
    TKvMenuItem* item = contextMenu_->Items()->Add();
    item->SetCaption(caption);
    item->SetEnabled(enabled);
    // Separators pass no operation and get no handler. The QPointer makes a click that arrives
    // after the edit is gone do nothing.
    if (operation) {
        QPointer<TKvCustomEdit> edit(this);
        item->OnClick = [edit, operation](TObject*) {
            if (edit)
                (edit.data()->*operation)();
        };
    }
}

// The menu is rebuilt on every right click, so each item's enabled state matches the current
// selection, clipboard and read-only state.
void TKvCustomEdit::BuildContextMenu()
{
    delete contextMenu_;
    contextMenu_ = new TKvMenu(this);
    int start = 0, end = 0;
    Perform(EM_GETSEL, reinterpret_cast<std::intptr_t>(&start), reinterpret_cast<std::intptr_t>(&end));
    const bool selected = start < end;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const bool clipboardText = clipboard && !clipboard->text().isEmpty();
    const int length = int(Text().size());
    AddMenuItem(QStringLiteral("撤销"), &TCustomEdit::Undo, CanUndo());
    AddMenuItem(QStringLiteral("-"), nullptr, true);
    AddMenuItem(QStringLiteral("剪切"), &TCustomEdit::CutToClipboard, selected && !readOnly_);
    AddMenuItem(QStringLiteral("复制"), &TCustomEdit::CopyToClipboard, selected);
    AddMenuItem(QStringLiteral("粘贴"), &TCustomEdit::PasteFromClipboard, clipboardText && !readOnly_);
    AddMenuItem(QStringLiteral("删除"), &TCustomEdit::ClearSelection, selected && !readOnly_);
    AddMenuItem(QStringLiteral("-"), nullptr, true);
    // "Select all" is disabled when the whole text is already selected. That includes an empty
    // edit, where start, end and length are all 0.
    AddMenuItem(QStringLiteral("全选"), &TCustomEdit::SelectAll, !(start == 0 && end == length));
}

void TKvCustomEdit::OpenContextMenu(std::intptr_t lParam)
{
    TPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // From the keyboard: the centre of the edit.
    if (at.x() < 0 || at.y() < 0)
        at = ClientToScreen(TPoint(0, 0)) + TPoint(Width() / 2, Height() / 2);
    // The program's menu wins; the edit builds its own only when there is none.
    if (popupMenu_) {
        popupMenu_->Popup(at);
        return;
    }
    BuildContextMenu();
    contextMenu_->Popup(at);
}

void TKvCustomEdit::WndProc(TMessage& message)
{
    switch (message.Msg) {
    // The message is consumed here, so the base edit's default menu never opens.
    case WM_CONTEXTMENU: OpenContextMenu(message.LParam); return;
    case WM_SETFOCUS:
        // The base handles focus first; only then is the text selected.
        TCustomMaskEdit::WndProc(message);
        if (AutoSelect)
            SelectAll();
        return;
    case WM_CHAR: {
        const auto ch = static_cast<char16_t>(message.WParam);
        if (ch == 13 || ch == 27) {
            // Enter and Esc are the form's: its default or cancel button acts; the text never sees them.
            QChar copy(ch);
            QPointer<TKvCustomEdit> guard(this);
            FireEvent(OnKeyPress, this, copy);
            // A key handler may destroy the edit, so nothing touches it after that.
            if (!guard)
                return;
            if (TCustomForm* form = GetParentForm(this))
                form->Perform(CM_DIALOGKEY, ch, message.LParam);
            return;
        }
        // Read-only drops every character, Backspace included. Delete arrives as WM_KEYDOWN, which
        // is blocked below.
        if (readOnly_)
            return;
        TCustomMaskEdit::WndProc(message);
        return;
    }
    case WM_KEYDOWN:
        if (readOnly_ && message.WParam == VK_DELETE)
            return;
        TCustomMaskEdit::WndProc(message);
        return;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
        if (readOnly_)
            return;
        TCustomMaskEdit::WndProc(message);
        return;
    case WM_SETFONT:
        TCustomMaskEdit::WndProc(message);
        // MAKELPARAM(2, 0) sets a left margin of 2 and a right margin of 0, applied again after
        // each font change.
        Perform(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 0));
        return;
    default: TCustomMaskEdit::WndProc(message);
    }
}

// ---- TKvSkinEdit

TKvSkinEdit::TKvSkinEdit(TComponent* owner) : TKvCustomEdit(owner), TKvSkinControlClient(this)
{
    DoubleBuffered = true;
    RequestSkin(QStringLiteral("Edit"));
    TFont font;
    font.Name = QStringLiteral("宋体");
    font.Color = clBlack;
    font.SetSize(9);
    SetFont(font);
    SetHeight(20);
    Perform(CM_BORDERCHANGED);
}

void TKvSkinEdit::SetAlignment(TAlignment value)
{
    if (value == alignment_)
        return;
    alignment_ = value;
    SetTextAlignment(value);
}

// This, together with WM_SIZE, is where the formatting rectangle is computed again.
void TKvSkinEdit::SetParent(TWinControl* parent)
{
    TKvCustomEdit::SetParent(parent);
    if (parent)
        UpdateEditRect();
}

// Invalidates four strips just outside the client area, in client coordinates. They cover the
// two-pixel border that NCCalcSize reserves.
void TKvSkinEdit::RedrawFrame()
{
    if (!Parent())
        return;
    InvalidateRect(Rect(-2, -2, Width(), 0));
    InvalidateRect(Rect(-2, ClientHeight(), Width(), ClientHeight() + 2));
    InvalidateRect(Rect(-2, 0, 0, ClientHeight()));
    InvalidateRect(Rect(ClientWidth(), 0, ClientWidth() + 2, ClientHeight()));
}

// Shrinking by 2 on every side leaves room for the outer and inner rings that NCPaint draws.
void TKvSkinEdit::NCCalcSize(TRect& rect) { rect = rect.Inflate(-2, -2); }

// Renders only the parent's background over a strip from one pixel left of the edit to one pixel
// past its right side. It reads each corner there. The parent's colour is used when the parent is
// missing, the point lies outside it, or the pixel is transparent.
std::array<TColor, 4> TKvSkinEdit::ParentCornerColors() const
{
    const TColor fallback = Parent() ? ColorToRGB(Parent()->Color()) : ColorToRGB(Color());
    std::array<TColor, 4> colors{fallback, fallback, fallback, fallback};
    QWidget* parent = parentWidget();
    if (!parent)
        return colors;
    // The parent's own painting (its background, not its children) around the edit.
    const QRect area(x() - 1, y(), Width() + 3, Height());
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    parent->render(&image, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
    const QPoint at[4] = {{0, 0}, {Width() + 2, 0}, {Width() + 2, Height() - 1}, {0, Height() - 1}};
    for (int i = 0; i < 4; ++i) {
        const QPoint p = at[i] + area.topLeft();
        const QRgb pixel = image.pixel(at[i]);
        if (parent->rect().contains(p) && qAlpha(pixel) != 0)
            colors[std::size_t(i)] = ColorFromRgb(pixel);
    }
    return colors;
}

void TKvSkinEdit::NCPaint(TCanvas& canvas)
{
    TKvControlSkinManager* image = SkinManager();
    if (!image)
        return;
    const int w = Width(), h = Height();
    // The ring colours come from fixed pixels of the skin image, one pair for the hot look and one
    // for the normal look.
    const TColor outer = hot_ ? image->GetPixel(32, 4) : image->GetPixel(1, 4);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = outer;
    canvas.FrameRect(Rect(0, 0, w, h));
    if (hot_) {
        canvas.Brush.Color = image->GetPixel(33, 4);
        canvas.FrameRect(Rect(1, 1, w - 1, h - 1));
        return;
    }
    // Only the normal look mixes each outer corner half and half with the parent's colour behind
    // it; the hot look returns above with square corners.
    const std::array<TColor, 4> p = ParentCornerColors();
    canvas.SetPixel(0, 0, BlendColor(outer, p[0], 50));
    canvas.SetPixel(w - 1, 0, BlendColor(outer, p[1], 50));
    canvas.SetPixel(w - 1, h - 1, BlendColor(outer, p[2], 50));
    canvas.SetPixel(0, h - 1, BlendColor(outer, p[3], 50));
    canvas.Brush.Color = clWhite;
    canvas.FrameRect(Rect(1, 1, w - 1, h - 1));
}

void TKvSkinEdit::MouseEnter()
{
    // The state is set before the repaint so that NCPaint picks the new look.
    hot_ = true;
    RedrawFrame();
    TKvCustomEdit::MouseEnter();
}

void TKvSkinEdit::MouseLeave()
{
    hot_ = false;
    RedrawFrame();
    TKvCustomEdit::MouseLeave();
}

void TKvSkinEdit::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_SIZE:
        TKvCustomEdit::WndProc(message);
        // The base resizes first; the text line is then centred again for the new height.
        UpdateEditRect();
        RedrawFrame();
        return;
    case WM_KVSKINCHANGED:
        // The client colour comes from the skin managers when any exist; otherwise the edit keeps
        // its own colour.
        SetColor(SkinManagers ? SkinManagers->GetClientColor() : Color());
        RedrawFrame();
        return;
    default: TKvCustomEdit::WndProc(message);
    }
}

// ---- TKvSkinNumEdit

TKvSkinNumEdit::TKvSkinNumEdit(TComponent* owner) : TKvSkinEdit(owner)
{
    // Written under the guard, so Change does not treat it as typing; value_ is already 0.
    SetTextGuarded(QStringLiteral("0"));
    SetBounds(Left(), Top(), 120, 20);
}

void TKvSkinNumEdit::SetTextGuarded(const QString& text)
{
    setTextGuard_ = true;
    // The scope guard lowers the flag even if SetText throws.
    const auto restore = qScopeGuard([this] { setTextGuard_ = false; });
    TCustomEdit::SetText(text);
}

void TKvSkinNumEdit::SetValue(double x)
{
    // Example: with limits 0 to 255, SetValue(300) stores 255 and shows "255".
    value_ = ClampValue(x);
    SetTextGuarded(FormatNumber(value_, valueType_, decimal_));
}

bool TKvSkinNumEdit::IsAllowedKey(QChar key) const
{
    const char16_t c = key.unicode();
    const bool separator = valueType_ == vtFloat && c == u'.';
    // Control characters below 32 pass, such as Backspace (8), but Enter (13) does not.
    const bool allowed = c == u'-' || (c >= u'0' && c <= u'9') || separator || (c < 32 && c != 13);
    if (!allowed)
        return false;
    const QString text = Text();
    // '.' and '-' are checked against the whole text, selected or not. A '-' may be typed
    // anywhere; IsValidNumberText then rejects a misplaced one.
    if (separator && text.contains(QLatin1Char('.')))
        return false;
    if (c == u'-' && text.contains(QLatin1Char('-')))
        return false;
    return true;
}

void TKvSkinNumEdit::KeyPress(QChar& key)
{
    if (!IsAllowedKey(key)) {
        key = QChar();
        MessageBeep(MB_OK);
    }
    TKvSkinEdit::KeyPress(key);
}

void TKvSkinNumEdit::KeyDown(unsigned short& key, TShiftState shift)
{
    QPointer<TKvSkinNumEdit> guard(this);
    TKvSkinEdit::KeyDown(key, shift);
    // The base may run handlers that destroy the edit. Stepping goes through SetValue, so with a
    // maximum of 255 and Increment 1, Up at 255 stays at 255.
    if (!guard || !SupportUpDownKeys)
        return;
    if (key == VK_UP)
        SetValue(value_ + Increment);
    else if (key == VK_DOWN)
        SetValue(value_ - Increment);
}

void TKvSkinNumEdit::Change()
{
    // This is the Change that the rewrite below triggers: it fires no event, and the outer call
    // fires it once.
    if (reformatGuard_)
        return;
    // Text set by the edit itself does not re-derive the value. Invalid text, such as "" or "-",
    // leaves value_ as it was.
    if (!setTextGuard_ && IsValidText()) {
        const QString text = Text();
        const double typed = valueType_ == vtFloat ? text.toDouble() : double(text.toInt());
        const double clamped = ClampValue(typed);
        if (clamped != value_)
            value_ = clamped;
        if (NumberNeedsRewrite(typed, clamped, minValue_, maxValue_)) {
            reformatGuard_ = true;
            const auto restore = qScopeGuard([this] { reformatGuard_ = false; });
            TCustomEdit::SetText(FormatNumber(clamped, valueType_, decimal_));
        }
    }
    TKvSkinEdit::Change();
}

void TKvSkinNumEdit::WndProc(TMessage& message)
{
    if (message.Msg != WM_KILLFOCUS) {
        TKvSkinEdit::WndProc(message);
        return;
    }
    QPointer<TKvSkinNumEdit> guard(this);
    TKvSkinEdit::WndProc(message);
    if (!guard)
        return;
    // Example: limits 10 to 100 and typed "5" hold a value of 10; leaving the edit shows "10".
    SetTextGuarded(FormatNumber(value_, valueType_, decimal_));
    if (valueType_ != vtFloat)
        return;
    // The text shows Decimal digits; the value follows what is shown.
    const double shown = Text().toDouble();
    if (shown != value_) {
        value_ = shown;
        TKvSkinEdit::Change();
    }
}

// ---- TKvPasswordEdit

TKvPasswordEdit::TKvPasswordEdit(TComponent* owner) : TKvSkinEdit(owner)
{
    TFont font = Font();
    font.Name = QStringLiteral("宋体");
    font.SetSize(10);
    SetFont(font);
    // This goes through the override below, which lowers the guard, because EM_SETPASSWORDCHAR is
    // refused while the guard is raised.
    SetPasswordChar(QLatin1Char('*'));
}

TKvPasswordEdit::~TKvPasswordEdit()
{
    // The timer is stopped only when focus left it running.
    if (timerRunning_)
        KillTimer(kNoiseTimer);
}

QString TKvPasswordEdit::GetText() const
{
    auto* self = const_cast<TKvPasswordEdit*>(this);
    const bool saved = textGuard_;
    self->textGuard_ = false;
    // The saved state is restored, not forced to true, so nested reads stay correct. The return
    // value is built before restore runs, so the read happens while the guard is lowered.
    const auto restore = qScopeGuard([self, saved] { self->textGuard_ = saved; });
    return TCustomEdit::Text();
}

void TKvPasswordEdit::SetText(const QString& text)
{
    textGuard_ = false;
    // Unlike the other accessors, this one always raises the guard again afterwards.
    const auto restore = qScopeGuard([this] { textGuard_ = true; });
    TCustomEdit::SetText(text);
}

QChar TKvPasswordEdit::PasswordChar() const { return TCustomMaskEdit::PasswordChar(); }

void TKvPasswordEdit::SetPasswordChar(QChar ch)
{
    const bool saved = textGuard_;
    textGuard_ = false;
    const auto restore = qScopeGuard([this, saved] { textGuard_ = saved; });
    TCustomMaskEdit::SetPasswordChar(ch);
}

void TKvPasswordEdit::NoiseTick()
{
    // bounded(32767) gives 0 to 32766, which NoiseKey maps to 48 to 90. WM_CHAR messages carrying
    // KF_SELFSENT are dropped in WndProc.
    PostSelfKey(NoiseKey(int(QRandomGenerator::global()->bounded(32767))));
}

// Key releases are swallowed: the inherited KeyUp is never called.
void TKvPasswordEdit::KeyUp(unsigned short&, TShiftState) {}

void TKvPasswordEdit::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case EM_SETPASSWORDCHAR:
    case WM_CUT:
    case WM_COPY:
        // While the guard is raised, reads of the text, password-character changes, cut and copy
        // return 0 and do nothing. Only this class's own accessors lower the guard.
        if (textGuard_) {
            message.Result = 0;
            return;
        }
        break;
    case WM_CHAR:
        // The edit's own noise never reaches the text nor OnKeyPress.
        if (message.LParam & KF_SELFSENT)
            return;
        break;
    case WM_TIMER: NoiseTick(); return;
    case WM_SETFOCUS: {
        QPointer<TKvPasswordEdit> guard(this);
        TKvSkinEdit::WndProc(message);
        if (!guard)
            return;
        // The noise timer starts only after the base has taken the focus and the edit still
        // exists.
        SetTimer(kNoiseTimer, kNoiseInterval);
        timerRunning_ = true;
        return;
    }
    case WM_KILLFOCUS: {
        QPointer<TKvPasswordEdit> guard(this);
        TKvSkinEdit::WndProc(message);
        if (!guard)
            return;
        // It stops on losing the focus, so noise is typed only while the edit has the focus.
        KillTimer(kNoiseTimer);
        timerRunning_ = false;
        return;
    }
    default: break;
    }
    TKvSkinEdit::WndProc(message);
}
