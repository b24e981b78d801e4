// The single-line edits: the text line's place, the number rules as tables, and the window system's own keys and
// mouse on edits on a form: the read-only rule, Enter and Esc, the right-click menu, the number edit's typing and
// leaving, the password edit's guard and key noise, and hot tracking.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <cmath>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "KvEdits.h"
#include "MessageBeep.h"

namespace {

// ---- plain functions

TEST(EditArithmetic, TheTextLineIsCentredWithFourPixelsOfFrame)
{
    // The rows agree with (height − 4 − font height) / 2 rounded toward zero: (20 − 4 − 12) / 2 =
    // 2, and in a 9-pixel edit (9 − 4 − 12) / 2 = −3.5 gives −3, so a font taller than the edit
    // puts the text line above the top.
    const std::vector<std::tuple<int, int, int>> rows = {{20, 12, 2}, {9, 12, -3}, {21, 12, 2}, {22, 13, 2}, {30, 12, 7}};
    for (const auto& [height, font, top] : rows)
        EXPECT_EQ(EditRectTop(height, font), top) << height << "/" << font;
}

TEST(NumberRules, EqualLimitsMeanNoLimit)
{
    // With min equal to max the value passes through unchanged, whatever the limits hold (0..0 and
    // 3..3 both); otherwise 5 rises to 10 and 500 falls to 100.
    EXPECT_EQ(ClampNumber(-5, 0, 0), -5);
    EXPECT_EQ(ClampNumber(1e9, 3, 3), 1e9);
    EXPECT_EQ(ClampNumber(5, 10, 100), 10);
    EXPECT_EQ(ClampNumber(500, 10, 100), 100);
    EXPECT_EQ(ClampNumber(50, 10, 100), 50);
}

TEST(NumberRules, ValidTexts)
{
    // Each row is a text, the value type and whether it counts as a number. An empty text or a
    // lone minus is not one; integers must fit 32 bits (2147483647 passes, 2147483648 fails, the
    // negative side reaching one further); a float needs a digit before the point unless a minus
    // leads, may end on the point, takes no exponent, and takes twenty nines that an integer
    // refuses. Leading spaces and full-width digits fail.
    const std::vector<std::tuple<const char*, TKvValueType, bool>> rows = {
        {"", vtInteger, false},          {"-", vtInteger, false},           {"12", vtInteger, true},
        {"-12", vtInteger, true},        {"1-2", vtInteger, false},         {"--1", vtInteger, false},
        {"1.5", vtInteger, false},       {"1.5", vtFloat, true},            {".5", vtFloat, false},
        {"-.5", vtFloat, true},          {"1.2.3", vtFloat, false},         {"3.", vtFloat, true},
        {"1a", vtInteger, false},        {"1e5", vtFloat, false},           {" 1", vtInteger, false},
        {"2147483647", vtInteger, true}, {"2147483648", vtInteger, false},  {"-2147483648", vtInteger, true},
        {"-2147483649", vtInteger, false}, {"99999999999999999999", vtInteger, false},
        {"99999999999999999999", vtFloat, true}, {"０", vtInteger, false},
    };
    for (const auto& [text, type, valid] : rows)
        EXPECT_EQ(IsValidNumberText(QString::fromUtf8(text), type), valid) << text << " " << int(type);
}

TEST(NumberRules, FormattingRoundsHalvesToEvenWithAPoint)
{
    // Halves go to the even neighbour (2.5 → 2, 3.5 → 4, 2.125 → 2.12, 2.375 → 2.38); an integer
    // ignores the decimal count, a negative that rounds to zero loses its sign, and 1e15 as a
    // float comes out in exponent form.
    const std::vector<std::tuple<double, TKvValueType, int, const char*>> rows = {
        {2.5, vtInteger, 0, "2"},        {3.5, vtInteger, 0, "4"},       {-2.5, vtInteger, 0, "-2"},
        {10, vtInteger, 2, "10"},        {-0.4, vtInteger, 0, "0"},      {1e10, vtInteger, 0, "10000000000"},
        {3.14159, vtFloat, 2, "3.14"},   {2.125, vtFloat, 2, "2.12"},    {2.375, vtFloat, 2, "2.38"},
        {2.135, vtFloat, 2, "2.14"},     {0.5, vtFloat, 0, "0"},         {1.5, vtFloat, 0, "2"},
        {-0.001, vtFloat, 2, "0.00"},    {1234.5, vtFloat, 1, "1234.5"}, {0, vtFloat, 2, "0.00"},
        {-3.1, vtFloat, 3, "-3.100"},    {0.1 + 0.2, vtFloat, 17, "0.30000000000000000"},
        {99.999, vtFloat, 2, "100.00"},  {1e15, vtFloat, 2, "1E+15"},    {0.0004, vtFloat, 3, "0.000"},
    };
    for (const auto& [value, type, decimal, text] : rows)
        EXPECT_EQ(FormatNumber(value, type, decimal), QString(text)) << value << " " << decimal;
}

TEST(NumberRules, ATypedNumberIsRewrittenOnlyWhenNoMoreTypingCanReachTheRange)
{
    // typed, clamped, min, max, rewritten
    const std::vector<std::tuple<double, double, double, double, bool>> rows = {
        {5, 10, 10, 100, false},   // more digits can still reach 10..100
        {500, 100, 10, 100, true}, {-3, 10, 10, 100, true}, {50, 50, 10, 100, false},
        {-5, -10, -100, -10, false}, // with both negative, above the maximum stays
        {-500, -100, -100, -10, true}, {5, -10, -100, -10, true}, {7, 7, 0, 0, false},
    };
    // A typed value outside the range is kept only while more digits could still bring it in: 5
    // can become 50 in 10..100, and −5 can become −50 in −100..−10, but 500, −3 and a positive 5
    // against a negative range cannot, so those are rewritten to the clamped value. Equal limits
    // never rewrite.
    for (const auto& [typed, clamped, min, max, rewrite] : rows)
        EXPECT_EQ(NumberNeedsRewrite(typed, clamped, min, max), rewrite) << typed << " in " << min << ".." << max;
}

TEST(NumberRules, NoiseKeysAreTheDigitsTheCodesBetweenAndTheLetters)
{
    // The key is n mod 43 plus 48, so 0 gives 48, 42 gives 90 and 43 wraps back to 48; every
    // result lies in 48..90.
    EXPECT_EQ(TKvPasswordEdit::NoiseKey(0), 48);
    EXPECT_EQ(TKvPasswordEdit::NoiseKey(42), 90);
    EXPECT_EQ(TKvPasswordEdit::NoiseKey(43), 48);
    EXPECT_EQ(TKvPasswordEdit::NoiseKey(32766), 32766 % 43 + 48);
}

// ---- edits on a form

class SkinEdits : public ::testing::Test {
protected:
    // Builds a form with two text edits, a number edit and a password edit stacked 30 pixels
    // apart, and wraps the form's window procedure so each CM_DIALOGKEY's key code is recorded
    // before the form handles it as before.
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(60, 60, 420, 240));
        edit = Add<TKvSkinEdit>(Bounds(10, 10, 150, 20));
        other = Add<TKvSkinEdit>(Bounds(10, 40, 150, 20));
        number = Add<TKvSkinNumEdit>(Bounds(10, 70, 120, 20));
        password = Add<TKvPasswordEdit>(Bounds(10, 100, 150, 20));
        TWndMethod formProc = form->WindowProc;
        form->WindowProc = [this, formProc](TMessage& m) {
            if (m.Msg == CM_DIALOGKEY)
                dialogKeys.push_back(int(m.WParam));
            formProc(m);
        };
        // Beeps go to the hook instead of sounding, so tests can count them by type.
        SetMessageBeepHook([this](unsigned type) { beeps.push_back(type); });
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        // Cleared so clipboard text left by an earlier test cannot enable paste or satisfy a copy
        // check.
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it is removed before the fixture and its beeps go;
        // the form then goes with the edits it owns, and a short pump lets events posted meanwhile
        // run.
        SetMessageBeepHook({});
        form.reset();
        kvtest::Pump(5);
    }

    // Creates a control owned by the form and parents it there, so the form both shows and deletes
    // it; the raw pointer stays valid until the form is reset.
    template <class T>
    T* Add(const TRect& bounds)
    {
        T* control = new T(form.get());
        control->SetBoundsRect(bounds);
        control->SetParent(form.get());
        return control;
    }
    // Fails the test unless the control reports focus within the wait limit, so later key clicks
    // go to it.
    void Focus(TWinControl* control)
    {
        control->SetFocus();
        ASSERT_TRUE(kvtest::WaitFor([control] { return control->Focused(); }));
    }
    QWindow* Window() { return kvtest::WindowOf(form.get()); }
    // Each character is sent through toLatin1, so only Latin-1 text can be typed this way; any
    // other character becomes a zero key.
    void Type(const QString& text)
    {
        for (const QChar ch : text)
            QTest::keyClick(Window(), ch.toLatin1());
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(Window(), key, modifiers); }
    // Null until the edit has built a context menu, so callers assert on it before using the
    // window.
    TKvMenuPopWindow* OpenMenuWindow(TKvCustomEdit* e) const
    {
        return e->ContextMenu() ? e->ContextMenu()->RootWindow() : nullptr;
    }
    // Caption and enabled state of each top-level item in order, separators included as "-".
    std::vector<std::pair<QString, bool>> MenuItems(TKvCustomEdit* e) const
    {
        std::vector<std::pair<QString, bool>> items;
        TKvMenuItem* root = e->ContextMenu()->Items();
        for (int i = 0; i < root->GetCount(); ++i)
            items.emplace_back(root->GetItem(i)->Caption(), root->GetItem(i)->Enabled());
        return items;
    }

    std::unique_ptr<TForm> form;
    TKvSkinEdit* edit = nullptr;
    TKvSkinEdit* other = nullptr;
    TKvSkinNumEdit* number = nullptr;
    TKvPasswordEdit* password = nullptr;
    std::vector<int> dialogKeys;
    std::vector<unsigned> beeps;
};

