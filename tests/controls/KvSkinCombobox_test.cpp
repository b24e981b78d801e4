// The combo boxes under the window system's own mouse and key events: opening below or above, the drag into the
// list with its 25-ms scroll, keys, wheel, cancel mode; the colour box with its named colours; the frame and button.
#include <gtest/gtest.h>

#include <QApplication>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "KvSkinCombobox.h"
#include "StdCtrls.h"

namespace {

class SkinCombobox : public ::testing::Test {
protected:
    // Skin managers are initialised before any box is built.
    void SetUp() override { KvSkinManagerInitialization(); }

    // A box of Count items ("Item 0", ...) at (10, 10) of a small form whose top-left is at Place on the screen.
    TKvSkinCombobox* MakeBox(int count, TPoint place = TPoint(100, 100))
    {
        // Each call builds a new form and replaces the fixture's, destroying any earlier form with
        // its box.
        form = kvtest::MakeForm(Bounds(place.x(), place.y(), 260, 60));
        auto* box = new TKvSkinCombobox(form.get());
        box->SetBounds(10, 10, 150, 22);
        box->SetParent(form.get());
        for (int i = 0; i < count; ++i)
            box->AddItem("Item " + QString::number(i), QString::number(100 + i));
        box->OnClick = [this](TObject*) { ++clicks; };
        box->OnChange = [this](TObject*) { ++textChanges; };
        // Records every index the open list highlights, in order. The tests use it to see the
        // list's steps apart from the box's own index.
        box->List()->OnChange = [this](TObject*, int index) { highlights.push_back(index); };
        form->Show();
        kvtest::WindowOf(form.get());
        return box;
    }

