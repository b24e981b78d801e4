// The skinned containers: the panel's shape, the group box's client area and the accelerator marks as plain
// functions; where each container puts its children; the containers rendered against the skin's colours and cuts.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "FrmBase2.h"
#include "KvStdSkinControl.h"

namespace {

// The colours the shots are compared against: the client fill, the frame, and the group box's
// fill.
constexpr TColor kClientColor = RGB(240, 248, 253);
constexpr TColor kFrameColor = RGB(100, 171, 202);
constexpr TColor kGroupColor = RGB(235, 245, 254);

// ---- plain functions

TEST(PanelShape, A100PixelPanelHasItsCornersCut)
{
    // Clockwise from the left edge: the top corners are cut by 2 pixels, the bottom ones by 3, as
    // seen at (100, 97), (97, 100) and (0, 97).
    const std::vector<TPoint> expected{{0, 2}, {2, 0}, {98, 0}, {100, 2}, {100, 97}, {97, 100}, {2, 100}, {0, 97}};
    EXPECT_EQ(PanelRegionPolygon(100, 100), expected);
    // On the region, (0, 0), (1, 0) and (0, 1) fall outside while (1, 1) and (2, 0) fall inside,
    // and likewise at each of the other corners.
    const QRegion region = CreatePolygonRgn(expected);
    for (QPoint outside : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(98, 0), QPoint(99, 0), QPoint(99, 1),
                           QPoint(0, 99), QPoint(1, 99), QPoint(0, 98), QPoint(99, 98), QPoint(98, 99),
                           QPoint(99, 99)})
        EXPECT_FALSE(region.contains(outside)) << outside.x() << "," << outside.y();
    for (QPoint inside : {QPoint(2, 0), QPoint(97, 0), QPoint(1, 1), QPoint(98, 1), QPoint(0, 2), QPoint(99, 2),
                          QPoint(0, 97), QPoint(99, 97), QPoint(1, 98), QPoint(98, 98), QPoint(2, 99),
                          QPoint(97, 99)})
        EXPECT_TRUE(region.contains(inside)) << inside.x() << "," << inside.y();
}

// A 200-by-200 box given a font's text height and the title flag; expected is the client rect and
// titleHeight the height written back.
struct GroupCase {
    const char* name;
    int textHeight;
    bool showTitle;
    TRect expected;
    int titleHeight;
};

class GroupBoxRects : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupBoxRects, ChildrenGoBelowTheTitle)
{
    const GroupCase& c = GetParam();
    int titleHeight = 0;
    EXPECT_EQ(GroupBoxClientRect(Rect(0, 0, 200, 200), c.textHeight, c.showTitle, 0, titleHeight), c.expected);
    EXPECT_EQ(titleHeight, c.titleHeight);
}

