// The label, image, edit and memo windows with the window system's own keys and mouse: keys and characters as
// messages, the clipboard messages, keys the control sends itself, the memo's scroll state and laid-out lines;
// CM_DIALOGKEY going round a form; the message beep and the help hook.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "ExtImage.h"
#include "Mask.h"
#include "MessageBeep.h"
#include "StdCtrls.h"

namespace {

// What reached a control's window procedure.
struct Seen {
    unsigned msg;
    std::intptr_t wParam;
    std::intptr_t lParam;
};

class EditWindows : public ::testing::Test {
protected:
    // Sets up a form with a masked edit and a memo below it. No mask is set on the edit, so it
    // takes any text. The clipboard is cleared so that each test starts with it empty, which the
    // empty right-click menu check relies on.
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(50, 50, 400, 300));
        edit = new TCustomMaskEdit(form.get());
        edit->SetBounds(10, 10, 200, 22);
        edit->SetParent(form.get());
        memo = new TMemo(form.get());
        memo->SetBounds(10, 50, 200, 100);
        memo->SetParent(form.get());
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        QApplication::clipboard()->clear();
    }

    // Records the messages of a control, passing them on.
    void Watch(TControl* control)
    {
        // Keeps the old window procedure and calls it after recording, so every message is seen
        // and the control still handles each one as before.
        TWndMethod old = control->WindowProc;
        control->WindowProc = [this, old](TMessage& m) {
            seen.push_back({m.Msg, m.WParam, m.LParam});
            old(m);
        };
    }
    // Returns only the recorded messages of one kind, in the order they arrived.
    std::vector<Seen> Messages(unsigned msg) const
    {
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.msg == msg)
                out.push_back(s);
        return out;
    }
    void Focus(TWinControl* control)
    {
        control->SetFocus();
        ASSERT_TRUE(kvtest::WaitFor([control] { return control->Focused(); }));
    }
    QWindow* Window() { return kvtest::WindowOf(form.get()); }
    // Each character is sent as its Latin-1 key, so only Latin-1 text can be typed this way.
    void Type(const QString& text)
    {
        for (const QChar ch : text)
            QTest::keyClick(Window(), ch.toLatin1());
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(Window(), key, modifiers); }

    std::unique_ptr<TForm> form;
    TCustomMaskEdit* edit = nullptr;
    TMemo* memo = nullptr;
    std::vector<Seen> seen;
};

TEST_F(EditWindows, TypedKeysArriveAsKeyDownThenCharacterAndChangeTheText)
{
    std::vector<unsigned short> downs;
    QString pressed;
    int changes = 0;
    edit->OnKeyDown = [&](TObject*, unsigned short& key, TShiftState) { downs.push_back(key); };
    edit->OnKeyPress = [&](TObject*, QChar& key) { pressed += key; };
    edit->OnChange = [&](TObject*) { ++changes; };
    Focus(edit);
    Type("ab-5");
    EXPECT_EQ(edit->Text(), "ab-5");
    // Letters arrive as their upper-case key codes, and '-' arrives as key 0xBD, while OnKeyPress
    // sees the characters as typed. Four characters give four changes.
    EXPECT_EQ(downs, (std::vector<unsigned short>{'A', 'B', 0xBD, '5'}));
    EXPECT_EQ(pressed, "ab-5");
    EXPECT_EQ(changes, 4);
}

TEST_F(EditWindows, AKeyPressHandlerThatClearsTheCharacterKeepsItOut)
{
    edit->OnKeyPress = [](TObject*, QChar& key) {
        if (key == 'x')
            key = QChar();
    };
    Focus(edit);
    Type("axb");
    EXPECT_EQ(edit->Text(), "ab");
}

TEST_F(EditWindows, ControlKeysTravelAsTheirControlCharactersAndClipboardMessages)
{
    Watch(edit);
    Focus(edit);
    Type("hello");
    edit->SelectAll();
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");
    ASSERT_FALSE(Messages(WM_CHAR).empty());
    // Ctrl+C arrives first as control character 3, and then as WM_COPY.
    EXPECT_EQ(Messages(WM_CHAR).back().wParam, 3);
    EXPECT_EQ(Messages(WM_COPY).size(), 1u);
    Key(Qt::Key_X, Qt::ControlModifier);
    // The whole text was selected, so the cut empties the edit and puts "hello" on the clipboard,
    // and two pastes give it back twice.
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(Messages(WM_CUT).size(), 1u);
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "hellohello");
    EXPECT_EQ(Messages(WM_PASTE).size(), 2u);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Messages(WM_UNDO).size(), 1u);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Messages(WM_CHAR).back().wParam, 8);
}

