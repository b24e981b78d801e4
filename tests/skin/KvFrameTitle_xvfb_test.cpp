// A page's title on a real X server without a window manager (the test's own Xvfb): dragging it moves the main
// window, and a maximised window stays put. The test starts its Xvfb and runs the cases of this program again
// under it.
#include <gtest/gtest.h>

#include "KvControlsTest.h"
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

} // namespace
