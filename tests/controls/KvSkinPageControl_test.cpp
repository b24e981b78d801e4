// The tabbed page control: pages and their tab entries through inserting, removing and moving, the layouts of the
// strip, hot and pressed tabs with the window system's own mouse events, captions and hidden tabs, and the tabs'
// data list.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "KvSkinPageControl.h"

namespace {

// Takes the centre by integer halves. For example, (0, 0, 40, 24) gives (20, 12).
TPoint Center(const TRect& r) { return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

// A control of 300 x 200 on a form with the pages "基本信息", "更多信息" and "备注".
class PageControl : public ::testing::Test {
protected:
    // Each test starts with three pages, page 0 active and no changes recorded. The pointer is
    // parked off the control, and the control has been rendered once so that the tab rectangles
    // exist.
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(40, 40, 340, 240));
        control = new TKvSkinPageControl(form.get());
        control->SetBounds(10, 10, 300, 200);
        control->SetParent(form.get());
        // Checks that each notification comes from this control. It records the active index at
        // that moment, so tests see both the count and the order of page changes.
        control->OnPageChanged = [this](TObject* sender) {
            EXPECT_EQ(sender, control);
            changed.push_back(control->ActivePageIndex());
        };
        for (const char* caption : {"基本信息", "更多信息", "备注"})
            Add(QString::fromUtf8(caption));
        control->SetActivePageIndex(0);
        kvtest::WindowOf(control);
        // (330, 230) on the form lies outside the control's 10..310 by 10..210 area, so no tab
        // starts hot.
        kvtest::MouseMove(form.get(), TPoint(330, 230));
        kvtest::RenderToPng(control, "pagecontrol-setup"); // lays out the tabs
        // Changes fired while the pages were added in setup are discarded.
        changed.clear();
    }
    void TearDown() override { form.reset(); }

    // Creates a page owned by the form and puts it into the control by setting its container. The
    // caption is set first, before the container.
    TKvSkinPage* Add(const QString& caption)
    {
        auto* page = new TKvSkinPage(form.get());
        page->SetCaption(caption);
        page->SetContainer(control);
        return page;
    }
    // Reads the rectangle from the tab entry, which is filled in when the tabs are laid out.
    TRect TabRect(int index) const { return control->Tabs().Items(index)->TabRect; }
    // Each entry belongs to the page at its position.
    void ExpectEntriesMatchPages() const
    {
        // There must be one entry per page, with each entry's PageIndex equal to its position.
        // Exactly one entry, the active page's, is selected; none is selected when ActivePageIndex
        // is -1.
        ASSERT_EQ(control->Tabs().Count(), control->PageCount());
        int selected = 0;
        for (int i = 0; i < control->PageCount(); ++i) {
            const TKvTabsTitleData* entry = control->Tabs().Items(i);
            EXPECT_EQ(entry->PageIndex, i);
            EXPECT_EQ(entry->Selected, i == control->ActivePageIndex()) << i;
            selected += entry->Selected ? 1 : 0;
        }
        EXPECT_EQ(selected, control->ActivePageIndex() >= 0 ? 1 : 0);
    }

    std::unique_ptr<TForm> form;
    TKvSkinPageControl* control = nullptr;
    std::vector<int> changed;
};

TEST_F(PageControl, ANewControlHasItsDefaults)
{
    // This control is built without a parent, apart from the fixture, so it shows the plain
    // defaults.
    TKvSkinPageControl fresh(nullptr);
    EXPECT_EQ(fresh.Width(), 80);
    EXPECT_EQ(fresh.Height(), 80);
    EXPECT_EQ(fresh.TabLayout(), Tab_Top);
    EXPECT_EQ(fresh.TabWidthHeight(), 24);
    EXPECT_TRUE(fresh.UseSkin());
    EXPECT_TRUE(fresh.ShowFrame());
    EXPECT_EQ(fresh.TabColorStart(), TColor(0xFFCC71));
    EXPECT_EQ(fresh.SelectPageFrameColor(), TColor(0xF6B735));
    EXPECT_EQ(fresh.ActivePageIndex(), -1);
    // A fresh page shows its tab, has no picture (-1), starts hidden and fills its parent's client
    // area.
    TKvSkinPage page(nullptr);
    EXPECT_TRUE(page.TabVisible());
    EXPECT_EQ(page.ImageIndex(), -1);
    EXPECT_FALSE(page.Visible());
    EXPECT_EQ(page.Align(), alClient);
}

