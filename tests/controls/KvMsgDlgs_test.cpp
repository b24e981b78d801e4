// The message box: its layout arithmetic, texts and width cache as tables; built dialogs; and the window system's
// own keys and clicks on shown dialogs (Enter, Esc, Space, the frame's close button, Ctrl+C, Help), the beeps and
// the owner.
#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvMsgBoxTest.h"
#include "KvTestWaits.h"

#include "Exception.h"
#include "KvMsgDlgs.h"
#include "MessageBeep.h"

namespace {

// The divider MessageDialogCopyText is expected to write around each part: 27 hyphens and a CRLF.
// Every expected clipboard text in this file is built from it.
const QString kDivider = QString(27, QLatin1Char('-')) + "\r\n";

// ---- layout

TEST(MessageDialogLayout, InformationWithYesAndNoAtEightBySixteen)
{
    // At average width 8 and height 16 the least button width is 100, and the button height is
    // passed as 21. Two buttons with 8 between them take 208, so they start at (394 - 208) / 2 =
    // 93, and the second at 93 + 100 + 8 = 201. Both stand at 142 - 21 - 15 = 106.
    const TMsgDlgLayout l = LayoutMessageDialog(8, 16, true, QSize(300, 32), {60, 60}, 21, false);
    EXPECT_EQ(l.clientWidth, 394);
    EXPECT_EQ(l.clientHeight, 142);
    EXPECT_EQ(l.buttonWidth, 100);
    ASSERT_EQ(l.buttons.size(), 2u);
    EXPECT_EQ(l.buttons[0], Bounds(93, 106, 100, 21));
    EXPECT_EQ(l.buttons[1], Bounds(201, 106, 100, 21));
    // The icon's left is horzMargin 16 + 5 = 21 and its top is (142 - 44) / 2 = 49. The built
    // dialog below is checked with the same formulas.
    EXPECT_EQ(l.icon, Bounds(21, 49, 32, 32));
    // The label starts 32 + 20 past the icon at 73, and 73 + 300 + 21 gives the client width 394.
    // Its top, 55, centres its 32 rows in 142 as (142 - 32) / 2.
    EXPECT_EQ(l.label, Bounds(73, 55, 300, 32));
}

// One row of the layout table: what LayoutMessageDialog is given besides the fixed metrics (width
// 8, height 16, 21-pixel buttons), and what it must return.
struct LayoutRow {
    const char* name;
    bool hasIcon;
    QSize text;
    // One measured caption width per button. An empty vector lays out a dialog with no buttons.
    std::vector<int> widths;
    bool rightToLeft;
    int clientWidth, clientHeight, buttonWidth;
    TRect label;
};

// The rows' name fields become the test names through the generator lambda given to
// INSTANTIATE_TEST_SUITE_P.
class MessageDialogLayouts : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(MessageDialogLayouts, FollowTheMeasures)
{
    const LayoutRow& r = GetParam();
    // The average width, the height and the button height are the same as in the single test
    // above, so each expected number can be traced the same way.
    const TMsgDlgLayout l = LayoutMessageDialog(8, 16, r.hasIcon, r.text, r.widths, 21, r.rightToLeft);
    EXPECT_EQ(l.clientWidth, r.clientWidth);
    EXPECT_EQ(l.clientHeight, r.clientHeight);
    EXPECT_EQ(l.buttonWidth, r.buttonWidth);
    EXPECT_EQ(l.label, r.label);
    // An icon rectangle is expected exactly when the row asks for an icon, and an empty one
    // otherwise.
    EXPECT_EQ(l.icon.IsEmpty(), !r.hasIcon);
}

// In WideCaptions the 130 measured for the second caption beats the least width 100, so both
// buttons are 130 and the width is 2 × 130 + 8 + 32 + 10 = 310. NoButtons still reports 100 as the
// button width. RightToLeft mirrors the label, whose left becomes 394 - 73 - 300 = 21.
INSTANTIATE_TEST_SUITE_P(
    MessageBox, MessageDialogLayouts,
    ::testing::Values(
        // No icon: the text block is the text alone; a short text is centred over no more than the buttons.
        LayoutRow{"CustomWithOk", false, QSize(50, 16), {60}, false, 100 + 32 + 10, 16 + 28 + 20 + 32 + 30, 100,
                  Bounds(21, (126 - 16) / 2, 50, 16)},
        // A caption measured wider than the least width sets every button's width.
        LayoutRow{"WideCaptions", true, QSize(100, 16), {60, 130}, false, 2 * 130 + 8 + 32 + 10, 32 + 28 + 20 + 62,
                  130, Bounds(16 + 5 + 52, (142 - 16) / 2, 100, 16)},
        // A small text beside the icon is centred on the icon's 32 rows.
        LayoutRow{"NoButtons", true, QSize(300, 16), {}, false, 352 + 42, 142, 100, Bounds(73, 63, 300, 16)},
        LayoutRow{"RightToLeft", true, QSize(300, 32), {60, 60}, true, 394, 142, 100, Bounds(394 - 73 - 300, 55, 300, 32)}),
    [](const ::testing::TestParamInfo<LayoutRow>& info) { return std::string(info.param.name); });

// A dialog that would be taller than the room keeps its buttons and shows as much of the text as fits, in a place
// wider by the scroller's chrome; one that fits is laid out as without a bound.
TEST(MessageDialogLayout, ATextTallerThanTheRoomScrollsInWhatFits)
{
    // The room is 400 rows and the scroller's chrome is 24. The 1000-row text cannot fit, so the
    // client height is held at 400 and the label gets the 400 - 110 = 290 rows the expectation
    // leaves. The label also widens from 300 to 324, which makes the client 324 + 32 + 20 + 32 +
    // 10 = 418.
    const TMsgDlgLayout tall = LayoutMessageDialog(8, 16, true, QSize(300, 1000), {60}, 21, false, 400, 24);
    EXPECT_TRUE(tall.scrolls);
    EXPECT_EQ(tall.clientHeight, 400);
    EXPECT_EQ(tall.label, Bounds(73, 55, 324, 400 - (28 + 20 + 32 + 30)));
    EXPECT_EQ(tall.clientWidth, 324 + 32 + 20 + 32 + 10);
    ASSERT_EQ(tall.buttons.size(), 1u);
    // The single button still ends 15 above the bottom, at 385, so it lies inside the held client
    // height.
    EXPECT_EQ(tall.buttons[0].Bottom, 400 - 15);

    // 142 is exactly the height the unbounded layout needs. A room of that size must not scroll,
    // and it must give the same label and buttons as the call with no room at all.
    const TMsgDlgLayout fits = LayoutMessageDialog(8, 16, true, QSize(300, 32), {60, 60}, 21, false, 142, 24);
    const TMsgDlgLayout unbounded = LayoutMessageDialog(8, 16, true, QSize(300, 32), {60, 60}, 21, false);
    EXPECT_FALSE(fits.scrolls);
    EXPECT_EQ(fits.clientHeight, 142);
    EXPECT_EQ(fits.label, unbounded.label);
    EXPECT_EQ(fits.buttons, unbounded.buttons);
}

TEST(MessageDialogLayout, MetricsRoundToTheNearest)
{
    // Width 8 and height 16 give whole numbers throughout. The second call, with 7 and 13, gives
    // fractions that show the rounding.
    const TMsgDlgMetrics m = MessageDialogMetrics(8, 16);
    EXPECT_EQ(m.horzMargin, 16);
    EXPECT_EQ(m.vertMargin, 16);
    EXPECT_EQ(m.horzSpacing, 20);
    EXPECT_EQ(m.vertSpacing, 20);
    EXPECT_EQ(m.buttonWidth, 100);
    EXPECT_EQ(m.buttonHeight, 28);
    EXPECT_EQ(m.buttonSpacing, 8);
    const TMsgDlgMetrics odd = MessageDialogMetrics(7, 13);
    EXPECT_EQ(odd.horzSpacing, 18);  // 17.5 goes up
    EXPECT_EQ(odd.vertMargin, 13);
    EXPECT_EQ(odd.vertSpacing, 16);  // 16.25
    EXPECT_EQ(odd.buttonWidth, 88);  // 87.5 goes up
    EXPECT_EQ(odd.buttonHeight, 23); // 22.75
}

// ---- texts

TEST(MessageDialogTexts, CaptionsBeepsAndButtons)
{
    // MsgDlgCaption for mtCustom is expected to return the application's title, so Title is set
    // before the loop.
    Application->Title = "Quillmate";
    // Each type paired with its caption and the beep MsgDlgBeep picks. Warning and error share
    // MB_ICONHAND, and the custom type beeps MB_OK.
    const std::vector<std::tuple<TMsgDlgType, QString, unsigned>> types = {
        {mtWarning, "警告", MB_ICONHAND},
        {mtError, "错误", MB_ICONHAND},
        {mtInformation, "信息", MB_ICONASTERISK},
        {mtConfirmation, "确认", MB_ICONEXCLAMATION},
        {mtCustom, "Quillmate", MB_OK},
    };
    for (const auto& [type, caption, beep] : types) {
        EXPECT_EQ(MsgDlgCaption(type), caption) << int(type);
        EXPECT_EQ(MsgDlgBeep(type), beep) << int(type);
    }
    // For each button: its name, its caption with an & before the accelerator letter, and its
    // modal result. Help's result is mrNone, so pressing it does not close a dialog, as the Help
    // test below checks.
    const std::vector<std::tuple<TMsgDlgBtn, QString, QString, TModalResult>> buttons = {
        {mbYes, "Yes", "是(&Y)", mrYes},           {mbNo, "No", "否(&N)", mrNo},
        {mbOK, "OK", "确定", mrOk},                {mbCancel, "Cancel", "取消", mrCancel},
        {mbAbort, "Abort", "终止(&A)", mrAbort},   {mbRetry, "Retry", "重试(&R)", mrRetry},
        {mbIgnore, "Ignore", "忽略(&I)", mrIgnore}, {mbAll, "All", "全部(&A)", mrAll},
        {mbNoToAll, "NoToAll", "全否(&O)", mrNoToAll}, {mbYesToAll, "YesToAll", "全是(&A)", mrYesToAll},
        {mbHelp, "Help", "帮助(&H)", mrNone},
    };
    // The name streamed after the result check tells which of the eleven rows failed.
    for (const auto& [button, name, caption, result] : buttons) {
        EXPECT_EQ(MsgDlgButtonName(button), name);
        EXPECT_EQ(MsgDlgButtonCaption(button), caption);
        EXPECT_EQ(MsgDlgModalResult(button), result) << name.toStdString();
    }
}

TEST(MessageDialogTexts, TheCopiedTextHasDividersAndButtonCaptionsWithoutAccelerators)
{
    // The title, the text and the button row each stand between dividers, and each button caption
    // is followed by three spaces.
    EXPECT_EQ(MessageDialogCopyText("信息", "The text", {"确定"}),
              kDivider + "信息\r\n" + kDivider + "The text\r\n" + kDivider + "确定   \r\n" + kDivider);
    // The & markers are dropped from the captions, so "是(&Y)" is copied as "是(Y)".
    EXPECT_EQ(MessageDialogCopyText("询问", "Q", {"是(&Y)", "否(&N)"}),
              kDivider + "询问\r\n" + kDivider + "Q\r\n" + kDivider + "是(Y)   否(N)   \r\n" + kDivider);
}

TEST(MessageDialogTexts, ButtonSetsAreBitsInTheTablesOrder)
{
    // Bits follow the order of the button table above, not the order of the initializer list.
    // mbYes is bit 0 and mbNo bit 1, giving 0x3. mbOK is bit 2 and mbHelp bit 10, giving 0x404
    // although mbHelp is listed first.
    EXPECT_EQ(TMsgDlgButtons({mbYes, mbNo}).Bits(), 0x3);
    EXPECT_EQ(TMsgDlgButtons({mbHelp, mbOK}).Bits(), 0x404);
    EXPECT_TRUE(TMsgDlgButtons().Empty());
    EXPECT_TRUE(TMsgDlgButtons({mbIgnore}).Contains(mbIgnore));
    EXPECT_FALSE(TMsgDlgButtons({mbIgnore}).Contains(mbYes));
}

// ---- built dialogs

// The average character width on a dialog's canvas.
int AverageWidth(TMsgForm* form)
{
    // The 1 × 1 bitmap only serves as a canvas for measuring in the dialog's font.
    TBitmap scratch(1, 1);
    scratch.Canvas().Font = form->Font();
    // The 52 letters of both cases are measured as one string and divided by 52. Integer division
    // truncates, giving the whole-number width that MessageDialogMetrics takes.
    return scratch.Canvas().TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
}

// Fixture for dialogs that are built or shown for real. It sets the title, collects beeps through
// the hook, empties the clipboard, and keeps what Drive saw of the last shown dialog.
class MessageDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Title = "Quillmate";
        // The hook appends each beep type to beeps, so tests compare the exact sequence. TearDown
        // removes the hook again.
        SetMessageBeepHook([this](unsigned type) { beeps.push_back(type); });
        // Emptied so that a Ctrl+C test reads only what the dialog put there.
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        SetMessageBeepHook({});
        // A main form left set would own the dialogs of later tests and change the transient
        // parent they record.
        Application->SetMainForm(nullptr);
    }

    // Calls Show (which shows a dialog modally) while Act drives the dialog once it is active.
    TModalResult Drive(const std::function<void(TMsgForm*)>& act, const std::function<TModalResult()>& show)
    {
        // Stays mrNone unless show returns a result.
        TModalResult result = mrNone;
        // DriveBox runs the first lambda on the dialog once it is up, while the second lambda
        // shows it. The test fails if DriveBox reports that it did not act.
        const bool acted = kvtest::DriveBox(
            [&](TMsgForm* form) {
                // The dialog is activated so that key clicks sent to its window reach it. The
                // wait's outcome is ignored, and act runs in any case.
                form->activateWindow();
                (void)QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs());
                // Bounds, caption and transient parent are read before act, because act usually
                // closes the dialog.
                shown = form->BoundsRect();
                shownCaption = form->Caption();
                transientParent = form->windowHandle()->transientParent();
                act(form);
            },
            [&] { result = show(); });
        EXPECT_TRUE(acted);
        return result;
    }
    static void Key(TMsgForm* form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes to the dialog's QWindow rather than to one widget, so it is delivered as a
        // key press from the window system would be.
        QTest::keyClick(form->windowHandle(), key, modifiers);
    }
    static void ClickButton(TMsgForm* form, TMsgDlgBtn button)
    {
        // The button must exist in this dialog, and the click lands in its centre.
        TKvSpeedButton* b = form->Button(button);
        ASSERT_NE(b, nullptr);
        kvtest::MouseClick(b, TPoint(b->Width() / 2, b->Height() / 2));
    }

    std::vector<unsigned> beeps;
    // The frame of the last dialog Drive reached, read before act ran.
    TRect shown;
    QString shownCaption;
    // The window the last dialog was made transient for, or null when none owned it.
    QWindow* transientParent = nullptr;
};

