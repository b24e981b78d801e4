/*
 * Builds and runs modal message boxes from a dialog kind and a set of buttons. A fixed button
 * table supplies each button's component name, caption and modal result, and dialog-unit metrics
 * come from the font's average letter size. CreateMessageDialog measures the message and the
 * button captions, asks LayoutMessageDialog (a pure calculation) for every rectangle, and creates
 * the icon, the wrapped label (or a read-only memo when the text is too tall) and the buttons.
 * ShowMessageDialog applies the caller's caption, help and position and runs the form modally.
 * MsgBox, MessageDlgPos and ShowMessage differ only in the owner and position they pass. The form
 * copies itself with Ctrl+C, closes on Esc, and clicks OK or Yes on Enter or Space.
 */
#include "KvMsgDlgs.h"

#include <QApplication>
#include <QClipboard>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <algorithm>

#include "Exception.h"
#include "MessageBeep.h"
#include "PngImage.h"

namespace {

// Each row gives a component name that Button() searches by, a caption, and the modal result
// returned for the button.
struct ButtonKind {
    const char* name;
    const char* caption;
    TModalResult result;
};

// The rows are indexed by TMsgDlgBtn in enum order. Help has mrNone, so ButtonClick treats it
// apart.
const ButtonKind kButtons[kMsgDlgBtnCount] = {
    {"Yes", "是(&Y)", mrYes},          {"No", "否(&N)", mrNo},           {"OK", "确定", mrOk},
    {"Cancel", "取消", mrCancel},      {"Abort", "终止(&A)", mrAbort},   {"Retry", "重试(&R)", mrRetry},
    {"Ignore", "忽略(&I)", mrIgnore},  {"All", "全部(&A)", mrAll},       {"NoToAll", "全否(&O)", mrNoToAll},
    {"YesToAll", "全是(&A)", mrYesToAll}, {"Help", "帮助(&H)", mrNone},
};

// Twenty-seven dashes and a CRLF separate the sections of the copied text.
const QString kDivider = QString(27, QLatin1Char('-')) + QStringLiteral("\r\n");

std::array<int, kMsgDlgBtnCount>& ButtonWidths()
{
    // A measured width per button kind, where 0 means not measured yet. It is shared by every
    // dialog for the life of the program.
    static std::array<int, kMsgDlgBtnCount> widths{};
    return widths;
}

// A x B / C rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c)
{
    // For example, MulDiv(10, 7, 4) = 17.5: the product is 140, and (140 + 4) / 8 = 18; with −140
    // the result is (−144) / 8 = −18.
    const long long product = 2LL * a * b;
    const long long rounded = product >= 0 ? (product + c) / (2LL * c) : (product - c) / (2LL * c);
    return int(rounded);
}

QString ApplicationTitle()
{
    if (Application && !Application->Title.isEmpty())
        return Application->Title;
    return QCoreApplication::applicationName();
}

// The application's font as the dialog's: its family at its size in pixels.
TFont ApplicationFont()
{
    const QFont font = QApplication::font();
    TFont out;
    out.Name = font.family();
    // Pixel sizes are kept as they are; point sizes are converted at 96 dpi, so 9 pt becomes 12
    // pixels.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    // A negative height is a character height rather than a cell height, and it is never below one
    // pixel.
    out.Height = -std::max(1, pixels);
    // The form font is white; the label and the buttons use a black copy.
    out.Color = clWhite;
    return out;
}

QStyle::StandardPixmap IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    // Confirmation and custom kinds both map to the question icon, but a custom dialog shows no
    // icon at all.
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

// A scrolled text's memo around the text: the "Edit" frame (3 pixels left, 2 right), the edit's margin of 1 pixel
// on either side and its caret, and the vertical scroll bar.
constexpr int kScrollerWidth = 3 + 2 + 2 * 1 + 1 + 16;

// The message wraps at its width; a word wider than that (a path, an address) breaks inside the word, as in an edit
// control, so that no line makes the box wider than the room it was measured for.
constexpr unsigned kMessageBreaks = DT_WORDBREAK | DT_EDITCONTROL;

// The message label draws its text broken as it was measured.
class TMsgLabel : public TLabel {
public:
    using TLabel::TLabel;

protected:
    // The break flags are added so the drawn lines match the ones CreateMessageDialog measured.
    void DoDrawText(TRect& r, unsigned flags) override { TLabel::DoDrawText(r, flags | kMessageBreaks); }
};

} // namespace

