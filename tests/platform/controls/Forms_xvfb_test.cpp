// The stacking of a form's own windows on a real X server without a window manager (the test's own Xvfb), where
// nothing but the program keeps a box above the window it belongs to: raising or bringing forward the owner raises
// its windows after it, the modal one last. What lies on top is asked of the X server itself. The test starts its
// Xvfb and runs the cases of this program again under it.
#include <QTimer>
#include <gtest/gtest.h>

#include "KvControlsTest.h"

namespace {

TEST(FormsXvfb, StackingUnderARealXServer)
{
    if (kvtest::InXvfbChild())
        GTEST_SKIP() << "the child runs the cases";
    kvtest::XvfbServer server({"1024x768x24"});
    ASSERT_TRUE(server.Running());
    const std::string log = kvtest::BinaryDir() + "/test-output/forms-xvfb.log";
    EXPECT_EQ(kvtest::RunCasesUnderXvfb(server, "XvfbChildStacking.*", log), 0) << "see " << log;
}

// An owner (as the compose window) and a smaller window of its own over its middle (as the send's progress dialog
// or its error box).
class XvfbChildStacking : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kvtest::InXvfbChild())
            GTEST_SKIP() << "runs under the test's own Xvfb";
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        owner = kvtest::MakeForm(Bounds(100, 100, 500, 400));
        box = kvtest::MakeForm(Bounds(250, 200, 200, 120));
        box->SetPopupParent(owner.get());
        ShowExposed(owner.get());
    }

    static void ShowExposed(TForm* form)
    {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs()));
    }
    // The window the X server shows at the middle of the box (a round trip, so every raise before it counts).
    static QWindow* OnTopAtBox() { return QGuiApplication::topLevelAt(QPoint(350, 260)); }
    // Runs the action once the modal loop of the box runs, then ends it.
    void WhileModal(std::function<void()> action)
    {
        QTimer::singleShot(0, qApp, [this, action = std::move(action)] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box->windowHandle(), kvtest::WaitLimitMs()));
            action();
            box->SetModalResult(mrOk);
        });
        box->ShowModal();
    }

    std::unique_ptr<TForm> owner;
    std::unique_ptr<TForm> box;
};

TEST_F(XvfbChildStacking, AWindowOfItsOwnStaysAboveTheOwnerBroughtToTheFront)
{
    ShowExposed(box.get());
    ASSERT_EQ(OnTopAtBox(), box->windowHandle());
    owner->BringToFront();
    EXPECT_EQ(OnTopAtBox(), box->windowHandle());
    box->Hide();
    owner->BringToFront();
    EXPECT_EQ(OnTopAtBox(), owner->windowHandle()) << "a hidden window of its own stays hidden";
}

TEST_F(XvfbChildStacking, AModalBoxStaysAboveItsOwnerAndItsOtherWindows)
{
    auto progress = kvtest::MakeForm(Bounds(220, 180, 260, 160));
    progress->SetPopupParent(owner.get());
    ShowExposed(progress.get());
    QWindow* onTop = nullptr;
    QWidget* active = nullptr;
    WhileModal([&] {
        owner->BringToFront(); // the compose window when its send ends
        onTop = OnTopAtBox();
        kvtest::WaitFor([&] { return QApplication::activeWindow() == box.get(); });
        active = QApplication::activeWindow();
    });
    EXPECT_EQ(onTop, box->windowHandle());
    EXPECT_EQ(active, box.get()) << "the box takes the keys";
}

TEST_F(XvfbChildStacking, AFormShownBehindTheModalFormItJoinsIsClickableAtOnce)
{
    auto other = kvtest::MakeForm(Bounds(300, 220, 100, 60));
    int clicks = 0;
    other->OnClick = [&clicks](TObject*) { ++clicks; };
    WhileModal([&] {
        ShowExposed(other.get());
        EXPECT_EQ(QGuiApplication::topLevelAt(QPoint(350, 250)), other->windowHandle());
        kvtest::MouseClick(other.get(), TPoint(20, 20));
    });
    EXPECT_EQ(clicks, 1);
}

} // namespace