TEST_F(PageControl, AnInsertedPageBecomesActiveWithItsTabAndIsToldOnce)
{
    TKvSkinPage* added = Add("附件");
    EXPECT_EQ(control->ActivePage(), added);
    // The added fourth page becomes active, so OnPageChanged fires exactly once, reporting 3.
    EXPECT_EQ(changed, std::vector<int>{3});
    // Only the active page is visible.
    EXPECT_FALSE(control->Pages(0)->Visible());
    EXPECT_TRUE(added->Visible());
    EXPECT_EQ(control->Tabs().Items(3)->Caption, QStringLiteral("附件"));
    ExpectEntriesMatchPages();
}

TEST_F(PageControl, RemovingTheActivePageActivatesTheFirstAndTheEntriesFollow)
{
    control->SetActivePageIndex(1);
    changed.clear();
    // Deleting the active page at index 1 activates page 0, reported once. The entry list closes
    // the gap, so position 1 now holds the third page's caption.
    delete control->Pages(1);
    EXPECT_EQ(control->ActivePageIndex(), 0);
    EXPECT_EQ(changed, std::vector<int>{0});
    EXPECT_EQ(control->Tabs().Items(1)->Caption, QStringLiteral("备注"));
    ExpectEntriesMatchPages();
    delete control->Pages(0);
    delete control->Pages(0);
    // Deleting the last two pages leaves no active page (-1) and no tab entries.
    EXPECT_EQ(control->ActivePageIndex(), -1);
    EXPECT_EQ(control->Tabs().Count(), 0);
}

TEST_F(PageControl, APageIndexOutsideThePagesIsRefusedWithBothNumbers)
{
    try {
        // With three pages, the valid indexes are 0..2. Asking for 3 throws EListError, whose
        // message names the value 3 and the limits 0 and 2.
        control->Pages(0)->SetPageIndex(3);
        ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "3 是一个无效的值, PageIndex 必须在0和2之间");
    }
    // After the refusal, the page keeps its index.
    EXPECT_EQ(control->Pages(0)->PageIndex(), 0);
}

TEST_F(PageControl, MovingAPageTakesItsTabAlong)
{
    TKvSkinPage* first = control->Pages(0);
    // Moving page 0 to the end carries its tab entry along and keeps it active. The entries still
    // match the page positions afterwards.
    first->SetPageIndex(2);
    EXPECT_EQ(control->Pages(2), first);
    EXPECT_EQ(control->Tabs().Items(2)->Caption, QStringLiteral("基本信息"));
    EXPECT_EQ(control->ActivePage(), first);
    ExpectEntriesMatchPages();
}

// One layout to check: the expected page bounds (client) and tab strip rectangle for a tab side,
// with or without the frame.
struct LayoutCase {
    const char* name;
    TKvTabLayout layout;
    bool frame;
    TRect client;
    TRect strip;
};

