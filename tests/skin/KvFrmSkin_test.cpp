// The skinned window frame and the base forms: hit tests, button layout and the window's shape as plain functions;
// the frame on a form (styles, constraints, hooks); moving, sizing, maximising by the mouse, also by a press and
// release that come together on the window's title or a page's; the rendered window against the cuts of "SkinForm".
#include <QMouseEvent>
#include <QPaintEvent>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "Exception.h"
#include "FrmBase2.h"
#include "KvBaseFrame.h"

namespace {

// ---- plain functions

struct HitCase {
    const char* name;
    int x, y;
    bool sizeZones, canMove;
    TKvFrameHit expected;
};

class TitleHits : public ::testing::TestWithParam<HitCase> {};

TEST_P(TitleHits, ZonesOfA400PixelTitle)
{
    const HitCase& c = GetParam();
    EXPECT_EQ(TitleHitTest(c.x, c.y, 400, c.sizeZones, c.canMove), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, TitleHits,
    ::testing::Values(HitCase{"TopLeftCorner", 4, 4, true, true, {crSizeNWSE, 61444}},
                      HitCase{"TopRightCorner", 393, 7, true, true, {crSizeNESW, 61445}},
                      HitCase{"LeftEdge", 2, 20, true, true, {crSizeWE, 61441}},
                      HitCase{"RightEdge", 398, 20, true, true, {crSizeWE, 61442}},
                      HitCase{"TopEdge", 200, 2, true, true, {crSizeNS, 61443}},
                      HitCase{"InteriorMoves", 200, 15, true, true, {crDefault, 61458}},
                      HitCase{"JustInsideTheLeftEdge", 3, 20, true, true, {crDefault, 61458}},
                      HitCase{"NotSizeableMovesFromTheCorner", 1, 1, false, true, {crDefault, 61458}},
                      HitCase{"MaximisedNeitherSizesNorMoves", 1, 1, false, false, {crDefault, 0}}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

struct BarCase {
    const char* name;
    int x, y, height;
    bool tall, sizeZones;
    TKvFrameHit expected;
};

class BottomBarHits : public ::testing::TestWithParam<BarCase> {};

TEST_P(BottomBarHits, ZonesOfA400PixelBottomBar)
{
    const BarCase& c = GetParam();
    EXPECT_EQ(BottomBarHitTest(c.x, c.y, 400, c.height, c.tall, c.sizeZones), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, BottomBarHits,
    ::testing::Values(BarCase{"BottomLeft", 4, 3, 7, false, true, {crSizeNESW, 61447}},
                      BarCase{"BottomRight", 397, 3, 7, false, true, {crSizeNWSE, 61448}},
                      BarCase{"Bottom", 200, 4, 7, false, true, {crSizeNS, 61446}},
                      BarCase{"AboveTheBottomZone", 200, 3, 7, false, true, {crDefault, 0}},
                      BarCase{"TallLeftEdge", 2, 10, 33, true, true, {crSizeWE, 61441}},
                      BarCase{"TallRightEdge", 398, 10, 33, true, true, {crSizeWE, 61442}},
                      BarCase{"TallBottomLeft", 2, 30, 33, true, true, {crSizeNESW, 61447}},
                      BarCase{"TallGripSizesWithoutACursor", 392, 25, 33, true, true, {crDefault, 61448}},
                      BarCase{"NormalBarHasNoGrip", 392, 2, 7, false, true, {crDefault, 0}},
                      BarCase{"NotSizeable", 2, 3, 7, false, false, {crDefault, 0}}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST(Frame, SideBarsSizeTheirEdge)
{
    EXPECT_EQ(SideBarHitTest(true, true), (TKvFrameHit{crSizeWE, 61441}));
    EXPECT_EQ(SideBarHitTest(false, true), (TKvFrameHit{crSizeWE, 61442}));
    EXPECT_EQ(SideBarHitTest(false, false), TKvFrameHit{});
}

struct LayoutCase {
    const char* name;
    bool icon, maxVisible, minVisible;
    int closeLeft, maxLeft, minLeft;
    TRect text;
};

class ButtonLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ButtonLayouts, OfA403PixelForm)
{
    const LayoutCase& c = GetParam();
    const TKvButtonLayout layout = LayoutFrameButtons(403, c.icon, c.maxVisible, c.minVisible, TKvButtonMetrics{});
    EXPECT_EQ(layout.closeLeft, c.closeLeft);
    if (c.maxVisible) {
        EXPECT_EQ(layout.maxLeft, c.maxLeft);
    }
    if (c.minVisible) {
        EXPECT_EQ(layout.minLeft, c.minLeft);
    }
    EXPECT_EQ(layout.textRect, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, ButtonLayouts,
    ::testing::Values(LayoutCase{"Sizeable", true, true, true, 355, 329, 304, Rect(28, 0, 304, 29)},
                      LayoutCase{"Dialog", false, false, false, 355, 0, 0, Rect(6, 0, 355, 29)},
                      LayoutCase{"MinimiseOnly", true, false, true, 355, 0, 330, Rect(28, 0, 330, 29)},
                      LayoutCase{"MaximiseOnly", true, true, false, 355, 329, 0, Rect(28, 0, 329, 29)}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(Frame, TheWindowShapeIsAnOctagonWithCutCorners)
{
    const std::vector<TPoint> expected{{0, 3}, {3, 0}, {97, 0}, {100, 3}, {100, 46}, {96, 50}, {4, 50}, {0, 46}};
    EXPECT_EQ(FrameRegionPolygon(100, 50, 3), expected);
    const QRegion region = CreatePolygonRgn(expected);
    // Six pixels at each corner, as the skin's pictures expect (they mark them magenta).
    for (QPoint outside : {QPoint(0, 0), QPoint(2, 0), QPoint(1, 1), QPoint(0, 2), QPoint(99, 0), QPoint(97, 0),
                           QPoint(98, 1), QPoint(0, 49), QPoint(2, 49), QPoint(0, 47), QPoint(99, 49), QPoint(99, 47),
                           QPoint(97, 49)})
        EXPECT_FALSE(region.contains(outside)) << outside.x() << "," << outside.y();
    for (QPoint inside : {QPoint(3, 0), QPoint(96, 0), QPoint(0, 3), QPoint(99, 3), QPoint(50, 25), QPoint(0, 45),
                          QPoint(5, 49), QPoint(94, 49)})
        EXPECT_TRUE(region.contains(inside)) << inside.x() << "," << inside.y();
}

// ---- the frame on a form

TEST(FrameSkin, AnOwnerThatIsNoFormIsRefusedAtOnce)
{
    TComponent notAForm(nullptr);
    EXPECT_THROW(TKvFrmSkin{&notAForm}, Exception);
    EXPECT_THROW(TKvFrmSkin{nullptr}, Exception);
}

struct ConstraintCase {
    int minWidth, minHeight, expectedWidth, expectedHeight;
};

class FrameConstraints : public ::testing::TestWithParam<ConstraintCase> {};

TEST_P(FrameConstraints, TheFrameRaisesTooSmallMinimums)
{
    TForm form(nullptr);
    form.SetConstraints({GetParam().minWidth, GetParam().minHeight, 0, 0});
    new TKvFrmSkin(&form);
    EXPECT_EQ(form.Constraints().MinWidth, GetParam().expectedWidth);
    EXPECT_EQ(form.Constraints().MinHeight, GetParam().expectedHeight);
}

INSTANTIATE_TEST_SUITE_P(FrameSkin, FrameConstraints,
                         ::testing::Values(ConstraintCase{200, 40, 200, 40}, ConstraintCase{100, 30, 130, 31},
                                           ConstraintCase{129, 31, 130, 31}, ConstraintCase{130, 0, 130, 31}));

// A TFormBase2 on the screen at (100, 80).
class BaseForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = Create<TFormBase2>(nullptr);
        frame = form->KvFrmSkin1;
        form->SetLeft(100);
        form->SetTop(80);
    }
    void TearDown() override { delete form; }
    void ShowIt()
    {
        form->Show();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs());
    }

    TFormBase2* form = nullptr;
    TKvFrmSkin* frame = nullptr;
};

TEST_F(BaseForm, IsBuiltAsStored)
{
    EXPECT_EQ(form->Caption(), "FormBase2");
    EXPECT_EQ(form->ClientWidth(), 403);
    EXPECT_EQ(form->ClientHeight(), 206);
    EXPECT_EQ(form->Color(), clBtnFace);
    EXPECT_EQ(form->Font().Name, "Tahoma");
    EXPECT_EQ(form->WindowClassName(), "KvForm");
    EXPECT_EQ(form->BorderIcons(), biSystemMenu | biMinimize | biMaximize);
    EXPECT_EQ(frame->BorderStyle(), bsSizeable);
    EXPECT_EQ(form->KvFormClient1->Align(), alClient);
}

TEST_F(BaseForm, TheFrameAlignsAroundTheClientArea)
{
    EXPECT_EQ(frame->Title()->BoundsRect(), Bounds(0, 0, 403, 31));
    EXPECT_EQ(frame->BottomBar()->BoundsRect(), Bounds(0, 199, 403, 7));
    EXPECT_EQ(frame->LeftBar()->BoundsRect(), Bounds(0, 31, 2, 168));
    EXPECT_EQ(frame->RightBar()->BoundsRect(), Bounds(401, 31, 2, 168));
    EXPECT_EQ(form->KvFormClient1->BoundsRect(), Bounds(2, 31, 399, 168));
    EXPECT_EQ(frame->CloseButton()->BoundsRect(), Bounds(355, 0, 42, 18));
    EXPECT_EQ(frame->MaxButton()->BoundsRect(), Bounds(329, 0, 26, 18));
    EXPECT_EQ(frame->MinButton()->BoundsRect(), Bounds(304, 0, 25, 18));
    EXPECT_EQ(frame->Title()->TextRect, Rect(28, 0, 304, 29));
}

TEST_F(BaseForm, ShowingTakesTheWindowManagersFrameOffAndShapesTheWindow)
{
    bool ownOnShow = false;
    TObject* sender = nullptr;
    ShowIt();
    EXPECT_FALSE(form->WindowStyle() & (WS_CAPTION | WS_THICKFRAME));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->WindowRgn(), CreatePolygonRgn(FrameRegionPolygon(403, 206, 3)));
    form->Hide();
    // The hook calls the form's own OnShow, with the form as its sender.
    delete frame;
    form->OnShow = [&](TObject* s) {
        ownOnShow = true;
        sender = s;
    };
    frame = new TKvFrmSkin(form);
    form->Show();
    EXPECT_TRUE(ownOnShow);
    EXPECT_EQ(sender, form);
}

TEST_F(BaseForm, TheShapeFollowsTheSize)
{
    ShowIt();
    form->SetBounds(100, 80, 500, 300);
    EXPECT_EQ(form->WindowRgn(), CreatePolygonRgn(FrameRegionPolygon(500, 300, 3)));
    EXPECT_EQ(frame->CloseButton()->Left(), 500 - 42 - 6);
}

struct StyleCase {
    const char* name;
    TFormBorderStyle style;
    bool minVisible, maxVisible, closeVisible;
    int textLeft;
};

class FrameStyles : public BaseForm, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(FrameStyles, ShowTheirButtonsAndPlaceTheCaption)
{
    frame->SetBorderStyle(GetParam().style);
    EXPECT_EQ(frame->MinButton()->Visible(), GetParam().minVisible);
    EXPECT_EQ(frame->MaxButton()->Visible(), GetParam().maxVisible);
    EXPECT_EQ(frame->CloseButton()->Visible(), GetParam().closeVisible);
    EXPECT_TRUE(frame->Title()->Visible());
    if (GetParam().style != bsNone) {
        EXPECT_EQ(frame->Title()->TextRect.Left, GetParam().textLeft);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSkin, FrameStyles,
                         ::testing::Values(StyleCase{"Sizeable", bsSizeable, true, true, true, 28},
                                           StyleCase{"Single", bsSingle, true, true, true, 28},
                                           StyleCase{"Dialog", bsDialog, false, false, true, 6},
                                           StyleCase{"ToolWindow", bsToolWindow, false, false, true, 6},
                                           StyleCase{"None", bsNone, false, false, false, 0}),
                         [](const ::testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

TEST_F(BaseForm, WithoutTheMaximiseIconTheMinimiseButtonSitsLeftOfClose)
{
    frame->SetBorderIcons(biSystemMenu | biMinimize);
    EXPECT_FALSE(frame->MaxButton()->Visible());
    EXPECT_EQ(frame->MinButton()->Left() + frame->MinButton()->Width(), frame->CloseButton()->Left());
    EXPECT_EQ(frame->Title()->TextRect.Right, frame->MinButton()->Left());
}

TEST_F(BaseForm, TheTallBottomBarIs33High)
{
    frame->SetMaxBtmHeightStyle(true);
    EXPECT_EQ(frame->BottomBar()->Height(), 33);
    EXPECT_EQ(form->KvFormClient1->BoundsRect(), Bounds(2, 31, 399, 206 - 31 - 33));
    frame->SetMaxBtmHeightStyle(false);
    EXPECT_EQ(frame->BottomBar()->Height(), 7);
}

// Records the regions a widget repaints.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

TEST_F(BaseForm, ACaptionChangeRepaintsOnlyTheTitleText)
{
    ShowIt();
    ASSERT_TRUE(kvtest::PaintPending(form));
    PaintRecorder title(frame->Title());
    PaintRecorder client(form->KvFormClient1);
    form->SetCaption("另一个标题");
    ASSERT_TRUE(kvtest::WaitFor([&] { return !title.region.isEmpty(); }));
    EXPECT_EQ(title.region.boundingRect(), frame->Title()->TextRect.ToQRect());
    EXPECT_TRUE(client.region.isEmpty());
}

TEST_F(BaseForm, ASkinChangeReachesTheClientAreaAtOnce)
{
    ShowIt();
    ASSERT_TRUE(kvtest::PaintPending(form));
    PaintRecorder client(form->KvFormClient1);
    SkinManagers->FindSkinManager("SkinForm")->ImageChanged();
    ASSERT_TRUE(kvtest::WaitFor([&] { return !client.region.isEmpty(); }));
    EXPECT_EQ(client.region.boundingRect(), QRect(0, 0, 399, 168));
}

TEST_F(BaseForm, FreeingTheFrameFirstGivesTheFormItsOwnHandlersBack)
{
    delete frame;
    frame = nullptr;
    EXPECT_FALSE(form->OnPaint);
    EXPECT_FALSE(form->OnShow);
    form->Show();
    form->SetBounds(100, 80, 300, 200);
    SUCCEED();
}

// ---- the mouse on the frame

TEST_F(BaseForm, SystemButtonsTrackTheMouseAndShowTheirState)
{
    ShowIt();
    TKvSkinSysButton* close = frame->CloseButton();
    kvtest::MouseMove(close, TPoint(10, 5));
    EXPECT_TRUE(close->Hot());
    EXPECT_EQ(close->SourceRect(), Bounds(77, 18, 42, 18));
    kvtest::MousePress(close, TPoint(10, 5));
    EXPECT_EQ(close->SourceRect(), Bounds(77, 36, 42, 18));
    // No capture: leaving with the button held takes the hot look; letting go elsewhere does not close.
    kvtest::MouseMove(form->KvFormClient1, TPoint(100, 100));
    EXPECT_FALSE(close->Hot());
    EXPECT_EQ(close->SourceRect(), Bounds(77, 0, 42, 18));
    kvtest::MouseRelease(form->KvFormClient1, TPoint(100, 100));
    EXPECT_TRUE(form->Visible());
    kvtest::MouseClick(close, TPoint(10, 5));
    EXPECT_FALSE(form->Visible());
}

TEST_F(BaseForm, MaximiseTakesTheWorkAreaOfTheFormsScreenAndRestoreComesBack)
{
    ShowIt();
    kvtest::MouseClick(frame->MaxButton(), TPoint(5, 5));
    EXPECT_EQ(form->WindowState(), wsMaximized);
    EXPECT_EQ(form->BoundsRect(), WorkAreaOf(form));
    EXPECT_EQ(frame->MaxButton()->SourceRect().Left, 25) << "the restore glyph";
    EXPECT_EQ(frame->CloseButton()->Left(), form->Width() - 42 - 6);
    kvtest::MouseClick(frame->MaxButton(), TPoint(5, 5));
    EXPECT_EQ(form->WindowState(), wsNormal);
    EXPECT_EQ(form->BoundsRect(), Bounds(100, 80, 403, 206));
    EXPECT_EQ(frame->MaxButton()->SourceRect().Left, 51);
}

TEST_F(BaseForm, TheMaximisedSizeReportedToTheWindowIsTheWorkArea)
{
    TMinMaxInfo info{TPoint(1, 1), TPoint(2, 2)};
    SendMessage(form, WM_GETMINMAXINFO, 0, reinterpret_cast<std::intptr_t>(&info));
    const TRect area = WorkAreaOf(form);
    EXPECT_EQ(info.ptMaxSize, TPoint(area.Width(), area.Height()));
    EXPECT_EQ(info.ptMaxPosition, area.TopLeft());
}

TEST_F(BaseForm, ALongCaptionEndsInAnEllipsisBeforeTheButtons)
{
    ShowIt();
    TKvSkinTitle* title = frame->Title();
    form->SetCaption("");
    const QImage empty = kvtest::RenderToPng(title, "title-empty");
    form->SetCaption(QString(60, QChar(u'标')) + "END");
    const QImage full = kvtest::RenderToPng(title, "title-ellipsis");
    const TRect text = title->TextRect;
    bool drawn = false;
    for (int y = 0; y < title->Height(); ++y) {
        for (int x = 0; x < title->Width(); ++x) {
            if (full.pixel(x, y) == empty.pixel(x, y))
                continue;
            drawn = true;
            ASSERT_LT(x, text.Right) << "text drawn past its rectangle at " << x << "," << y;
        }
    }
    EXPECT_TRUE(drawn);
}

TEST_F(BaseForm, MinimiseAsksTheWindowToMinimise)
{
    ShowIt();
    kvtest::MouseClick(frame->MinButton(), TPoint(5, 5));
    EXPECT_EQ(form->WindowState(), wsMinimized);
}

TEST_F(BaseForm, DraggingTheTitleMovesTheForm)
{
    ShowIt();
    TKvSkinTitle* title = frame->Title();
    kvtest::MousePress(title, TPoint(150, 15));
    kvtest::MouseMove(title, TPoint(190, 45));
    kvtest::MouseRelease(title, TPoint(150, 15));
    EXPECT_EQ(form->BoundsRect(), Bounds(140, 110, 403, 206));
}

TEST_F(BaseForm, AMaximisedFormDoesNotMoveByItsTitle)
{
    ShowIt();
    kvtest::MouseClick(frame->MaxButton(), TPoint(5, 5));
    const TRect maximised = form->BoundsRect();
    TKvSkinTitle* title = frame->Title();
    kvtest::MousePress(title, TPoint(150, 15));
    kvtest::MouseMove(title, TPoint(190, 45));
    kvtest::MouseRelease(title, TPoint(190, 45));
    EXPECT_EQ(form->BoundsRect(), maximised);
}

TEST_F(BaseForm, DoubleClickingTheTitleMaximisesAndRestores)
{
    ShowIt();
    kvtest::MouseDoubleClick(frame->Title(), TPoint(150, 15));
    EXPECT_EQ(form->WindowState(), wsMaximized);
    ASSERT_TRUE(kvtest::PassPostedEvents());
    kvtest::MouseDoubleClick(frame->Title(), TPoint(150, 15));
    EXPECT_EQ(form->WindowState(), wsNormal);
    frame->SetBorderStyle(bsDialog);
    kvtest::MouseDoubleClick(frame->Title(), TPoint(150, 15));
    EXPECT_EQ(form->WindowState(), wsNormal);
}

TEST_F(BaseForm, TheCursorShowsTheSizingZones)
{
    ShowIt();
    TKvSkinTitle* title = frame->Title();
    kvtest::MouseMove(title, TPoint(3, 2)); // (1, 1) lies in the cut corner
    EXPECT_EQ(title->Cursor(), crSizeNWSE);
    kvtest::MouseMove(title, TPoint(150, 15));
    EXPECT_EQ(title->Cursor(), crDefault);
    EXPECT_EQ(frame->LeftBar()->Cursor(), crSizeWE);
    kvtest::MouseMove(frame->BottomBar(), TPoint(200, 5));
    EXPECT_EQ(frame->BottomBar()->Cursor(), crSizeNS);
    frame->SetBorderStyle(bsDialog);
    kvtest::MouseMove(frame->BottomBar(), TPoint(200, 6));
    EXPECT_EQ(frame->BottomBar()->Cursor(), crDefault);
}

TEST_F(BaseForm, DraggingTheBottomRightCornerSizesTheForm)
{
    ShowIt();
    TKvSkinBar* bottom = frame->BottomBar();
    // (401, 5) would lie in the cut corner, outside the window. The window does not move: its points stay.
    QWindow* window = kvtest::WindowOf(bottom);
    const QPoint from = kvtest::InWindow(bottom, TPoint(400, 3));
    const QPoint to = from + QPoint(50, 30);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    EXPECT_EQ(form->BoundsRect(), Bounds(100, 80, 453, 236));
    EXPECT_EQ(form->KvFormClient1->BoundsRect(), Bounds(2, 31, 449, 198));
}

// ---- the rendered window against the cuts of "SkinForm"

TEST_F(BaseForm, RendersTheTitleCapsClientGradientAndFillFromTheSkin)
{
    ShowIt();
    kvtest::Pump(20);
    const QImage shot = kvtest::RenderToPng(form, "formbase2");
    const TKvControlSkinManager* skin = SkinManagers->FindSkinManager("SkinForm");
    ASSERT_NE(skin, nullptr);
    const int w = 403, h = 206;
    const auto px = [&shot](int x, int y) { return ColorFromRgb(shot.pixel(x, y)); };
    // Title: left cap in place, right cap at the right end, middle column stretched (below the buttons and text).
    for (int y : {3, 26, 30}) {
        EXPECT_EQ(px(4, y), skin->GetPixel(4, y)) << y;
        EXPECT_EQ(px(w - 3, y + 0), skin->GetPixel(16, y)) << y;
    }
    for (int y : {2, 27, 30}) {
        const TColor middle = px(200, y);
        EXPECT_TRUE(middle == skin->GetPixel(8, y) || middle == skin->GetPixel(9, y)) << y;
    }
    // Client area: the 18-row gradient from the client top colour to the client colour, then the fill.
    const TPoint client = TPoint(2, 31);
    EXPECT_EQ(px(client.x() + 100, client.y()), skin->GetPixel(3, 33));
    EXPECT_EQ(px(client.x() + 100, client.y() + 17), skin->GetPixel(2, 48));
    for (int x : {3, 100, 390}) {
        const TColor fill = px(client.x() + x, client.y() + 60);
        EXPECT_TRUE(fill == skin->GetPixel(2, 48) || fill == skin->GetPixel(3, 48) || fill == skin->GetPixel(4, 48))
            << x;
    }
    // Bars: side strips and the bottom bar's parts.
    EXPECT_EQ(px(0, 100), skin->GetPixel(0, 10));
    EXPECT_EQ(px(w - 1, 100), skin->GetPixel(18, 10));
    EXPECT_EQ(px(5, h - 4), skin->GetPixel(5, 52));
    EXPECT_EQ(px(w - 5, h - 4), skin->GetPixel(14, 52));
    // The shape cuts every pixel the skin marks as outside (magenta).
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_NE(shot.pixel(x, y), qRgb(255, 0, 255)) << x << "," << y;
}

TEST_F(BaseForm, RendersTheTallBottomBarWithItsGripFromTheSkin)
{
    frame->SetBorderStyle(bsDialog);
    frame->SetMaxBtmHeightStyle(true);
    frame->SetShowSizeFlag(true);
    ShowIt();
    kvtest::Pump(20);
    const QImage shot = kvtest::RenderToPng(form, "formbase2-dialog");
    const TKvControlSkinManager* skin = SkinManagers->FindSkinManager("SkinForm");
    const int w = 403, h = 206, top = h - 33;
    const auto px = [&shot](int x, int y) { return ColorFromRgb(shot.pixel(x, y)); };
    EXPECT_EQ(px(5, h - 3), skin->GetPixel(5, 62));         // bottom rows from rows 59..65
    EXPECT_EQ(px(0, top + 10), skin->GetPixel(0, 57));      // left side strip of the tall bar
    EXPECT_EQ(px(w - 1, top + 10), skin->GetPixel(18, 10)); // right side strip
    EXPECT_EQ(px(100, top + 1), skin->GetPixel(3, 57));     // top strip
    EXPECT_EQ(px(100, top + 3), skin->GetPixel(3, 58));     // gradient, first row
    EXPECT_EQ(px(100, h - 7), skin->GetPixel(3, 60));       // gradient, last row
    // The size grip: its pixels that are not the key colour, at (W - 12, 21) of the bar.
    const TColor key = skin->GetPixel(0, 0);
    int checked = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (skin->GetPixel(9 + x, 41 + y) != key) {
                EXPECT_EQ(px(w - 12 + x, top + 21 + y), skin->GetPixel(9 + x, 41 + y)) << x << "," << y;
                ++checked;
            }
    EXPECT_GT(checked, 0);
    // A dialog shows only the close button and its caption starts at 6.
    EXPECT_FALSE(frame->MinButton()->Visible());
    EXPECT_EQ(frame->Title()->TextRect.Left, 6);
}

// ---- a press and release that come together

struct TapStrip {
    const char* name;
    bool pageTitle;
    TPoint at; // in the strip
};

// A TFormBase2 at (100, 80) with a page; the window system's mouse messages posted to the window in one go, as a
// tap's press and release arrive.
class TitleTap : public ::testing::TestWithParam<TapStrip> {
protected:
    void SetUp() override
    {
        form = Create<TFormBase2>(nullptr);
        form->SetBounds(100, 80, 500, 360);
        page = new TKvFrame(form->KvFormClient1);
        page->SetParent(form->KvFormClient1);
        page->SetCaption("人脉管理");
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs()));
        TControl* strip = GetParam().pageTitle ? static_cast<TControl*>(page->FrameClient->Title())
                                               : static_cast<TControl*>(form->KvFrmSkin1->Title());
        at = kvtest::InWindow(strip, GetParam().at);
    }
    void TearDown() override { delete form; }

    // Posted events of the mouse share its one point, so a press and release posted together are at one place.
    void Post(QEvent::Type type, Qt::MouseButtons buttons)
    {
        QWindow* window = form->windowHandle();
        QCoreApplication::postEvent(window, new QMouseEvent(type, at, window->mapToGlobal(at), Qt::LeftButton, buttons,
                                                            Qt::NoModifier));
    }

    TFormBase2* form = nullptr;
    TKvFrame* page = nullptr;
    QPoint at;
};

TEST_P(TitleTap, APressAndReleaseTogetherLeaveTheWindowWhereItIs)
{
    Post(QEvent::MouseButtonPress, Qt::LeftButton);
    Post(QEvent::MouseButtonRelease, Qt::NoButton);
    ASSERT_TRUE(kvtest::PassPostedEvents());
    QTest::mouseMove(form->windowHandle(), at + QPoint(40, 30));
    QTest::mouseMove(form->windowHandle(), at + QPoint(80, 60));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(form->BoundsRect(), Bounds(100, 80, 500, 360));
}

INSTANTIATE_TEST_SUITE_P(FrameMoves, TitleTap,
                         ::testing::Values(TapStrip{"TheWindowsTitle", false, TPoint(150, 15)},
                                           TapStrip{"APagesTitle", true, TPoint(100, 10)}),
                         [](const ::testing::TestParamInfo<TapStrip>& info) { return std::string(info.param.name); });

} // namespace