TEST_F(EditWindows, TheNavigationKeysMoveTheCaretAndDeleteGoesThroughClear)
{
    Watch(edit);
    Focus(edit);
    Type("abcd");
    Key(Qt::Key_Home);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelLength(), 1);
    // Home followed by Shift+Right selects the first character, so this Delete goes through
    // WM_CLEAR; the next one has no selection.
    Key(Qt::Key_Delete);
    EXPECT_EQ(edit->Text(), "bcd");
    EXPECT_EQ(Messages(WM_CLEAR).size(), 1u);
    Key(Qt::Key_Delete);
    EXPECT_EQ(edit->Text(), "cd") << "without a selection Delete takes the next character";
}

TEST_F(EditWindows, EnterAndEscTypeNothingInASingleLineEdit)
{
    Focus(edit);
    Type("ab");
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    EXPECT_EQ(edit->Text(), "ab");
}

TEST_F(EditWindows, AKeySentToItselfIsMarkedOnItsOwnMessages)
{
    Watch(edit);
    Focus(edit);
    // The posted 'Q' and the typed 'z' arrive in no fixed order. Only the messages caused by the
    // posted key carry KF_SELFSENT: its key-down and key-up have code 'Q', and its character is
    // 'q'.
    edit->PostSelfKey('Q');
    Type("z");
    ASSERT_TRUE(kvtest::WaitFor([&] { return Messages(WM_CHAR).size() == 2; }));
    for (const Seen& m : Messages(WM_CHAR))
        EXPECT_EQ(bool(m.lParam & KF_SELFSENT), m.wParam == 'q') << char(m.wParam);
    for (const Seen& m : Messages(WM_KEYDOWN))
        EXPECT_EQ(bool(m.lParam & KF_SELFSENT), m.wParam == 'Q') << m.wParam;
    ASSERT_TRUE(kvtest::WaitFor([&] { return Messages(WM_KEYUP).size() == 2; }));
    for (const Seen& m : Messages(WM_KEYUP))
        EXPECT_EQ(bool(m.lParam & KF_SELFSENT), m.wParam == 'Q') << m.wParam;
    EXPECT_TRUE(edit->Text() == "qz" || edit->Text() == "zq")
        << "the platform types both; a control that wants to drops its own";
}