class PageControlLayout : public PageControl, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PageControlLayout, ThePagesFillTheClientBesideTheStrip)
{
    const LayoutCase& c = GetParam();
    // The frame setting is applied before the layout. The active page's bounds and the strip are
    // then read straight away.
    control->SetShowFrame(c.frame);
    control->SetTabLayout(c.layout);
    EXPECT_EQ(control->ActivePage()->BoundsRect(), c.client);
    EXPECT_EQ(control->TabStripRect(), c.strip);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PageControlLayout,
    ::testing::Values(LayoutCase{"Top", Tab_Top, true, Rect(1, 24, 299, 199), Rect(1, 0, 300, 24)},
                      LayoutCase{"Left", Tab_Left, true, Rect(24, 1, 299, 199), Rect(0, 1, 24, 200)},
                      LayoutCase{"TopWithoutFrame", Tab_Top, false, Rect(0, 24, 300, 200), Rect(0, 0, 300, 24)},
                      LayoutCase{"Right", Tab_Right, true, Rect(0, 0, 300, 200), TRect{}},
                      LayoutCase{"Bottom", Tab_Bottom, true, Rect(0, 0, 300, 200), TRect{}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(PageControl, TheSkinnedTabsLineUpByTheirCaptions)
{
    // A 1 x 1 bitmap in the control's font measures the captions, so the expected widths follow
    // whatever font the platform supplies.
    TBitmap measure(1, 1);
    measure.Canvas().Font = control->Font();
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        // Each skinned tab is its caption's width plus 12, placed edge to edge from x = 0 and 24
        // high. Its hit rectangle equals its drawn rectangle.
        const int width = measure.Canvas().TextWidth(control->Pages(i)->Caption()) + 12;
        EXPECT_EQ(TabRect(i), Rect(x, 0, x + width, 24)) << i;
        EXPECT_EQ(control->Tabs().Items(i)->HitRect, TabRect(i));
        x += width;
    }
}

TEST_F(PageControl, OneTabIsHotAtATimeAndLeavingClearsIt)
{
    // Moving over tabs 0, 1, 2 and back to 1 must leave Hot on that tab each time, with exactly
    // one entry marked MouseIn. The return to 1 checks that the previous hot tab was cleared.
    for (int i : {0, 1, 2, 1}) {
        kvtest::MouseMove(control, Center(TabRect(i)));
        ASSERT_NE(control->Tabs().Hot, nullptr);
        EXPECT_EQ(control->Tabs().Hot->PageIndex, i);
        int in = 0;
        for (int k = 0; k < 3; ++k)
            in += control->Tabs().Items(k)->MouseIn ? 1 : 0;
        EXPECT_EQ(in, 1);
    }
    // Over the page's own surface the control hears the mouse: no tab is hot there.
    kvtest::MouseMove(control, TPoint(150, 100));
    EXPECT_EQ(control->Tabs().Hot, nullptr);
    kvtest::MouseMove(control, Center(TabRect(2)));
    // Going from a hot tab straight off the control must clear Hot as well.
    kvtest::MouseMove(form.get(), TPoint(330, 230));
    EXPECT_EQ(control->Tabs().Hot, nullptr);
}

TEST_F(PageControl, APressWithEitherButtonSwitchesPages)
{
    kvtest::MouseMove(control, Center(TabRect(2)));
    // The right button switches pages just as the left does. The pointer is moved over the tab
    // first, as a user's would be.
    kvtest::MouseClick(control, Center(TabRect(2)), Qt::RightButton);
    EXPECT_EQ(control->ActivePageIndex(), 2);
    kvtest::MouseMove(control, Center(TabRect(1)));
    kvtest::MouseClick(control, Center(TabRect(1)));
    EXPECT_EQ(control->ActivePageIndex(), 1);
    // Each switch is reported once, in the order it happened.
    EXPECT_EQ(changed, (std::vector<int>{2, 1}));
    ExpectEntriesMatchPages();
}

TEST_F(PageControl, AHiddenTabTakesNoRoom)
{
    // The rectangles are read before the tab is hidden, to compare against afterwards.
    const TRect third = TabRect(2);
    const int secondWidth = TabRect(1).Width();
    control->Pages(1)->SetTabVisible(false);
    kvtest::RenderToPng(control, "pagecontrol-hidden-tab");
    EXPECT_EQ(control->Tabs().Items(1)->TabWidth, 0);
    // The hidden tab gets width 0, and the third tab moves left by exactly the second tab's old
    // width.
    EXPECT_EQ(TabRect(2), third.Offset(-secondWidth, 0));
}

TEST_F(PageControl, ACaptionInOtherLetterCaseChangesNothing)
{
    TKvSkinPage* page = Add("Notes");
    page->SetShowCaption(true);
    // A caption that differs only in letter case keeps the old text. A different caption replaces
    // it, and the tab entry follows.
    page->SetCaption("NOTES");
    EXPECT_EQ(page->Caption(), QStringLiteral("Notes"));
    page->SetCaption("Remarks");
    EXPECT_EQ(page->Caption(), QStringLiteral("Remarks"));
    EXPECT_EQ(control->Tabs().Items(3)->Caption, QStringLiteral("Remarks"));
}

TEST_F(PageControl, WithoutTheSkinASelectedTabOfOneColourIsFilledPlainly)
{
    control->SetUseSkin(false);
    // Without the skin, a selected tab is filled from the start colour to the end colour. Making
    // them equal should give one plain colour.
    control->SetSelectPageColorStart(RGB(10, 200, 30));
    control->SetSelectPageColorEnd(RGB(10, 200, 30));
    const QImage image = kvtest::RenderToPng(control, "pagecontrol-gradient");
    const TRect tab = TabRect(0);
    EXPECT_EQ(tab.Left, 8);
    EXPECT_EQ(tab.Top, 2);
    // Pixels down column Left + 3, from Top + 3 to Bottom - 3, must all be that colour. The insets
    // keep the samples off the frame.
    for (int y = tab.Top + 3; y < tab.Bottom - 2; ++y)
        EXPECT_EQ(ColorFromRgb(image.pixel(tab.Left + 3, y)), RGB(10, 200, 30)) << y;
    // The tab's top edge is drawn in the selected-page frame colour.
    EXPECT_EQ(ColorFromRgb(image.pixel(tab.Left + 4, tab.Top)), control->SelectPageFrameColor());
}

TEST_F(PageControl, TheLeftLayoutStacksTabsAndMarksTheHotOne)
{
    control->SetUseSkin(false);
    control->SetTabLayout(Tab_Left);
    kvtest::RenderToPng(control, "pagecontrol-left");
    // In the left layout without the skin, tabs are stacked 20 wide from x = 4 to 24. Each is 34
    // high, with a two-pixel gap between them (0..34, then 36..70).
    EXPECT_EQ(TabRect(0), Rect(4, 0, 24, 34));
    EXPECT_EQ(TabRect(1), Rect(4, 36, 24, 70));
    kvtest::MouseMove(control, Center(TabRect(2)));
    EXPECT_EQ(control->Tabs().Hot->PageIndex, 2);
    const QImage image = kvtest::RenderToPng(control, "pagecontrol-left-hot");
    // The hot tab's top edge, sampled at x = 12, is drawn in the selected-page frame colour.
    EXPECT_EQ(ColorFromRgb(image.pixel(12, TabRect(2).Top)), control->SelectPageFrameColor());
}

TEST_F(PageControl, APageShowsTheSkinsClientColours)
{
    const QImage image = kvtest::RenderToPng(control->ActivePage(), "pagecontrol-page");
    const TKvControlSkinManager* skin = SkinManagers->GetSkinManager("SkinForm");
    // Page pixels are compared with the "SkinForm" skin image, measured down from its title
    // height.
    const int th = SkinManagers->Config().GetTitleHeight();
    // Page row 0 comes from skin column 3, two rows below the title. Rows 17 and 100 both match
    // column 2, seventeen rows below the title.
    EXPECT_EQ(ColorFromRgb(image.pixel(5, 0)), skin->GetPixel(3, th + 2));
    EXPECT_EQ(ColorFromRgb(image.pixel(5, 17)), skin->GetPixel(2, th + 17));
    EXPECT_EQ(ColorFromRgb(image.pixel(5, 100)), skin->GetPixel(2, th + 17));
}

// Equal to the colour Pictures paints, so pixels read back from a render can be compared with it.
constexpr TColor kPictureBlue = RGB(30, 90, 200);

// Pictures of Size x Size for the tabs: a blue square inside a transparent border of 2 pixels.
std::unique_ptr<TImageList> Pictures(int size)
{
    auto list = std::make_unique<TImageList>(size, size);
    QImage image(size, size, QImage::Format_ARGB32);
    // The image starts fully transparent. Only pixels 2..size - 3 in each direction are painted
    // blue; for size 16, that is 2..13.
    image.fill(qRgba(0, 0, 0, 0));
    for (int y = 2; y < size - 2; ++y)
        for (int x = 2; x < size - 2; ++x)
            image.setPixel(x, y, qRgb(30, 90, 200));
    list->AddImage(image);
    return list;
}

TEST_F(PageControl, ATabWithAPictureOverlapsTheNextByFourPixels)
{
    const auto pictures = Pictures(16);
    control->SetImageList(pictures.get());
    control->Pages(0)->SetImageIndex(0);
    const QImage image = kvtest::RenderToPng(control, "pagecontrol-picture");
    // The picture lies 4 pixels into the tab, centred down the strip; the caption follows it.
    EXPECT_EQ(ColorFromRgb(image.pixel(TabRect(0).Left + 4 + 8, 12)), kPictureBlue);
    EXPECT_NE(ColorFromRgb(image.pixel(TabRect(0).Left + 4 + 1, 12)), kPictureBlue);
    // A tab with a picture reports a width 4 less than its rectangle, and the next tab starts 4
    // pixels before it ends.
    EXPECT_EQ(control->Tabs().Items(0)->TabWidth, TabRect(0).Width() - 4);
    EXPECT_EQ(TabRect(1).Left, TabRect(0).Right - 4);
    // The image list is detached before pictures is freed at the end of the test.
    control->SetImageList(nullptr);
}

TEST_F(PageControl, ATallImageListRaisesTheStripWithoutRealigning)
{
    const auto pictures = Pictures(30);
    const TRect page = control->ActivePage()->BoundsRect();
    control->SetImageList(pictures.get());
    // A 30-pixel image list raises the strip to 32, two more than the picture, while the active
    // page keeps its bounds.
    EXPECT_EQ(control->TabWidthHeight(), 32);
    EXPECT_EQ(control->ActivePage()->BoundsRect(), page);
    control->SetImageList(nullptr);
}

// ---- the tabs' data list

TEST(TabsDataList, DeletingAnEntryLowersTheLaterIndexes)
{
    TKvTabsDataList list;
    for (int i = 0; i < 4; ++i)
        list.Add()->PageIndex = i;
    list.Hot = list.Items(1);
    // Deleting entry 1 renumbers the later entries' PageIndex down by one. It clears Hot because
    // Hot pointed at the deleted entry. Items returns null for any index outside 0..Count - 1.
    list.Delete(1);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0)->PageIndex, 0);
    EXPECT_EQ(list.Items(1)->PageIndex, 1);
    EXPECT_EQ(list.Items(2)->PageIndex, 2);
    EXPECT_EQ(list.Hot, nullptr);
    EXPECT_EQ(list.Items(3), nullptr);
    EXPECT_EQ(list.Items(-1), nullptr);
}