TEST_F(MessageDialogs, ADialogHoldsItsIconTextAndButtonsInTheTablesOrder)
{
    // The buttons are passed as No, Ignore, Yes. They are expected to be created as Yes, No,
    // Ignore, following the table's order, and placed left to right in that order.
    const std::unique_ptr<TMsgForm> form = CreateMessageDialog("A question", mtConfirmation, {mbNo, mbIgnore, mbYes});
    EXPECT_EQ(form->Caption(), "确认");
    EXPECT_EQ(form->BorderStyle(), bsNone);
    // The form has no frame of its own; its frame skin draws a dialog border instead.
    EXPECT_EQ(form->FrameSkin()->BorderStyle(), bsDialog);
    EXPECT_TRUE(form->KeyPreview);
    EXPECT_EQ(form->Font().Color, clWhite);
    std::vector<QString> names;
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TKvSpeedButton*>(form->Components(i))) {
            names.push_back(b->Name());
            EXPECT_EQ(b->Font().Color, clBlack);
            EXPECT_EQ(b->Height(), 21);
        }
    EXPECT_EQ(names, (std::vector<QString>{"Yes", "No", "Ignore"}));
    EXPECT_EQ(form->Button(mbYes)->Tag, int(mbYes));
    EXPECT_EQ(form->Button(mbIgnore)->Tag, int(mbIgnore));
    EXPECT_EQ(form->Button(mbOK), nullptr);
    EXPECT_LT(form->Button(mbYes)->Left(), form->Button(mbNo)->Left());
    EXPECT_LT(form->Button(mbNo)->Left(), form->Button(mbIgnore)->Left());
    TLabel* label = form->Message();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Name(), "Message");
    EXPECT_EQ(label->Caption(), "A question");
    EXPECT_TRUE(label->WordWrap());
    EXPECT_TRUE(label->Transparent());
    EXPECT_EQ(label->Font().Color, clBlack);
    // Measured as the text alone (no closing zero) at half the screen's width.
    TBitmap scratch(1, 1);
    scratch.Canvas().Font = form->Font();
    // The rectangle is half the primary screen wide and 0 high. DT_CALCRECT fills in the size the
    // wrapped text needs, and the label must match that size.
    TRect measured = Rect(0, 0, QGuiApplication::primaryScreen()->geometry().width() / 2, 0);
    scratch.Canvas().DrawText("A question", measured, DT_EXPANDTABS | DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(label->Width(), measured.Width());
    EXPECT_EQ(label->Height(), measured.Height());
    bool image = false;
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* icon = dynamic_cast<TImage*>(form->Components(i))) {
            image = true;
            EXPECT_EQ(icon->Name(), "Image");
            EXPECT_EQ(icon->Width(), 32);
            EXPECT_EQ(icon->Height(), 32);
            // Only horzMargin is read from these metrics, so the height passed is 1.
            EXPECT_EQ(icon->Left(), MessageDialogMetrics(AverageWidth(form.get()), 1).horzMargin + 5);
            // Same centring as in the layout test, where a client height of 142 gave 49.
            EXPECT_EQ(icon->Top(), (form->ClientHeight() - 44) / 2);
            EXPECT_EQ(icon->Picture().Width(), 32);
        }
    EXPECT_TRUE(image);
    // Buttons() is compared as a set, so the order of creation plays no part.
    EXPECT_EQ(form->Buttons(), TMsgDlgButtons({mbYes, mbNo, mbIgnore}));
    // The buttons stand 15 pixels above the bottom, the label in the middle.
    EXPECT_EQ(form->Button(mbYes)->Top(), form->ClientHeight() - 21 - 15);
    EXPECT_EQ(label->Top(), (form->ClientHeight() - label->Height()) / 2);
}

