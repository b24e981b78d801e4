// A page's title on a real X server without a window manager (the test's own Xvfb): dragging it moves the main
// window, and a maximised window stays put. The window's own title strip and a page's, with and without a window
// manager, driven through the X server as a user would: a click whose press and release come together (a tap)
// leaves the window where it is and the mouse free, and a press held and dragged still moves it. The test starts
// its Xvfb and runs the cases of this program again under it.
#include <QMouseEvent>
#include <cstdlib>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvXdo.h"
#include "KvXvfbCases.h"
#include "KvTestWaits.h"

#include "FrmBase2.h"
#include "KvBaseFrame.h"

namespace {

TEST(SkinXvfb, ThePageTitleUnderARealXServer)
{
    kvtest::RunUnderItsOwnXvfb("XvfbChildTitle.*", "frametitle-xvfb", false, {"1024x768x24"},
                               [](kvtest::XvfbServer& server) { return server.SetWorkArea(0, 0, 0, 1024, 740); });
}

// A main window with one page in its client area.
class XvfbChildTitle : public ::testing::Test {
protected:
    void SetUp() override
    {
        KV_ONLY_IN_XVFB_CHILD();
        form = Create<TFormBase2>(nullptr);
        form->SetBounds(100, 80, 500, 360);
        page = new TKvFrame(form->KvFormClient1);
        page->SetParent(form->KvFormClient1);
        page->SetCaption("人脉管理");
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs()));
    }
    void TearDown() override { delete form; }

    // Drags the page's title by (dx, dy) with the window system's own mouse events.
    void DragTitle(int dx, int dy)
    {
        QWindow* window = form->windowHandle();
        const QPoint from = kvtest::InWindow(page->FrameClient->Title(), TPoint(100, 10));
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, from + QPoint(dx, dy));
        QTest::mouseRelease(window, Qt::LeftButton, {}, from);
    }
    QRect OnScreen() const { return form->windowHandle()->geometry(); }

    TFormBase2* form = nullptr;
    TKvFrame* page = nullptr;
};

TEST_F(XvfbChildTitle, DraggingThePageTitleMovesTheWindow)
{
    DragTitle(40, 30);
    EXPECT_EQ(form->BoundsRect(), Bounds(140, 110, 500, 360));
    ASSERT_TRUE(kvtest::WaitFor([this] { return OnScreen() == QRect(140, 110, 500, 360); }));
}

TEST_F(XvfbChildTitle, AMaximisedWindowStaysPut)
{
    kvtest::MouseClick(form->KvFrmSkin1->MaxButton(), TPoint(5, 5));
    ASSERT_EQ(form->WindowState(), wsMaximized);
    ASSERT_TRUE(kvtest::WaitFor([this] { return OnScreen() == QRect(0, 0, 1024, 740); }));
    DragTitle(40, 30);
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(form->BoundsRect(), Bounds(0, 0, 1024, 740));
    EXPECT_EQ(OnScreen(), QRect(0, 0, 1024, 740));
}

// ---- a tap and a drag through the X server

class TitleTapXvfb : public ::testing::TestWithParam<kvtest::Desktop> {};

TEST_P(TitleTapXvfb, AMoveEndsWithTheReleaseHoweverShortThePress)
{
    kvtest::RunOnDesktop(GetParam(), "XvfbChildTitleTap/*", "title-tap-");
}

INSTANTIATE_TEST_SUITE_P(Desktops, TitleTapXvfb, kvtest::Desktops(), kvtest::DesktopName);

// Where the program last heard of the mouse: the last press, release and move its windows got.
class MouseSeen : public QObject {
public:
    MouseSeen() { qApp->installEventFilter(this); }
    ~MouseSeen() override { qApp->removeEventFilter(this); }
    int releases = 0;
    int presses = 0;
    QPoint moved{-1, -1};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!qobject_cast<QWindow*>(watched))
            return false;
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        else if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        else if (event->type() == QEvent::MouseMove)
            moved = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        return false;
    }
};

