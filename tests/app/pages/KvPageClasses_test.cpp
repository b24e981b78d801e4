// The page classes as the factory makes them in the main window: the five captions open their pages from the
// outlook bar's buttons, the second queries page in feedback mode, and a caption asked again brings its page back.
#include "KvPagesTest.h"

#include "FrameFeedBack.h"
#include "FrameGd.h"
#include "FrameGdQuery.h"
#include "FrameRenM.h"
#include "FrmMain.h"
#include "KvCurFuncLibsForms.h"
#include "KvFrameBar.h"
#include "KvOutLookBar.h"
#include "KvPageClasses.h"

namespace {

class PageClasses : public kvtest::AppWindows {
protected:
    void SetUp() override
    {
        AppWindows::SetUp();
        dm->ProgConfig()->SetShowDayTip(false);
        RegisterPageClasses();
        ASSERT_TRUE(OpenMainWindow(main));
    }
    void TearDown() override
    {
        KvCurFuncLibs::UnregisterFrameClasses();
        AppWindows::TearDown();
    }
    // Clicks an outlook button after showing its page of the bar.
    void Press(TKvSpeedButton* button)
    {
        ASSERT_TRUE(button->Enabled()) << button->Name().toStdString();
        auto* page = dynamic_cast<TKvOutLookPage*>(button->Parent());
        ASSERT_NE(page, nullptr);
        page->OutLookBar()->SetActivePage(page);
        kvtest::Pump(10);
        kvtest::Click(button);
    }
    TKvFrame* Active() const
    {
        TKvFrameBar* bar = main->KvFrameBar1;
        return bar->GetFrame(bar->ActiveIndex());
    }

    TFormMain* main = nullptr;
};

TEST_F(PageClasses, TheFivePagesOpenFromTheirButtonsAsTheirClasses)
{
    Press(main->KvSpeedButton1);
    EXPECT_NE(dynamic_cast<TFrameRenMai*>(Active()), nullptr);
    Press(main->KvSpeedButton6);
    EXPECT_NE(dynamic_cast<TFramGD*>(Active()), nullptr);
    Press(main->KvSpeedButton7);
    EXPECT_NE(dynamic_cast<TFramFeedBack*>(Active()), nullptr);
    Press(main->KvSpeedButton4);
    auto* followUps = dynamic_cast<TFramGdQuery*>(Active());
    ASSERT_NE(followUps, nullptr);
    EXPECT_FALSE(followUps->FeedbackMode());
    Press(main->KvSpeedButton11);
    auto* feedback = dynamic_cast<TFramGdQuery*>(Active());
    ASSERT_NE(feedback, nullptr);
    EXPECT_TRUE(feedback->FeedbackMode());
    EXPECT_NE(feedback, followUps);

    std::vector<QString> captions;
    for (int i = 0; i < main->KvFrameBar1->GetFrameCount(); ++i)
        captions.push_back(main->KvFrameBar1->GetFrame(i)->FrameClient->Caption());
    EXPECT_EQ(captions, (std::vector<QString>{QStringLiteral("人脉管理"), QStringLiteral("业务跟随"),
                                              QStringLiteral("客户反馈"), QStringLiteral("跟单查询"),
                                              QStringLiteral("反馈查询")}));
    kvtest::RenderToPng(main, "main-window-with-pages");

    Press(main->KvSpeedButton1);
    EXPECT_NE(dynamic_cast<TFrameRenMai*>(Active()), nullptr);
    EXPECT_EQ(main->KvFrameBar1->GetFrameCount(), 5) << "no second contacts page";
}

TEST_F(PageClasses, TheirToolAndOutlookButtonsAreEnabled)
{
    for (int index : {0, 6, 7})
        EXPECT_TRUE(main->KvToolBar1->Buttons().GetItem(index)->Enabled()) << index;
    for (TKvSpeedButton* button : {main->KvSpeedButton1, main->KvSpeedButton6, main->KvSpeedButton7,
                                   main->KvSpeedButton4, main->KvSpeedButton11})
        EXPECT_TRUE(button->Enabled()) << button->Name().toStdString();
}

} // namespace