TEST_F(MessageDialogs, ACustomDialogHasNoIconAndTheApplicationsTitle)
{
    // mtCustom takes the application's title as its caption, and no component of the form is a
    // TImage.
    const std::unique_ptr<TMsgForm> form = CreateMessageDialog("Note", mtCustom, {mbOK});
    EXPECT_EQ(form->Caption(), "Quillmate");
    for (int i = 0; i < form->ComponentCount(); ++i)
        EXPECT_EQ(dynamic_cast<TImage*>(form->Components(i)), nullptr);
}

TEST_F(MessageDialogs, ALongTextWrapsAtHalfTheScreen)
{
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    QStringList words;
    // 300 copies of "word" joined by spaces make one paragraph of 1499 characters. It must wrap at
    // half the screen, and a height above three font lines shows that it did.
    for (int i = 0; i < 300; ++i)
        words << "word";
    const std::unique_ptr<TMsgForm> form = CreateMessageDialog(words.join(' '), mtInformation, {mbOK});
    EXPECT_LE(form->Message()->Width(), half);
    EXPECT_GT(form->Message()->Height(), 3 * QFontMetrics(form->Font().ToQFont()).height());
}

// Sixty lines on a screen with 500 rows to spare: the box is no taller, its OK button inside; the text scrolls in a
// read-only skinned memo with the skinned scroll bar, in the dialog's black font; the label keeps the text.
TEST_F(MessageDialogs, ATextTallerThanTheScreenScrollsInsideTheBox)
{
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("第%1封邮件过大（3.0 MB），已留在服务器上").arg(i);
    const QString text = lines.join('\n');
    // The work area is only 500 rows of the 1024 × 768 screen, so sixty lines cannot fit and the
    // box must scroll.
    const std::unique_ptr<TMsgForm> form = CreateMessageDialog(
        text, mtInformation, {mbOK}, TMsgDlgScreen{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 500)});
    EXPECT_LE(form->Height(), 500);
    EXPECT_GT(form->Height(), 450) << "as much of the text as fits";
    EXPECT_LE(form->Button(mbOK)->BoundsRect().Bottom, form->ClientHeight());
    TKvMemo* scroller = form->Scroller();
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->Name(), "Scroller");
    // The label stays, hidden, with the whole text as its caption, so Message() still returns the
    // text.
    EXPECT_FALSE(form->Message()->Visible());
    EXPECT_EQ(form->Message()->Caption(), text);
    EXPECT_EQ(scroller->Memo()->Lines().Count(), 60);
    EXPECT_EQ(scroller->Memo()->Lines()[59], lines.back());
    // Each of the 60 lines lays out as a single line, so the memo is at least as wide as the
    // widest line measured.
    EXPECT_EQ(scroller->Memo()->LaidOutLineCount(), 60) << "as wide as the lines measured";
    EXPECT_TRUE(scroller->Memo()->ReadOnly());
    EXPECT_EQ(scroller->Memo()->Font().Color, clBlack);
    // The memo ends above the OK button, so the two do not overlap.
    EXPECT_LE(scroller->BoundsRect().Bottom, form->Button(mbOK)->Top());

    // On the same screen a short text makes no scroller and leaves the label shown.
    const std::unique_ptr<TMsgForm> shortText = CreateMessageDialog(
        "Short", mtInformation, {mbOK}, TMsgDlgScreen{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 500)});
    EXPECT_EQ(shortText->Scroller(), nullptr);
    EXPECT_TRUE(shortText->Message()->Visible());
}

