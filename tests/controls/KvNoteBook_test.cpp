// The notebook list: inserting, activating, removing and freeing notebooks, the index rules and their error, the
// notebooks' surface handing the mouse to the list, and their painting.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "KvNoteBook.h"

namespace {

// A focusable windowed control to put on a notebook.
class Field : public TCustomControl {
public:
    // The tab stop lets the field take the focus when its notebook becomes the active one, which
    // the focus test waits for.
    explicit Field(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
    // Counts only the presses that reach the field itself, so the mouse test can tell them apart
    // from the presses that reach the list.
    int presses = 0;

protected:
    void MouseDown(TMouseButton, TShiftState, int, int) override { ++presses; }
};

// A list of 300 x 200 on a form with three notebooks.
class NoteBookList : public ::testing::Test {
protected:
    // Each of the three Add calls activates its new notebook and fires OnNoteBookChanged, so
    // changed is cleared afterwards. Every test therefore starts with notebooks 0 to 2, with 2
    // active and an empty log.
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(40, 40, 320, 220));
        list = new TKvNoteBookList(form.get());
        list->SetBounds(10, 10, 300, 200);
        list->SetParent(form.get());
        // Records the active index as it stands at each notification, so a test compares the whole
        // sequence of switches, e.g. {0} after freeing the active notebook.
        list->OnNoteBookChanged = [this](TObject* sender) {
            EXPECT_EQ(sender, list);
            changed.push_back(list->ActiveIndex());
        };
        for (int i = 0; i < 3; ++i)
            Add();
        changed.clear();
    }
    void TearDown() override { form.reset(); }

    // The form owns the notebook, so form.reset in TearDown frees it. Joining the list through
    // SetNoteBookList is what parents it to the list and activates it.
    TKvNoteBook* Add()
    {
        auto* notebook = new TKvNoteBook(form.get());
        notebook->SetNoteBookList(list);
        return notebook;
    }
    // One entry per notebook in list order; the tests expect at most one true, the active
    // notebook.
    std::vector<bool> Shown() const
    {
        std::vector<bool> shown;
        for (int i = 0; i < list->Count(); ++i)
            shown.push_back(list->NoteBook(i)->Visible());
        return shown;
    }

    std::unique_ptr<TForm> form;
    TKvNoteBookList* list = nullptr;
    std::vector<int> changed;
};

TEST_F(NoteBookList, ANewListAndNotebookHaveTheirDefaults)
{
    // Made on the stack with no owner, so none of the fixture's three notebooks or its log are
    // involved.
    TKvNoteBookList fresh(nullptr);
    EXPECT_EQ(fresh.Width(), 80);
    EXPECT_EQ(fresh.Height(), 80);
    EXPECT_EQ(fresh.ActiveIndex(), -1);
    EXPECT_EQ(fresh.ControlStyle(), unsigned(csDoubleClicks));
    TKvNoteBook notebook(nullptr);
    EXPECT_EQ(notebook.Width(), 20);
    EXPECT_EQ(notebook.Align(), alClient);
    EXPECT_FALSE(notebook.Visible());
    EXPECT_FALSE(notebook.TabStop());
    EXPECT_EQ(notebook.NoteBookIndex(), -1);
}

TEST_F(NoteBookList, AnInsertedNotebookBecomesActiveAndIsToldOnce)
{
    // SetUp already holds indexes 0 to 2, so the new notebook takes 3 and is the only change
    // recorded.
    TKvNoteBook* added = Add();
    EXPECT_EQ(list->ActiveNoteBook(), added);
    EXPECT_EQ(added->NoteBookIndex(), 3);
    EXPECT_EQ(added->Parent(), list);
    EXPECT_EQ(changed, std::vector<int>{3});
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, true}));
    // The notebook fills the list inside its frame and cut corners.
    EXPECT_EQ(added->BoundsRect(), Rect(1, 1, 297, 197));
}