INSTANTIATE_TEST_SUITE_P(
    GroupBox, GroupBoxRects,
    ::testing::Values(GroupCase{"TitleStrip", 12, true, Rect(1, 19, 199, 199), 18},
                      GroupCase{"EtchedFrame", 12, false, Rect(1, 13, 199, 199), 12},
                      GroupCase{"LargerFont", 20, true, Rect(1, 27, 199, 199), 26},
                      GroupCase{"TinyFontWithoutTitle", 1, false, Rect(1, 0, 199, 199), 1}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

struct AccelCase {
    const char* name;
    const char* text;
    const char* expected;
};

class AccelChars : public ::testing::TestWithParam<AccelCase> {};

TEST_P(AccelChars, AreStripped)
{
    EXPECT_EQ(StripAccelChars(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    GroupBox, AccelChars,
    ::testing::Values(AccelCase{"DoubleGivesOne", "a&&b", "a&b"}, AccelCase{"LastLoneStays", "abc&", "abc&"},
                      AccelCase{"LastDoubleGivesOne", "a&&", "a&"}, AccelCase{"LoneGoes", "&File", "File"},
                      AccelCase{"ThreeGiveTwo", "&&&", "&&"}, AccelCase{"OnlyOne", "&", "&"},
                      AccelCase{"Empty", "", ""}, AccelCase{"Chinese", "基本&信息", "基本信息"}),
    [](const ::testing::TestParamInfo<AccelCase>& info) { return std::string(info.param.name); });

// ---- containers on a window

// A group box whose element is missing.
class BareGroupBox : public TKvSkinGroupBox {
public:
    // The element requested is not in the skin, so the box paints with its own colour and frame
    // colour.
    explicit BareGroupBox(TComponent* owner) : TKvSkinGroupBox(owner) { RequestSkin("NoSuchElement"); }
};

// A TFormBase2 with room for a few containers in its client area.
class Containers : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = Create<TFormBase2>(nullptr);
        form->SetBounds(40, 40, 520, 300);
        // Containers are placed in the form's client control; the form owns them all, so deleting
        // the form in TearDown deletes them too.
        client = form->KvFormClient1;
    }
    void TearDown() override { delete form; }

    template <class T>
    T* Place(const TRect& bounds)
    {
        auto* c = new T(form);
        c->SetBoundsRect(bounds);
        c->SetParent(client);
        return c;
    }
    // A client-aligned child fills its parent's client area, so its bounds show how far the
    // container pulls its children in.
    TCustomControl* Child(TWinControl* parent)
    {
        auto* c = new TCustomControl(form);
        c->SetAlign(alClient);
        c->SetParent(parent);
        return c;
    }
    // The form rendered, and a reader of the pixels of one control.
    QImage Shot(const QString& name)
    {
        // The form is shown and exposed only on the first shot; later shots only pump events and
        // render again.
        if (!form->Visible()) {
            form->Show();
            (void)QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs());
        }
        kvtest::Pump(20);
        shot = kvtest::RenderToPng(form, name);
        return shot;
    }
    // Points are given in the control's own coordinates and mapped into the form's shot; At reads
    // the last shot taken.
    TColor At(const TControl* c, int x, int y) const
    {
        return ColorFromRgb(shot.pixel(c->mapTo(form, QPoint(x, y))));
    }

    TFormBase2* form = nullptr;
    KvFormClient* client = nullptr;
    QImage shot;
};

TEST_F(Containers, APanelKeepsItsChildrenInsideItsFrameAndClearOfItsCorners)
{
    auto* panel = Place<TKvPanel>(Bounds(10, 10, 100, 100));
    TCustomControl* child = Child(panel);
    // The frame takes 1 pixel on every side, and clipping to the shape pulls the child in by one
    // pixel more: 96 by 96 at (1, 1).
    EXPECT_EQ(panel->ClientRect(), Rect(0, 0, 98, 98));
    EXPECT_EQ(child->BoundsRect(), Bounds(1, 1, 96, 96));
    panel->SetClipRgn(false);
    EXPECT_EQ(child->BoundsRect(), Bounds(0, 0, 98, 98));
    panel->SetShowFrame(false);
    // Without a frame or a shape, the child covers all 100 by 100 and the window region is empty.
    EXPECT_EQ(child->BoundsRect(), Bounds(0, 0, 100, 100));
    EXPECT_TRUE(panel->WindowRgn().isEmpty());
}

TEST_F(Containers, APanelIsBuiltAsDesigned)
{
    TKvPanel panel(nullptr);
    EXPECT_EQ(panel.Width(), 100);
    EXPECT_EQ(panel.Height(), 100);
    EXPECT_TRUE(panel.ClipRgn());
    EXPECT_TRUE(panel.ShowFrame());
    EXPECT_TRUE(panel.UseSkinFrame());
    // The default colours are checked against their raw numbers.
    EXPECT_EQ(panel.Color(), TColor(16644336));
    EXPECT_EQ(panel.FrameColor(), TColor(9785600));
    EXPECT_TRUE(panel.ControlStyle() & csAcceptsControls);
    // The window region is built from the same polygon PanelRegionPolygon gives for the panel's
    // 100-by-100 size.
    EXPECT_EQ(panel.WindowRgn(), CreatePolygonRgn(PanelRegionPolygon(100, 100)));
    panel.SetClipRgn(false);
    EXPECT_TRUE(panel.WindowRgn().isEmpty()) << "the shape follows without a parent too";
}

TEST_F(Containers, APanelPaintsTheSkinsClientColourWithFrameAndCornersInItsFrameColour)
{
    auto* panel = Place<TKvPanel>(Bounds(10, 10, 100, 100));
    Shot("panel");
    EXPECT_EQ(At(panel, 50, 50), kClientColor);
    EXPECT_EQ(At(panel, 2, 0), kFrameColor);   // the frame, inside the shape
    EXPECT_EQ(At(panel, 0, 50), kFrameColor);
    EXPECT_EQ(At(panel, 99, 50), kFrameColor);
    EXPECT_EQ(At(panel, 50, 99), kFrameColor);
    // Pixels (1, 1) and (98, 98) lie just inside the cut corners and are painted in the frame
    // colour; (2, 2) is already fill.
    EXPECT_EQ(At(panel, 1, 1), kFrameColor);   // the client area's corner pixels
    EXPECT_EQ(At(panel, 98, 98), kFrameColor);
    EXPECT_EQ(At(panel, 2, 2), kClientColor);
    EXPECT_NE(At(panel, 0, 0), kFrameColor) << "cut off: the client area behind shows";
    // With the skin's colours, its own colours change nothing.
    panel->SetColor(clRed);
    panel->SetFrameColor(clBlue);
    Shot("panel-own-colours-unused");
    EXPECT_EQ(At(panel, 50, 50), kClientColor);
    EXPECT_EQ(At(panel, 0, 50), kFrameColor);
    panel->SetUseSkinFrame(false);
    Shot("panel-own-colours");
    EXPECT_EQ(At(panel, 50, 50), clRed);
    EXPECT_EQ(At(panel, 0, 50), clBlue);
    EXPECT_EQ(At(panel, 1, 1), clBlue);
}

TEST_F(Containers, APanelWithoutShapeAndFrameIsAPlainFilledRectangle)
{
    auto* panel = Place<TKvPanel>(Bounds(10, 10, 100, 100));
    panel->SetClipRgn(false);
    panel->SetShowFrame(false);
    Shot("panel-plain");
    // With no shape there are no cut corners, and with no frame even the edge pixels are fill.
    for (QPoint p : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 99), QPoint(99, 99), QPoint(50, 50)})
        EXPECT_EQ(At(panel, p.x(), p.y()), kClientColor) << p.x() << "," << p.y();
}