TEST_F(SkinEdits, ASkinEditStartsAsTheTextBoxOfTheWindows)
{
    // An edit with no owner shows the defaults without a form.
    TKvSkinEdit e(nullptr);
    EXPECT_EQ(e.Height(), 20);
    EXPECT_EQ(e.Font().Name, "宋体");
    EXPECT_EQ(e.Font().Size(), 9);
    EXPECT_EQ(e.Font().Color, clBlack);
    EXPECT_EQ(e.Alignment(), taLeftJustify);
    EXPECT_FALSE(e.ReadOnly());
    EXPECT_TRUE(e.AutoSelect);
    EXPECT_NE(e.SkinManager(), nullptr);
    EXPECT_EQ(e.ClientRect(), Rect(0, 0, e.Width() - 4, 16)) << "two pixels of frame on every side";
    // The low word is the left margin of 2, the high word the right margin of 0.
    EXPECT_EQ(e.Perform(EM_GETMARGINS), MAKELPARAM(2, 0));
    TKvSkinNumEdit n(nullptr);
    // A number edit starts with text "0", value 0, two decimals and a step of 1.
    EXPECT_EQ(n.Text(), "0");
    EXPECT_EQ(n.Width(), 120);
    EXPECT_EQ(n.Value(), 0);
    EXPECT_EQ(n.Decimal(), 2);
    EXPECT_EQ(n.Increment, 1.0);
    TKvPasswordEdit p(nullptr);
    EXPECT_EQ(p.Font().Size(), 10);
    EXPECT_EQ(p.PasswordChar(), QChar('*'));
    EXPECT_TRUE(p.TextGuard());
}