TEST_F(NoteBookList, FreeingTheActiveNotebookActivatesTheFirstAndTheLastLeavesNone)
{
    // Freeing the active notebook 2 activates index 0. Freeing 1 while 0 stays active and then
    // freeing the last both leave changed at {0}, so neither of them notifies.
    delete list->NoteBook(2);
    EXPECT_EQ(list->ActiveIndex(), 0);
    EXPECT_EQ(changed, std::vector<int>{0});
    delete list->NoteBook(1);
    EXPECT_EQ(list->ActiveIndex(), 0);
    delete list->NoteBook(0);
    EXPECT_EQ(list->ActiveIndex(), -1);
    EXPECT_EQ(list->ActiveNoteBook(), nullptr);
    EXPECT_EQ(changed, std::vector<int>{0});
}

TEST_F(NoteBookList, AnIndexOutsideTheListHidesTheActiveOneAndTellsNothing)
{
    // Neither -1 nor 7 (past the end of three) is recorded in changed; 7 reads back as -1. Only
    // the valid index 1 notifies.
    list->SetActiveIndex(-1);
    EXPECT_EQ(list->ActiveNoteBook(), nullptr);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false}));
    list->SetActiveIndex(1);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
    list->SetActiveIndex(7);
    EXPECT_EQ(list->ActiveIndex(), -1);
    EXPECT_EQ(changed, std::vector<int>{1});
}

TEST_F(NoteBookList, SelectingFirstAndNext)
{
    // ShowControl on a notebook of the list activates it, as SetActiveIndex does.
    EXPECT_FALSE(list->SelectNextNoteBook()); // the last one is active
    EXPECT_TRUE(list->SelectFirstNoteBook());
    EXPECT_TRUE(list->SelectNextNoteBook());
    EXPECT_EQ(list->ActiveIndex(), 1);
    list->ShowControl(list->NoteBook(2));
    EXPECT_EQ(list->ActiveIndex(), 2);
    // With no notebooks SelectFirstNoteBook has nothing to activate and returns false.
    TKvNoteBookList empty(nullptr);
    EXPECT_FALSE(empty.SelectFirstNoteBook());
}

struct IndexCase {
    const char* name;
    int value;
    const char* message;
};