struct Strip {
    const char* name;
    bool pageTitle;
    TPoint at; // in the strip
};

class XvfbChildTitleTap : public XvfbChildTitle, public ::testing::WithParamInterface<Strip> {
protected:
    void SetUp() override
    {
        XvfbChildTitle::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        TControl* strip = GetParam().pageTitle ? static_cast<TControl*>(page->FrameClient->Title())
                                               : static_cast<TControl*>(form->KvFrmSkin1->Title());
        const TPoint at = strip->ClientToScreen(GetParam().at);
        press = QPoint(at.x(), at.y());
        id = std::to_string(form->winId());
        before = x.Geometry(id);
    }
    bool At(const kvtest::XWindowGeometry& g, QPoint offset) const
    {
        return g.x == before.x + offset.x() && g.y == before.y + offset.y() && g.width == before.width &&
               g.height == before.height;
    }
    // Moves the mouse over the window until the program hears of it there: nobody holds the mouse.
    bool ProgramHasTheMouse(QPoint to)
    {
        int step = 0;
        return kvtest::WaitFor([&] {
            const QPoint target = to + QPoint(step++ % 2, 0);
            x.MoveMouse(target.x(), target.y());
            return kvtest::WaitFor([&] { return seen.moved == target; }, 200);
        });
    }

    kvtest::XDisplay x{std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""};
    MouseSeen seen;
    QPoint press;
    std::string id;
    kvtest::XWindowGeometry before;
};

TEST_P(XvfbChildTitleTap, ATapLeavesTheWindowWhereItIsAndTheMouseFree)
{
    ASSERT_TRUE(ProgramHasTheMouse(press)) << "the window is not where it was put";
    x.Click(press.x(), press.y());
    ASSERT_TRUE(kvtest::WaitFor([this] { return seen.releases > 0; })) << "the click did not come";
    EXPECT_TRUE(ProgramHasTheMouse(press + QPoint(60, 40))) << "the window manager kept the mouse";
    EXPECT_TRUE(kvtest::WaitFor([this] { return At(x.Geometry(id), {}); })) << "the window followed the mouse";
    EXPECT_EQ(form->BoundsRect(), Bounds(100, 80, 500, 360));
    x.Screenshot(kvtest::BinaryDir() + "/test-output/title-tap-" + kvtest::DesktopOfTheRun() + "-" +
                 GetParam().name + ".png");
}

TEST_P(XvfbChildTitleTap, AHeldPressStillDragsTheWindow)
{
    ASSERT_TRUE(ProgramHasTheMouse(press)) << "the window is not where it was put";
    x.MouseDown(press.x(), press.y());
    ASSERT_TRUE(kvtest::WaitFor([this] { return seen.presses > 0; }));
    // The window follows once whoever moves it has the mouse.
    const QPoint to = press + QPoint(40, 30);
    int step = 0;
    ASSERT_TRUE(kvtest::WaitFor([&] {
        const QPoint target = to + QPoint(step++ % 2, 0);
        x.MoveMouse(target.x(), target.y());
        return kvtest::WaitFor([&] { return !At(x.Geometry(id), {}); }, 200);
    })) << "the window did not follow the held press";
    x.MoveMouse(to.x(), to.y());
    x.MouseUp();
    EXPECT_TRUE(kvtest::WaitFor([this] { return At(x.Geometry(id), {40, 30}); }));
    EXPECT_TRUE(ProgramHasTheMouse(to + QPoint(50, 50))) << "the move went on after the release";
    EXPECT_TRUE(At(x.Geometry(id), {40, 30}));
}

INSTANTIATE_TEST_SUITE_P(XvfbChildTitleTap, XvfbChildTitleTap,
                         ::testing::Values(Strip{"TheWindowsTitle", false, TPoint(150, 15)},
                                           Strip{"APagesTitle", true, TPoint(100, 10)}),
                         [](const ::testing::TestParamInfo<Strip>& info) { return std::string(info.param.name); });

} // namespace