TEST_F(SkinEdits, TheTextLineIsPlacedByTheHeightAndTheFont)
{
    // The expected top uses the same arithmetic with the font's real height, so the check holds
    // whatever that height is on the machine.
    const int fontHeight = QFontMetrics(edit->Font().ToQFont()).height();
    EXPECT_EQ(edit->EditRect().Top, EditRectTop(20, fontHeight));
    edit->SetHeight(30);
    EXPECT_EQ(edit->EditRect().Top, EditRectTop(30, fontHeight));
    // The text line reaches the right edge of the client area.
    EXPECT_EQ(edit->EditRect().Right, edit->ClientWidth());
}

TEST_F(SkinEdits, EnterAndEscGoToTheFormAndNeverToTheText)
{
    QString pressed;
    // Records every key the handler sees and replaces it with 'x'.
    edit->OnKeyPress = [&](TObject*, QChar& key) {
        pressed += key;
        key = QChar('x'); // a change has no effect
    };
    Focus(edit);
    Type("ab");
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    EXPECT_EQ(edit->Text(), "xx") << "the handler's change applies to typed characters only";
    // Enter arrives as "\r" and Esc as character 27, after the typed letters.
    EXPECT_EQ(pressed, QString("ab\r") + QChar(27));
    // Both keys reach the form as dialog keys, 13 then 27, and nothing beeps.
    EXPECT_EQ(dialogKeys, (std::vector<int>{13, 27}));
    EXPECT_TRUE(beeps.empty());
}

TEST_F(SkinEdits, EnterNeverBreaksALineNorBeepsInAnyEdit)
{
    // The number and password edits are walked through their text-edit base, but the text is read
    // through the password edit's own Text when the loop reaches that edit.
    for (TKvSkinEdit* e : {edit, static_cast<TKvSkinEdit*>(number), static_cast<TKvSkinEdit*>(password)}) {
        Focus(e);
        Key(Qt::Key_End);
        const QString before = e == password ? password->Text() : e->Text();
        Key(Qt::Key_Return);
        EXPECT_EQ(e == password ? password->Text() : e->Text(), before);
    }
    EXPECT_TRUE(beeps.empty());
    // One dialog key per edit: Enter reached the form all three times.
    EXPECT_EQ(dialogKeys.size(), 3u);
}

