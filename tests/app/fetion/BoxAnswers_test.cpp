// The answerer of the Fetion tests' message boxes: a box already answered but still on the screen is not taken for
// the next one.
#include "KvFetionTest.h"
#include "KvTestWaits.h"

namespace {

using kvtest::BoxAnswers;
using Results = std::vector<TModalResult>;

// The first box stays on the screen, its modal loop not yet returned, until the answerer's timer has had two turns;
// the second answer goes to the box after it.
TEST(FetionBoxAnswers, TheNextAnswerWaitsForTheBoxAfterTheOneStillClosing)
{
    BoxAnswers boxes;
    boxes.Then(mbYes).Then(mbOK);
    // A box left over once the answers are used up fails the case instead of waiting for ever.
    QTimer leftOver;
    QObject::connect(&leftOver, &QTimer::timeout, [&boxes] {
        auto* box = dynamic_cast<TMsgForm*>(QApplication::activeModalWidget());
        if (!boxes.AllAnswered() || !box || !box->isVisible() || box->ModalResult() != mrNone ||
            box->Message()->Caption() == boxes.seen.back().text)
            return;
        ADD_FAILURE() << "a box was left unanswered: " << box->Message()->Caption().toStdString();
        box->SetModalResult(mrCancel);
    });
    leftOver.start(5);
    Results results;
    std::unique_ptr<TMsgForm> first = CreateMessageDialog(QStringLiteral("第一"), mtConfirmation, {mbYes, mbNo});
    bool lingered = false;
    first->OnClose = [&lingered, shown = first.get()](TObject*, TCloseAction&) {
        lingered = kvtest::OutlastTimers(10) && shown->isVisible();
    };
    results.push_back(first->ShowModal());
    first.reset();
    results.push_back(MsgBox(QStringLiteral("第二"), QStringLiteral("消息"), mtInformation, {mbOK}));
    EXPECT_TRUE(lingered);
    EXPECT_EQ(results, (Results{mrYes, mrOk}));
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("第一"));
    EXPECT_EQ(boxes.seen[1].text, QStringLiteral("第二"));
}

} // namespace