TEST_F(Containers, ASkinPanelWithoutTopFrameHasItsChildrenFlushWithItsTop)
{
    auto* panel = Place<TKvSkinPanel>(Bounds(10, 10, 100, 100));
    TCustomControl* child = Child(panel);
    // A skin panel has no frame after construction; turning the frame on takes 2 pixels on the
    // left, right and bottom, and the top frame takes 2 more at the top.
    EXPECT_EQ(child->BoundsRect(), Bounds(0, 0, 100, 100)) << "no frame after construction";
    panel->SetShowFrame(true);
    EXPECT_EQ(child->BoundsRect(), Bounds(2, 0, 96, 98));
    panel->SetShowTopFrame(true);
    EXPECT_EQ(child->BoundsRect(), Bounds(2, 2, 96, 96));
}

TEST_F(Containers, ASkinPanelPaintsTheClientColoursAndTheSkinnedStrips)
{
    const TKvControlSkinManager* skin = SkinManagers->GetSkinManager("SkinForm");
    // inRows tells whether a colour matches any pixel in rows from..to−1 of one column of
    // "SkinForm".
    const auto inRows = [skin](TColor c, int x, int from, int to) {
        for (int y = from; y < to; ++y)
            if (c == skin->GetPixel(x, y))
                return true;
        return false;
    };
    auto* panel = Place<TKvSkinPanel>(Bounds(10, 10, 100, 100));
    panel->SetShowFrame(true);
    Shot("skinpanel");
    // The top strip is a gradient from the skin's pixel at (3, 33) to the one at (2, 48); below it
    // the panel is plain client colour.
    EXPECT_EQ(At(panel, 50, 0), skin->GetPixel(3, 33)) << "the gradient starts in the client top colour";
    EXPECT_EQ(At(panel, 50, 17), skin->GetPixel(2, 48));
    EXPECT_EQ(At(panel, 50, 60), kClientColor);
    EXPECT_TRUE(inRows(At(panel, 0, 50), 0, 6, 10));
    EXPECT_TRUE(inRows(At(panel, 99, 50), 18, 6, 10));
    EXPECT_TRUE(inRows(At(panel, 50, 99), 8, 63, 65) || inRows(At(panel, 50, 99), 9, 63, 65));
    // Without a top frame, the top corners take the skin's pixel at (0, 6).
    EXPECT_EQ(At(panel, 1, 0), skin->GetPixel(0, 6)) << "the corner colour without a top frame";
    EXPECT_EQ(At(panel, 98, 0), skin->GetPixel(0, 6));
    panel->SetShowTopFrame(true);
    Shot("skinpanel-top-frame");
    EXPECT_TRUE(inRows(At(panel, 50, 0), 8, 0, 2) || inRows(At(panel, 50, 0), 9, 0, 2));
    // SetSkinFrame(true) switches to a plain one-pixel frame in the frame colour, with client
    // colour right inside it.
    panel->SetSkinFrame(true);
    panel->Invalidate();
    Shot("skinpanel-plain-frame");
    EXPECT_EQ(At(panel, 0, 50), kFrameColor);
    EXPECT_EQ(At(panel, 50, 0), kFrameColor);
    EXPECT_EQ(At(panel, 1, 50), kClientColor);
}