TEST_F(SkinEdits, AReadOnlyEditTakesNoInputButSelectsAndCopiesThroughItsMenu)
{
    edit->SetText("fixed");
    edit->SetReadOnly(true);
    QString pressed;
    edit->OnKeyPress = [&](TObject*, QChar& key) { pressed += key; };
    int downs = 0;
    edit->OnKeyDown = [&](TObject*, unsigned short& key, TShiftState) { downs += key == VK_DELETE; };
    Focus(edit);
    QApplication::clipboard()->setText("clip");
    Key(Qt::Key_End);
    // The typing, Backspace, Delete, paste, undo and cut around here all leave "fixed" as it was.
    Type("x");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_End, Qt::ShiftModifier);
    // Home then Shift+End selects all five characters.
    EXPECT_EQ(edit->SelLength(), 5) << "selecting works";
    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "fixed");
    EXPECT_EQ(QApplication::clipboard()->text(), "clip") << "Ctrl+C copies nothing";
    EXPECT_EQ(downs, 0) << "Delete is ignored, OnKeyDown included";
    EXPECT_TRUE(pressed.isEmpty());
    Key(Qt::Key_Return);
    // Enter is the one key that reaches OnKeyPress in a read-only edit, and it still goes to the
    // form.
    EXPECT_EQ(pressed, "\r");
    EXPECT_EQ(dialogKeys, std::vector<int>{13});
    // The menu's copy works.
    Key(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(OpenMenuWindow(edit), nullptr);
    // With the whole text selected in a read-only edit only copy is enabled; select-all is off
    // because everything is already selected, as the AllSelected row also shows.
    EXPECT_EQ(MenuItems(edit), (std::vector<std::pair<QString, bool>>{{"撤销", false}, {"-", true}, {"剪切", false},
                                                                        {"复制", true}, {"粘贴", false}, {"删除", false},
                                                                        {"-", true}, {"全选", false}}));
    // Index 3 counts the separator at index 1, so this is the fourth caption.
    TKvMenuItem* copy = edit->ContextMenu()->Items()->GetItem(3);
    // Clicks 10 pixels in and 5 down inside the item's rectangle, in the menu window's
    // coordinates.
    kvtest::MouseClick(OpenMenuWindow(edit), TPoint(copy->ItemRect.Left + 10, copy->ItemRect.Top + 5));
    EXPECT_TRUE(kvtest::WaitFor([] { return QApplication::clipboard()->text() == "fixed"; }));
}

// One parameter row: the text, a selection from selStart to selEnd, the read-only rule, the
// clipboard text, whether a character is typed first to leave something to undo, and the expected
// enabled state of the six non-separator items.
struct MenuRow {
    const char* name;
    const char* text;
    int selStart, selEnd;
    bool readOnly;
    const char* clipboard;
    bool undo;
    std::vector<bool> enabled; // 撤销 剪切 复制 粘贴 删除 全选
};

class EditMenus : public SkinEdits, public ::testing::WithParamInterface<MenuRow> {};

TEST_P(EditMenus, ItemsAreEnabledByTheSelectionTheClipboardAndTheRule)
{
    const MenuRow& row = GetParam();
    edit->SetText(row.text);
    // Typing "z" at the end makes the text "helloz", six characters, which is why the AfterTyping
    // row puts the caret at 6.
    if (row.undo) {
        Focus(edit);
        Key(Qt::Key_End);
        Type("z");
    }
    edit->Perform(EM_SETSEL, row.selStart, row.selEnd);
    // The read-only rule and the clipboard are set after typing and before the right click, since
    // the menu is built on the click.
    edit->SetReadOnly(row.readOnly);
    QApplication::clipboard()->setText(row.clipboard);
    // A right click at (40, 8) in client coordinates builds and opens the menu.
    kvtest::MouseClick(edit, TPoint(40, 8), Qt::RightButton);
    ASSERT_NE(edit->ContextMenu(), nullptr);
    const auto items = MenuItems(edit);
    ASSERT_EQ(items.size(), 8u);
    const std::vector<QString> captions = {"撤销", "-", "剪切", "复制", "粘贴", "删除", "-", "全选"};
    std::vector<bool> enabled;
    // Captions are checked in order while the enabled flags of the non-separators are gathered.
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].first, captions[i]);
        if (items[i].first != "-")
            enabled.push_back(items[i].second);
    }
    EXPECT_EQ(enabled, row.enabled);
    // Opened at the pointer.
    ASSERT_NE(OpenMenuWindow(edit), nullptr);
    EXPECT_TRUE(OpenMenuWindow(edit)->isVisible());
    // The menu opens at the screen point of the click.
    EXPECT_EQ(OpenMenuWindow(edit)->LastPopupPoint(), edit->ClientToScreen(TPoint(40, 8)));
}

