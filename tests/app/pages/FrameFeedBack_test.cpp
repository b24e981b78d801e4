// The customer feedback page over a keyed copy of the ready-made database: unsolved records in red, the solved box
// and the person across new records, what the page says and asks, and its company delete.
#include "KvPagesTest.h"

#include "FrameFeedBack.h"
#include "KvCheckBox.h"
#include "KvFrmAddGdInfo.h"

namespace {

using kvtest::Click;
using kvtest::TypeInto;
using Table = std::vector<std::vector<std::string>>;

// Each test starts from two companies and three feedback records. Company 1 has 李四's unsolved
// record and 王五's solved one. Company 2 has 赵六's unsolved record.
class FeedbackPage : public kvtest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // The feedback rows below name companies by ID 1 and 2, so these two inserts must come
        // first and receive keys 1 and 2 in insert order. The feedback rows then take MxNo 1 to 3
        // in their own order, so MxNo=1 is 李四's record.
        Exec("insert into KvT1_FeedBack (CompName) values ('甲公司'), ('乙公司')");
        Exec("insert into KvT1_FeedBackMx (ID, FeedBackDate, BackHour, FeedBackPeople, FeedBackDes, FeedBackSolve) "
             "values (1, '2024-03-02 00:00:00', 9, '李四', '屏幕坏了', 0), "
             "(1, '2024-03-03 00:00:00', 10, '王五', '已换新', 1), (2, '2024-03-04 00:00:00', 11, '赵六', '慢', 0)");
    }
    // The page is kept in `page` so that RedPixels and ClickCheckBox can reach its controls. Call
    // this before either helper, since `page` starts as nullptr.
    TFramFeedBack* OpenPage() { return page = Open<TFramFeedBack>(QStringLiteral("客户反馈")); }

    // Queues one scripted answer for each box expected, runs act and returns the texts of the
    // boxes shown, in order. An empty buttons list that returns an empty vector checks that act
    // shows no box at all.
    std::vector<QString> Answering(const std::vector<TMsgDlgBtn>& buttons, const std::function<void()>& act)
    {
        kvtest::ModalScript script;
        for (TMsgDlgBtn button : buttons)
            script.Box(button);
        script.Run(act);
        return script.boxTexts;
    }
    // The red pixels of a record's first cell as the window shows it now.
    int RedPixels(int recNo, const QString& shotName)
    {
        // Pumping first lets pending repaints land, so the shot shows the grid's current colouring
        // rather than the one before the last action.
        kvtest::Pump(20);
        const QImage shot = kvtest::RenderToPng(window, shotName);
        TDBGridEh* grid = page->KvDbGrid1->GetGrid();
        // CellRect is in grid coordinates while the shot covers the whole window, so each pixel is
        // offset by the grid's origin within the window.
        const QPoint origin = grid->mapTo(window, QPoint(0, 0));
        const TRect cell = grid->CellRect(2, recNo);
        int count = 0;
        for (int y = cell.Top; y < cell.Bottom; ++y)
            for (int x = cell.Left; x < cell.Right; ++x) {
                const QRgb p = shot.pixel(origin.x() + x, origin.y() + y);
                // A pixel counts as red when red is above 180 and both green and blue are below
                // 80. For example, (200, 30, 30) counts and (200, 120, 120) does not. The bool
                // adds as 0 or 1.
                count += qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
            }
        return count;
    }
    // Uses a real mouse event at x 8, mid-height, rather than a setter, so the box's enabled state
    // decides whether the click takes effect.
    void ClickCheckBox() { kvtest::MouseClick(page->KvCheckBox1, TPoint(8, page->KvCheckBox1->Height() / 2)); }

    TFramFeedBack* page = nullptr;
};

// Record 1 (李四, solved 0) is drawn red and record 2 (王五, solved 1) is not. After record 1 is
// edited, ticked and saved, the stored FeedBackSolve becomes 1 and a new shot of that cell has no
// red.
TEST_F(FeedbackPage, UnsolvedRecordsAreRedUntilCheckedAndSaved)
{
    OpenPage();
    EXPECT_GT(RedPixels(1, "feedback-page"), 0) << "李四's is not solved";
    EXPECT_EQ(RedPixels(2, "feedback-page"), 0) << "王五's is";
    // The box only takes clicks while a record is being edited, so Edit must come before the
    // click.
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kEditRecordButton);
    EXPECT_FALSE(page->KvCheckBox1->Checked());
    ClickCheckBox();
    ASSERT_TRUE(page->KvCheckBox1->Checked());
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton);
    EXPECT_EQ(Rows("select FeedBackSolve from KvT1_FeedBackMx where MxNo=1"), Table{{"1"}});
    EXPECT_EQ(RedPixels(1, "feedback-page-solved"), 0);
}

// The grid opens on record 1, which is unsolved, so the box is clear. Row 2 loads 王五's solved
// state, person and description into the editors, and going back to row 1 clears the box again.
TEST_F(FeedbackPage, MovingToARecordShowsItsSolvedState)
{
    OpenPage();
    EXPECT_FALSE(page->KvCheckBox1->Checked());
    kvtest::ClickGridRow(page->KvDbGrid1, 2);
    EXPECT_TRUE(page->KvCheckBox1->Checked());
    EXPECT_EQ(page->EdtPeople->Text(), QStringLiteral("王五"));
    EXPECT_EQ(page->KvMemo2->Memo()->Text(), QStringLiteral("已换新"));
    kvtest::ClickGridRow(page->KvDbGrid1, 1);
    EXPECT_FALSE(page->KvCheckBox1->Checked());
}