TEST_F(Containers, AFramePanelCarriesAPageTitle)
{
    auto* panel = Place<TKvSkinFramePanel>(Bounds(10, 10, 300, 150));
    EXPECT_TRUE(panel->ShowFrame());
    ASSERT_EQ(panel->Title()->Parent(), panel);
    EXPECT_FALSE(panel->ShowTopFrame());
    // The title sits between the 2-pixel side frames, 300 − 4 = 296 wide and 23 high, and moves
    // down by 2 when the top frame is shown.
    EXPECT_EQ(panel->Title()->BoundsRect(), Bounds(2, 0, 296, 23));
    panel->SetShowTopFrame(true);
    EXPECT_EQ(panel->Title()->BoundsRect(), Bounds(2, 2, 296, 23));
    panel->SetShowTopFrame(false);
    panel->SetCaption("业务跟随");
    panel->SetBtnStyle(FB_Close);
    panel->SetCanMoveForm(true);
    panel->SetTitleAlignMent(taCenter);
    // Caption, buttons, moving and alignment are passed on to the title control.
    EXPECT_EQ(panel->Title()->Caption(), "业务跟随");
    EXPECT_EQ(panel->Caption(), "业务跟随");
    EXPECT_EQ(panel->Title()->BtnStyle(), FB_Close);
    EXPECT_TRUE(panel->Title()->CanMoveForm);
    EXPECT_EQ(panel->Title()->AlignMent(), taCenter);
    TCustomControl* child = Child(panel);
    // Children start below the 23-pixel title and keep clear of the 2-pixel frame at the sides and
    // bottom: 150 − 23 − 2 = 125 high.
    EXPECT_EQ(child->BoundsRect(), Bounds(2, 23, 296, 125));
    Shot("framepanel");
}

TEST_F(Containers, AGroupBoxPutsItsChildrenBelowItsTitle)
{
    auto* box = Place<TKvSkinGroupBox>(Bounds(10, 10, 200, 200));
    TCustomControl* child = Child(box);
    TCanvas& canvas = box->Canvas();
    canvas.Font = box->Font();
    // The title height follows the text height of the box's own font, measured on a mixed string.
    const int h = canvas.TextHeight("测y");
    // As in the GroupBoxRects table, the title is h + 6 high and the children start one row below
    // it.
    EXPECT_EQ(child->BoundsRect(), Rect(1, h + 7, 199, 199));
    EXPECT_EQ(box->TitleHeight, h + 6);
    // A larger font moves them down by the new title height.
    TFont larger = box->Font();
    larger.Height = -24;
    box->SetFont(larger);
    canvas.Font = larger;
    const int h2 = canvas.TextHeight("测y");
    ASSERT_GT(h2, h);
    EXPECT_EQ(child->BoundsRect(), Rect(1, h2 + 7, 199, 199));
    box->SetShowTitle(false);
    // Without a title, the children start just one row below the text height.
    EXPECT_EQ(child->BoundsRect(), Rect(1, h2 + 1, 199, 199));
}

