// The script that answers the modal windows of the window tests: a box already answered but still on the screen is
// left to close, and a step whose check fails ends the modal windows at once instead of leaving them to the wait
// limit, a window that refuses every close as well.
#include "KvAppWindowsTest.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

using Results = std::vector<TModalResult>;

// The box answered first stays on the screen, its modal loop not yet returned, until the script has looked for a
// window to answer twice more; the step for the box after it waits for that box.
TEST(ModalScript, AStepWaitsForTheBoxAfterTheOneStillClosing)
{
    kvtest::ModalScript script;
    script.Box(mbYes).Box(mbOK);
    Results results;
    bool lingered = false;
    script.Run([&] {
        std::unique_ptr<TMsgForm> first = CreateMessageDialog(QStringLiteral("第一"), mtConfirmation, {mbYes, mbNo});
        TMsgForm* shown = first.get();
        first->OnClose = [&script, &lingered, shown](TObject*, TCloseAction&) {
            const std::size_t looks = script.Looks();
            lingered = kvtest::WaitFor([&] { return script.Looks() >= looks + 2; }) &&
                       QApplication::activeModalWidget() == shown && shown->isVisible();
        };
        results.push_back(first->ShowModal());
        first.reset();
        results.push_back(MsgBox(QStringLiteral("第二"), QStringLiteral("消息"), mtInformation, {mbOK}));
    });
    EXPECT_TRUE(lingered) << "the answered box stayed up while the script looked";
    EXPECT_EQ(results, (Results{mrYes, mrOk}));
    EXPECT_EQ(script.boxTexts, (std::vector<QString>{QStringLiteral("第一"), QStringLiteral("第二")}));
}

// Runs, in a child process of its own, a script whose first step fails its check on a question (it asks for a
// button the box lacks), and ends the child: code 0 when both boxes were ended at once, without a button, and the
// step's failure is the only one (nothing waited out the limit), else 1.
[[noreturn]] void RunAScriptWhoseStepFails()
{
    kvtest::ModalScript script;
    script.Box(mbOK).Box(mbOK);
    Results results;
    script.Run([&] {
        results.push_back(MsgBox(QStringLiteral("问"), QStringLiteral("询问"), mtConfirmation, {mbYes, mbNo}));
        results.push_back(MsgBox(QStringLiteral("后"), QStringLiteral("消息"), mtInformation, {mbOK}));
    });
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i)
        std::fprintf(stderr, "failure: %s\n", result->GetTestPartResult(i).message());
    const bool once = result->total_part_count() == 1 && kvtest::FatalFailureCount() == 1;
    std::_Exit(results == Results{mrCancel, mrCancel} && once ? 0 : 1);
}

TEST(ModalScript, AFailedCheckInAStepEndsTheModalWindowsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAScriptWhoseStepFails(), ::testing::ExitedWithCode(0),
                "no such button on the box \"问\"");
}

// Runs, in a child process of its own, a script whose step fails its check on a form that refuses every close but
// OK (as the screen lock does), and ends the child: code 0 when the form was ended at once with Cancel and the step's
// failure is the only one, else 1. A child still running after the wait limit has hung: the alarm ends it.
[[noreturn]] void RunAFailingStepOnAWindowThatRefusesToClose()
{
    alarm(static_cast<unsigned>(kvtest::WaitLimit().count() / 1000 + 1));
    std::unique_ptr<TForm> form = kvtest::MakeForm(Bounds(100, 100, 200, 100));
    TForm* shown = form.get();
    form->OnCloseQuery = [shown](TObject*, bool& canClose) { canClose = shown->ModalResult() == mrOk; };
    kvtest::ModalScript script;
    script.On<TForm>([](TForm* f) { ASSERT_EQ(f->Caption(), QStringLiteral("不在")) << "the step's check"; });
    const TModalResult result = script.Run<TModalResult>([shown] { return shown->ShowModal(); });
    const ::testing::TestResult* testResult = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < testResult->total_part_count(); ++i)
        std::fprintf(stderr, "failure: %s\n", testResult->GetTestPartResult(i).message());
    const bool once = testResult->total_part_count() == 1 && kvtest::FatalFailureCount() == 1;
    std::_Exit(result == mrCancel && once ? 0 : 1);
}

TEST(ModalScript, AFailedCheckEndsAWindowThatRefusesEveryClose)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAFailingStepOnAWindowThatRefusesToClose(), ::testing::ExitedWithCode(0), "the step's check");
}

} // namespace