// The rows of a picture between top and bottom (exclusive) and from left to right (exclusive) where the text's black
// ink lies.
int InkIn(const QImage& image, int left, int top, int right, int bottom)
{
    // Counts the pixels whose gray level is below 96 in the rectangle. The bounds are clamped to
    // the image, so a rectangle partly outside it reads only existing pixels.
    int ink = 0;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = std::max(0, left); x < std::min(right, image.width()); ++x)
            ink += qGray(image.pixel(x, y)) < 96;
    return ink;
}

// A line no word break can shorten, on a screen of 1024 x 768: it wraps inside its words at half the screen's width,
// the box fits the screen with its button, and the label draws the text down to its last line and not past its
// right edge.
TEST_F(MessageDialogs, ALineWithoutBreaksWrapsInsideABoxThatFitsTheScreen)
{
    // A work area 740 rows high inside a 1024 × 768 screen.
    const TMsgDlgScreen screen{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 740)};
    for (const kvtest::LineWithoutBreaks& row : kvtest::LinesWithoutBreaks()) {
        // Names the row in any failure raised inside this iteration.
        SCOPED_TRACE(row.name);
        const std::unique_ptr<TMsgForm> form = CreateMessageDialog(row.text, mtError, {mbOK}, screen);
        EXPECT_LE(form->Width(), 1024);
        EXPECT_LE(form->Height(), 740);
        EXPECT_EQ(form->Scroller(), nullptr) << "the text fits without scrolling";
        TLabel* label = form->Message();
        // 512 is half of 1024, the width at which the text wraps.
        EXPECT_LE(label->Width(), 512);
        const int line = QFontMetrics(form->Font().ToQFont()).height();
        EXPECT_GE(label->Height(), 4 * line) << "broken over lines";
        EXPECT_LE(form->Button(mbOK)->BoundsRect().Right, form->ClientWidth());
        // The frame skin's region is updated before the form is rendered to an image.
        form->FrameSkin()->UpdateRegion();
        const QImage shown = kvtest::RenderToPng(form.get(), QStringLiteral("message-box-unbroken-") + row.name);
        const TRect r = label->BoundsRect();
        // The band one font line high above the label's bottom must hold ink. The band from the
        // label's right edge to 8 pixels short of the client edge must hold none.
        EXPECT_GT(InkIn(shown, r.Left, r.Bottom - line, r.Right, r.Bottom), 0) << "the last line is drawn";
        EXPECT_EQ(InkIn(shown, r.Right + 1, r.Top, form->ClientWidth() - 8, r.Bottom), 0) << "nothing past the edge";
    }
    // Twenty such paths are taller than the screen: they scroll in the memo, broken as the label breaks them, in a
    // box that fits all the same.
    const QStringList paths(20, kvtest::LinesWithoutBreaks().front().text);
    const std::unique_ptr<TMsgForm> tall = CreateMessageDialog(paths.join('\n'), mtError, {mbOK}, screen);
    ASSERT_NE(tall->Scroller(), nullptr);
    EXPECT_LE(tall->Width(), 1024);
    EXPECT_LE(tall->Height(), 740);
    tall->FrameSkin()->UpdateRegion();
    kvtest::RenderToPng(tall.get(), QStringLiteral("message-box-unbroken-paths"));
    // Each path breaks into at least four lines, as the label check above required, so twenty of
    // them give at least 80 laid-out lines.
    EXPECT_GE(tall->Scroller()->Memo()->LaidOutLineCount(), 20 * 4);
}

