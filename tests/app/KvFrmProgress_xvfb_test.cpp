// The windows that stay on top of the window they belong to, the progress window of a wait and the tip of the day,
// under a window manager (openbox on the test's own Xvfb): a modal box opened while one shows comes over it. What
// lies on top is asked of the X server itself. The test starts its Xvfb and the window manager and runs the cases of
// this program again under them.
#include "KvAppWindowsTest.h"
#include "KvXvfbCases.h"

#include <QScopeGuard>
#include <cstdlib>

#include "KvCurFuncLibsForms.h"
#include "KvFrmProgress.h"
#include "KvFrmTip.h"
#include "KvXdo.h"

namespace {

TEST(WindowsBelowAModalBox, UnderAWindowManager)
{
    kvtest::RunUnderItsOwnXvfb("XvfbChildBelowAModalBox/*", "windows-below-a-modal-box", true);
}

// A window of the owner that stays on top of it, shown over its middle.
struct OwnWindow {
    const char* name;
    std::function<TCustomForm*(TForm* owner)> show;
};

const OwnWindow kOwnWindows[] = {
    {"Progress",
     [](TForm* owner) -> TCustomForm* {
         // As the lead search shows its wait.
         auto* progress = Create<TFrmProg>(owner);
         progress->CenterOn(owner);
         progress->Show();
         return progress;
     }},
    {"Tip",
     [](TForm*) -> TCustomForm* {
         KvCurFuncLibs::ShowTipOfDay();
         for (QWidget* w : QApplication::topLevelWidgets())
             if (auto* tip = dynamic_cast<TFrmTip*>(w); tip && tip->isVisible())
                 return tip;
         return nullptr;
     }},
};

class XvfbChildBelowAModalBox : public kvtest::AppWindows, public ::testing::WithParamInterface<OwnWindow> {
protected:
    void SetUp() override
    {
        KV_ONLY_IN_XVFB_CHILD();
        AppWindows::SetUp();
        owner = kvtest::MakeForm(Bounds(100, 100, 700, 500));
        owner->Position = poDesigned;
        Application->SetMainForm(owner.get());
        owner->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner->windowHandle(), kvtest::WaitLimitMs()));
    }
    void TearDown() override
    {
        if (!kvtest::InXvfbChild())
            return;
        owner.reset();
        Application->SetMainForm(nullptr);
        AppWindows::TearDown();
    }

    std::unique_ptr<TForm> owner;
};

TEST_P(XvfbChildBelowAModalBox, AModalBoxOpenedWhileItShowsComesOverIt)
{
    TCustomForm* window = GetParam().show(owner.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->windowHandle(), kvtest::WaitLimitMs()));
    const QPoint middle = window->geometry().center();
    ASSERT_TRUE(kvtest::WaitFor([&] { return QGuiApplication::topLevelAt(middle) == window->windowHandle(); }));

    // The owner is the active window (the lead search waiting, the main window clicked); a box over the middle of
    // the window comes meanwhile, as a message box would.
    owner->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(owner.get(), kvtest::WaitLimitMs()));
    ASSERT_EQ(QGuiApplication::topLevelAt(middle), window->windowHandle()) << "it stays above its owner";
    auto box = kvtest::MakeForm(Bounds(middle.x() - 100, middle.y() - 50, 200, 100));
    QWindow* onTop = nullptr;
    QTimer::singleShot(0, qApp, [&] {
        const auto end = qScopeGuard([&box] { box->SetModalResult(mrOk); });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box->windowHandle(), kvtest::WaitLimitMs()));
        kvtest::WaitFor([&] { return QGuiApplication::topLevelAt(middle) == box->windowHandle(); });
        onTop = QGuiApplication::topLevelAt(middle);
        kvtest::XDisplay(std::getenv("DISPLAY"))
            .Screenshot(kvtest::BinaryDir() + "/test-output/box-over-" + GetParam().name + ".png");
    });
    box->ShowModal();
    EXPECT_EQ(onTop, box->windowHandle()) << "the " << GetParam().name << " window stays above the modal box";
}

INSTANTIATE_TEST_SUITE_P(XvfbChildBelowAModalBox, XvfbChildBelowAModalBox, ::testing::ValuesIn(kOwnWindows),
                         [](const ::testing::TestParamInfo<OwnWindow>& info) { return std::string(info.param.name); });

} // namespace
