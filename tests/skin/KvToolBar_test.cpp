// The tool bar: layout, picture places and skin cuts as plain functions; the button collection; clicks per style,
// drop-down menus, the ">>" menu of the hidden buttons and the hint under the window system's own mouse events.
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "KvComponent.h"
#include "KvToolBar.h"

namespace {

// Ten widths, two of them 4-pixel separators (indexes 3 and 8). Buttons 0..2 run to 144, separator
// 3 to 148, buttons 4..7 to 340, separator 8 to 344 and button 9 to 392, so the whole row needs
// 392 pixels.
const std::vector<int> kMainWidths = {48, 48, 48, 4, 48, 48, 48, 48, 4, 48};

// ---- layout

struct LayoutCase {
    const char* name;
    std::vector<int> widths;
    int clientWidth;
    // Index of the last button laid out; -1 when none is.
    int lastShown;
    // Place of the ">>" mark; empty when every button shows.
    TRect more;
};

class ToolBarLayout : public ::testing::TestWithParam<LayoutCase> {};

// A button shows only if at least 15 pixels, the mark's width, remain after its right edge. At 407
// the row ends at 392 and leaves exactly 15, so all ten show; at 406 only 14 remain, so button 9
// hides and the mark takes its left edge, 344.
TEST_P(ToolBarLayout, ShowsAButtonOnlyWhen15PixelsRemainAfterIt)
{
    const LayoutCase& c = GetParam();
    // The third argument is the bar height, 32; shown buttons are laid 2 pixels lower, 30 high.
    const TKvToolBarLayout layout = LayoutToolBar(c.widths, c.clientWidth, 32);
    EXPECT_EQ(layout.lastShown, c.lastShown);
    EXPECT_EQ(layout.more, c.more);
    // Only the shown buttons get a rectangle; hidden ones get none.
    ASSERT_EQ(int(layout.buttons.size()), c.lastShown + 1);
    int x = 0;
    for (size_t i = 0; i < layout.buttons.size(); ++i) {
        // Buttons sit edge to edge from x = 0, each as wide as its entry.
        EXPECT_EQ(layout.buttons[i], Rect(x, 0, x + c.widths[i], 30)) << i;
        x += c.widths[i];
    }
}

// At 392 button 9 would end exactly on the edge, and the mark takes the full 32-pixel height
// instead of 30. At 356 separator 8 ends at 344 with only 12 left, so it hides too and the mark
// starts at 340. At 40 not even the first 48-wide button fits, so the mark sits at 0. Without
// buttons there is no mark.
INSTANTIATE_TEST_SUITE_P(
    ToolBar, ToolBarLayout,
    ::testing::Values(LayoutCase{"AllShowAt407", kMainWidths, 407, 9, TRect{}},
                      LayoutCase{"AllShowWiderStill", kMainWidths, 800, 9, TRect{}},
                      LayoutCase{"At406TheLastHidesBehindTheMark", kMainWidths, 406, 8, Rect(344, 0, 359, 30)},
                      LayoutCase{"AButtonReachingTheEdgeGivesAFullHeightMark", kMainWidths, 392, 8,
                                 Rect(344, 0, 359, 32)},
                      LayoutCase{"ASeparatorHidesLikeAButton", kMainWidths, 356, 7, Rect(340, 0, 355, 30)},
                      LayoutCase{"NothingFits", kMainWidths, 40, -1, Rect(0, 0, 15, 32)},
                      LayoutCase{"NoButtons", {}, 400, -1, TRect{}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// ---- picture and caption places

struct PlaceCase {
    const char* name;
    TRect b;
    // drop: the button keeps a 15-pixel drop part on its right; caption: a caption is drawn.
    bool drop, caption;
    TKvLayout layout;
    // Picture width and height, then caption width and height.
    int gw, gh, tw, th;
    TRect glyph, text;
};

class ToolButtonPlaces_ : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ToolButtonPlaces_, PutPictureAndCaption)
{
    const PlaceCase& c = GetParam();
    const TKvButtonPlaces p = ToolButtonPlaces(c.b, c.drop, c.caption, c.layout, c.gw, c.gh, c.tw, c.th);
    EXPECT_EQ(p.glyph, c.glyph);
    // Without a caption the text place is never read.
    if (c.caption) {
        EXPECT_EQ(p.text, c.text);
    }
}

// Centring without a caption: (48 - 32) / 2 = 8 gives 56..88 and (46 - 32) / 2 = 7 gives the top.
// With a drop part the width left is 63 - 15 = 48, so a 16-pixel picture starts at 16. Left layout
// centres picture, 2-pixel gap and text, 16 + 2 + 30 = 48, in 70: (70 - 48) / 2 = 11. When the
// group is wider than the button it starts at 0 and overruns. Top layout in 48 rows: 32 + 2 + 12 =
// 46, so the picture starts at row 1; in 30 rows the picture shrinks to 16 rows to keep the text.
INSTANTIATE_TEST_SUITE_P(
    ToolBar, ToolButtonPlaces_,
    ::testing::Values(
        PlaceCase{"WithoutCaptionCentred", Rect(48, 0, 96, 46), false, false, Kv_LayTop, 32, 32, 0, 0,
                  Rect(56, 7, 88, 39), {}},
        PlaceCase{"WithoutCaptionTheDropPartStaysFree", Rect(0, 0, 63, 30), true, false, Kv_LayTop, 16, 16, 0, 0,
                  Rect(16, 7, 32, 23), {}},
        PlaceCase{"LeftCentresTheGroup", Rect(100, 0, 170, 30), false, true, Kv_LayLeft, 16, 16, 30, 12,
                  Rect(111, 7, 127, 23), Rect(129, 0, 159, 30)},
        PlaceCase{"LeftOnADropDownTextReachesTheDropPart", Rect(0, 0, 85, 30), true, true, Kv_LayLeft, 16, 16, 30,
                  12, Rect(11, 7, 27, 23), Rect(29, 0, 70, 30)},
        PlaceCase{"LeftTooWide", Rect(0, 0, 40, 30), false, true, Kv_LayLeft, 16, 16, 30, 12, Rect(0, 7, 16, 23),
                  Rect(18, 0, 48, 30)},
        PlaceCase{"RightPutsThePictureAfterTheText", Rect(0, 0, 70, 30), false, true, Kv_LayRight, 16, 16, 30, 12,
                  Rect(39, 7, 55, 23), Rect(9, 0, 39, 30)},
        PlaceCase{"TopCentresBoth", Rect(0, 0, 70, 48), false, true, Kv_LayTop, 32, 32, 24, 12,
                  Rect(19, 1, 51, 33), Rect(0, 35, 70, 47)},
        PlaceCase{"TopTooTallLeavesRoomForTheText", Rect(0, 0, 70, 30), false, true, Kv_LayTop, 32, 32, 24, 12,
                  Rect(19, 0, 51, 16), Rect(0, 18, 70, 30)},
        PlaceCase{"BottomPutsTheTextAbove", Rect(0, 0, 70, 48), false, true, Kv_LayBottom, 32, 32, 24, 12,
                  Rect(19, 15, 51, 47), Rect(0, 1, 70, 15)}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// ---- the cuts of "ToolBtn"

struct SliceCase {
    const char* name;
    // A function rather than a value, so each case calls the code under test while the test runs.
    std::vector<TKvToolSlice> (*slices)();
    std::vector<std::pair<TRect, TRect>> expected; // source, dest
};

class ToolBtnSlices : public ::testing::TestWithParam<SliceCase> {};

TEST_P(ToolBtnSlices, CutTheLooks)
{
    const std::vector<TKvToolSlice> slices = GetParam().slices();
    // The count matters: a bar up to 39 high gives three pieces and the mark gives two.
    ASSERT_EQ(slices.size(), GetParam().expected.size());
    for (size_t i = 0; i < slices.size(); ++i) {
        EXPECT_EQ(slices[i].source, GetParam().expected[i].first) << i;
        EXPECT_EQ(slices[i].dest, GetParam().expected[i].second) << i;
    }
}

// For low bars a button is cut into a 7-wide left cap, a stretched middle and a 7-wide right cap
// from a 39-high strip. The hot look takes x 0..39 and the pressed look starts at x 39. The split
// button's last piece is 15 wide, matching its drop part: 48..63 in the destination. The mark has
// no middle: a 7-wide and an 8-wide piece cover its 15 pixels.
INSTANTIATE_TEST_SUITE_P(
    ToolBar, ToolBtnSlices,
    ::testing::Values(
        SliceCase{"HotOnALowBar", [] { return ToolButtonSlices(Kv_Normal, false, Rect(48, 0, 96, 30), 32); },
                  {{Rect(0, 0, 7, 39), Rect(48, 0, 55, 30)},
                   {Rect(7, 0, 19, 39), Rect(55, 0, 89, 30)},
                   {Rect(32, 0, 39, 39), Rect(89, 0, 96, 30)}}},
        SliceCase{"PressedOnALowBar", [] { return ToolButtonSlices(Kv_MenuOnly, true, Rect(48, 0, 96, 30), 39); },
                  {{Rect(39, 0, 46, 39), Rect(48, 0, 55, 30)},
                   {Rect(46, 0, 56, 39), Rect(55, 0, 89, 30)},
                   {Rect(71, 0, 78, 39), Rect(89, 0, 96, 30)}}},
        SliceCase{"SplitButtonPressed", [] { return ToolButtonSlices(Kv_MenuTool, true, Rect(0, 0, 63, 46), 48); },
                  {{Rect(39, 39, 46, 78), Rect(0, 0, 7, 46)},
                   {Rect(46, 39, 56, 78), Rect(7, 0, 48, 46)},
                   {Rect(63, 39, 78, 78), Rect(48, 0, 63, 46)}}},
        SliceCase{"SplitButtonHot", [] { return ToolButtonSlices(Kv_MenuTool, false, Rect(0, 0, 63, 30), 32); },
                  {{Rect(39, 0, 46, 39), Rect(0, 0, 7, 30)},
                   {Rect(46, 0, 56, 39), Rect(7, 0, 48, 30)},
                   {Rect(63, 0, 78, 39), Rect(48, 0, 63, 30)}}},
        SliceCase{"MarkHot", [] { return MoreMarkSlices(Rect(344, 0, 359, 30), false); },
                  {{Rect(0, 0, 7, 39), Rect(344, 0, 351, 30)}, {Rect(31, 0, 39, 39), Rect(351, 0, 359, 30)}}},
        SliceCase{"MarkPressed", [] { return MoreMarkSlices(Rect(344, 0, 359, 30), true); },
                  {{Rect(39, 0, 46, 39), Rect(344, 0, 351, 30)}, {Rect(70, 0, 78, 39), Rect(351, 0, 359, 30)}}}),
    [](const ::testing::TestParamInfo<SliceCase>& info) { return std::string(info.param.name); });

// A 48-high bar with a normal button gets nine pieces: corners 7 wide, a top 6 high and a bottom
// 10 high in the source. The centre 46..56 by 6..29 stretches over 59..93 by 6..36.
TEST(ToolBtnSlices, BarsHigherThan39TakeTheNinePieceLooks)
{
    const std::vector<TKvToolSlice> hot = ToolButtonSlices(Kv_Normal, false, Rect(52, 0, 100, 46), 48);
    ASSERT_EQ(hot.size(), 9u);
    EXPECT_EQ(hot[0].source, Rect(0, 0, 7, 6));
    EXPECT_EQ(hot[0].dest, Rect(52, 0, 59, 6));
    EXPECT_EQ(hot[8].source, Rect(32, 29, 39, 39));
    EXPECT_EQ(hot[8].dest, Rect(93, 36, 100, 46));
    const std::vector<TKvToolSlice> pressed = ToolButtonSlices(Kv_Normal, true, Rect(52, 0, 100, 46), 48);
    EXPECT_EQ(pressed[0].source, Rect(39, 0, 46, 6));
    EXPECT_EQ(pressed[4].source, Rect(46, 6, 56, 29));
    EXPECT_EQ(pressed[4].dest, Rect(59, 6, 93, 36));
}

// ---- buttons and the bar

TEST(ToolButtons, StartAsDesigned)
{
    // A bar without owner or parent, so only the defaults are seen.
    TKvToolBar bar(nullptr);
    EXPECT_EQ(bar.Height(), 32);
    EXPECT_EQ(bar.Align(), alTop);
    EXPECT_EQ(bar.ControlStyle(), unsigned(csCaptureMouse | csClickEvents | csDoubleClicks));
    EXPECT_FALSE(bar.ShowBtnCaption());
    EXPECT_EQ(bar.GlyLayout(), Kv_LayTop);
    EXPECT_EQ(bar.ImageList(), nullptr);
    EXPECT_EQ(bar.LastShown(), -1);
    EXPECT_TRUE(bar.MoreRect().IsEmpty());
    ASSERT_NE(bar.SkinManager(), nullptr);
    EXPECT_EQ(bar.SkinManager()->GetName(), "ToolBtn");
    // The skin manager's hint object is the tool-button kind that the mouse tests below rely on.
    EXPECT_NE(dynamic_cast<TKvToolBtnHintInfo*>(bar.SkinManager()->HintInfo()), nullptr)
        << "the image carries the tool-button hint";
    // A new button is 50 wide until a width is set.
    TKvToolButton* button = bar.Buttons().Add();
    EXPECT_EQ(button->Width(), 50);
    EXPECT_EQ(button->ToolStyle(), Kv_Normal);
    EXPECT_EQ(button->ImageIndex(), 0);
    EXPECT_TRUE(button->Enabled());
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(button->Bar(), &bar);
    EXPECT_EQ(bar.Buttons().GetOwner(), &bar);
}

TEST(ToolButtons, FindButtonComparesNamesCaseSensitively)
{
    TKvToolBar bar(nullptr);
    // Two names differ only in case, so the lookup must tell them apart.
    for (const char* name : {"Blob", "Italic", "blob"})
        bar.Buttons().Add()->SetName(name);
    EXPECT_EQ(bar.Buttons().FindButton("blob"), bar.Buttons().GetItem(2));
    EXPECT_EQ(bar.Buttons().FindButton("Blob"), bar.Buttons().GetItem(0));
    EXPECT_EQ(bar.Buttons().FindButton("ITALIC"), nullptr);
}

TEST(ToolButtons, AssignCopiesCaptionStyleAndWidth)
{
    TKvToolBar from(nullptr), to(nullptr);
    TKvToolButton* source = from.Buttons().Add();
    source->SetCaption("发送");
    source->SetToolStyle(Kv_MenuTool);
    source->SetWidth(70);
    source->SetHint("发送邮件");
    source->SetName("Send");
    source->SetImageIndex(3);
    // Assigning the collection copies the buttons into the other bar.
    to.SetButtons(from.Buttons());
    ASSERT_EQ(to.Buttons().Count(), 1);
    const TKvToolButton* copy = to.Buttons().GetItem(0);
    EXPECT_EQ(copy->Caption(), "发送");
    EXPECT_EQ(copy->ToolStyle(), Kv_MenuTool);
    EXPECT_EQ(copy->Width(), 70);
    // Hint, name and image index are not copied; the copy keeps the default image index 0.
    EXPECT_EQ(copy->Hint(), "");
    EXPECT_EQ(copy->Name(), "");
    EXPECT_EQ(copy->ImageIndex(), 0);
}

TEST(ToolButtons, ASeparatorIsFourWideAndLaysTheBarOut)
{
    TKvToolBar bar(nullptr);
    bar.SetBounds(0, 0, 400, 32);
    for (int i = 0; i < 3; ++i)
        bar.Buttons().Add()->SetWidth(48);
    // Turning a button into a separator forces its width to 4 and lays the bar out again at once.
    bar.Buttons().GetItem(1)->SetToolStyle(Kv_Split);
    EXPECT_EQ(bar.Buttons().GetItem(1)->Width(), 4);
    // 48 + 4 = 52, so the third button moves left from 96.
    EXPECT_EQ(bar.Buttons().GetItem(2)->ButtonRect, Rect(52, 0, 100, 30));
}

TEST(ToolButtons, AWidthShowsAtTheNextLayout)
{
    TKvToolBar bar(nullptr);
    bar.SetBounds(0, 0, 400, 32);
    bar.Buttons().Add()->SetWidth(48);
    bar.Buttons().Add()->SetWidth(48);
    // Changing an existing button's width does not lay the bar out by itself; button 1 still
    // starts at 48.
    bar.Buttons().GetItem(0)->SetWidth(60);
    EXPECT_EQ(bar.Buttons().GetItem(1)->ButtonRect.Left, 48);
    // Loaded lays the bar out again, so button 1 now starts at 60.
    bar.Loaded();
    EXPECT_EQ(bar.Buttons().GetItem(1)->ButtonRect.Left, 60);
}

TEST(ToolButtons, TheBarFollowsItsWidth)
{
    TKvToolBar bar(nullptr);
    for (int w : kMainWidths)
        bar.Buttons().Add()->SetWidth(w);
    // Setting the bounds lays the bar out: 407 leaves 15 after the row's 392 pixels.
    bar.SetBounds(0, 0, 407, 32);
    EXPECT_EQ(bar.LastShown(), 9);
    EXPECT_TRUE(bar.MoreRect().IsEmpty());
    // One pixel less hides button 9 behind the mark at 344.
    bar.SetWidth(406);
    EXPECT_EQ(bar.LastShown(), 8);
    EXPECT_EQ(bar.MoreRect(), Rect(344, 0, 359, 30));
    bar.SetWidth(407);
    EXPECT_TRUE(bar.MoreRect().IsEmpty());
    // Widened again, button 9 gets its place back after the 344 pixels before it.
    EXPECT_EQ(bar.Buttons().GetItem(9)->ButtonRect, Rect(344, 0, 392, 30));
}

TEST(ToolButtons, AFreedDropMenuLeavesTheButtons)
{
    TKvToolBar bar(nullptr);
    // The menu has no owner; deleting it must clear every button that names it.
    auto* menu = new TKvMenu(nullptr);
    bar.Buttons().Add()->SetDropMenu(menu);
    bar.Buttons().Add()->SetDropMenu(menu);
    delete menu;
    EXPECT_EQ(bar.Buttons().GetItem(0)->DropMenu(), nullptr);
    EXPECT_EQ(bar.Buttons().GetItem(1)->DropMenu(), nullptr);
}

// ---- the mouse

struct ButtonRow {
    const char* caption;
    TToolBtnStyle style;
    int width;
    // Whether the button drops the fixture's shared two-item menu.
    bool withMenu;
    bool enabled;
};

// 0 普通 (0..48), 1 下拉 (48..111), 2 拆分 (111..174), 3 separator (174..178), 4 禁用 (178..226),
// 5 单击 (226..289, drop-down without menu), 6 无菜单 (289..352, split without menu).
const ButtonRow kRows[] = {{"普通", Kv_Normal, 48, false, true},   {"下拉", Kv_MenuOnly, 63, true, true},
                           {"拆分", Kv_MenuTool, 63, true, true},  {"", Kv_Split, 4, false, true},
                           {"禁用", Kv_Normal, 48, false, false},  {"单击", Kv_MenuOnly, 63, false, true},
                           {"无菜单", Kv_MenuTool, 63, false, true}};

// A real shown form with a top-aligned bar carrying the seven rows of kRows; clicks and menu
// choices are logged in events in the order they happen.
class ToolBarMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(60, 60, 500, 200));
        form->Show();
        form->activateWindow();
        // Events reach the bar only once the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        menu = new TKvMenu(form.get());
        for (const char* caption : {"甲", "乙"}) {
            TKvMenuItem* item = menu->Items()->Add();
            item->SetCaption(caption);
            item->OnClick = [this](TObject* sender) {
                events.push_back("menu " + static_cast<TKvMenuItem*>(sender)->Caption().toStdString());
            };
        }
        // With its parent set, the bar takes the form's width; 352 pixels of buttons in 500 leave
        // room for all seven.
        bar = new TKvToolBar(form.get());
        bar->SetParent(form.get());
        for (const ButtonRow& row : kRows)
            AddButton(row);
        hint = dynamic_cast<TKvToolBtnHintInfo*>(bar->SkinManager()->HintInfo());
        ASSERT_NE(hint, nullptr);
        // Hints stay out of the way unless a case waits for one.
        hint->Window().ShowTimer().SetInterval(60000);
        // Parks the pointer on the form below the 32-pixel bar, so no button starts hot. The
        // second move makes sure the pointer really moves.
        kvtest::MouseMove(form.get(), TPoint(400, 150));
        kvtest::MouseMove(form.get(), TPoint(401, 151));
    }
    void TearDown() override
    {
        // Closes any popup left open so it does not outlive the form.
        menu->CloseMenu();
        if (bar->MoreMenu())
            bar->MoreMenu()->CloseMenu();
        hint->HideHint();
        kvtest::Pump(10);
    }

    void AddButton(const ButtonRow& row)
    {
        TKvToolButton* button = bar->Buttons().Add();
        button->SetToolStyle(row.style);
        button->SetWidth(row.width);
        button->SetCaption(row.caption);
        // A row with an empty caption, the separator, gets no hint.
        button->SetHint(row.caption[0] ? QString(row.caption) + "的提示" : QString());
        button->SetEnabled(row.enabled);
        if (row.withMenu)
            button->SetDropMenu(menu);
        // Every button logs its own caption, so the log shows which button clicked.
        button->OnClick = [this](TObject* sender) {
            events.push_back("click " + static_cast<TKvToolButton*>(sender)->Caption().toStdString());
        };
    }
    TKvToolButton* Button(int index) const { return bar->Buttons().GetItem(index); }
    TPoint Centre(int index) const
    {
        const TRect r = Button(index)->ButtonRect;
        return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    // Eight pixels left of the centre. For button 2 (111..174) that is 134, well left of the drop
    // part 159..174.
    TPoint ClickPart(int index) const { return Centre(index) - TPoint(8, 0); }
    // Seven pixels in from the right edge lies inside the 15-pixel drop part: 167 for button 2.
    TPoint DropPart(int index) const { return TPoint(Button(index)->ButtonRect.Right - 7, 15); }
    void Press(const TPoint& p, Qt::MouseButton button = Qt::LeftButton)
    {
        // The pointer first goes one pixel to the left, so the bar gets a real move and tracks the
        // hot button before the press.
        kvtest::MouseMove(bar, p - TPoint(1, 0));
        kvtest::MouseMove(bar, p);
        kvtest::MousePress(bar, p, button);
    }
    void Release(const TPoint& p, Qt::MouseButton button = Qt::LeftButton) { kvtest::MouseRelease(bar, p, button); }
    void Click(const TPoint& p, Qt::MouseButton button = Qt::LeftButton)
    {
        Press(p, button);
        Release(p, button);
    }
    // Chooses a visible item of an open menu with the mouse.
    void Choose(TKvMenu* open, int visibleIndex)
    {
        TKvMenuPopWindow* root = open->RootWindow();
        ASSERT_NE(root, nullptr);
        // The index counts visible items only, as the menu lays them out.
        const TRect r = open->Items()->VisibleItems()[size_t(visibleIndex)]->ItemRect;
        const TPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        kvtest::MouseMove(root, p - TPoint(1, 0));
        kvtest::MouseMove(root, p);
        kvtest::MouseClick(root, p);
        // Lets the menu close and the handlers run before the test checks.
        kvtest::Pump(5);
    }

    std::unique_ptr<TForm> form;
    TKvToolBar* bar = nullptr;
    TKvMenu* menu = nullptr;
    TKvToolBtnHintInfo* hint = nullptr;
    std::vector<std::string> events;
};

TEST_F(ToolBarMouse, TheBarTakesItsParentsWidthAndLaysOut)
{
    // The top alignment gives the form's full width and the 32-pixel height.
    EXPECT_EQ(bar->BoundsRect(), Rect(0, 0, 500, 32));
    EXPECT_EQ(bar->LastShown(), 6);
    EXPECT_EQ(Button(2)->ButtonRect, Rect(111, 0, 174, 30));
    EXPECT_EQ(Button(3)->Width(), 4);
}

TEST_F(ToolBarMouse, APlainButtonClicksOnTheReleaseInsideIt)
{
    Press(Centre(0));
    // The press makes the button both hot and pressed; the click waits for the release.
    EXPECT_EQ(bar->HotIndex(), 0);
    EXPECT_EQ(bar->PressedIndex(), 0);
    EXPECT_TRUE(events.empty());
    Release(Centre(0));
    // The release clears the pressed button before the click is logged.
    EXPECT_EQ(bar->PressedIndex(), -1);
    EXPECT_EQ(events, std::vector<std::string>{"click 普通"});
}

TEST_F(ToolBarMouse, AnyMouseButtonClicks)
{
    // The right and middle buttons click like the left.
    Click(Centre(0), Qt::RightButton);
    Click(Centre(0) + TPoint(3, 0), Qt::MiddleButton);
    EXPECT_EQ(events, (std::vector<std::string>{"click 普通", "click 普通"}));
}

TEST_F(ToolBarMouse, AReleaseOutsideTheButtonDoesNotClickAndHotTrackingWaitsForIt)
{
    Press(Centre(0));
    // While a button is held, moving to another one does not move the hot mark.
    kvtest::MouseMove(bar, Centre(5));
    EXPECT_EQ(bar->HotIndex(), 0) << "no hot tracking while a button is held";
    Release(Centre(5));
    EXPECT_TRUE(events.empty());
    // Only after the release does a move make button 5 hot.
    kvtest::MouseMove(bar, Centre(5) + TPoint(1, 0));
    EXPECT_EQ(bar->HotIndex(), 5);
}

TEST_F(ToolBarMouse, ADropDownOpensItsMenuBelowItOnThePressAndNeverClicks)
{
    Press(Centre(1));
    TKvMenuPopWindow* root = menu->RootWindow();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(bar->DropIndex(), 1);
    // The menu drops from the button's left edge at the bottom of its 30-pixel face: 48 across, 32
    // - 2 down.
    EXPECT_EQ(root->BoundsRect().TopLeft(), bar->ClientToScreen(TPoint(48, 32 - 2)));
    Release(Centre(1));
    EXPECT_EQ(menu->RootWindow(), root) << "the menu stays open after the release";
    EXPECT_TRUE(events.empty());
    // Choosing an item logs the menu's event, not a click, and closing the menu clears DropIndex.
    Choose(menu, 1);
    EXPECT_EQ(events, std::vector<std::string>{"menu 乙"});
    EXPECT_EQ(bar->DropIndex(), -1);
}

// A press closes an open menu before the bar sees it: on the button that opened the menu it only closes it, as the
// menu bar, the mark and the combo box do; the next press opens it again.
TEST_F(ToolBarMouse, APressOnTheDropDownWhoseMenuIsOpenClosesItForGood)
{
    // Checked on the drop-down's face and on the split button's drop part.
    for (const TPoint at : {Centre(1), DropPart(2)}) {
        Click(at);
        ASSERT_NE(menu->RootWindow(), nullptr);
        Click(at);
        // The press that closes the menu must not reopen it.
        EXPECT_EQ(menu->RootWindow(), nullptr) << at.x();
        EXPECT_EQ(bar->DropIndex(), -1);
        Click(at);
        EXPECT_NE(menu->RootWindow(), nullptr) << "the next press opens it again";
        menu->CloseMenu();
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(ToolBarMouse, APressOnAnotherDropDownClosesTheOpenMenuAndOpensItsOwn)
{
    Click(Centre(1));
    ASSERT_EQ(bar->DropIndex(), 1);
    Click(DropPart(2));
    EXPECT_NE(menu->RootWindow(), nullptr);
    EXPECT_EQ(bar->DropIndex(), 2);
}

// A dialog that opened under the pointer took it from the bar (the bar heard it leave); closed again, it leaves the
// pointer on a button that is not hot, and the window system sends no move before the next press there: the press
// acts on the button under it.
TEST_F(ToolBarMouse, APressActsOnTheButtonUnderItWithoutAMoveFirst)
{
    for (const int index : {0, 1, 4}) {
        const TPoint at = Centre(index);
        kvtest::MouseMove(bar, at);
        // Acts as if a window had covered the bar, so no button is hot before the press.
        bar->Perform(CM_MOUSELEAVE); // the dialog over the bar
        ASSERT_EQ(bar->HotIndex(), -1);
        kvtest::MousePress(bar, at);  // where the pointer already is: no move comes first
        kvtest::MouseRelease(bar, at);
        if (index == 1) {
            EXPECT_NE(menu->RootWindow(), nullptr) << "a drop-down opens its menu";
            menu->CloseMenu();
        }
    }
    // Button 0 clicks, the drop-down at 1 opens its menu instead, and the disabled button 4 does
    // nothing.
    EXPECT_EQ(events, std::vector<std::string>{"click 普通"}) << "a disabled button under the press stays still";
}

TEST_F(ToolBarMouse, EscClosesAnOpenMenu)
{
    Click(Centre(1));
    ASSERT_NE(menu->RootWindow(), nullptr);
    // The key goes to the form's window.
    QTest::keyClick(kvtest::WindowOf(form.get()), Qt::Key_Escape);
    EXPECT_EQ(menu->RootWindow(), nullptr);
    EXPECT_EQ(bar->DropIndex(), -1);
    Click(Centre(1));
    EXPECT_NE(menu->RootWindow(), nullptr) << "one press opens it again";
}

TEST_F(ToolBarMouse, ADropDownWithoutMenuClicksOnThePress)
{
    // Button 5 is a drop-down without a menu, so it clicks as soon as it is pressed.
    Press(Centre(5));
    EXPECT_EQ(events, std::vector<std::string>{"click 单击"});
    // The release must not click a second time.
    Release(Centre(5));
    EXPECT_EQ(events, std::vector<std::string>{"click 单击"});
}

TEST_F(ToolBarMouse, ASplitButtonClicksLeftOfItsDropPart)
{
    // The point lies left of the drop part, so the button clicks and opens no menu.
    Click(ClickPart(2));
    EXPECT_EQ(events, std::vector<std::string>{"click 拆分"});
    EXPECT_EQ(menu->RootWindow(), nullptr);
}

TEST_F(ToolBarMouse, ASplitButtonOpensItsMenuFromTheDropPart)
{
    Press(DropPart(2));
    TKvMenuPopWindow* root = menu->RootWindow();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(bar->DropIndex(), 2);
    // The menu drops from the drop part's left edge, 174 - 15 = 159, at the 30-pixel button
    // bottom.
    EXPECT_EQ(root->BoundsRect().TopLeft(), bar->ClientToScreen(TPoint(174 - 15, 30)));
    Release(DropPart(2));
    EXPECT_TRUE(events.empty());
    // While the menu is open the button keeps its look: hot changes wait.
    kvtest::MouseMove(bar, Centre(0));
    EXPECT_EQ(bar->DropIndex(), 2);
    // A click outside the bar and menu, on the form, closes the menu without clicking anything.
    kvtest::MouseClick(form.get(), TPoint(450, 150));
    EXPECT_EQ(menu->RootWindow(), nullptr);
    EXPECT_EQ(bar->DropIndex(), -1);
    EXPECT_TRUE(events.empty());
}

TEST_F(ToolBarMouse, ASplitButtonWithoutMenuOpensNothing)
{
    // Button 6 has no menu, so its drop part neither clicks nor opens anything.
    Click(DropPart(6));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(bar->DropIndex(), -1);
    Click(ClickPart(6));
    EXPECT_EQ(events, std::vector<std::string>{"click 无菜单"});
}

TEST_F(ToolBarMouse, SeparatorsAndDisabledButtonsNeverTurnHot)
{
    // Button 3 is the separator and button 4 is disabled.
    for (int index : {3, 4}) {
        Click(Centre(index));
        EXPECT_EQ(bar->HotIndex(), -1) << index;
        EXPECT_EQ(bar->PressedIndex(), -1) << index;
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(ToolBarMouse, AButtonDisabledWhileHotLosesItAndIsNeverPressed)
{
    kvtest::MouseMove(bar, Centre(0));
    ASSERT_EQ(bar->HotIndex(), 0);
    // Disabling the hot button clears the hot mark at once.
    Button(0)->SetEnabled(false);
    EXPECT_EQ(bar->HotIndex(), -1);
    // The press comes without a move, yet the disabled button is not pressed.
    kvtest::MousePress(bar, Centre(0));
    EXPECT_EQ(bar->PressedIndex(), -1);
    kvtest::MouseRelease(bar, Centre(0));
    EXPECT_TRUE(events.empty());
}

TEST_F(ToolBarMouse, AButtonDisabledWhileHeldDownIsNotClickedByTheRelease)
{
    Press(Centre(0));
    ASSERT_EQ(bar->PressedIndex(), 0);
    // Disabling the held button clears both pressed and hot.
    Button(0)->SetEnabled(false);
    EXPECT_EQ(bar->PressedIndex(), -1);
    EXPECT_EQ(bar->HotIndex(), -1);
    Release(Centre(0));
    EXPECT_TRUE(events.empty());
    // Enabled again, it works as before.
    Button(0)->SetEnabled(true);
    Click(Centre(0));
    EXPECT_EQ(events, std::vector<std::string>{"click 普通"});
}

TEST_F(ToolBarMouse, LeavingTheBarClearsTheHotButton)
{
    kvtest::MouseMove(bar, Centre(0));
    ASSERT_EQ(bar->HotIndex(), 0);
    kvtest::MouseMove(form.get(), TPoint(250, 150));
    EXPECT_EQ(bar->HotIndex(), -1);
}

TEST_F(ToolBarMouse, DownIsKeptWhateverTheMouseDoes)
{
    // Down is set in code; a click logs but leaves it set.
    Button(0)->SetDown(true);
    Click(Centre(0));
    EXPECT_TRUE(Button(0)->Down());
    EXPECT_EQ(events, std::vector<std::string>{"click 普通"});
}

TEST_F(ToolBarMouse, AClickHandlerThatFreesTheBarIsSafe)
{
    // The handler deletes the bar while the bar is still handling the release.
    Button(0)->OnClick = [this](TObject*) {
        delete bar;
        bar = nullptr;
        events.push_back("freed");
    };
    Press(Centre(0));
    // The release goes through the form. The bar sits at the form's origin, so the point is the
    // same.
    kvtest::MouseRelease(form.get(), Centre(0));
    EXPECT_EQ(events, std::vector<std::string>{"freed"});
    // The tear-down dereferences bar, so a fresh one replaces it.
    bar = new TKvToolBar(form.get()); // for the fixture's tear-down
}

// ---- the hint

TEST_F(ToolBarMouse, AButtonsHintShowsAfterThePause)
{
    // A short pause replaces the fixture's 60-second one so the hint can show within the wait.
    hint->Window().ShowTimer().SetInterval(300);
    kvtest::MouseMove(bar, Centre(0));
    // The hovered button is known at once, before the pause ends.
    EXPECT_EQ(hint->GetHintItem(), Button(0));
    EXPECT_FALSE(hint->Window().Visible()) << "not before the pause";
    ASSERT_TRUE(kvtest::WaitFor([this] { return hint->Window().Visible(); }));
    EXPECT_EQ(hint->Window().Caption(), "普通的提示");
    // A press takes it away.
    kvtest::MousePress(bar, Centre(0));
    EXPECT_FALSE(hint->Window().Visible());
    kvtest::MouseRelease(bar, Centre(0));
}

// The click comes before the hint's pause ends: the hint does not come after it, over whatever the click opened.
TEST_F(ToolBarMouse, AClickBeforeTheHintShowsKeepsItAway)
{
    hint->Window().ShowTimer().SetInterval(150);
    kvtest::MouseMove(bar, Centre(0));
    ASSERT_EQ(hint->GetHintItem(), Button(0));
    // The click falls inside the 150 ms pause.
    Click(Centre(0));
    // Moving on the same button must not start a new pause.
    kvtest::MouseMove(bar, Centre(0) + TPoint(2, 0));
    ASSERT_TRUE(kvtest::OutlastTimers(150)) << "a hint still to come has had its time";
    EXPECT_FALSE(hint->Window().Visible());
    // The split button's click part has its own hint, so a new pause starts there.
    kvtest::MouseMove(bar, ClickPart(2));
    EXPECT_TRUE(kvtest::WaitFor([this] { return hint->Window().Visible(); })) << "another button's hint comes";
}

TEST_F(ToolBarMouse, TheNextButtonsHintStartsItsPauseAgain)
{
    hint->Window().ShowTimer().SetInterval(300);
    kvtest::MouseMove(bar, Centre(0));
    ASSERT_TRUE(kvtest::WaitFor([this] { return hint->Window().Visible(); }));
    // Moving to another button hides the shown hint and waits the full pause again.
    kvtest::MouseMove(bar, ClickPart(2));
    EXPECT_FALSE(hint->Window().Visible());
    ASSERT_TRUE(kvtest::WaitFor([this] { return hint->Window().Visible(); }));
    EXPECT_EQ(hint->Window().Caption(), "拆分的提示");
    kvtest::MouseMove(form.get(), TPoint(250, 150));
    EXPECT_FALSE(hint->Window().Visible()) << "leaving the bar hides it";
}

TEST_F(ToolBarMouse, AButtonWithoutHintShowsNone)
{
    hint->Window().ShowTimer().SetInterval(20);
    // An empty hint means no hint window, however long the pointer stays.
    Button(0)->SetHint("");
    kvtest::MouseMove(bar, Centre(0));
    ASSERT_TRUE(kvtest::OutlastTimers(20));
    EXPECT_FALSE(hint->Window().Visible());
}

TEST_F(ToolBarMouse, TheHintTextIsTheHotButtonsOfTheBarUnderTheMouse)
{
    // Before any button is hot there is no hint text; the argument is left null in both calls.
    EXPECT_FALSE(hint->HasHint(nullptr));
    kvtest::MouseMove(bar, Centre(0));
    EXPECT_TRUE(hint->HasHint(nullptr));
    EXPECT_EQ(hint->GetHintText(nullptr), "普通的提示");
}

// ---- the ">>" mark

class MoreMark : public ToolBarMouse {
protected:
    // Replaces the seven rows with the ten kMainWidths buttons. Width 4 marks a separator, with an
    // empty caption and so no hint. No alignment, so the 406-pixel width holds; top alignment
    // would take the form's 500. At 406 button 9 hides behind the mark 344..359.
    void SetUp() override
    {
        ToolBarMouse::SetUp();
        bar->Buttons().Clear();
        for (int i = 0; i < int(kMainWidths.size()); ++i)
            AddButton({kCaptions[i], kMainWidths[i] == 4 ? Kv_Split : Kv_Normal, kMainWidths[i], false, true});
        bar->SetAlign(alNone);
        bar->SetBounds(0, 0, 406, 32);
    }
    // Inside the mark, between 344 and 359.
    TPoint Mark() const { return TPoint(351, 15); }
    std::vector<QString> Listed() const
    {
        std::vector<QString> captions;
        for (const TKvMenuItem* item : bar->MoreMenu()->Items()->VisibleItems())
            captions.push_back(item->Caption());
        return captions;
    }

    // Separators have empty captions; the others give the log and the ">>" menu their text.
    static constexpr const char* kCaptions[10] = {"人脉", "邮件", "飞信", "", "搜寻", "资料", "跟随", "反馈", "", "退出"};
};

TEST_F(MoreMark, HoversAndPressesWithoutAHint)
{
    hint->Window().ShowTimer().SetInterval(20);
    kvtest::MouseMove(bar, Centre(0));
    // Over the mark no button is hot; the mark has its own hot and pressed states.
    kvtest::MouseMove(bar, Mark());
    EXPECT_TRUE(bar->MoreHot());
    EXPECT_EQ(bar->HotIndex(), -1);
    ASSERT_TRUE(kvtest::OutlastTimers(20));
    EXPECT_FALSE(hint->Window().Visible()) << "over the mark no hint shows";
    kvtest::MousePress(bar, Mark());
    EXPECT_TRUE(bar->MorePressed());
    kvtest::MouseRelease(bar, Mark());
    EXPECT_FALSE(bar->MorePressed());
}

TEST_F(MoreMark, DropsAMenuOfTheHiddenButtonsAndChoosingOneClicksIt)
{
    Press(Mark());
    ASSERT_NE(bar->MoreMenu(), nullptr);
    TKvMenuPopWindow* root = bar->MoreMenu()->RootWindow();
    ASSERT_NE(root, nullptr);
    // The ">>" menu drops from the mark's left edge at the button bottom, 344 by 30.
    EXPECT_EQ(root->BoundsRect().TopLeft(), bar->ClientToScreen(TPoint(344, 30)));
    // Only button 9 is hidden at 406.
    EXPECT_EQ(Listed(), std::vector<QString>{"退出"});
    Release(Mark());
    EXPECT_TRUE(events.empty());
    // Choosing the item clicks the hidden button and closes the ">>" menu.
    Choose(bar->MoreMenu(), 0);
    EXPECT_EQ(events, std::vector<std::string>{"click 退出"});
    EXPECT_EQ(bar->MoreMenu()->RootWindow(), nullptr);
}

TEST_F(MoreMark, ListsEveryHiddenButtonButSeparatorsByCaptionOrHint)
{
    // At 300, button 5 ends at 244 and leaves 56; button 6 would end at 292 and leave only 8. So
    // buttons 6 to 9 hide and the mark moves to 244.
    bar->SetWidth(300);
    ASSERT_EQ(bar->LastShown(), 5);
    Button(7)->SetCaption("");
    // An item without a caption takes the button's hint instead.
    Button(7)->SetHint("客户反馈");
    Button(9)->SetEnabled(false);
    Click(TPoint(bar->MoreRect().Left + 7, 15));
    // Separator 8 is left out; button 7 shows its hint.
    EXPECT_EQ(Listed(), (std::vector<QString>{"跟随", "客户反馈", "退出"}));
    EXPECT_FALSE(bar->MoreMenu()->Items()->GetItem(2)->Enabled()) << "a disabled button is listed disabled";
    // Choosing the disabled item neither clicks nor closes the menu.
    Choose(bar->MoreMenu(), 2);
    EXPECT_TRUE(events.empty());
    EXPECT_NE(bar->MoreMenu()->RootWindow(), nullptr) << "a disabled item leaves the menu open";
    Choose(bar->MoreMenu(), 0);
    EXPECT_EQ(events, std::vector<std::string>{"click 跟随"});
}

TEST_F(MoreMark, AHiddenDropDownOpensItsMenuUnderTheMark)
{
    // Button 9, hidden behind the mark, becomes a drop-down with the shared menu.
    Button(9)->SetToolStyle(Kv_MenuOnly);
    Button(9)->SetDropMenu(menu);
    Click(Mark());
    Choose(bar->MoreMenu(), 0);
    ASSERT_NE(menu->RootWindow(), nullptr);
    // Its menu opens where the mark is, 344 by 30, since the button itself has no place on the
    // bar.
    EXPECT_EQ(menu->RootWindow()->BoundsRect().TopLeft(), bar->ClientToScreen(TPoint(344, 30)));
    // Its menu is open, so DropIndex names the hidden button.
    EXPECT_EQ(bar->DropIndex(), 9);
    EXPECT_TRUE(events.empty());
    Choose(menu, 0);
    EXPECT_EQ(events, std::vector<std::string>{"menu 甲"});
    EXPECT_EQ(bar->DropIndex(), -1);
}

TEST_F(MoreMark, APressOnTheMarkWhileItsMenuIsOpenClosesItForGood)
{
    Click(Mark());
    ASSERT_NE(bar->MoreMenu()->RootWindow(), nullptr);
    Click(Mark());
    EXPECT_EQ(bar->MoreMenu()->RootWindow(), nullptr);
    Click(Mark());
    EXPECT_NE(bar->MoreMenu()->RootWindow(), nullptr) << "the next press opens it again";
}

TEST_F(MoreMark, WideningTheBarRemovesTheMarkAndTheButtonBehindItWorks)
{
    // At 407 the last 15 pixels fit, the mark goes and button 9 returns to 344..392.
    bar->SetWidth(407);
    EXPECT_TRUE(bar->MoreRect().IsEmpty());
    kvtest::MouseMove(bar, Centre(9));
    EXPECT_EQ(bar->HotIndex(), 9);
    EXPECT_FALSE(bar->MoreHot());
    Click(Centre(9));
    EXPECT_EQ(events, std::vector<std::string>{"click 退出"});
}

} // namespace