// ---- the texts and results

QString MsgDlgCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("警告");
    case mtError: return QStringLiteral("错误");
    case mtInformation: return QStringLiteral("信息");
    case mtConfirmation: return QStringLiteral("确认");
    // A custom dialog is titled with the application's title, or its name when the title is empty.
    default: return ApplicationTitle();
    }
}

// Captions are stored as UTF-8; names are plain ASCII and read as Latin-1.
QString MsgDlgButtonCaption(TMsgDlgBtn button) { return QString::fromUtf8(kButtons[button].caption); }

QString MsgDlgButtonName(TMsgDlgBtn button) { return QString::fromLatin1(kButtons[button].name); }

TModalResult MsgDlgModalResult(TMsgDlgBtn button) { return kButtons[button].result; }

unsigned MsgDlgBeep(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
    // Warning and error play the same sound.
    case mtError: return MB_ICONHAND;
    case mtInformation: return MB_ICONASTERISK;
    case mtConfirmation: return MB_ICONEXCLAMATION;
    default: return MB_OK;
    }
}

// ---- the layout

TMsgDlgMetrics MessageDialogMetrics(int cx, int cy)
{
    // Horizontal values are in quarters of cx and vertical ones in eighths of cy. With cx 7 and cy
    // 16, MulDiv(8, 7, 4) = 14, MulDiv(8, 16, 8) = 16, and the button width MulDiv(50, 7, 4)
    // rounds 87.5 to 88.
    return {MulDiv(8, cx, 4),  MulDiv(8, cy, 8),  MulDiv(10, cx, 4), MulDiv(10, cy, 8),
            MulDiv(50, cx, 4), MulDiv(14, cy, 8), MulDiv(4, cx, 4)};
}

TMsgDlgLayout LayoutMessageDialog(int cx, int cy, bool hasIcon, QSize textSize, const std::vector<int>& cachedWidths,
                                  int buttonHeight, bool rightToLeft, int maxClientHeight, int scrollerWidth)
{
    const TMsgDlgMetrics m = MessageDialogMetrics(cx, cy);
    TMsgDlgLayout out;
    out.buttonWidth = m.buttonWidth;
    // Every button gets the widest of the metric width and the measured widths, so they are all
    // equal.
    for (int width : cachedWidths)
        out.buttonWidth = std::max(out.buttonWidth, width);
    int textWidth = textSize.width(), textHeight = textSize.height();
    const int aroundText = m.buttonHeight + m.vertSpacing + 2 * m.vertMargin + 30;
    // The text, or the 32-pixel icon if taller, plus the fixed room must fit. With a maximum of
    // 700, surrounding room of 100 and text 650 high, 750 > 700, so the text scrolls at a height
    // of 600.
    if (std::max(textHeight, hasIcon ? 32 : 0) + aroundText > maxClientHeight) {
        // What does not fit scrolls: the text gets the room that is left, at least a line.
        out.scrolls = true;
        textHeight = std::max(cy, maxClientHeight - aroundText);
        textWidth += scrollerWidth;
    }
    int blockWidth = textWidth, blockHeight = textHeight;
    if (hasIcon) {
        blockWidth += 32 + m.horzSpacing;
        blockHeight = std::max(blockHeight, 32);
    }
    const int n = int(cachedWidths.size());
    // For example, two buttons of 88 with a spacing of 4 form a group 180 wide.
    const int groupWidth = n > 0 ? n * out.buttonWidth + (n - 1) * m.buttonSpacing : 0;
    out.clientWidth = std::max(blockWidth, groupWidth) + 2 * m.horzMargin + 10;
    out.clientHeight = blockHeight + aroundText;
    if (hasIcon)
        out.icon = Bounds(m.horzMargin + 5, (out.clientHeight - 44) / 2, 32, 32);
    // With an icon, the label starts after the icon and the spacing; without one it starts at the
    // margin plus 5.
    int labelLeft = blockWidth - textWidth + m.horzMargin + 5;
    // Right to left mirrors only the label; the icon and the buttons keep their places.
    if (rightToLeft)
        labelLeft = out.clientWidth - labelLeft - textWidth;
    out.label = Bounds(labelLeft, (out.clientHeight - textHeight) / 2, textWidth, textHeight);
    int left = (out.clientWidth - groupWidth) / 2;
    for (int i = 0; i < n; ++i) {
        // Buttons sit 15 pixels above the bottom, centred as a group, in the order of
        // cachedWidths.
        out.buttons.push_back(Bounds(left, out.clientHeight - buttonHeight - 15, out.buttonWidth, buttonHeight));
        left += out.buttonWidth + m.buttonSpacing;
    }
    return out;
}