TEST_F(Containers, AGroupBoxWithATitlePaintsTheStripFromTabControl)
{
    const TKvControlSkinManager* tab = SkinManagers->GetSkinManager("TabControl");
    auto* box = Place<TKvSkinGroupBox>(Bounds(10, 10, 200, 120));
    box->SetCaption("基本信息");
    Shot("groupbox-title");
    const int t = box->TitleHeight;
    // Below the strip the box is filled in the group colour, framed on its sides and bottom, and
    // the strip has a frame of its own at rows 0 and t − 1.
    EXPECT_EQ(At(box, 100, t + 20), kGroupColor);
    EXPECT_EQ(At(box, 0, 60), kFrameColor);
    EXPECT_EQ(At(box, 199, 60), kFrameColor);
    EXPECT_EQ(At(box, 100, 119), kFrameColor);
    EXPECT_EQ(At(box, 150, t - 1), kFrameColor) << "the strip's own frame";
    EXPECT_EQ(At(box, 150, 0), kFrameColor);
    // Inside the strip: the stretched rows of "TabControl" (right of the caption).
    bool fromStrip = false;
    const TColor inside = At(box, 190, t / 2);
    // The strip's middle row, to the right of the caption, matches a pixel from the first two
    // columns of "TabControl" somewhere in rows 4 to 22.
    for (int y = 4; y < 23; ++y)
        fromStrip = fromStrip || inside == tab->GetPixel(0, y) || inside == tab->GetPixel(1, y);
    EXPECT_TRUE(fromStrip);
}

TEST_F(Containers, AGroupBoxWithoutATitleLeavesAGapInItsTopLineAsWideAsItsCaption)
{
    auto* box = Place<TKvSkinGroupBox>(Bounds(10, 10, 200, 120));
    box->SetShowTitle(false);
    box->SetCaption("&Word");
    TCanvas& canvas = box->Canvas();
    canvas.Font = box->Font();
    const int w = canvas.TextWidth("Word");
    // The etched line runs at half the text height less one; the & in "&Word" is stripped, so the
    // gap is as wide as "Word".
    const int top = canvas.TextHeight("测p") / 2 - 1;
    Shot("groupbox-etched");
    // The gap runs from x 18 to 21 + w; the line stops at 197, leaving 198 cut, and (1, top + 1)
    // is the inner corner pixel.
    EXPECT_EQ(At(box, 17, top), kFrameColor);
    EXPECT_EQ(At(box, 18, top), kGroupColor);
    EXPECT_EQ(At(box, 21 + w, top), kGroupColor);
    EXPECT_EQ(At(box, 22 + w, top), kFrameColor);
    EXPECT_EQ(At(box, 197, top), kFrameColor);
    EXPECT_EQ(At(box, 198, top), kGroupColor) << "cut corner";
    EXPECT_EQ(At(box, 1, top + 1), kFrameColor) << "inner corner pixel";
    EXPECT_EQ(At(box, 0, top + 1), kGroupColor);
    EXPECT_EQ(At(box, 0, 60), kFrameColor);
    EXPECT_EQ(At(box, 100, 119), kFrameColor);
    box->SetEnabled(false);
    box->SetCaption("");
    Shot("groupbox-etched-empty");
    // With an empty caption there is no gap, so the line runs through both x 2 and x 30.
    EXPECT_EQ(At(box, 2, top), kFrameColor);
    EXPECT_EQ(At(box, 30, top), kFrameColor);
}

TEST_F(Containers, WithoutTabControlAGroupBoxPaintsInItsOwnColours)
{
    auto* box = Place<BareGroupBox>(Bounds(10, 10, 200, 120));
    box->SetColor(clYellow);
    box->SetFrameColor(clGreen);
    Shot("groupbox-own-colours");
    // With no skin element, the box fills with its own colour and frames with its own frame
    // colour.
    EXPECT_EQ(At(box, 100, 60), clYellow);
    EXPECT_EQ(At(box, 0, 60), clGreen);
}

} // namespace