// Across these rows cut and delete need a selection in a writable edit, copy needs a selection
// only, paste needs clipboard text and a writable edit, select-all needs text not already wholly
// selected, and undo needs something typed.
INSTANTIATE_TEST_SUITE_P(
    SkinEdits, EditMenus,
    ::testing::Values(
        MenuRow{"EmptyWithoutClipboard", "", 0, 0, false, "", false, {false, false, false, false, false, false}},
        MenuRow{"EmptyWithClipboard", "", 0, 0, false, "clip", false, {false, false, false, true, false, false}},
        MenuRow{"PartSelected", "hello", 1, 3, false, "clip", false, {false, true, true, true, true, true}},
        MenuRow{"AllSelected", "hello", 0, 5, false, "", false, {false, true, true, false, true, false}},
        MenuRow{"ReadOnlySelected", "hello", 1, 3, true, "clip", false, {false, false, true, false, false, true}},
        MenuRow{"AfterTyping", "hello", 6, 6, false, "", true, {true, false, false, false, false, true}}),
    [](const ::testing::TestParamInfo<MenuRow>& info) { return std::string(info.param.name); });

TEST_F(SkinEdits, MenuItemsDoWhatTheirCaptionsSay)
{
    // Each click right-clicks afresh, since the menu is rebuilt on every right click, then clicks
    // the item at mid-height and lets posted events run so the item's action has happened before
    // the checks.
    auto click = [&](int index) {
        kvtest::MouseClick(edit, TPoint(40, 8), Qt::RightButton);
        TKvMenuPopWindow* window = OpenMenuWindow(edit);
        ASSERT_NE(window, nullptr);
        const TRect r = edit->ContextMenu()->Items()->GetItem(index)->ItemRect;
        kvtest::MouseClick(window, TPoint(r.Left + 10, (r.Top + r.Bottom) / 2));
        ASSERT_TRUE(kvtest::PassPostedEvents());
    };
    edit->SetText("hello world");
    Focus(edit);
    click(7); // 全选
    EXPECT_EQ(edit->SelLength(), 11);
    edit->Perform(EM_SETSEL, 0, 6);
    click(2); // 剪切
    // Cutting the first six characters, "hello ", leaves "world" and puts them on the clipboard.
    EXPECT_EQ(edit->Text(), "world");
    EXPECT_EQ(QApplication::clipboard()->text(), "hello ");
    edit->Perform(EM_SETSEL, 5, 5);
    click(4); // 粘贴
    // With the caret at 5, the end of "world", paste appends the clipboard text.
    EXPECT_EQ(edit->Text(), "worldhello ");
    edit->Perform(EM_SETSEL, 0, 5);
    click(5); // 删除
    EXPECT_EQ(edit->Text(), "hello ");
    click(0); // 撤销
    // Undo takes back only the last step, the delete, bringing "world" back.
    EXPECT_EQ(edit->Text(), "worldhello ");
}