static TMsgDlgScreen ScreenRects(const QScreen* screen)
{
    // A null screen falls back to the primary screen, and to a fixed rectangle when there is no
    // screen at all.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768)};
    return {screen->geometry(), screen->availableGeometry()};
}

TMsgDlgScreen MsgDlgScreenOf(const QWidget* window) { return ScreenRects(window ? window->screen() : nullptr); }

int MsgDlgScrollerWidth() { return kScrollerWidth; }

const std::array<int, kMsgDlgBtnCount>& MsgDlgButtonWidths() { return ButtonWidths(); }

QString MessageDialogCopyText(const QString& caption, const QString& text, const std::vector<QString>& buttonCaptions)
{
    QString buttons;
    for (const QString& c : buttonCaptions)
        buttons += QString(c).remove(QLatin1Char('&')) + QStringLiteral("   ");
    const QString crlf = QStringLiteral("\r\n");
    return kDivider + caption + crlf + kDivider + text + crlf + kDivider + buttons + crlf + kDivider;
}

// ---- TMsgForm

TMsgForm::TMsgForm(TComponent* owner) : TForm(owner)
{
    // The dialog takes the application's font, measured again in CreateMessageDialog.
    SetFont(ApplicationFont());
    // KeyPreview lets KeyHandler see keys before the focused button does.
    KeyPreview = true;
    frameSkin_ = new TKvFrmSkin(this);
    frameSkin_->SetBorderStyle(bsDialog);
    // The skin draws the dialog frame, so the native border is turned off.
    SetBorderStyle(bsNone);
    OnKeyDown = [this](TObject*, unsigned short& key, TShiftState shift) { KeyHandler(key, shift); };
}

TKvSpeedButton* TMsgForm::Button(TMsgDlgBtn button) const
{
    const QString name = MsgDlgButtonName(button);
    // The button is matched by the component name from the table; a kind that was not created
    // gives null.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TKvSpeedButton*>(Components(i)); b && b->Name() == name)
            return b;
    return nullptr;
}

void TMsgForm::ButtonClick(TObject* sender)
{
    const auto* button = dynamic_cast<const TKvSpeedButton*>(sender);
    if (!button)
        return;
    // Tag holds the TMsgDlgBtn set when the button was made; kinds from Yes to YesToAll close the
    // dialog with their result.
    const int kind = button->Tag;
    if (kind >= mbYes && kind <= mbYesToAll) {
        SetModalResult(MsgDlgModalResult(TMsgDlgBtn(kind)));
        return;
    }
    // Help leaves the dialog open.
    if (kind == mbHelp && HelpContext != -1)
        Application->HelpContext(HelpContext);
}

void TMsgForm::CopyToClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // With no clipboard this throws rather than copying nothing.
    if (!clipboard)
        throw Exception("无法打开剪切板");
    std::vector<QString> captions;
    // Captions are taken in component order; a missing message label contributes empty text.
    for (int i = 0; i < ComponentCount(); ++i)
        if (const auto* b = dynamic_cast<const TKvSpeedButton*>(Components(i)))
            captions.push_back(b->Caption());
    clipboard->setText(MessageDialogCopyText(Caption(), message_ ? message_->Caption() : QString(), captions));
}

void TMsgForm::KeyHandler(unsigned short& key, TShiftState shift)
{
    // Ctrl+C is consumed and beeps before it copies.
    if (shift == ssCtrl && key == 'C') {
        key = 0;
        MessageBeep(MB_OK);
        CopyToClipboard();
        return;
    }
    // Any other modifier leaves the key to the form.
    if (shift != 0)
        return;
    if (key == VK_ESCAPE) {
        // Esc never confirms: it closes as the frame's close button does.
        key = 0;
        Close();
        return;
    }
    if (key != VK_RETURN && key != VK_SPACE)
        return;
    // A button that Tab brought the focus to takes them itself.
    if (const auto* focused = dynamic_cast<const TKvSpeedButton*>(focusWidget()); focused && focused->Focused())
        return;
    key = 0;
    // Enter and Space click OK if present, else Yes, else close the dialog.
    TKvSpeedButton* target = buttons_.Contains(mbOK) ? Button(mbOK) : buttons_.Contains(mbYes) ? Button(mbYes) : nullptr;
    if (target)
        FireEvent(target->OnClick, target);
    else
        Close();
}