    TPoint ButtonCentre(TKvCustomCombobox* box) const
    {
        // Midpoint of the button: Rect(128, 2, 148, 20) gives (138, 11).
        const TRect b = box->ButtonRect();
        return {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
    }

    // A point of the list's row (client coordinates).
    static TPoint Row(int row) { return {30, 1 + row * 17 + 8}; }

    void Key(TKvCustomCombobox* box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Focus is taken only when missing, so a key sent while the list is open does not refocus
        // the box first.
        if (!box->Focused())
            box->SetFocus();
        QTest::keyClick(box, key, modifiers);
    }

    std::unique_ptr<TForm> form;
    int clicks = 0;
    int textChanges = 0;
    std::vector<int> highlights;
};

TEST_F(SkinCombobox, ANewBoxHasItsLayoutAndDefaults)
{
    TKvSkinCombobox* box = MakeBox(0);
    EXPECT_EQ(box->Height(), 22);
    // The button is 20 wide with a 2-pixel margin: from 128 to 148, and from 2 to 20 in height.
    EXPECT_EQ(box->ButtonRect(), Rect(150 - 20 - 2, 2, 148, 20));
    // The text stops at 127, one pixel left of the button.
    EXPECT_EQ(box->TextRect(), Rect(7, 4, 127, 22));
    EXPECT_EQ(box->Style(), KvcbFixedStyle);
    EXPECT_EQ(box->DropDownCount(), 8);
    // 120 is the list's height before it first opens.
    EXPECT_EQ(box->List()->Height(), 120);
    EXPECT_EQ(box->Font().Name, QStringLiteral("宋体")) << "the edits' font";
    EXPECT_EQ(box->Font().Size(), 9);
    EXPECT_EQ(box->Color(), clWhite);
    // -2 differs from -1, the index meaning that no item is selected.
    EXPECT_EQ(box->PreviousIndex(), -2);
}

TEST_F(SkinCombobox, ABoxWithoutItemsDoesNotOpen)
{
    TKvSkinCombobox* box = MakeBox(0);
    kvtest::MouseClick(box, ButtonCentre(box));
    EXPECT_FALSE(box->List()->Visible());
}

TEST_F(SkinCombobox, TheListOpensBelowTheBox)
{
    TKvSkinCombobox* box = MakeBox(10);
    box->SetDropDownCount(8);
    kvtest::MouseClick(box, ButtonCentre(box));
    ASSERT_TRUE(box->List()->Visible());
    // The list opens directly under the 22-tall box, at the same left edge.
    EXPECT_EQ(box->List()->geometry().topLeft(), box->ClientToScreen(TPoint(0, 22)));
    EXPECT_EQ(box->List()->Width(), 150);
    // 138 = 8 rows * 17 + 2 border pixels.
    EXPECT_EQ(box->List()->Height(), 138);
    // Opening the list leaves focus on the box.
    EXPECT_EQ(QApplication::focusWidget(), box);
}

TEST_F(SkinCombobox, NearTheWorkAreaBottomTheListOpensAboveTheBox)
{
    const TRect work = TRect::FromQRect(QGuiApplication::primaryScreen()->availableGeometry());
    // The form's top is 60 pixels above the work-area bottom, so the box's bottom plus 138 goes
    // past it. The ASSERT checks that precondition before clicking.
    TKvSkinCombobox* box = MakeBox(10, TPoint(100, work.Bottom - 60));
    box->SetDropDownCount(8);
    const TRect boxOnScreen = TRect::FromQRect(QRect(box->ClientToScreen(TPoint(0, 0)), QSize(150, 22)));
    ASSERT_GT(boxOnScreen.Bottom + 138, WorkAreaOf(box).Bottom);
    kvtest::MouseClick(box, ButtonCentre(box));
    ASSERT_TRUE(box->List()->Visible());
    // When the list opens above, its bottom meets the box's top: the list's top is the box's top
    // minus 138.
    EXPECT_EQ(box->List()->geometry().topLeft(), QPoint(boxOnScreen.Left, boxOnScreen.Top - 138));
}

// The open list has no more rows than items, and no more than its own height's (7) or DropDownCount's.
struct ListRowsCase {
    const char* name;
    int items;
    int dropDownCount; // 0: not written
    int rows;
};

class SkinComboboxListRows : public SkinCombobox, public ::testing::WithParamInterface<ListRowsCase> {};

TEST_P(SkinComboboxListRows, TheOpenListIsAsTallAsItsRows)
{
    TKvSkinCombobox* box = MakeBox(GetParam().items);
    if (GetParam().dropDownCount > 0)
        box->SetDropDownCount(GetParam().dropDownCount);
    kvtest::MouseClick(box, ButtonCentre(box));
    ASSERT_TRUE(box->List()->Visible());
    // Open height is rows * 17 + 2.
    EXPECT_EQ(box->List()->Height(), GetParam().rows * 17 + 2);
    EXPECT_EQ(box->List()->RowCount(), GetParam().rows);
    // A second click on the button closes the list before the form is torn down.
    kvtest::MouseClick(box, ButtonCentre(box));
}

INSTANTIATE_TEST_SUITE_P(SkinCombobox, SkinComboboxListRows,
                         ::testing::Values(ListRowsCase{"ThreeItems", 3, 0, 3}, ListRowsCase{"OneItem", 1, 0, 1},
                                           ListRowsCase{"SixteenItemsOwnHeight", 16, 0, 7},
                                           ListRowsCase{"SixteenItemsDropDownCount", 16, 16, 16},
                                           ListRowsCase{"TwoItemsDropDownCount", 2, 16, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PageCase {
    const char* name;
    int start;
    Qt::Key key;
    int index;
};

class SkinComboboxPages : public SkinCombobox, public ::testing::WithParamInterface<PageCase> {};

TEST_P(SkinComboboxPages, PageKeysMoveByTheDropDownCount)
{
    const PageCase& c = GetParam();
    TKvSkinCombobox* box = MakeBox(30);
    box->SetItemIndex(c.start);
    // Key sends to the box with the list closed, and the box's text follows the new index.
    Key(box, c.key);
    EXPECT_EQ(box->GetItemIndex(), c.index);
    EXPECT_EQ(box->Text(), "Item " + QString::number(c.index));
}

INSTANTIATE_TEST_SUITE_P(SkinCombobox, SkinComboboxPages,
                         ::testing::Values(PageCase{"PageUpFrom20GoesNineUp", 20, Qt::Key_PageUp, 11},
                                           PageCase{"PageDownFrom0GoesSevenDown", 0, Qt::Key_PageDown, 7},
                                           PageCase{"PageUpStopsAtZero", 5, Qt::Key_PageUp, 0},
                                           PageCase{"PageDownStopsAtTheLast", 25, Qt::Key_PageDown, 29},
                                           PageCase{"DownSelectsTheNext", 3, Qt::Key_Down, 4},
                                           PageCase{"LeftSelectsThePrevious", 3, Qt::Key_Left, 2}),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST_F(SkinCombobox, PressDragAndReleaseOnARowTakesItWithOneClick)
{
    TKvSkinCombobox* box = MakeBox(10);
    box->SetItemIndex(1);
    std::vector<int> itemChanges;
    box->OnItemChange = [&](TObject*) { itemChanges.push_back(box->GetItemIndex()); };
    // The press opens the list and is not released, so the moves below drag inside the list as if
    // the button were held.
    kvtest::MousePress(box, ButtonCentre(box));
    ASSERT_TRUE(box->List()->Visible());
    kvtest::MouseMove(box->List(), Row(5));
    kvtest::MouseMove(box->List(), Row(3));
    EXPECT_EQ(box->List()->ItemIndex(), 3);
    // While the list is open, GetItemIndex reports the list's highlight, but the shown text
    // changes only on release.
    EXPECT_EQ(box->GetItemIndex(), 3); // the list's highlight; the box still shows its previous item
    EXPECT_EQ(box->Text(), "Item 1");
    // Releasing on a row accepts it: the list closes, the text updates, one click and one item
    // change fire, and the mouse capture is released.
    kvtest::MouseRelease(box->List(), Row(3));
    EXPECT_FALSE(box->List()->Visible());
    EXPECT_EQ(box->GetItemIndex(), 3);
    EXPECT_EQ(box->Text(), "Item 3");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(itemChanges, std::vector<int>{3});
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(SkinCombobox, ReleasingOutsideTheListRestoresTheOldIndex)
{
    TKvSkinCombobox* box = MakeBox(10);
    box->SetItemIndex(2);
    kvtest::MousePress(box, ButtonCentre(box));
    kvtest::MouseMove(box->List(), Row(6));
    EXPECT_EQ(box->List()->ItemIndex(), 6);
    // Both the move and the release land 40 pixels right of the list, so nothing is accepted and
    // index 2 is restored.
    kvtest::MouseMove(box->List(), TPoint(box->List()->Width() + 40, 30));
    kvtest::MouseRelease(box->List(), TPoint(box->List()->Width() + 40, 30));
    EXPECT_FALSE(box->List()->Visible());
    EXPECT_EQ(box->GetItemIndex(), 2);
    EXPECT_EQ(box->Text(), "Item 2");
    EXPECT_EQ(clicks, 0);
}

TEST_F(SkinCombobox, HeldBelowTheListTheHighlightStepsToTheLastItem)
{
    TKvSkinCombobox* box = MakeBox(20);
    kvtest::MousePress(box, ButtonCentre(box));
    kvtest::MouseMove(box->List(), Row(2));
    ASSERT_EQ(box->List()->ItemIndex(), 2);
    highlights.clear();
    // Held 20 pixels below the list, the timer steps the highlight one row per tick until it
    // reaches the last item, 19.
    kvtest::MouseMove(box->List(), TPoint(30, box->List()->Height() + 20));
    ASSERT_TRUE(kvtest::WaitFor([&] { return box->List()->ItemIndex() == 19; }));
    // Steps' time: a highlight that went on past the last item would have moved by now.
    ASSERT_TRUE(kvtest::OutlastTimers(2 * TKvCustomCombobox::kScrollInterval));
    EXPECT_EQ(box->List()->ItemIndex(), 19);
    std::vector<int> steps;
    for (int i = 3; i <= 19; ++i)
        steps.push_back(i);
    // Every step from 3 to 19 is reported once and in order; none is skipped or repeated.
    EXPECT_EQ(highlights, steps);
    kvtest::MouseRelease(box->List(), TPoint(30, box->List()->Height() + 20));
    EXPECT_FALSE(box->List()->Visible());
    // Releasing outside the list restores the index the box had before opening, here -1.
    EXPECT_EQ(box->GetItemIndex(), -1); // the box had no item before
}

TEST_F(SkinCombobox, AClickOnAnOpenListTakesTheRow)
{
    TKvSkinCombobox* box = MakeBox(10);
    // A full click (press and release) on the button opens the list and leaves it open for the row
    // click below.
    kvtest::MouseClick(box, ButtonCentre(box));
    ASSERT_TRUE(box->List()->Visible());
    kvtest::MouseMove(box->List(), Row(4));
    kvtest::MouseClick(box->List(), Row(4));
    EXPECT_FALSE(box->List()->Visible());
    EXPECT_EQ(box->Text(), "Item 4");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), box);
}

TEST_F(SkinCombobox, AltDownOpensEnterAcceptsAndEscCancels)
{
    TKvSkinCombobox* box = MakeBox(10);
    box->SetItemIndex(0);
    // Alt+Down opens the list without the mouse. The plain Down after it moves the highlight, and
    // the text follows at once.
    Key(box, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(box->List()->Visible());
    Key(box, Qt::Key_Down);
    EXPECT_EQ(box->Text(), "Item 1"); // the text follows at once while the list is open
    // Return accepts with one click; later, Escape closes the reopened list without any click.
    Key(box, Qt::Key_Return);
    EXPECT_FALSE(box->List()->Visible());
    EXPECT_EQ(box->Text(), "Item 1");
    EXPECT_EQ(clicks, 1);
    Key(box, Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(box->List()->Visible());
    Key(box, Qt::Key_Escape);
    EXPECT_FALSE(box->List()->Visible());
    EXPECT_EQ(clicks, 1);
}

TEST_F(SkinCombobox, ATextOutsideTheItemsSelectsNothingAndFiresOnChange)
{
    TKvSkinCombobox* box = MakeBox(5);
    box->SetItemIndex(2);
    textChanges = 0;
    // A text matching no item clears the index and fires OnChange once.
    box->SetText("elsewhere");
    EXPECT_EQ(box->GetItemIndex(), -1);
    EXPECT_EQ(textChanges, 1);
    // "item 4" still selects item 4, so the match ignores letter case.
    box->SetText("item 4");
    EXPECT_EQ(box->GetItemIndex(), 4);
}

TEST_F(SkinCombobox, TheWheelOverAFixedBoxChangesTheItem)
{
    TKvSkinCombobox* box = MakeBox(5);
    box->SetItemIndex(1);
    const QPoint at = kvtest::InWindow(box, TPoint(40, 10));
    // An angle delta of -120 is one notch toward the user, which moves to the next item. The
    // position is given in the box's window, and the event is sent to the box directly.
    QWheelEvent down(at, box->window()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &down);
    EXPECT_EQ(box->GetItemIndex(), 2);
    EXPECT_EQ(box->Text(), "Item 2");
}

TEST_F(SkinCombobox, APressOnAnotherControlClosesTheList)
{
    TKvSkinCombobox* box = MakeBox(5);
    auto* other = new TKvSkinListBox(form.get());
    other->SetBounds(170, 10, 60, 40);
    other->SetParent(form.get());
    kvtest::MouseClick(box, ButtonCentre(box));
    ASSERT_TRUE(box->List()->Visible());
    kvtest::MouseMove(box->List(), Row(3));
    // The highlight on row 3 is not accepted when another control is pressed, so the index stays
    // -1.
    kvtest::MouseClick(other, TPoint(5, 5));
    EXPECT_FALSE(box->List()->Visible());
    EXPECT_EQ(box->GetItemIndex(), -1);
}

TEST_F(SkinCombobox, AClickOnTheOpenBoxClosesTheList)
{
    TKvSkinCombobox* box = MakeBox(5);
    kvtest::MouseClick(box, ButtonCentre(box));
    ASSERT_TRUE(box->List()->Visible());
    kvtest::MouseClick(box, ButtonCentre(box));
    EXPECT_FALSE(box->List()->Visible());
}

TEST_F(SkinCombobox, PlacesOfTheListAndTheButton)
{
    const TRect work = Rect(0, 0, 800, 600);
    // The result is the list's top-left. At y 440 the list ends at 462 + 138 = 600, exactly the
    // work bottom, and still opens below. At 441 it would end at 601, so it opens above at 441 -
    // 138.
    EXPECT_EQ(PopupPlaceBelow(Bounds(10, 300, 120, 22), 120, 138, work), TPoint(10, 322));
    EXPECT_EQ(PopupPlaceBelow(Bounds(10, 440, 120, 22), 120, 138, work), TPoint(10, 462));
    EXPECT_EQ(PopupPlaceBelow(Bounds(10, 441, 120, 22), 120, 138, work), TPoint(10, 441 - 138));
    // The arguments are width, height and button width: the right edge is 120 - 2 = 118 and the
    // left edge is 118 - 20 = 98.
    EXPECT_EQ(ComboButtonRect(120, 22, 20), Rect(98, 2, 118, 20));
}

// ---- the edit style

TEST_F(SkinCombobox, TheEditStyleHasAFramelessInnerEditWhoseArrowsMoveTheCaret)
{
    TKvSkinCombobox* box = MakeBox(5);
    box->SetItemIndex(2);
    // Switching to the edit style creates the inner edit, parents it to the box and copies the
    // box's text into it.
    box->SetStyle(KvcbEditStyle);
    TEdit* edit = box->Edit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Parent(), box);
    EXPECT_EQ(edit->Text(), "Item 2");
    EXPECT_EQ(edit->Left(), 4);
    // The edit runs from 4 to the button's left minus 1: 128 - 5 = 123 wide.
    EXPECT_EQ(edit->Width(), box->ButtonRect().Left - 5);
    EXPECT_EQ(box->TextRect(), edit->BoundsRect());
    box->SetFocus();
    // Focusing the box passes focus to the inner edit.
    EXPECT_TRUE(edit->Focused());
    edit->SetSelStart(6);
    QTest::keyClick(edit->EditorWidget(), Qt::Key_Left);
    EXPECT_EQ(edit->SelStart(), 5);
    QTest::keyClick(edit->EditorWidget(), Qt::Key_Right);
    EXPECT_EQ(edit->SelStart(), 6);
    // In the edit, Down neither changes the item nor opens the list.
    QTest::keyClick(edit->EditorWidget(), Qt::Key_Down);
    EXPECT_EQ(box->GetItemIndex(), 2);
    EXPECT_FALSE(box->List()->Visible());
    // Switching back removes the edit and restores the fixed text rectangle.
    box->SetStyle(KvcbFixedStyle);
    EXPECT_EQ(box->Edit(), nullptr);
    EXPECT_EQ(box->TextRect(), Rect(7, 4, 127, 22));
}

TEST_F(SkinCombobox, TheWheelOverTheInnerEditChangesTheItem)
{
    TKvSkinCombobox* box = MakeBox(5);
    box->SetItemIndex(1);
    box->SetStyle(KvcbEditStyle);
    QWidget* editor = box->Edit()->EditorWidget();
    const QPoint at(5, 5);
    QWheelEvent down(at, editor->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor, &down);
    EXPECT_EQ(box->GetItemIndex(), 2);
    EXPECT_EQ(box->Edit()->Text(), "Item 2");
    // After a wheel step the edit's whole text is selected: 6 characters for "Item 2".
    EXPECT_EQ(box->Edit()->SelLength(), 6);
    QWheelEvent up(at, editor->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor, &up);
    EXPECT_EQ(box->GetItemIndex(), 1);
}

TEST_F(SkinCombobox, AChoiceInTheEditStyleGoesIntoTheEditAllSelected)
{
    TKvSkinCombobox* box = MakeBox(5);
    box->SetStyle(KvcbEditStyle);
    kvtest::MouseClick(box, ButtonCentre(box));
    ASSERT_TRUE(box->List()->Visible());
    // Focus sits in the inner edit while the list is open.
    EXPECT_TRUE(box->Edit()->Focused());
    kvtest::MouseMove(box->List(), Row(3));
    kvtest::MouseClick(box->List(), Row(3));
    EXPECT_FALSE(box->List()->Visible());
    EXPECT_EQ(box->Edit()->Text(), "Item 3");
    // The choice goes into the edit with all 6 characters selected.
    EXPECT_EQ(box->Edit()->SelLength(), 6);
    EXPECT_EQ(box->Text(), "Item 3");
    EXPECT_EQ(clicks, 1);
}

// In a dialog, Esc and Enter in the edit close an open list and no more: the dialog's cancel and default buttons
// wait for the next.
TEST_F(SkinCombobox, EscAndEnterInTheEditCloseTheOpenListOnly)
{
    TKvSkinCombobox* box = MakeBox(5);
    box->SetStyle(KvcbEditStyle);
    std::vector<int> dialogKeys;
    TWndMethod old = box->Parent()->WindowProc;
    // This form is the box's parent, the same form the fixture holds.
    TWinControl* form = box->Parent();
    // Wraps the form's window procedure to record each dialog key before passing it on. The lambda
    // captures the local vector by reference, so the old procedure is restored before the test
    // returns.
    form->WindowProc = [&dialogKeys, old](TMessage& m) {
        if (m.Msg == CM_DIALOGKEY)
            dialogKeys.push_back(int(m.WParam));
        old(m);
    };
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        kvtest::MouseClick(box, ButtonCentre(box));
        ASSERT_TRUE(box->List()->Visible());
        QTest::keyClick(kvtest::WindowOf(box), key);
        EXPECT_FALSE(box->List()->Visible()) << key;
        EXPECT_TRUE(dialogKeys.empty()) << key;
    }
    // With the list closed, Escape reaches the form exactly once, as VK_ESCAPE.
    QTest::keyClick(kvtest::WindowOf(box), Qt::Key_Escape);
    EXPECT_EQ(dialogKeys, std::vector<int>{VK_ESCAPE}) << "with the list closed, Esc is the dialog's";
    form->WindowProc = old;
}

// The box's text has followed the edit when its change is told, for a typed letter and for an item chosen.
TEST_F(SkinCombobox, TypingInTheEditSetsTheTextWithoutReselecting)
{
    TKvSkinCombobox* box = MakeBox(5);
    box->SetItemIndex(1);
    box->SetStyle(KvcbEditStyle);
    box->SetFocus();
    QStringList told;
    // Records the box's text at each OnChange, so each entry shows what the text already was when
    // the change was told.
    box->OnChange = [&](TObject*) { told.append(box->Text()); };
    // The edit's caret stands before the text it was given; End takes it behind.
    QTest::keyClick(box->Edit()->EditorWidget(), Qt::Key_End);
    QTest::keyClick(box->Edit()->EditorWidget(), Qt::Key_X);
    EXPECT_EQ(box->Text(), "Item 1x");
    EXPECT_EQ(told, QStringList{"Item 1x"});
    // Typing changes the text but keeps the item index at 1.
    EXPECT_EQ(box->GetItemIndex(), 1);

    told.clear();
    kvtest::MouseClick(box, ButtonCentre(box));
    ASSERT_TRUE(box->List()->Visible());
    kvtest::MouseMove(box->List(), Row(3));
    kvtest::MouseClick(box->List(), Row(3));
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.back(), "Item 3");
    // Choosing row 3 tells "Item 3" last, and no change after it tells the typed text again.
    EXPECT_FALSE(told.contains("Item 1x")) << told.join(", ").toStdString();
}

// ---- the colour box

class SkinColorBox : public SkinCombobox {
protected:
    TKvSkinColorBox* MakeColorBox()
    {
        // The same geometry as MakeBox, with a colour box and no counting handlers.
        form = kvtest::MakeForm(Bounds(100, 100, 260, 60));
        auto* box = new TKvSkinColorBox(form.get());
        box->SetBounds(10, 10, 150, 22);
        box->SetParent(form.get());
        form->Show();
        kvtest::WindowOf(form.get());
        return box;
    }
};

TEST_F(SkinColorBox, HoldsTheSixteenColoursAndTheCustomEntry)
{
    TKvSkinColorBox* box = MakeColorBox();
    const TStringList& items = box->List()->Items();
    ASSERT_EQ(items.Count(), 17);
    // 17 entries: 16 colours, then the custom entry at index 16.
    EXPECT_EQ(items[0], "黑色");
    EXPECT_EQ(items[10], "浅绿色");
    // Entries 10 and 14 carry the same name text but different colours, so only the colour can
    // tell them apart; the Aqua tests below check exactly that.
    EXPECT_EQ(items[14], "浅绿色");
    EXPECT_EQ(ObjectColor(items.Objects(14)), RGB(0, 255, 255));
    EXPECT_EQ(items[16], "自定义");
    EXPECT_EQ(box->GetItemIndex(), 0);
    // A new colour box selects entry 0, whose colour is 0.
    EXPECT_EQ(box->ColorValue(), 0);
}

TEST_F(SkinColorBox, WhiteShowsItsName)
{
    TKvSkinColorBox* box = MakeColorBox();
    box->SetColorValue(clWhite);
    EXPECT_EQ(box->Text(), "白色");
    EXPECT_EQ(box->GetItemIndex(), 15);
    EXPECT_EQ(box->ColorValue(), clWhite);
}

TEST_F(SkinColorBox, AquaSetWhileLimeIsSelectedStaysAqua)
{
    TKvSkinColorBox* box = MakeColorBox();
    box->SetColorValue(RGB(0, 255, 0));
    ASSERT_EQ(box->GetItemIndex(), 10);
    // Setting aqua while lime is selected moves the index to 14, because the colour is matched
    // rather than the name.
    box->SetColorValue(RGB(0, 255, 255));
    EXPECT_EQ(box->GetItemIndex(), 14);
    EXPECT_EQ(box->ColorValue(), RGB(0, 255, 255));
    // Selecting entry 14 directly keeps aqua.
    box->SetItemIndex(14);
    EXPECT_EQ(box->ColorValue(), RGB(0, 255, 255));
}

TEST_F(SkinColorBox, AquaPickedWhileLimeIsSelectedStaysAqua)
{
    TKvSkinColorBox* box = MakeColorBox();
    box->SetColorValue(RGB(0, 255, 0));
    // 17 rows make all entries visible, so Row(14) is a valid row of the open list.
    box->SetDropDownCount(17);
    kvtest::MouseClick(box, ButtonCentre(box));
    ASSERT_TRUE(box->List()->Visible());
    EXPECT_EQ(box->List()->ItemIndex(), 10);
    kvtest::MouseMove(box->List(), Row(14));
    kvtest::MouseClick(box->List(), Row(14));
    EXPECT_FALSE(box->List()->Visible());
    EXPECT_EQ(box->GetItemIndex(), 14);
    EXPECT_EQ(box->ColorValue(), RGB(0, 255, 255));
}

TEST_F(SkinColorBox, AColourOutsideTheTableIsTheCustomEntryWithThatColour)
{
    TKvSkinColorBox* box = MakeColorBox();
    // A colour in none of the 16 entries selects the custom entry and keeps the exact colour
    // given.
    box->SetColorValue(RGB(1, 2, 3));
    EXPECT_EQ(box->Text(), "自定义");
    EXPECT_EQ(box->GetItemIndex(), 16);
    EXPECT_EQ(box->ColorValue(), RGB(1, 2, 3));
}

} // namespace