TEST_F(SkinEdits, ShiftF10OpensTheMenuAtTheCentreOfTheEdit)
{
    Focus(edit);
    Key(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(OpenMenuWindow(edit), nullptr);
    // The expected point is the edit's screen origin plus half its width and half its height.
    const TPoint centre = edit->ClientToScreen(TPoint(0, 0)) + TPoint(edit->Width() / 2, edit->Height() / 2);
    EXPECT_EQ(OpenMenuWindow(edit)->LastPopupPoint(), centre);
    edit->ContextMenu()->CloseMenu();
}

TEST_F(SkinEdits, EachRightClickBuildsTheMenuAgain)
{
    kvtest::MouseClick(edit, TPoint(40, 8), Qt::RightButton);
    TKvMenu* first = edit->ContextMenu();
    ASSERT_NE(first, nullptr);
    // A second right click at another point builds a new menu, still owned by the edit.
    kvtest::MouseClick(edit, TPoint(50, 8), Qt::RightButton);
    EXPECT_NE(edit->ContextMenu(), nullptr);
    EXPECT_EQ(edit->ContextMenu()->Owner(), edit);
    kvtest::Pump(5);
}

TEST_F(SkinEdits, AMenuOfTheProgramsOpensInPlaceOfTheEditsOwn)
{
    TKvMenu menu(nullptr);
    menu.Items()->Add()->SetCaption("Mine");
    // Once the program gives its own menu, a right click opens that menu and the edit builds none
    // of its own.
    edit->SetPopupMenu(&menu);
    kvtest::MouseClick(edit, TPoint(40, 8), Qt::RightButton);
    EXPECT_EQ(edit->ContextMenu(), nullptr);
    ASSERT_NE(menu.RootWindow(), nullptr);
    menu.CloseMenu();
    kvtest::Pump(5);
}

TEST_F(SkinEdits, TheMenuOfTheProgramIsForgottenWhenItGoes)
{
    auto* menu = new TKvMenu(nullptr);
    edit->SetPopupMenu(menu);
    // Deleting the program's menu clears the edit's reference, so the edit never keeps a freed
    // menu.
    delete menu;
    EXPECT_EQ(edit->PopupMenu(), nullptr);
}

// ---- the number edit

TEST_F(SkinEdits, AnIntegerEditKeepsItsRange)
{
    number->SetMinValue(10);
    number->SetMaxValue(100);
    struct Row {
        const char* typed;
        const char* shown;
        double value;
    };
    // Each row is typed into an emptied edit one key at a time: "500" passes 5 and 50 untouched
    // and becomes "100" at the third digit; "-3" is rewritten to "10" since no further digit can
    // make it positive; "5" stays shown while the value reads the clamped 10.
    const std::vector<Row> rows = {{"5", "5", 10}, {"500", "100", 100}, {"-3", "10", 10}, {"50", "50", 50}};
    for (const Row& row : rows) {
        number->SetText("");
        Focus(number);
        Type(row.typed);
        EXPECT_EQ(number->Text(), row.shown) << row.typed;
        EXPECT_EQ(number->Value(), row.value) << row.typed;
    }
    // Out-of-range digits are rewritten, not refused, so nothing beeps.
    EXPECT_TRUE(beeps.empty());
}

TEST_F(SkinEdits, ASecondMinusAndOtherCharactersAreRefusedWithABeep)
{
    Focus(number);
    number->SetText("");
    QString pressed;
    // A null key counts as '0' so each call adds exactly one character and the length counts the
    // calls.
    number->OnKeyPress = [&](TObject*, QChar& key) { pressed += key.isNull() ? QChar('0') : key; };
    Type("-");
    Type("-");
    Type("a.");
    Type("7");
    EXPECT_EQ(number->Text(), "-7");
    // One beep each for the second minus, the letter and the point, which an integer edit refuses.
    EXPECT_EQ(beeps, (std::vector<unsigned>{MB_OK, MB_OK, MB_OK}));
    EXPECT_EQ(pressed.size(), 5) << "OnKeyPress runs for refused keys too";
}

TEST_F(SkinEdits, AFloatEditRoundsWhatItShowsOnLeaving)
{
    // In float mode one point is accepted and the value follows the text while it is typed.
    number->SetValueType(vtFloat);
    number->SetText("");
    int changes = 0;
    number->OnChange = [&](TObject*) { ++changes; };
    Focus(number);
    Type("3.14159");
    EXPECT_EQ(number->Value(), 3.14159);
    Type(".");
    EXPECT_EQ(beeps, std::vector<unsigned>{MB_OK}) << "one separator only";
    // Reset so only the changes caused by leaving are counted.
    changes = 0;
    Focus(other);
    // Leaving formats the value with the two default decimals.
    EXPECT_EQ(number->Text(), "3.14");
    EXPECT_EQ(number->Value(), 3.14);
    EXPECT_EQ(changes, 2) << "the text's own change, and one more for the rounded value";
}

TEST_F(SkinEdits, EmptyAndMinusChangeNothing)
{
    // An empty text and a lone minus are not numbers, so the value keeps the last number it had.
    number->SetValue(42);
    Focus(number);
    number->SetText("");
    EXPECT_EQ(number->Value(), 42);
    Type("-");
    EXPECT_EQ(number->Value(), 42);
}

TEST_F(SkinEdits, UpAndDownStepWithinTheRange)
{
    number->SetMinValue(0);
    number->SetMaxValue(10);
    number->SupportUpDownKeys = true;
    number->Increment = 4;
    // With a step of 4 in 0..10, 8 + 4 = 12 is held at 10; from the text "7", 7 + 4 = 11 is held
    // at 10 again and the text follows; going down, 10 − 4 = 6.
    number->SetValue(8);
    Focus(number);
    Key(Qt::Key_Up);
    EXPECT_EQ(number->Value(), 10);
    EXPECT_EQ(number->Text(), "10");
    number->SetText("7");
    Key(Qt::Key_Up);
    EXPECT_EQ(number->Value(), 10) << "stays at the maximum";
    EXPECT_EQ(number->Text(), "10") << "the text is rewritten";
    Key(Qt::Key_Down);
    EXPECT_EQ(number->Value(), 6);
    // With the flag off the arrow keys leave the value alone.
    number->SupportUpDownKeys = false;
    Key(Qt::Key_Down);
    EXPECT_EQ(number->Value(), 6);
}

TEST_F(SkinEdits, AnIntegerBeyond32BitsIsNoNumberAndRaisesNothing)
{
    number->SetText("");
    Focus(number);
    // After nine digits the text is 999999999, still a 32-bit integer; the tenth pushes it past
    // 2147483647, so the value keeps the nine-digit number while the text keeps every digit.
    Type("99999999999");
    EXPECT_EQ(number->Text(), "99999999999");
    EXPECT_EQ(number->Value(), 999999999) << "the last text that was a number";
}

TEST_F(SkinEdits, LimitsAreOnlyStoredUntilTheNextChange)
{
    number->SetValue(50);
    // The new limits leave the current 50 alone; only the next SetValue clamps it to the maximum
    // of 20.
    number->SetMaxValue(20);
    number->SetMinValue(10);
    EXPECT_EQ(number->Value(), 50);
    EXPECT_EQ(number->Text(), "50");
    number->SetValue(number->Value());
    EXPECT_EQ(number->Value(), 20);
}

// ---- the password edit

TEST_F(SkinEdits, APasswordAnswersOnlyItsOwnText)
{
    password->SetText("s3cret");
    EXPECT_EQ(password->Text(), "s3cret");
    // Window messages that ask for the text get an empty answer and leave the buffer as it was,
    // although Text() returns the password.
    EXPECT_EQ(password->Perform(WM_GETTEXTLENGTH), 0);
    QString asked = "unchanged";
    EXPECT_EQ(password->Perform(WM_GETTEXT, 100, reinterpret_cast<std::intptr_t>(&asked)), 0);
    EXPECT_EQ(asked, "unchanged");
    // The message to change the mask is ignored and answers 0.
    EXPECT_EQ(password->Perform(EM_SETPASSWORDCHAR, 0), 0);
    EXPECT_EQ(password->PasswordChar(), QChar('*')) << "the mask cannot be changed from outside";
    auto* line = qobject_cast<QLineEdit*>(password->EditorWidget());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    // The line widget masks each of the six characters.
    EXPECT_EQ(line->displayText(), "******");
    // The edit's own setter changes the mask and leaves the guard on.
    password->SetPasswordChar('#');
    EXPECT_EQ(password->PasswordChar(), QChar('#'));
    EXPECT_TRUE(password->TextGuard());
}

TEST_F(SkinEdits, APasswordIsNeverCopiedNorCut)
{
    password->SetText("s3cret");
    Focus(password);
    // Copy and cut by key and by method are all tried with the whole password selected.
    password->SelectAll();
    QApplication::clipboard()->setText("before");
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    password->CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_EQ(password->Text(), "s3cret");
}

TEST_F(SkinEdits, NoiseNeverReachesThePasswordWhileRealTypingDoes)
{
    std::vector<unsigned short> downs;
    QString pressed;
    int ups = 0;
    // Key-down, key-press and key-up are all recorded so the test can tell which of them the noise
    // reaches.
    password->OnKeyDown = [&](TObject*, unsigned short& key, TShiftState) { downs.push_back(key); };
    password->OnKeyPress = [&](TObject*, QChar& key) { pressed += key; };
    password->OnKeyUp = [&](TObject*, unsigned short&, TShiftState) { ++ups; };
    EXPECT_FALSE(password->NoiseRunning());
    Focus(password);
    // The noise runs only while the edit has the focus.
    EXPECT_TRUE(password->NoiseRunning());
    const QString typed = "pass1234word";
    for (const QChar ch : typed) {
        // Each real key goes in beside the noise of a tick.
        const size_t before = downs.size();
        // Waiting for a noise key-down before each real key puts at least one tick between any two
        // typed characters.
        ASSERT_TRUE(kvtest::WaitFor([&] { return downs.size() > before; })) << "a noise tick";
        Type(QString(ch));
    }
    EXPECT_EQ(password->Text(), typed);
    EXPECT_EQ(pressed, typed) << "OnKeyPress never sees the noise";
    // At least one noise key-down per character plus the real key's own gives 2 × 12 = 24 or more.
    EXPECT_GE(downs.size(), size_t(2 * typed.size())) << "OnKeyDown sees it";
    // Real keys of this text and the noise keys both fall in 48..90.
    for (unsigned short key : downs)
        EXPECT_TRUE(key >= 48 && key <= 90) << key;
    EXPECT_EQ(ups, 0) << "the password edit's key-up does nothing";
    Focus(edit);
    // Losing the focus stops the noise.
    EXPECT_FALSE(password->NoiseRunning());
    const size_t after = downs.size();
    // Two ticks' time: a timer still running would have made two more.
    ASSERT_TRUE(kvtest::OutlastTimers(2 * TKvPasswordEdit::kNoiseInterval));
    EXPECT_LE(downs.size(), after + 1) << "no noise without the focus (one may still be on its way)";
    EXPECT_EQ(edit->Text(), "") << "noise never leaves the password edit";
}

// ---- a text wider than the edit

// Each channel of two colours differs by at most one (where Qt antialiases the glyphs).
bool NearlySame(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 && std::abs(qBlue(a) - qBlue(b)) <= 1;
}

// A text wider than the edit shows from its start, its first character whole where it stands alone: the columns up
// to the end of the first character are those of an edit that holds only that character.
TEST_F(SkinEdits, ATextWiderThanTheEditShowsFromItsFirstCharacterWhole)
{
    const struct {
        const char* text;
        const char* first;
    } rows[] = {{"北京中国贸易有限公司北京分公司", "北"}, {"Wide text that runs on past the edge", "W"}};
    Focus(number); // no caret in either edit
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // The second edit holds only the first character, the picture of that character standing
        // alone.
        edit->SetText(QString::fromUtf8(row.text));
        other->SetText(QString::fromUtf8(row.first));
        // The text must be wider than the client area, or the comparison would not cover a text
        // that overflows.
        ASSERT_GT(QFontMetrics(edit->Font().ToQFont()).horizontalAdvance(edit->Text()), edit->ClientWidth());
        EXPECT_EQ(edit->SelStart(), 0);
        ASSERT_TRUE(kvtest::PaintPending(form.get()));
        // The row's index, taken from the pointer difference, names each saved image.
        const QImage shot = kvtest::RenderToPng(form.get(), QStringLiteral("edit-wide-text-%1").arg(&row - rows));
        // The low word of the margins is the left margin.
        const int leftMargin = int(edit->Perform(EM_GETMARGINS) & 0xFFFF);
        // The first character ends at the text line's left edge plus the left margin plus the
        // character's advance.
        const int firstEnd = edit->EditRect().Left + leftMargin +
                             QFontMetrics(edit->Font().ToQFont()).horizontalAdvance(QString::fromUtf8(row.first));
        // Both client origins are mapped into their window's coordinates to find them in the shot
        // of the form.
        const QPoint a = edit->window()->mapFromGlobal(edit->ClientToScreen(TPoint(0, 0)));
        const QPoint b = other->window()->mapFromGlobal(other->ClientToScreen(TPoint(0, 0)));
        int differing = 0;
        // Every pixel left of that end, on every client row, must match the reference within one
        // step per channel.
        for (int y = 0; y < edit->ClientHeight(); ++y)
            for (int x = 0; x < firstEnd; ++x)
                differing += NearlySame(shot.pixel(a + QPoint(x, y)), shot.pixel(b + QPoint(x, y))) ? 0 : 1;
        EXPECT_EQ(differing, 0) << "first character ends at " << firstEnd;
    }
}