TEST_F(EditWindows, AKeyWithoutACharacterSendsOnlyKeyDownAndUp)
{
    Watch(edit);
    Focus(edit);
    // Key code 60 gives no character, so only a key-down and a key-up follow, with no WM_CHAR.
    edit->PostSelfKey(60);
    ASSERT_TRUE(kvtest::WaitFor([&] { return !Messages(WM_KEYUP).empty(); }));
    EXPECT_EQ(Messages(WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(Messages(WM_KEYDOWN)[0].wParam, 60);
    EXPECT_TRUE(Messages(WM_CHAR).empty());
}

TEST_F(EditWindows, APasswordCharacterMasksTheTextAndRefusesCopy)
{
    edit->SetPasswordChar('*');
    EXPECT_EQ(edit->PasswordChar(), QChar('*'));
    Focus(edit);
    Type("secret");
    edit->SelectAll();
    QApplication::clipboard()->setText("before");
    Key(Qt::Key_C, Qt::ControlModifier);
    // The clipboard still holds what was there before, because the copy is refused while Text
    // keeps the real characters; only the display shows six '*'.
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_EQ(edit->Text(), "secret");
    auto* line = qobject_cast<QLineEdit*>(edit->EditorWidget());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->displayText(), QString(6, QChar('*')));
}

TEST_F(EditWindows, TextMessagesAnswerWithTheTextAndItsLength)
{
    edit->SetText("abcdef");
    EXPECT_EQ(edit->Perform(WM_GETTEXTLENGTH), 6);
    QString text;
    // Asking with a limit of 4 returns 3, the count of characters written, and the text "abc".
    EXPECT_EQ(edit->Perform(WM_GETTEXT, 4, reinterpret_cast<std::intptr_t>(&text)), 3);
    EXPECT_EQ(text, "abc");
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    edit->SetText("abcdef");
    // Setting the text it already has fires no OnChange.
    EXPECT_EQ(changes, 0) << "an unchanged text is not written again";
    // With a maximum length of 3, typing "12345" keeps only the first three characters.
    edit->SetMaxLength(3);
    edit->SetText("");
    Focus(edit);
    Type("12345");
    EXPECT_EQ(edit->Text(), "123");
}

// The edit window's own menu, as the platform's edit controls give every program: in Chinese, never Qt's English one.
QStringList OpenEditMenuCaptions()
{
    QStringList captions;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        for (const QAction* action : menu->actions())
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

// Closes the open popup and waits until none remains, so the next right-click opens a menu of its
// own.
void CloseEditMenu()
{
    if (QWidget* menu = QApplication::activePopupWidget()) {
        menu->close();
        ASSERT_TRUE(kvtest::WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

TEST_F(EditWindows, ShiftF10AndTheMenuKeyAskForAMenuAtNoPoint)
{
    Watch(edit);
    Focus(edit);
    // Shift+F10 asks for a menu with -1, -1 as its point.
    Key(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(Messages(WM_CONTEXTMENU).size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(Messages(WM_CONTEXTMENU)[0].lParam), -1);
    EXPECT_EQ(GET_Y_LPARAM(Messages(WM_CONTEXTMENU)[0].lParam), -1);
    ASSERT_TRUE(kvtest::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    const QPoint centre = QApplication::activePopupWidget()->pos();
    // With no point given, the menu opens at the middle of the 200 by 22 edit: 200 / 2 = 100 and
    // 22 / 2 = 11.
    EXPECT_EQ(centre, edit->ClientToScreen(TPoint(100, 11)));
    CloseEditMenu();
    // A right-click instead gives the screen position of the point clicked.
    kvtest::MouseClick(edit, TPoint(20, 10), Qt::RightButton);
    kvtest::Pump(20);
    ASSERT_GE(Messages(WM_CONTEXTMENU).size(), 2u);
    const TPoint at = edit->ClientToScreen(TPoint(20, 10));
    EXPECT_EQ(GET_X_LPARAM(Messages(WM_CONTEXTMENU)[1].lParam), at.x());
    EXPECT_EQ(GET_Y_LPARAM(Messages(WM_CONTEXTMENU)[1].lParam), at.y());
    EXPECT_EQ(OpenEditMenuCaptions(), (QStringList{"撤销(&U)", "-", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除(&D)", "-",
                                                   "全选(&A)"}))
        << "never Qt's own menu";
    CloseEditMenu();
}

// What the menu offers follows the text, the selection and the clipboard; each item does what its key does.
TEST_F(EditWindows, TheRightClickMenuOffersWhatFitsAndActs)
{
    // Lists the captions of the enabled items in the open menu, leaving out separators.
    const auto enabled = [] {
        QStringList on;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            for (const QAction* action : menu->actions())
                if (!action->isSeparator() && action->isEnabled())
                    on << action->text();
        return on;
    };
    // Clicks the middle of the item with the given caption and waits for the menu to close. The
    // test fails if no item has that caption.
    const auto choose = [](const QString& caption) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == caption) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                ASSERT_TRUE(kvtest::WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
                return;
            }
        FAIL() << caption.toStdString();
    };
    Focus(edit);
    kvtest::MouseClick(edit, TPoint(20, 10), Qt::RightButton);
    ASSERT_TRUE(kvtest::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    EXPECT_EQ(enabled(), QStringList()) << "an empty edit and an empty clipboard offer nothing";
    CloseEditMenu();
    Type("hello");
    QApplication::clipboard()->setText("XY");
    kvtest::MouseClick(edit, TPoint(20, 10), Qt::RightButton);
    ASSERT_TRUE(kvtest::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    // The caret sits at the end of the typed text with nothing selected, so cut, copy and delete
    // stay off. Undo, paste (the clipboard holds "XY") and select all are on.
    EXPECT_EQ(enabled(), (QStringList{"撤销(&U)", "粘贴(&P)", "全选(&A)"}));
    choose("全选(&A)");
    EXPECT_EQ(edit->SelLength(), 5);
    kvtest::MouseClick(edit, TPoint(20, 10), Qt::RightButton);
    ASSERT_TRUE(kvtest::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    choose("剪切(&T)");
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");
    kvtest::MouseClick(edit, TPoint(20, 10), Qt::RightButton);
    ASSERT_TRUE(kvtest::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    choose("粘贴(&P)");
    EXPECT_EQ(edit->Text(), "hello");
}

// Ctrl+A selects everything without typing a character. In the memo the length also counts each
// CRLF as two characters.
TEST_F(EditWindows, CtrlASelectsAllOfAnEditAndAMemo)
{
    Focus(edit);
    Type("abc");
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->SelStart(), 0);
    EXPECT_EQ(edit->SelLength(), 3);
    EXPECT_EQ(edit->Text(), "abc") << "no character of its own";
    Focus(memo);
    Type("one");
    Key(Qt::Key_Return);
    Type("two");
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(memo->SelStart(), 0);
    EXPECT_EQ(memo->SelLength(), int(memo->Text().size()));
}

TEST_F(EditWindows, AClickInTheEditFiresOnClickAndTheMouseEvents)
{
    int clicks = 0, downs = 0, ups = 0;
    edit->OnClick = [&](TObject*) { ++clicks; };
    edit->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    edit->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
    // A single click gives exactly one mouse-down, one mouse-up and one OnClick.
    kvtest::MouseClick(edit, TPoint(30, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
}

TEST_F(EditWindows, TheFormattingRectangleAndMarginsAreKept)
{
    const TRect r = Rect(0, 3, 190, 22);
    // The formatting rectangle is sent by address in lParam and read back through EditRect
    // unchanged.
    edit->Perform(EM_SETRECT, 0, reinterpret_cast<std::intptr_t>(&r));
    EXPECT_EQ(edit->EditRect(), r);
    // MAKELPARAM(2, 0) puts 2 in the low word for the left margin and 0 in the high word for the
    // right, and EM_GETMARGINS packs them back the same way.
    edit->Perform(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 0));
    EXPECT_EQ(edit->Perform(EM_GETMARGINS), MAKELPARAM(2, 0));
}

// ---- the memo

TEST_F(EditWindows, EnterBreaksAMemoLineAsCrLf)
{
    Focus(memo);
    Type("ab");
    Key(Qt::Key_Return);
    Type("c");
    // Enter puts CRLF between the lines, so "ab" and "c" give two lines.
    EXPECT_EQ(memo->Text(), "ab\r\nc");
    EXPECT_EQ(memo->Lines().Count(), 2);
    EXPECT_EQ(memo->Lines()[1], "c");
    // With WantReturns off, Enter adds nothing to the memo.
    memo->WantReturns = false;
    Key(Qt::Key_Return);
    EXPECT_EQ(memo->Text(), "ab\r\nc");
}

TEST_F(EditWindows, AReadOnlyMemoCopiesButTakesNoInput)
{
    memo->SetText("fixed");
    memo->SetReadOnly(true);
    Focus(memo);
    // Copying still works on a read-only memo, but typing, pasting and backspace all leave the
    // text as it was.
    memo->SelectAll();
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "fixed");
    Type("x");
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(memo->Text(), "fixed");
}

TEST_F(EditWindows, MemoLinesAddAndCountHardLines)
{
    memo->Lines().Add("one");
    memo->Lines().Add("two");
    EXPECT_EQ(memo->Lines().Count(), 2);
    // Each added line ends with CRLF, so the text ends with one too.
    EXPECT_EQ(memo->Text(), "one\r\ntwo\r\n");
    EXPECT_EQ(memo->Lines().Text(), "one\r\ntwo\r\n");
    memo->Lines().Clear();
    EXPECT_EQ(memo->Lines().Count(), 0);
}

TEST_F(EditWindows, SelectionPositionsCountLineBreaksAsTwoCharacters)
{
    memo->SetText("ab\r\ncd");
    // In "ab\r\ncd" the break holds positions 2 and 3, so 4 to 6 selects "cd".
    memo->Perform(EM_SETSEL, 4, 6);
    EXPECT_EQ(memo->SelStart(), 4);
    EXPECT_EQ(memo->SelLength(), 2);
    EXPECT_EQ(memo->SelText(), "cd");
}

// Builds the lines "0" to count - 1 joined by CRLF, with no break after the last line.
QString NumberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QString::number(i);
    return lines.join("\r\n");
}

// The keys that move through a text scroll a read-only memo: Ctrl+End and End to its last line, Ctrl+Home and Home
// to its first, the page keys by a page; an editable memo's Ctrl+End and Ctrl+Home move its caret there.
struct ThroughTheTextCase {
    const char* name;
    bool readOnly;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    bool atTheEnd; // else at the first line
};

// Runs each key case on the EditWindows fixture's form and memo.
class MemoKeys : public EditWindows, public ::testing::WithParamInterface<ThroughTheTextCase> {};

TEST_P(MemoKeys, MoveThroughTheText)
{
    const ThroughTheTextCase& c = GetParam();
    memo->SetText(NumberedLines(100));
    memo->SetReadOnly(c.readOnly);
    Focus(memo);
    for (const auto& [key, modifiers] : c.keys)
        Key(key, modifiers);
    const TScrollInfo v = memo->GetScrollInfo(SB_VERT);
    // 100 lines must be more than a page, or there would be nothing to scroll.
    ASSERT_LT(int(v.nPage), v.nMax);
    // At the end, the last page ends on nMax: if the page were 20 lines and nMax 99, nPos would be
    // 80, and 80 + 20 = 99 + 1.
    if (c.atTheEnd)
        EXPECT_EQ(v.nPos + int(v.nPage), v.nMax + 1) << "the last line shows";
    else
        EXPECT_EQ(v.nPos, 0) << "the first line shows";
    if (!c.readOnly) {
        // An editable memo's caret must also move, to the end of the text or to 0.
        EXPECT_EQ(memo->SelStart(), c.atTheEnd ? memo->Text().size() : 0) << "the caret";
    }
    EXPECT_EQ(memo->Text(), NumberedLines(100));
}

INSTANTIATE_TEST_SUITE_P(
    EditWindows, MemoKeys,
    ::testing::Values(
        ThroughTheTextCase{"ReadOnlyCtrlEnd", true, {{Qt::Key_End, Qt::ControlModifier}}, true},
        ThroughTheTextCase{"ReadOnlyCtrlHomeAfterCtrlEnd",
                           true,
                           {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home, Qt::ControlModifier}},
                           false},
        ThroughTheTextCase{"ReadOnlyEnd", true, {{Qt::Key_End, Qt::NoModifier}}, true},
        ThroughTheTextCase{"ReadOnlyHomeAfterPageDowns",
                           true,
                           {{Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_PageDown, Qt::NoModifier},
                            {Qt::Key_Home, Qt::NoModifier}},
                           false},
        ThroughTheTextCase{"EditableCtrlEnd", false, {{Qt::Key_End, Qt::ControlModifier}}, true},
        ThroughTheTextCase{"EditableCtrlHomeAfterCtrlEnd",
                           false,
                           {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home, Qt::ControlModifier}},
                           false}),
    [](const ::testing::TestParamInfo<ThroughTheTextCase>& info) { return std::string(info.param.name); });

TEST_F(EditWindows, AMemoThatFitsHasNothingToScroll)
{
    memo->SetText("short");
    const TScrollInfo v = memo->GetScrollInfo(SB_VERT);
    // The text fits when a page covers every position from 0 to nMax.
    EXPECT_FALSE(v.nPage < v.nMax + 1);
    const TScrollInfo h = memo->GetScrollInfo(SB_HORZ);
    EXPECT_FALSE(h.nPage < h.nMax);
}

TEST_F(EditWindows, OneLineTooManyGivesAVerticalRangeOfOne)
{
    memo->SetText(NumberedLines(100));
    // The page size is read from a memo that overflows, so it is the number of lines a full page
    // holds.
    const int fit = memo->GetScrollInfo(SB_VERT).nPage; // the lines of a full page
    ASSERT_GT(fit, 2);
    memo->SetText(NumberedLines(fit + 1));
    const TScrollInfo v = memo->GetScrollInfo(SB_VERT);
    EXPECT_EQ(v.nPage, fit);
    // fit + 1 lines run from 0 to fit, so nMax is fit and the only scroll positions are 0 and 1.
    EXPECT_EQ(v.nMax, fit); // last position 1 + page - 1
    EXPECT_EQ(v.nPos, 0);
    // The thumb position rides in the high word of wParam, with SB_THUMBPOSITION in the low word.
    memo->Perform(WM_VSCROLL, (std::intptr_t(1) << 16) | SB_THUMBPOSITION);
    EXPECT_EQ(memo->FirstVisibleLine(), 1);
    EXPECT_EQ(memo->GetScrollInfo(SB_VERT).nPos, 1);
    memo->Perform(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(memo->FirstVisibleLine(), 0);
    // Scrolling down 5 lines from 0 stops at 1, the last position.
    memo->Perform(EM_LINESCROLL, 0, 5);
    EXPECT_EQ(memo->FirstVisibleLine(), 1) << "never past the last position";
}

TEST_F(EditWindows, APositionPast65535ScrollsThere)
{
    memo->SetText(NumberedLines(70100));
    memo->Perform(WM_VSCROLL, (std::intptr_t(70000) << 16) | SB_THUMBPOSITION);
    EXPECT_EQ(memo->FirstVisibleLine(), 70000);
    EXPECT_EQ(memo->GetScrollInfo(SB_VERT).nPos, 70000);
}

TEST_F(EditWindows, WrappedLinesAreCountedAndReadAsLaidOut)
{
    // One hard line of 60 'w's wraps into several laid-out lines.
    memo->SetText(QString(60, QChar('w')) + "\r\nend");
    EXPECT_EQ(memo->Lines().Count(), 2);
    const int laidOut = memo->LaidOutLineCount();
    EXPECT_GT(laidOut, 2);
    QString joined;
    // Joining every laid-out line but the last gives back the 60 'w's, and an index past the last
    // line reads as an empty string.
    for (int i = 0; i < laidOut - 1; ++i)
        joined += memo->LaidOutLine(i);
    EXPECT_EQ(joined, QString(60, QChar('w')));
    EXPECT_EQ(memo->LaidOutLine(laidOut - 1), "end");
    EXPECT_EQ(memo->LaidOutLine(laidOut), "");
}

TEST_F(EditWindows, AWideUnwrappedLineGivesAHorizontalRange)
{
    // With word wrap off, 200 'w's are wider than the memo, which gives a horizontal range that
    // the thumb can move along to 40.
    memo->SetWordWrap(false);
    memo->SetText(QString(200, QChar('w')));
    const TScrollInfo h = memo->GetScrollInfo(SB_HORZ);
    EXPECT_TRUE(h.nPage < h.nMax);
    memo->Perform(WM_HSCROLL, (std::intptr_t(40) << 16) | SB_THUMBPOSITION);
    EXPECT_EQ(memo->GetScrollInfo(SB_HORZ).nPos, 40);
}

TEST_F(EditWindows, TheWheelReachesTheMemoAsAMessage)
{
    Watch(memo);
    memo->SetText(NumberedLines(40));
    // A delta of -120 is one notch down, and it is sent straight to the memo's viewport.
    QWheelEvent wheel(QPointF(20, 20), QPointF(memo->ClientToScreen(TPoint(20, 20))), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(memo->Viewport(), &wheel);
    ASSERT_EQ(Messages(WM_MOUSEWHEEL).size(), 1u);
    // The delta arrives in the high word of the message's wParam.
    EXPECT_EQ(Messages(WM_MOUSEWHEEL)[0].wParam >> 16, -120);
    EXPECT_GT(memo->FirstVisibleLine(), 0) << "the platform's handling scrolls";
}

// ---- the form, the label, the image, the beep and the help

TEST_F(EditWindows, DialogKeysGoRoundTheChildrenUntilOneTakesThem)
{
    std::vector<TControl*> asked;
    for (TControl* c : {static_cast<TControl*>(edit), static_cast<TControl*>(memo)}) {
        TWndMethod old = c->WindowProc;
        // Both controls answer CM_DIALOGKEY themselves: the edit answers 0 and passes, the memo
        // answers 1 and takes it. Every other message goes on to the old procedure.
        c->WindowProc = [this, c, old, &asked](TMessage& m) {
            if (m.Msg == CM_DIALOGKEY) {
                asked.push_back(c);
                m.Result = c == static_cast<TControl*>(edit) ? 0 : 1;
                return;
            }
            old(m);
        };
    }
    EXPECT_EQ(form->Perform(CM_DIALOGKEY, VK_RETURN), 1);
    // The form asks its children in order, the edit then the memo, and returns the answer of the
    // one that took the key.
    EXPECT_EQ(asked, (std::vector<TControl*>{edit, memo}));
}

TEST(Label, AnAutoSizedLabelFitsItsCaption)
{
    TLabel label(nullptr);
    label.SetCaption("Caption");
    TBitmap scratch(1, 1);
    // The caption is measured with the label's font on a 1 by 1 scratch canvas.
    scratch.Canvas().Font = label.Font();
    EXPECT_EQ(label.Width(), scratch.Canvas().TextWidth("Caption"));
    label.SetAutoSize(false);
    label.SetCaption("A much longer caption");
    // Once auto size is off, a longer caption leaves the width where it was.
    EXPECT_EQ(label.Width(), scratch.Canvas().TextWidth("Caption"));
    EXPECT_EQ(label.DrawTextFlags(), DT_EXPANDTABS);
    label.SetWordWrap(true);
    label.SetShowAccelChar(false);
    label.SetAlignment(taCenter);
    // Word wrap adds DT_WORDBREAK, hiding the accelerator adds DT_NOPREFIX, and centring adds
    // DT_CENTER.
    EXPECT_EQ(label.DrawTextFlags(), unsigned(DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX | DT_CENTER));
}

// A label that draws its text otherwise (here a word wider than the label breaks inside it) is sized by the same
// flags it draws with.
TEST(Label, ALabelsOwnDrawingFlagsSizeItToo)
{
    class BreakingLabel : public TLabel {
    public:
        using TLabel::TLabel;

    protected:
        // Adds DT_EDITCONTROL to every draw, which lets a word wider than the label break inside
        // itself.
        void DoDrawText(TRect& r, unsigned flags) override { TLabel::DoDrawText(r, flags | DT_EDITCONTROL); }
    };
    const QString word(40, QLatin1Char('x'));
    TLabel plain(nullptr);
    BreakingLabel breaking(nullptr);
    const int line = QFontMetrics(plain.Font().ToQFont()).height();
    for (TLabel* label : {&plain, static_cast<TLabel*>(&breaking)}) {
        label->SetWordWrap(true);
        label->SetBounds(0, 0, 60, 17);
        label->SetCaption(word);
    }
    // The plain label lets the 40 'x's run past its 60 pixels on one line, while the breaking
    // label sizes itself by the flags it draws with, gets at least three lines, and keeps its
    // width.
    EXPECT_EQ(plain.Height(), line) << "Qt's word wrap lets the word run over";
    EXPECT_GE(breaking.Height(), 3 * line);
    EXPECT_EQ(breaking.Width(), 60);
}

TEST(Image, APictureIsStretchedCentredOrAtTheTopLeft)
{
    TImage image(nullptr);
    image.SetBounds(0, 0, 40, 30);
    auto bitmap = std::make_unique<TBitmap>(10, 8);
    image.Picture().SetGraphic(std::move(bitmap));
    // Without centring or stretching, the 10 by 8 picture sits at the top left.
    EXPECT_EQ(image.DestRect(), Rect(0, 0, 10, 8));
    image.SetCenter(true);
    // Centring puts the 10 by 8 picture in the middle of the 40 by 30 image: (40 - 10) / 2 = 15
    // and (30 - 8) / 2 = 11.
    EXPECT_EQ(image.DestRect(), Rect(15, 11, 25, 19));
    image.SetStretch(true);
    EXPECT_EQ(image.DestRect(), Rect(0, 0, 40, 30));
}

TEST(Beep, EveryKindSoundsAndTheHookHearsWhich)
{
    std::vector<unsigned> heard;
    SetMessageBeepHook([&](unsigned type) { heard.push_back(type); });
    MessageBeep(MB_ICONHAND);
    MessageBeep(MB_OK);
    // Setting an empty hook stops the calls, so the beep after it is not heard.
    SetMessageBeepHook({});
    MessageBeep(MB_ICONASTERISK);
    EXPECT_EQ(heard, (std::vector<unsigned>{MB_ICONHAND, MB_OK}));
}

TEST(Help, TheApplicationAsksItsHelpHook)
{
    // With no OnHelp set, the help request reports false.
    EXPECT_FALSE(Application->HelpContext(7));
    std::vector<int> asked;
    Application->OnHelp = [&](int context) {
        asked.push_back(context);
        return true;
    };
    // The handler gets the context, 7, and its true becomes the answer. It is cleared afterwards
    // so that later tests start without a hook.
    EXPECT_TRUE(Application->HelpContext(7));
    Application->OnHelp = nullptr;
    EXPECT_EQ(asked, std::vector<int>{7});
}

} // namespace