// ---- building and showing

std::unique_ptr<TMsgForm> CreateMessageDialog(const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                                              const TMsgDlgScreen& screen)
{
    // The form has no owner; the returned unique_ptr owns it.
    std::unique_ptr<TMsgForm> form(Create<TMsgForm>(nullptr));
    const bool rightToLeft = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    TCanvas& canvas = form->Canvas();
    canvas.Font = form->Font();

    const QSize letters = canvas.TextExtent(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // cx is the average width over 52 letters; a 364-pixel extent gives 7.
    const int cx = letters.width() / 52, cy = letters.height();

    std::vector<int> widths;
    std::vector<TKvSpeedButton*> made;
    TFont black = form->Font();
    black.Color = clBlack;
    for (int b = mbYes; b <= mbHelp; ++b) {
        const auto kind = TMsgDlgBtn(b);
        if (!buttons.Contains(kind))
            continue;
        // The cached width is set once per kind in the program, as the caption width plus 35,
        // using the font of the first dialog that shows that kind.
        int& cached = ButtonWidths()[std::size_t(b)];
        if (cached == 0) {
            TRect r = Rect(0, 0, 0, 0);
            canvas.DrawText(MsgDlgButtonCaption(kind), r, DT_CALCRECT | DT_LEFT | DT_SINGLELINE);
            cached = r.Width() + 35;
        }
        widths.push_back(cached);
        auto* button = new TKvSpeedButton(form.get());
        button->SetName(MsgDlgButtonName(kind));
        button->SetCaption(MsgDlgButtonCaption(kind));
        // ButtonClick reads this tag to find the result.
        button->Tag = b;
        button->SetFont(black);
        TMsgForm* owner = form.get();
        // The buttons belong to the form, so the raw owner pointer lives as long as they do.
        button->OnClick = [owner](TObject* sender) { owner->ButtonClick(sender); };
        made.push_back(button);
    }

    // The text wraps at half the screen width; DT_CALCRECT grows the height to fit.
    TRect textRect = Rect(0, 0, screen.geometry.width() / 2, 0);
    canvas.DrawText(msg, textRect, DT_EXPANDTABS | DT_CALCRECT | kMessageBreaks);
    const bool hasIcon = dlgType != mtCustom;
    // A dialog without buttons still reserves a 21-pixel button row.
    const int buttonHeight = made.empty() ? 21 : made.front()->Height();
    // The frame is drawn inside the window: the client is the whole window, which must fit the screen.
    const TMsgDlgLayout layout =
        LayoutMessageDialog(cx, cy, hasIcon, QSize(textRect.Width(), textRect.Height()), widths, buttonHeight,
                            rightToLeft, screen.available.height(), kScrollerWidth);

    form->SetClientSize(layout.clientWidth, layout.clientHeight);
    const QPoint middle = screen.geometry.center();
    // The form is centred on the full screen geometry, not the available area.
    form->SetBounds(middle.x() - form->Width() / 2, middle.y() - form->Height() / 2, form->Width(), form->Height());
    form->SetCaption(MsgDlgCaption(dlgType));

    if (hasIcon) {
        auto* image = new TImage(form.get());
        image->SetName(QStringLiteral("Image"));
        auto icon = std::make_unique<TPngImage>();
        icon->Image() = QApplication::style()->standardIcon(IconOf(dlgType)).pixmap(32, 32).toImage().convertToFormat(
            QImage::Format_ARGB32);
        image->Picture().SetGraphic(std::move(icon));
        image->SetBoundsRect(layout.icon);
        image->SetParent(form.get());
    }

    auto* label = new TMsgLabel(form.get());
    label->SetName(QStringLiteral("Message"));
    label->SetParent(form.get());
    label->SetWordWrap(true);
    label->SetTransparent(true);
    label->SetFont(black);
    label->SetCaption(msg);
    label->SetBoundsRect(layout.label);
    form->SetMessageLabel(label);
    // When the text scrolls, the label is hidden but kept as the message label, so copying still
    // reads the full text from it.
    if (layout.scrolls) {
        label->SetVisible(false);
        auto* memo = new TKvMemo(form.get());
        memo->SetName(QStringLiteral("Scroller"));
        memo->SetParent(form.get());
        memo->SetBoundsRect(layout.label);
        memo->Memo()->SetFont(black);
        memo->Memo()->SetReadOnly(true);
        memo->Memo()->SetText(msg);
        form->SetScroller(memo);
    }

    // made and layout.buttons share the enum order, so index i matches.
    for (std::size_t i = 0; i < made.size(); ++i) {
        made[i]->SetParent(form.get());
        made[i]->SetBoundsRect(layout.buttons[i]);
    }
    // The button set is stored on the form, so KeyHandler can choose OK or Yes.
    form->SetButtons(buttons);
    return form;
}

TModalResult ShowMessageDialog(QWidget* ownerWnd, const QString& msg, const QString& caption, TMsgDlgType dlgType,
                               TMsgDlgButtons buttons, bool showHint, int helpCtx, const QString& helpFile,
                               TPosition position, int x, int y)
{
    // The screen it is placed on, else its owner's.
    const QScreen* at = x >= 0 && y >= 0 ? QGuiApplication::screenAt(QPoint(x, y)) : nullptr;
    std::unique_ptr<TMsgForm> form =
        CreateMessageDialog(msg, dlgType, buttons, at ? ScreenRects(at) : MsgDlgScreenOf(ownerWnd));
    // Its components go from the last to the first, then the form, on every way out.
    const auto freeComponents = qScopeGuard([&form] { form->DestroyComponents(); });
    form->HelpContext = helpCtx;
    form->ShowHint = showHint;
    form->HelpFile = helpFile;
    if (!caption.isEmpty())
        form->SetCaption(caption);
    // Given coordinates override the position; it applies only when neither is given.
    if (x >= 0)
        form->SetLeft(x);
    if (y >= 0)
        form->SetTop(y);
    if (x < 0 && y < 0)
        form->Position = position;
    // The frame region is refreshed after the size and place are final.
    form->FrameSkin()->UpdateRegion();
    // The owner's window holds the dialog above it and has the keys back when it closes.
    if (ownerWnd)
        form->SetPopupParent(ownerWnd->window());
    return form->ShowModal();
}

TModalResult MessageBoxOwned(QWidget* ownerWnd, const QString& msg, const QString& caption, TMsgDlgType dlgType,
                             TMsgDlgButtons buttons)
{
    // The beep sounds before the box appears. The box is centred on screen, with no help file.
    MessageBeep(MsgDlgBeep(dlgType));
    return ShowMessageDialog(ownerWnd, msg, caption, dlgType, buttons, true, 0, QString(), poScreenCenter, -1, -1);
}

// The active form; with none active (the program is in the background), the innermost modal form, else the main
// form: a box always belongs to a window once there is a main form.
static QWidget* BoxOwner()
{
    TCustomForm* main = Application->MainForm();
    // Before a main form exists a box has no owner, and a hidden main form also gives none.
    if (!main)
        return nullptr;
    if (TCustomForm* active = Screen->ActiveForm(); active && active->isVisible())
        return active;
    if (TCustomForm* modal = TCustomForm::ModalForm())
        return modal;
    return main->isVisible() ? main : nullptr;
}

TModalResult MsgBox(const QString& msg, const QString& caption, TMsgDlgType dlgType, TMsgDlgButtons buttons)
{
    return MessageBoxOwned(BoxOwner(), msg, caption, dlgType, buttons);
}

void UseMessageDialogForExceptions()
{
    // An exception is told as every error is, in a box titled "错误", over the form whose handler raised it.
    Application->ExceptionBox = [](const QString& message, const QString&) {
        // The form that raised the exception owns the box when known; an empty caption yields the
        // mtError caption.
        QWidget* owner = Application->ExceptionForm();
        MessageBoxOwned(owner ? owner : BoxOwner(), message, QString(), mtError, {mbOK});
    };
}

TModalResult MessageDlgPos(const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx, int x, int y)
{
    // Negative coordinates leave the box centred on the screen.
    return ShowMessageDialog(Screen->ActiveForm(), msg, QString(), dlgType, buttons, true, helpCtx, QString(),
                             poScreenCenter, x, y);
}

// mtCustom gives no icon and the application's title.
void ShowMessagePos(const QString& msg, int x, int y) { MessageDlgPos(msg, mtCustom, {mbOK}, 0, x, y); }

// −1 for both coordinates centres the box.
void ShowMessage(const QString& msg) { ShowMessagePos(msg, -1, -1); }