TEST_F(MessageDialogs, ButtonWidthsAreMeasuredOncePerProcess)
{
    // The first dialog showing mbRetry fills the process-wide width cache.
    const std::unique_ptr<TMsgForm> first = CreateMessageDialog("x", mtInformation, {mbRetry});
    const int measured = MsgDlgButtonWidths()[mbRetry];
    TBitmap scratch(1, 1);
    scratch.Canvas().Font = first->Font();
    TRect r = Rect(0, 0, 0, 0);
    scratch.Canvas().DrawText("重试(&R)", r, DT_CALCRECT | DT_LEFT | DT_SINGLELINE);
    // The expected width is the caption measured on a single line in the dialog's font, plus 35.
    EXPECT_EQ(measured, r.Width() + 35);
    const QFont saved = QApplication::font();
    QFont big = saved;
    big.setPixelSize(40);
    // The 40-pixel font is set only around the second dialog's creation and restored at once, so
    // no other dialog sees it.
    QApplication::setFont(big);
    const std::unique_ptr<TMsgForm> second = CreateMessageDialog("x", mtInformation, {mbRetry});
    QApplication::setFont(saved);
    // The cache still holds the width measured for the first dialog, not one taken in the bigger
    // font.
    EXPECT_EQ(MsgDlgButtonWidths()[mbRetry], measured) << "kept though the font changed";
    const int least = MessageDialogMetrics(AverageWidth(second.get()), 1).buttonWidth;
    // The least width is computed from the second dialog's own font, and the button takes the
    // larger of that and the cached width.
    EXPECT_EQ(second->Button(mbRetry)->Width(), std::max(measured, least));
}

// ---- the window system's keys and clicks

TEST_F(MessageDialogs, EnterOnOkGivesOk)
{
    // MsgBox with an empty caption shows the type's caption, "信息" for mtInformation.
    const TModalResult r = Drive([](TMsgForm* f) { Key(f, Qt::Key_Return); },
                                 [] { return MsgBox("Done", "", mtInformation, {mbOK}); });
    EXPECT_EQ(r, mrOk);
    EXPECT_EQ(shownCaption, "信息");
}

TEST_F(MessageDialogs, EscOnYesAndNoCancels)
{
    // Esc gives mrCancel although Cancel is not among the buttons. A caption passed to MsgBox
    // replaces the type's caption.
    const TModalResult r = Drive([](TMsgForm* f) { Key(f, Qt::Key_Escape); },
                                 [] { return MsgBox("确实要删除本条记录吗？", "询问", mtConfirmation, {mbYes, mbNo}); });
    EXPECT_EQ(r, mrCancel);
    EXPECT_EQ(shownCaption, "询问");
}

TEST_F(MessageDialogs, EnterAndSpaceOnYesAndNoClickYes)
{
    // Both keys are expected to give mrYes on a Yes/No box.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        const TModalResult r = Drive([key](TMsgForm* f) { Key(f, key); },
                                     [] { return MsgBox("Q", "", mtConfirmation, {mbYes, mbNo}); });
        EXPECT_EQ(r, mrYes) << key;
    }
}

// The letter of a button's caption ("是(&Y)", "否(&N)") chooses it, alone or with Alt, in either case.
struct AcceleratorCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    TModalResult result;
};

class MessageDialogAccelerators : public MessageDialogs, public ::testing::WithParamInterface<AcceleratorCase> {};