// Derives from the fixture, so every case runs against the three-notebook list, whose valid range
// is 0 to 2.
class NoteBookIndexError : public NoteBookList, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(NoteBookIndexError, AnIndexOutsideTheListIsRefusedWithBothNumbers)
{
    // Both 3 (equal to Count) and -1 throw EListError naming the value and the range 0 to Count -
    // 1. The notebook keeps index 0 after the refusal.
    TKvNoteBook* first = list->NoteBook(0);
    try {
        first->SetNoteBookIndex(GetParam().value);
        ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
    EXPECT_EQ(first->NoteBookIndex(), 0);
}

// The name lambda makes each case's name the test's suffix, so the failures read Count and
// MinusOne.
INSTANTIATE_TEST_SUITE_P(
    Values, NoteBookIndexError,
    ::testing::Values(IndexCase{"Count", 3,
                                "3 is an invalid NoteBookIndex value. NoteBookIndex must be between 0 and 2"},
                      IndexCase{"MinusOne", -1,
                                "-1 is an invalid NoteBookIndex value. NoteBookIndex must be between 0 and 2"}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST_F(NoteBookList, MovingANotebookChangesItsPlaceOnly)
{
    // Moving notebook 0 to 2 reorders the list without a notification. A notebook with no list
    // ignores the index and keeps -1.
    TKvNoteBook* first = list->NoteBook(0);
    first->SetNoteBookIndex(2);
    EXPECT_EQ(list->NoteBook(2), first);
    EXPECT_EQ(first->NoteBookIndex(), 2);
    EXPECT_TRUE(changed.empty());
    TKvNoteBook loose(nullptr);
    loose.SetNoteBookIndex(5); // without a list: nothing
    EXPECT_EQ(loose.NoteBookIndex(), -1);
}

TEST_F(NoteBookList, ANotebookOfAnotherListIsIgnored)
{
    // stranger belongs to other, so making it active in list changes nothing: index 2 stays active
    // and nothing is told.
    TKvNoteBookList other(nullptr);
    auto* stranger = new TKvNoteBook(&other);
    stranger->SetNoteBookList(&other);
    list->SetActiveNoteBook(stranger);
    EXPECT_EQ(list->ActiveIndex(), 2);
    EXPECT_TRUE(changed.empty());
}

TEST_F(NoteBookList, MovingANotebookToAnotherListLeavesTheFirst)
{
    // Moving the active notebook 2 away leaves list with two notebooks and activates its first.
    // The moved notebook becomes other's active one and its child. Setting its list to nullptr
    // takes it out of other too.
    TKvNoteBookList other(form.get());
    other.SetParent(form.get());
    TKvNoteBook* moved = list->NoteBook(2);
    moved->SetNoteBookList(&other);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->ActiveIndex(), 0);
    EXPECT_EQ(other.ActiveNoteBook(), moved);
    EXPECT_EQ(moved->Parent(), &other);
    moved->SetNoteBookList(nullptr);
    EXPECT_EQ(other.Count(), 0);
}

TEST_F(NoteBookList, ActivatingFocusesTheNotebooksFirstControl)
{
    // The form must be the active window before the switch, or the focus has nowhere to land;
    // WaitFor polls until the field is focused.
    auto* field = new Field(form.get());
    field->SetBounds(10, 10, 80, 20);
    field->SetParent(list->NoteBook(0));
    form->Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
    list->SetActiveIndex(0);
    EXPECT_TRUE(kvtest::WaitFor([field] { return field->Focused(); }));
}

TEST_F(NoteBookList, TheMouseOverANotebookReachesTheListWhileItsControlsKeepTheirs)
{
    auto* field = new Field(form.get());
    field->SetBounds(10, 10, 80, 20);
    field->SetParent(list->NoteBook(2));
    int listPresses = 0;
    // A click on the notebook's bare surface reaches the list's OnMouseDown once. A click on the
    // field goes to the field's own MouseDown and leaves the list's count at 1.
    list->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++listPresses; };
    kvtest::WindowOf(list);
    kvtest::MouseClick(list->NoteBook(2), TPoint(150, 120));
    EXPECT_EQ(listPresses, 1);
    kvtest::MouseClick(field, TPoint(5, 5));
    EXPECT_EQ(field->presses, 1);
    EXPECT_EQ(listPresses, 1);
}

TEST_F(NoteBookList, ANotebookPaintsTheSkinsClientColourAndInsetsItsControls)
{
    TKvNoteBook* notebook = list->NoteBook(2);
    // With a border of 5, the top-aligned field of height 20 sits at (5, 5) to (Width - 5, 25).
    notebook->SetBorderWidth(5);
    auto* field = new Field(form.get());
    field->SetAlign(alTop);
    field->SetHeight(20);
    field->SetParent(notebook);
    EXPECT_EQ(field->BoundsRect(), Rect(5, 5, notebook->Width() - 5, 25));
    // The clip region and frame are off, so the corner pixel (0, 0) shows the client colour as
    // well as the middle of the list.
    list->SetClipRgn(false);
    list->SetShowFrame(false);
    const QImage image = kvtest::RenderToPng(list, "notebooklist");
    EXPECT_EQ(ColorFromRgb(image.pixel(150, 150)), SkinManagers->GetClientColor());
    EXPECT_EQ(ColorFromRgb(image.pixel(0, 0)), SkinManagers->GetClientColor());
}

TEST_F(NoteBookList, FreeingAllNotebooksLeavesAnEmptyList)
{
    // Frees every notebook at once; afterwards there is no active notebook.
    list->FreeAllNoteBooks();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->ActiveNoteBook(), nullptr);
}

} // namespace