TEST(TabsDataList, AssigningCopiesEveryEntry)
{
    TKvTabsDataList source;
    TKvTabsTitleData* entry = source.Add();
    entry->Caption = "甲";
    entry->Visible = false;
    entry->TabRect = Rect(1, 2, 3, 4);
    entry->TabWidth = 9;
    entry->PageIndex = 0;
    source.Add()->SetSelected(true);
    TKvTabsDataList copy;
    copy.Add();
    // Assign drops the target's own entry and copies both source entries, with all their fields.
    copy.Assign(source);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Items(0)->Caption, QStringLiteral("甲"));
    EXPECT_FALSE(copy.Items(0)->Visible);
    EXPECT_EQ(copy.Items(0)->TabRect, Rect(1, 2, 3, 4));
    EXPECT_EQ(copy.Items(0)->TabWidth, 9);
    EXPECT_TRUE(copy.Items(1)->Selected);
    // Each copied entry's Owner is the target list, not the source.
    EXPECT_EQ(copy.Items(1)->Owner, &copy);
}

TEST(TabsDataList, SelectingAnEntryUnselectsTheOthers)
{
    TKvTabsDataList list;
    for (int i = 0; i < 3; ++i)
        list.Add();
    list.Items(0)->SetSelected(true);
    // Selecting one entry clears Selected on every other entry in the same list.
    list.Items(2)->SetSelected(true);
    EXPECT_FALSE(list.Items(0)->Selected);
    EXPECT_TRUE(list.Items(2)->Selected);
}

} // namespace