TEST_P(MessageDialogAccelerators, ChooseTheirButton)
{
    const AcceleratorCase& c = GetParam();
    // If the key chose nothing, ModalResult is still mrNone and the box would stay open, so Esc
    // closes it with mrCancel. That is how the ShiftN row ends in mrCancel.
    const TModalResult r = Drive(
        [&c](TMsgForm* f) {
            Key(f, c.key, c.modifiers);
            if (f->ModalResult() == mrNone)
                Key(f, Qt::Key_Escape); // nothing chosen: closed
        },
        [] { return MsgBox("数据未保存，保存吗？", "询问", mtConfirmation, {mbYes, mbNo}); });
    EXPECT_EQ(r, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MessageDialogAccelerators,
    ::testing::Values(AcceleratorCase{"Y", Qt::Key_Y, Qt::NoModifier, mrYes},
                      AcceleratorCase{"N", Qt::Key_N, Qt::NoModifier, mrNo},
                      AcceleratorCase{"AltY", Qt::Key_Y, Qt::AltModifier, mrYes},
                      AcceleratorCase{"AltN", Qt::Key_N, Qt::AltModifier, mrNo},
                      AcceleratorCase{"ShiftN", Qt::Key_N, Qt::ShiftModifier, mrCancel}),
    [](const ::testing::TestParamInfo<AcceleratorCase>& info) { return std::string(info.param.name); });

TEST_F(MessageDialogs, ALetterOfNoButtonChoosesNothing)
{
    const TModalResult r = Drive(
        [](TMsgForm* f) {
            // Neither N nor Alt+Y matches a letter of the OK-only box, so ModalResult stays mrNone
            // until Return.
            Key(f, Qt::Key_N);
            Key(f, Qt::Key_Y, Qt::AltModifier);
            EXPECT_EQ(f->ModalResult(), mrNone);
            Key(f, Qt::Key_Return);
        },
        [] { return MsgBox("Done", "", mtInformation, {mbOK}); });
    EXPECT_EQ(r, mrOk);
}

TEST_F(MessageDialogs, EnterWithoutButtonsCloses)
{
    // With no buttons at all, Enter still closes the box, and the result is mrCancel.
    const TModalResult r = Drive([](TMsgForm* f) { Key(f, Qt::Key_Return); },
                                 [] { return MsgBox("Nothing to choose", "", mtWarning, {}); });
    EXPECT_EQ(r, mrCancel);
}

TEST_F(MessageDialogs, EnterWithAShiftKeyDoesNothing)
{
    const TModalResult r = Drive(
        [](TMsgForm* f) {
            // Shift+Return must leave ModalResult at mrNone; only the plain Return after it closes
            // the box.
            Key(f, Qt::Key_Return, Qt::ShiftModifier);
            EXPECT_EQ(f->ModalResult(), mrNone);
            Key(f, Qt::Key_Return);
        },
        [] { return MsgBox("Q", "", mtInformation, {mbOK}); });
    EXPECT_EQ(r, mrOk);
}

TEST_F(MessageDialogs, TheFramesCloseButtonCancels)
{
    const TModalResult r = Drive(
        [](TMsgForm* f) {
            // The frame skin's own close button, clicked in its middle.
            TKvSkinSysButton* close = f->FrameSkin()->CloseButton();
            kvtest::MouseClick(close, TPoint(close->Width() / 2, close->Height() / 2));
        },
        [] { return MsgBox("Q", "", mtConfirmation, {mbYes, mbNo}); });
    EXPECT_EQ(r, mrCancel);
}

TEST_F(MessageDialogs, AClickedButtonGivesItsResult)
{
    const std::vector<std::pair<TMsgDlgBtn, TModalResult>> rows = {
        {mbNo, mrNo}, {mbIgnore, mrIgnore}, {mbYes, mrYes}};
    for (const auto& [button, result] : rows) {
        // A structured binding cannot be captured directly before C++20, so button is copied into
        // b. Each row shows a new dialog.
        const TModalResult r = Drive([b = button](TMsgForm* f) { ClickButton(f, b); },
                                     [] { return MsgBox("Friend request", "消息", mtConfirmation, {mbYes, mbNo, mbIgnore}); });
        EXPECT_EQ(r, result) << MsgDlgButtonName(button).toStdString();
    }
}

TEST_F(MessageDialogs, CtrlCCopiesTheDialogWithAPlainBeep)
{
    QString copied;
    std::vector<unsigned> beepsAtCopy;
    const TModalResult r = Drive(
        [&](TMsgForm* f) {
            // The beep made when the box was shown is cleared inside act, so beepsAtCopy holds
            // only what Ctrl+C caused.
            beeps.clear();
            Key(f, Qt::Key_C, Qt::ControlModifier);
            // The clipboard is read while the dialog is still open, before Return closes it.
            copied = QApplication::clipboard()->text();
            beepsAtCopy = beeps;
            Key(f, Qt::Key_Return);
        },
        [] { return MsgBox("The text", "", mtInformation, {mbOK}); });
    EXPECT_EQ(r, mrOk);
    EXPECT_EQ(copied, kDivider + "信息\r\n" + kDivider + "The text\r\n" + kDivider + "确定   \r\n" + kDivider);
    // Ctrl+C beeps MB_OK, not the MB_ICONASTERISK of the information type.
    EXPECT_EQ(beepsAtCopy, std::vector<unsigned>{MB_OK});
}

TEST_F(MessageDialogs, HelpAsksTheApplicationAndTheDialogStays)
{
    std::vector<int> asked;
    // Records every help context the application is asked for and reports it as handled.
    Application->OnHelp = [&](int context) {
        asked.push_back(context);
        return true;
    };
    const TModalResult r = Drive(
        [](TMsgForm* f) {
            ClickButton(f, mbHelp);
            // After Help the dialog is still visible with mrNone, and Return then closes it with
            // OK.
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(f->ModalResult(), mrNone);
            Key(f, Qt::Key_Return);
        },
        [] { return MessageDlgPos("Help me", mtInformation, {mbOK, mbHelp}, 42, -1, -1); });
    // Reset right after Drive, because the handler captures the local asked by reference.
    Application->OnHelp = nullptr;
    EXPECT_EQ(r, mrOk);
    EXPECT_EQ(asked, std::vector<int>{42});
}

TEST_F(MessageDialogs, MsgBoxBeepsByTypeAndShowMessageDoesNot)
{
    const std::vector<std::pair<TMsgDlgType, unsigned>> rows = {{mtWarning, MB_ICONHAND},
                                                                {mtError, MB_ICONHAND},
                                                                {mtInformation, MB_ICONASTERISK},
                                                                {mtConfirmation, MB_ICONEXCLAMATION},
                                                                {mtCustom, MB_OK}};
    for (const auto& [type, beep] : rows) {
        beeps.clear();
        // type is copied into the lambda for the same structured-binding reason as above. Each
        // MsgBox must beep exactly once, with its type's beep.
        Drive([](TMsgForm* f) { Key(f, Qt::Key_Return); }, [type = type] { return MsgBox("x", "", type, {mbOK}); });
        EXPECT_EQ(beeps, std::vector<unsigned>{beep}) << int(type);
    }
    beeps.clear();
    // ShowMessage returns nothing, so the lambda supplies mrOk itself. The box must not beep and
    // takes the application's title.
    Drive([](TMsgForm* f) { Key(f, Qt::Key_Return); }, [] {
        ShowMessage("Plain");
        return mrOk;
    });
    EXPECT_TRUE(beeps.empty());
    EXPECT_EQ(shownCaption, "Quillmate");
}

TEST_F(MessageDialogs, APositionPlacesTheDialogAndNoneCentresIt)
{
    Drive([](TMsgForm* f) { Key(f, Qt::Key_Return); }, [] {
        // ShowMessagePos puts the dialog's top-left corner at 30, 40.
        ShowMessagePos("Here", 30, 40);
        return mrOk;
    });
    EXPECT_EQ(shown.TopLeft(), TPoint(30, 40));
    Drive([](TMsgForm* f) { Key(f, Qt::Key_Return); }, [] { return MsgBox("Centred", "", mtInformation, {mbOK}); });
    // With no position the box is centred in the work area, halving with integer division.
    const TRect area = Screen->WorkAreaRect();
    EXPECT_EQ(shown.Left, area.Left + (area.Width() - shown.Width()) / 2);
    EXPECT_EQ(shown.Top, area.Top + (area.Height() - shown.Height()) / 2);
}

TEST_F(MessageDialogs, TheActiveFormOwnsTheDialogAndIsActiveAgainAfterIt)
{
    auto main = kvtest::MakeForm(Bounds(100, 100, 300, 200));
    Application->SetMainForm(main.get());
    main->Show();
    main->activateWindow();
    // The main form must be active before the box, so that it is the form that owns the box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), kvtest::WaitLimitMs()));
    Drive([](TMsgForm* f) { Key(f, Qt::Key_Return); }, [] { return MsgBox("Owned", "", mtInformation, {mbOK}); });
    // The dialog was made transient for the main form's window.
    EXPECT_EQ(transientParent, main->windowHandle());
    // Activation comes back asynchronously, so it is polled rather than read once.
    EXPECT_TRUE(kvtest::WaitFor([&] { return main->isActiveWindow(); }));
    Application->SetMainForm(nullptr);
}

// A box whose text scrolls: the memo has the keys, so Page Down and End scroll it to the last line; Ctrl+C copies the
// whole box, Enter is still OK and Esc still cancels.
TEST_F(MessageDialogs, TheKeysOfABoxWhoseTextScrolls)
{
    QStringList lines;
    for (int i = 1; i <= 100; ++i)
        lines << QStringLiteral("第%1行").arg(i);
    const QString text = lines.join('\n');
    // Checks that 100 lines in the application's font are taller than the primary screen's
    // available area, so the box must scroll here.
    ASSERT_GT(100 * QFontMetrics(QApplication::font()).height(), QGuiApplication::primaryScreen()->availableGeometry().height());
    QString copied;
    bool atTheEnd = false, atTheStart = false, paged = false;
    const TModalResult r = Drive(
        [&](TMsgForm* f) {
            ASSERT_NE(f->Scroller(), nullptr);
            TKvSkinMemo* memo = f->Scroller()->Memo();
            // The memo must hold the focus before the keys are sent, or they would go to a button.
            ASSERT_TRUE(kvtest::WaitFor([memo] { return memo->hasFocus(); })) << "the memo has the keys";
            const TScrollInfo start = memo->GetScrollInfo(SB_VERT);
            // At the start the position is 0 and the page is no bigger than the maximum, so there
            // is more text below.
            atTheStart = start.nPos == 0 && start.nPage <= start.nMax;
            Key(f, Qt::Key_PageDown);
            paged = memo->GetScrollInfo(SB_VERT).nPos > 0;
            Key(f, Qt::Key_End);
            const TScrollInfo end = memo->GetScrollInfo(SB_VERT);
            // At the end the position plus the page goes past the maximum, so the last line is in
            // view.
            atTheEnd = end.nPos > 0 && end.nPos + end.nPage > end.nMax;
            Key(f, Qt::Key_C, Qt::ControlModifier);
            copied = QApplication::clipboard()->text();
            Key(f, Qt::Key_Return);
        },
        [&] { return MsgBox(text, "", mtInformation, {mbOK}); });
    EXPECT_EQ(r, mrOk);
    EXPECT_TRUE(atTheStart) << "the box opens at the first line, with more below";
    EXPECT_TRUE(paged) << "Page Down scrolls";
    EXPECT_TRUE(atTheEnd) << "End shows the last line";
    // The copy holds the whole text, not only the part in view.
    EXPECT_EQ(copied, kDivider + "信息\r\n" + kDivider + text + "\r\n" + kDivider + "确定   \r\n" + kDivider);
    EXPECT_LE(shown.Height(), QGuiApplication::primaryScreen()->availableGeometry().height());
    // A second box with the same text shows that Esc still gives mrCancel while the memo has the
    // keys.
    EXPECT_EQ(Drive([](TMsgForm* f) { Key(f, Qt::Key_Escape); }, [&] { return MsgBox(text, "", mtInformation, {mbOK}); }),
              mrCancel);
}

// The scrolled text of a box takes the keys that move through a read-only text: Ctrl+End goes to the last line and
// Ctrl+Home back to the first, the skinned bar following; typing changes nothing.
struct ScrollKeysCase {
    const char* name;
    // Key presses sent one after another, each with its modifiers.
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    bool atTheEnd; // else at the start
};

class ScrolledBoxKeys : public MessageDialogs, public ::testing::WithParamInterface<ScrollKeysCase> {};

TEST_P(ScrolledBoxKeys, MoveThroughTheText)
{
    QStringList lines;
    for (int i = 1; i <= 100; ++i)
        lines << QStringLiteral("第%1行").arg(i);
    const QString text = lines.join('\n');
    // Zero-filled, and barPosition starts at -1, so a dialog that was never reached fails the
    // checks.
    TScrollInfo info{};
    int barPosition = -1;
    QString shown;
    Drive(
        [&](TMsgForm* f) {
            ASSERT_NE(f->Scroller(), nullptr);
            TKvSkinMemo* memo = f->Scroller()->Memo();
            ASSERT_TRUE(kvtest::WaitFor([memo] { return memo->hasFocus(); }));
            for (const auto& [key, modifiers] : GetParam().keys)
                Key(f, key, modifiers);
            info = memo->GetScrollInfo(SB_VERT);
            barPosition = f->Scroller()->VScrollBar()->Position();
            shown = memo->Text();
            Key(f, Qt::Key_Return);
        },
        [&] { return MsgBox(text, "", mtInformation, {mbOK}); });
    // A page smaller than the maximum means the text is longer than the view.
    ASSERT_LT(int(info.nPage), info.nMax) << "the text scrolls";
    // At the end the last visible line is nMax, so nPos + nPage is nMax + 1. For example, a
    // maximum of 99 with a page of 20 puts the position at 80.
    if (GetParam().atTheEnd)
        EXPECT_EQ(info.nPos + int(info.nPage), info.nMax + 1) << "the last line shows";
    else
        EXPECT_EQ(info.nPos, 0) << "the first line shows";
    // The skinned scroll bar must report the same position as the memo.
    EXPECT_EQ(barPosition, info.nPos) << "the bar follows";
    // The memo returns its lines joined by CRLF, so the expected text has each \n replaced. Any
    // key that edited the text would fail this check.
    EXPECT_EQ(shown, QString(text).replace("\n", "\r\n")) << "the keys changed the text";
}

INSTANTIATE_TEST_SUITE_P(
    MessageDialogs, ScrolledBoxKeys,
    ::testing::Values(
        ScrollKeysCase{"CtrlEnd", {{Qt::Key_End, Qt::ControlModifier}}, true},
        ScrollKeysCase{"CtrlHomeAfterCtrlEnd",
                       {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home, Qt::ControlModifier}},
                       false},
        ScrollKeysCase{"CtrlHomeAfterPageDowns",
                       {{Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_PageDown, Qt::NoModifier},
                        {Qt::Key_Home, Qt::ControlModifier}},
                       false},
        ScrollKeysCase{"DownToTheEndAfterCtrlEndStaysThere",
                       {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Down, Qt::NoModifier}}, true},
        ScrollKeysCase{"TypingChangesNothing",
                       {{Qt::Key_End, Qt::ControlModifier},
                        {Qt::Key_X, Qt::NoModifier},
                        {Qt::Key_Backspace, Qt::NoModifier},
                        {Qt::Key_Delete, Qt::NoModifier}},
                       true}),
    [](const ::testing::TestParamInfo<ScrollKeysCase>& info) { return std::string(info.param.name); });