// With no add or edit in progress, the box and the person field are disabled and a click leaves
// the loaded state alone. Edit enables both, and Save disables the box again.
TEST_F(FeedbackPage, TheSolvedBoxTakesClicksOnlyWhileARecordIsAddedOrEdited)
{
    OpenPage();
    kvtest::ClickGridRow(page->KvDbGrid1, 2);
    EXPECT_FALSE(page->KvCheckBox1->Enabled());
    EXPECT_FALSE(page->EdtPeople->Enabled());
    ClickCheckBox();
    EXPECT_TRUE(page->KvCheckBox1->Checked()) << "a click on the idle box changes nothing";
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kEditRecordButton);
    EXPECT_TRUE(page->KvCheckBox1->Enabled());
    EXPECT_TRUE(page->EdtPeople->Enabled());
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton);
    EXPECT_FALSE(page->KvCheckBox1->Enabled());
}

// Add clears the solved box and the description but keeps the person from the record shown before.
// The saved row takes ID 1 because row 2 belongs to company 1. Its BackHour is 8 without the hour
// being touched, so 8 is what a new record starts with.
TEST_F(FeedbackPage, ANewRecordIsUnsolvedAndKeepsThePerson)
{
    OpenPage();
    kvtest::ClickGridRow(page->KvDbGrid1, 2);
    ASSERT_TRUE(page->KvCheckBox1->Checked());
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kAddRecordButton);
    EXPECT_FALSE(page->KvCheckBox1->Checked());
    EXPECT_EQ(page->EdtPeople->Text(), QStringLiteral("王五"));
    EXPECT_TRUE(page->KvMemo2->Memo()->Text().isEmpty());
    TypeInto(page->KvMemo2, QStringLiteral("又坏了"));
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton);
    EXPECT_EQ(Rows("select ID, BackHour, FeedBackPeople, FeedBackDes, FeedBackSolve from KvT1_FeedBackMx "
                   "where FeedBackDes='又坏了'"),
              (Table{{"1", "8", "王五", "又坏了", "0"}}));
}

// With both tables empty, the company delete (ToolBar1 button 1) shows no box at all. Add on the
// record toolbar shows one box, answered OK.
TEST_F(FeedbackPage, WithoutCompaniesDeleteAsksNothingAndAddingSaysSo)
{
    Exec("delete from KvT1_FeedBackMx");
    Exec("delete from KvT1_FeedBack");
    OpenPage();
    EXPECT_TRUE(Answering({}, [&] { kvtest::ClickToolButton(page->KvToolBar1, 1); }).empty());
    EXPECT_EQ(Answering({mbOK}, [&] { kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kAddRecordButton); }),
              std::vector<QString>{QStringLiteral("没有任何公司信息能够添加反馈！")});
}

// Yes to the confirmation removes 甲公司 (ID 1) together with both of its feedback records. Only 赵六's
// record under ID 2 and 乙公司 remain.
TEST_F(FeedbackPage, DeletingACompanyTakesItsFeedbackWithIt)
{
    OpenPage();
    EXPECT_EQ(Answering({mbYes}, [&] { kvtest::ClickToolButton(page->KvToolBar1, 1); }),
              std::vector<QString>{QStringLiteral("确实要删除本条记录吗？这将删除本信息的所有跟单信息！")});
    EXPECT_EQ(Rows("select ID, FeedBackPeople from KvT1_FeedBackMx"), (Table{{"2", "赵六"}}));
    EXPECT_EQ(Rows("select CompName from KvT1_FeedBack"), Table{{"乙公司"}});
}

// ToolBar1 button 0 opens the company dialog, and KvSpeedButton1 accepts it. The new company takes
// key 3 after the two from SetUp, the page's query moves onto it, and button 0's hint is checked.
TEST_F(FeedbackPage, TheCompanyDialogAddsWithItsOwnCaption)
{
    OpenPage();
    kvtest::ModalScript script;
    // The handler runs while the dialog is shown modally, so the render captures the dialog still
    // open with the typed name.
    script.On<TFrmGDInfo>([](TFrmGDInfo* f) {
        EXPECT_EQ(f->Caption(), QStringLiteral("添加跟单信息"));
        TypeInto(f->EdtCompName, QStringLiteral("丙公司"));
        kvtest::RenderToPng(f, "company-dialog");
        Click(f->KvSpeedButton1);
    });
    script.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, 0); });
    EXPECT_EQ(Rows("select ID, CompName from KvT1_FeedBack where CompName='丙公司'"), (Table{{"3", "丙公司"}}));
    EXPECT_EQ(page->QueryFeedBack->FieldByName("ID").AsInteger(), 3);
    EXPECT_EQ(page->KvToolBar1->Buttons().GetItem(0)->Hint(), QStringLiteral("添加公司信息"));
}

} // namespace
