// The skinned frame on a real X server without a window manager (Xvfb with two screens whose work areas leave room
// for a task bar): maximising takes the work area of the form's own screen, restoring gives the bounds back, and
// the title moves the window by itself since no window manager does. The test starts its own Xvfb and runs the
// cases of this program again under it.
#include <QScreen>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvXvfbCases.h"

#include "FrmBase2.h"

namespace {

TEST(SkinXvfb, TheFrameUnderARealXServer)
{
    kvtest::RunUnderItsOwnXvfb("XvfbChildFrame.*", "frmskin-xvfb", false, {"800x600x24", "1024x768x24"},
                               [](kvtest::XvfbServer& server) {
                                   return server.SetWorkArea(0, 0, 0, 800, 560) &&
                                          server.SetWorkArea(1, 0, 20, 1024, 700);
                               });
}

class XvfbChildFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        KV_ONLY_IN_XVFB_CHILD();
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        form = Create<TFormBase2>(nullptr);
        form->SetBounds(100, 80, 403, 206);
    }
    void TearDown() override { delete form; }

    void ShowOn(int screen)
    {
        form->winId();
        form->windowHandle()->setScreen(QGuiApplication::screens()[screen]);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs()));
    }
    // Where the window system has the window.
    QRect OnScreen() const { return form->windowHandle()->geometry(); }

    TFormBase2* form = nullptr;
};

TEST_F(XvfbChildFrame, MaximiseTakesTheWorkAreaOfTheFormsOwnScreen)
{
    ShowOn(1);
    EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 560));
    kvtest::MouseClick(form->KvFrmSkin1->MaxButton(), TPoint(5, 5));
    EXPECT_EQ(form->WindowState(), wsMaximized);
    EXPECT_EQ(form->BoundsRect(), Bounds(0, 20, 1024, 700));
    ASSERT_TRUE(kvtest::WaitFor([this] { return OnScreen() == QRect(0, 20, 1024, 700); }));
    EXPECT_EQ(form->KvFormClient1->BoundsRect(), Bounds(2, 31, 1020, 700 - 31 - 7));
    kvtest::MouseClick(form->KvFrmSkin1->MaxButton(), TPoint(5, 5));
    EXPECT_EQ(form->WindowState(), wsNormal);
    ASSERT_TRUE(kvtest::WaitFor([this] { return OnScreen() == QRect(100, 80, 403, 206); }));
}

TEST_F(XvfbChildFrame, MaximiseOnThePrimaryScreenLeavesItsTaskBarFree)
{
    ShowOn(0);
    kvtest::MouseClick(form->KvFrmSkin1->MaxButton(), TPoint(5, 5));
    ASSERT_TRUE(kvtest::WaitFor([this] { return OnScreen() == QRect(0, 0, 800, 560); }));
}

TEST_F(XvfbChildFrame, WithoutAWindowManagerTheTitleMovesTheWindowItself)
{
    ShowOn(0);
    QWindow* window = form->windowHandle();
    const QPoint from = kvtest::InWindow(form->KvFrmSkin1->Title(), TPoint(150, 15));
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + QPoint(40, 30));
    QTest::mouseRelease(window, Qt::LeftButton, {}, from);
    EXPECT_EQ(form->BoundsRect(), Bounds(140, 110, 403, 206));
    ASSERT_TRUE(kvtest::WaitFor([this] { return OnScreen() == QRect(140, 110, 403, 206); }));
}

TEST_F(XvfbChildFrame, TheBottomRightCornerSizesTheWindow)
{
    ShowOn(0);
    QWindow* window = form->windowHandle();
    const QPoint from = kvtest::InWindow(form->KvFrmSkin1->BottomBar(), TPoint(400, 3));
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + QPoint(60, 40));
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(60, 40));
    ASSERT_TRUE(kvtest::WaitFor([this] { return OnScreen() == QRect(100, 80, 463, 246); }));
    EXPECT_EQ(form->KvFormClient1->BoundsRect(), Bounds(2, 31, 459, 208));
}

} // namespace