// Tab goes round the box's buttons (and its scrolled text); Enter and Space click the button it brought the focus to,
// Esc still closes the box.
TEST_F(MessageDialogs, TabReachesEachButtonAndEnterOrSpaceClicksTheFocusedOne)
{
    // One run of the box: the keys pressed in order and the result they must give.
    struct Step {
        std::vector<Qt::Key> keys;
        TModalResult result;
    } steps[] = {{{Qt::Key_Tab, Qt::Key_Return}, mrYes},
                 {{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, mrNo},
                 {{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, mrNo},
                 {{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, mrNo},
                 {{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, mrIgnore},
                 {{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Escape}, mrCancel}};
    for (const Step& step : steps) {
        // The caption of the focused speed button after each key. Keys that leave the focus
        // elsewhere add nothing.
        std::vector<QString> focused;
        const TModalResult r = Drive(
            [&](TMsgForm* f) {
                for (Qt::Key key : step.keys) {
                    Key(f, key);
                    if (const auto* b = dynamic_cast<const TKvSpeedButton*>(QApplication::focusWidget()))
                        focused.push_back(b->Caption());
                }
            },
            [] { return MsgBox("是否接受？", "", mtConfirmation, {mbYes, mbNo, mbIgnore}); });
        EXPECT_EQ(r, step.result) << step.keys.size() << " keys";
        ASSERT_FALSE(focused.empty());
        // Focus cycles over the three buttons, so Tabs 1 to 5 land on Yes, No, Ignore, Yes, No.
        // That is why five Tabs and a Space give mrNo.
        EXPECT_EQ(focused.front(), "是(&Y)") << "Tab goes to the first button first";
    }
}

// The program's exception box: an exception of a handler is told as an error ("错误") over the form whose handler
// raised it, also when another form is the active one.
TEST_F(MessageDialogs, AnExceptionIsToldOverTheFormWhoseHandlerRaisedIt)
{
    kvtest::ExceptionBoxScope programBox(nullptr);
    // From here on, exceptions raised by handlers are shown in a TMsgForm that Drive can find.
    UseMessageDialogForExceptions();
    auto main = kvtest::MakeForm(Bounds(100, 100, 300, 200));
    auto other = kvtest::MakeForm(Bounds(450, 100, 200, 120));
    Application->SetMainForm(main.get());
    // The button is owned by and placed on other, which is shown but left inactive behind main.
    auto* button = new TKvSpeedButton(other.get());
    button->SetBounds(10, 10, 80, 22);
    button->SetParent(other.get());
    // The click handler throws; the exception box is expected to show this message.
    button->OnClick = [](TObject*) { throw Exception("文件不是有效的草稿文件"); };
    other->Show();
    main->Show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), kvtest::WaitLimitMs()));
    QString text;
    Drive(
        [&text](TMsgForm* f) {
            text = f->Message()->Caption();
            Key(f, Qt::Key_Return);
        },
        [&] {
            // The mouse is moved onto the button before clicking it at (40, 11), inside its 80 ×
            // 22 bounds.
            kvtest::MouseMove(button, TPoint(40, 5));
            kvtest::MouseClick(button, TPoint(40, 11));
            // The lambda returns mrOk itself. The box is expected to appear during the click, from
            // the thrown exception.
            return mrOk;
        });
    EXPECT_EQ(text, "文件不是有效的草稿文件");
    EXPECT_EQ(shownCaption, "错误");
    // The owner is the window of the form whose handler threw, although main is the active one.
    EXPECT_EQ(transientParent, other->windowHandle());
    Application->SetMainForm(nullptr);
}

TEST_F(MessageDialogs, BeforeTheMainFormNoWindowOwnsIt)
{
    // No main form is set (TearDown clears it), so the box is made transient for no window.
    Drive([](TMsgForm* f) { Key(f, Qt::Key_Return); }, [] { return MsgBox("Password", "", mtError, {mbOK}); });
    EXPECT_EQ(transientParent, nullptr);
}

} // namespace
