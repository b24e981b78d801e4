// The message box on a real X server of 1024 x 768 (the test's own Xvfb), without a window manager and with one
// (openbox), driven with the X server's keys: a box whose text is taller than the screen lies inside the screen with
// its button, and its text scrolls to the last line; a box whose line no word break can shorten (a long path, a long
// address) lies inside the screen, the line broken inside its words; a box opened for a window that has not yet got the keys (the
// window system tells the activation late) gives them to that window when it closes, not to the one that had them
// before. What the screen shows is kept under the build's test-output folder. The test starts its Xvfb (and the
// window manager) and runs the cases of this program again under it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "KvControlsTest.h"
#include "KvMsgBoxTest.h"
#include "KvXvfbCases.h"

#include "KvMsgDlgs.h"

namespace {

class MessageBoxesXvfb : public ::testing::TestWithParam<kvtest::Desktop> {};

TEST_P(MessageBoxesXvfb, UnderARealXServer)
{
    kvtest::RunOnDesktop(GetParam(), "XvfbChildMessageBoxes.*", "message-boxes-xvfb-");
}

INSTANTIATE_TEST_SUITE_P(Desktops, MessageBoxesXvfb, kvtest::Desktops(), kvtest::DesktopName);

class XvfbChildMessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        KV_ONLY_IN_XVFB_CHILD();
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
        main = kvtest::MakeForm(Bounds(112, 84, 800, 600));
        Application->SetMainForm(main.get());
        ShowWithTheKeys(main.get());
    }
    void TearDown() override
    {
        if (!kvtest::InXvfbChild())
            return;
        Application->SetMainForm(nullptr);
        owned.reset();
        main.reset();
    }

    static std::string Shot(const std::string& name)
    {
        return kvtest::BinaryDir() + "/test-output/message-boxes-" + kvtest::DesktopOfTheRun() + "-" + name + ".png";
    }
    // Shown and brought to the front; it has the X server's keys.
    void ShowWithTheKeys(TForm* form)
    {
        form->Show();
        form->BringToFront();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs()));
        ASSERT_TRUE(kvtest::HasTheXKeys(x, form));
    }
    // Calls Show (which shows a box) while Act drives the box once it has the X server's keys.
    TModalResult Drive(const std::function<void(TMsgForm*)>& act, const std::function<TModalResult()>& show)
    {
        TModalResult result = mrNone;
        const bool acted = kvtest::DriveBox(
            [&](TMsgForm* box) {
                ASSERT_TRUE(kvtest::HasTheXKeys(x, box));
                act(box);
            },
            [&] { result = show(); });
        EXPECT_TRUE(acted);
        return result;
    }

    kvtest::XDisplay x{std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""};
    std::unique_ptr<TForm> main, owned;
};

// Eighty lines: the box lies inside the screen with its "确定"; End scrolls the text to its last line, Enter is "确定".
TEST_F(XvfbChildMessageBoxes, ATextTallerThanTheScreenScrollsInsideTheBox)
{
    QStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines << QStringLiteral("第%1封邮件过大（3.0 MB），已留在服务器上").arg(i);
    const TModalResult r = Drive(
        [this](TMsgForm* box) {
            kvtest::ExpectBoxInsideTheScreen(x, box, QRect(0, 0, 1024, 768));
            EXPECT_TRUE(kvtest::PaintPending(box));
            EXPECT_TRUE(x.Screenshot(Shot("tall-first-lines")));
            kvtest::ScrollToTheLastLineByKeys(x, box);
            EXPECT_TRUE(kvtest::PaintPending(box));
            EXPECT_TRUE(x.Screenshot(Shot("tall-last-lines")));
            x.Key("Return");
        },
        [&] { return MsgBox(lines.join('\n'), QStringLiteral("消息"), mtInformation, {mbOK}); });
    EXPECT_EQ(r, mrOk);
}

// A path of 600 characters without a blank and a long address in a sentence: each box lies inside the screen with
// its "确定", the text broken inside its words; Enter is "确定".
TEST_F(XvfbChildMessageBoxes, ALineWithoutBreaksWrapsInsideABoxOnTheScreen)
{
    for (const kvtest::LineWithoutBreaks& row : kvtest::LinesWithoutBreaks()) {
        SCOPED_TRACE(row.name);
        const TModalResult r = Drive(
            [&](TMsgForm* box) {
                kvtest::ExpectBoxInsideTheScreen(x, box, QRect(0, 0, 1024, 768));
                EXPECT_EQ(box->Scroller(), nullptr);
                EXPECT_LE(box->Message()->Width(), 512);
                EXPECT_TRUE(kvtest::PaintPending(box));
                EXPECT_TRUE(x.Screenshot(Shot(std::string("unbroken-") + row.name)));
                x.Key("Return");
            },
            [&] { return MsgBox(row.text, QStringLiteral("错误"), mtError, {mbOK}); });
        EXPECT_EQ(r, mrOk);
    }
}

// A window of the main window's (a progress window, say) shown and brought to the front, and its box opened at once,
// before the X server has told that the window has the keys: Enter ends the box, and the window has the keys, not the
// main window that had them before.
TEST_F(XvfbChildMessageBoxes, ABoxOpenedBeforeItsOwnerHadTheKeysGivesThemToItsOwner)
{
    owned = kvtest::MakeForm(Bounds(300, 250, 372, 134));
    owned->SetColor(clSkyBlue);
    owned->SetPopupParent(main.get());
    owned->Show();
    owned->BringToFront();
    ASSERT_EQ(QApplication::activeWindow(), main.get()) << "the activation has not arrived yet";
    const TModalResult r = Drive(
        [this](TMsgForm*) {
            EXPECT_TRUE(x.Screenshot(Shot("box-over-its-owner")));
            x.Key("Return");
        },
        [&] { return MessageBoxOwned(owned.get(), QStringLiteral("连接已断开"), QStringLiteral("错误"), mtError, {mbOK}); });
    EXPECT_EQ(r, mrOk);
    EXPECT_TRUE(kvtest::HasTheXKeys(x, owned.get())) << "the box's owner has the keys after it";
    EXPECT_TRUE(kvtest::WaitFor([this] { return owned->isActiveWindow(); }));
    EXPECT_TRUE(x.Screenshot(Shot("owner-after-the-box")));
}

} // namespace
