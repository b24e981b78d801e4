// The message box of the program: a small modal window in the skinned frame with an icon, the text and skinned
// buttons, built in code for each call (TMsgForm) and freed when it closes. Its layout is a plain function.
#pragma once

#include <QSize>
#include <QWidget>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "ExtImage.h"
#include "Forms.h"
#include "KvEdits.h"
#include "KvFrmSkin.h"
#include "KvSpeedButton.h"
#include "StdCtrls.h"

enum TMsgDlgType : std::uint8_t { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};
constexpr int kMsgDlgBtnCount = 11;

// A set of buttons, bit n for button n: TMsgDlgButtons{mbYes, mbNo}.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn b : buttons)
            bits_ = std::uint16_t(bits_ | (1u << b));
    }
    constexpr bool Contains(TMsgDlgBtn b) const { return bits_ & (1u << b); }
    constexpr std::uint16_t Bits() const { return bits_; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr bool operator==(const TMsgDlgButtons&) const = default;

private:
    std::uint16_t bits_ = 0;
};

// ---- the texts and results

QString MsgDlgCaption(TMsgDlgType type);          // "警告", "错误", "信息", "确认"; the application's title
QString MsgDlgButtonCaption(TMsgDlgBtn button);  // "是(&Y)", ..., "帮助(&H)"
QString MsgDlgButtonName(TMsgDlgBtn button);     // "Yes", ..., "Help"
TModalResult MsgDlgModalResult(TMsgDlgBtn button); // mrNone for Help
unsigned MsgDlgBeep(TMsgDlgType type);           // the beep before MessageBoxOwned shows it

// ---- the layout

// Margins, spacings and button sizes from the average character size (cx, cy), rounding to the nearest.
struct TMsgDlgMetrics {
    int horzMargin;
    int vertMargin;
    int horzSpacing;
    int vertSpacing;
    int buttonWidth; // the least
    int buttonHeight;
    int buttonSpacing;
};
TMsgDlgMetrics MessageDialogMetrics(int cx, int cy);

struct TMsgDlgLayout {
    int clientWidth = 0;
    int clientHeight = 0;
    int buttonWidth = 0;
    TRect icon;                 // empty without an icon
    TRect label;                // where the text shows, also when it scrolls
    bool scrolls = false;       // the text is taller than the room: it scrolls
    std::vector<TRect> buttons; // in the order of the set; each ButtonHeight high
};
// The dialog for a text of TextSize, the measured widths of its buttons (caption + 35 from the cache) and the
// speed button's own height. A dialog that would be taller than MaxClientHeight shows as much of the text as fits
// and scrolls it, in a place ScrollerWidth wider than the text.
TMsgDlgLayout LayoutMessageDialog(int cx, int cy, bool hasIcon, QSize textSize, const std::vector<int>& cachedWidths,
                                  int buttonHeight, bool rightToLeft,
                                  int maxClientHeight = std::numeric_limits<int>::max(), int scrollerWidth = 0);

// The screen a box is laid out for: its text wraps at half the screen's width (a word longer than that inside the
// word), and the box is no taller than the screen's available height.
struct TMsgDlgScreen {
    QRect geometry;
    QRect available;
};
// The screen the window is on; the primary screen for none.
TMsgDlgScreen MsgDlgScreenOf(const QWidget* window);
// How much wider than its text the memo is that scrolls a text taller than the screen allows.
int MsgDlgScrollerWidth();

// The process-wide widths of the button captions (+ 35), 0 while not yet measured.
const std::array<int, kMsgDlgBtnCount>& MsgDlgButtonWidths();

// The text Ctrl+C copies: dividers of 27 "-" and CR LF around caption, text and the button captions (each with
// three spaces after it, "&" removed).
QString MessageDialogCopyText(const QString& caption, const QString& text, const std::vector<QString>& buttonCaptions);

// ---- the dialog

class TMsgForm : public TForm {
public:
    explicit TMsgForm(TComponent* owner);

    TKvFrmSkin* FrameSkin() const { return frameSkin_; }
    // The label holds the text; it shows it unless the text scrolls in the Scroller, a read-only skinned memo.
    TLabel* Message() const { return message_; }
    TKvMemo* Scroller() const { return scroller_; }
    TMsgDlgButtons Buttons() const { return buttons_; }
    void SetButtons(TMsgDlgButtons buttons) { buttons_ = buttons; }
    // The button of that kind, nullptr when the set has none.
    TKvSpeedButton* Button(TMsgDlgBtn button) const;

    int HelpContext = 0;
    QString HelpFile;
    bool ShowHint = false;

    // Shows the form modally, nothing more.
    TModalResult ShowModal() { return TForm::ShowModal(); }

    void SetMessageLabel(TLabel* label) { message_ = label; }
    void SetScroller(TKvMemo* memo) { scroller_ = memo; }
    void ButtonClick(TObject* sender);
    void CopyToClipboard();

private:
    void KeyHandler(unsigned short& key, TShiftState shift);

    TKvFrmSkin* frameSkin_;
    TLabel* message_ = nullptr;
    TKvMemo* scroller_ = nullptr;
    TMsgDlgButtons buttons_;
};

// Builds the dialog for a screen without showing it.
std::unique_ptr<TMsgForm> CreateMessageDialog(const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                                              const TMsgDlgScreen& screen = MsgDlgScreenOf(nullptr));

// Builds, shows modally above OwnerWnd and frees the dialog; returns the modal result (mrCancel when closed
// without a button). A non-empty Caption replaces the type's; X and Y at or above 0 place it, else Position. It is
// laid out for the screen it is placed on, else its owner's; closed, it gives the keys to its owner.
TModalResult ShowMessageDialog(QWidget* ownerWnd, const QString& msg, const QString& caption, TMsgDlgType dlgType,
                               TMsgDlgButtons buttons, bool showHint, int helpCtx, const QString& helpFile,
                               TPosition position, int x, int y);
// Beeps by type, then the dialog centred on the screen.
TModalResult MessageBoxOwned(QWidget* ownerWnd, const QString& msg, const QString& caption, TMsgDlgType dlgType,
                             TMsgDlgButtons buttons);
// The common entry: owned by the active form once there is a main form (with none active, by the modal or the
// main form).
TModalResult MsgBox(const QString& msg, const QString& caption, TMsgDlgType dlgType, TMsgDlgButtons buttons);
// Makes this box the application's exception box: the exception's message as an error ("错误", an error icon and
// "确定"), over the form whose handler raised it.
void UseMessageDialogForExceptions();
// No beep, the type's caption, owned by the active form.
TModalResult MessageDlgPos(const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx, int x, int y);
void ShowMessagePos(const QString& msg, int x, int y);
void ShowMessage(const QString& msg);