// ---- hot tracking

TEST_F(SkinEdits, TheFrameIsLitWhileTheMouseIsOverTheEdit)
{
    int entered = 0, left = 0;
    // The handlers check that Hot is already set when enter fires and already cleared when leave
    // fires.
    edit->OnMouseEnter = [&](TObject*) {
        EXPECT_TRUE(edit->Hot());
        ++entered;
    };
    edit->OnMouseLeave = [&](TObject*) {
        EXPECT_FALSE(edit->Hot());
        ++left;
    };
    kvtest::MouseMove(edit, TPoint(20, 8));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(edit->Hot());
    // y 200 is far below the 20-pixel edit, so the pointer has left it.
    kvtest::MouseMove(edit, TPoint(20, 200));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_FALSE(edit->Hot());
    // One enter and one leave, not one per move.
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
}

TEST_F(SkinEdits, ASkinChangeTakesTheClientColour)
{
    // A skin change makes the edit take the client colour from the skin managers.
    edit->Perform(WM_KVSKINCHANGED);
    EXPECT_EQ(edit->Color(), SkinManagers->GetClientColor());
}

TEST_F(SkinEdits, AnEditLeavesItsImagesClientsWhenItGoes)
{
    TKvControlSkinManager* image = edit->SkinManager();
    ASSERT_NE(image, nullptr);
    // The second edit is a client of the same manager, so deleting it drops the count by exactly
    // one.
    const size_t before = image->Clients().size();
    delete other;
    // Cleared so nothing later reaches the deleted edit.
    other = nullptr;
    EXPECT_EQ(image->Clients().size(), before - 1);
}

} // namespace
