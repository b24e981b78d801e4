// The follow-ups page and the company dialog over a keyed copy of the ready-made database: companies added, edited and
// deleted through the dialog by real keys and clicks, records added, edited, saved and deleted, the failures that are
// caught and what they keep, and the lead page's entry points.
#include "KvPagesTest.h"

#include <cmath>

#include "FrameGd.h"
#include "KvFrmAddGdInfo.h"
#include "KvSkinCalendar.h"
#include "SysUtils.h"

namespace {

using kvtest::ChooseItem;
using kvtest::Click;
using kvtest::TypeInto;
using Table = std::vector<std::vector<std::string>>;

// Today at midnight in the stored text form "yyyy-mm-dd 00:00:00", which is how a new record's
// DJRq is compared.
std::string Today()
{
    return kv::FormatDateTime(QStringLiteral("yyyy-mm-dd"), kv::Now()).toStdString() + " 00:00:00";
}

// ACME is DJID 1 and 乙公司 is DJID 2. ACME has records at hours 9 and 7, and 乙公司 has one at hour 15.
// The records take MxNo 1 to 3 in insert order, and the edit and delete tests rely on that.
class FollowUpsPage : public kvtest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        Exec("insert into KvT1_GDInfo (CompName, AddRess, Contact) values ('ACME', '北京', '张三')");
        Exec("insert into KvT1_GDInfo (CompName, AddRess, Contact) values ('乙公司', '上海', '李四')");
        Exec("insert into KvT1_GDInfoMx (DJID, DJRq, GDHour, InfoDes, GDResult) values "
             "(1, '2024-03-05 00:00:00', 9, '第一次', '好'), (1, '2024-03-06 00:00:00', 7, '早上', '等'), "
             "(2, '2024-04-01 00:00:00', 15, '乙的', '无')");
    }
    TFramGD* OpenPage() { return page = Open<TFramGD>(QStringLiteral("业务跟随")); }

    // Adds a company through the dialog; Answers runs on each message box the dialog shows.
    void AddCompany(const QString& name, const std::vector<TMsgDlgBtn>& boxes = {}, bool cancelAtEnd = false)
    {
        // The first dialog step fills every field and accepts with KvSpeedButton1. Each entry in
        // boxes then answers one message box, and cancelAtEnd adds a further dialog step that
        // clicks KvSpeedButton2.
        kvtest::ModalScript script;
        script.On<TFrmGDInfo>([&](TFrmGDInfo* f) {
            EXPECT_EQ(f->Caption(), QStringLiteral("添加跟单信息"));
            TypeInto(f->EdtCompName, name);
            TypeInto(f->EdtAddress, QStringLiteral("地址"));
            TypeInto(f->EdtYb, "100000");
            TypeInto(f->EdtPhone, "010-1");
            TypeInto(f->EdtContact, QStringLiteral("王五"));
            TypeInto(f->MemRemark, QStringLiteral("备注"));
            Click(f->KvSpeedButton1);
            // Only when a refusal is expected: posted events are let through so the refusal can
            // happen. dialogStillOpen then records that the dialog is visible with no modal
            // result. A failed ASSERT here only leaves the lambda.
            if (!boxes.empty() || cancelAtEnd) {
                ASSERT_TRUE(kvtest::PassPostedEvents());
                dialogStillOpen = f->isVisible() && f->ModalResult() == mrNone;
            }
        });
        for (TMsgDlgBtn button : boxes)
            script.Box(button);
        if (cancelAtEnd)
            script.On<TFrmGDInfo>([](TFrmGDInfo* f) { Click(f->KvSpeedButton2); });
        // ToolBar1 button 0 opens the add dialog. The script drives it modally, and the box texts
        // it collected are kept in boxTexts for the caller.
        script.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, 0); });
        boxTexts = script.boxTexts;
    }
    // Runs a click while answering the message boxes it shows.
    std::vector<QString> Answering(const std::vector<TMsgDlgBtn>& buttons, const std::function<void()>& act)
    {
        kvtest::ModalScript script;
        for (TMsgDlgBtn button : buttons)
            script.Box(button);
        script.Run(act);
        return script.boxTexts;
    }
    // Reads the field from each record by 1-based position. An inactive dataset gives an empty
    // vector.
    std::vector<std::string> Listed(TDataSet& dataSet, const char* field) const
    {
        std::vector<std::string> values;
        if (dataSet.Active())
            for (int rec = 1; rec <= dataSet.RecordCount(); ++rec)
                values.push_back(dataSet.FieldByName(field).AsStringAt(rec));
        return values;
    }
    // Returns the text of the selected hour, or an empty string when no item is selected (index
    // -1). That is how a stored hour outside the list is shown.
    QString HourShown() const
    {
        const int index = page->KvSkinCombobox1->GetItemIndex();
        return index < 0 ? QString() : page->KvSkinCombobox1->Items()[index];
    }

    TFramGD* page = nullptr;
    // Box texts from the last AddCompany call.
    std::vector<QString> boxTexts;
    // Set only by an AddCompany call that expects boxes or cancels; otherwise it stays false.
    bool dialogStillOpen = false;
};

// On opening, ACME is current and its two records are listed. The date, hour and both memos stay
// disabled until Add or Edit. The first record's description and hour 9 are shown, and the hour
// box holds 16 items.
TEST_F(FollowUpsPage, OpensWithTheFirstCompanysRecordsAndTheEditorIdle)
{
    OpenPage();
    EXPECT_EQ(Listed(*page->QueryGD, "CompName"), (std::vector<std::string>{"ACME", "乙公司"}));
    EXPECT_EQ(Listed(*page->QueryGDMX, "InfoDes"), (std::vector<std::string>{"第一次", "早上"}));
    for (TControl* control : std::initializer_list<TControl*>{page->KvDateEdit1, page->KvSkinCombobox1,
                                                              page->KvMemo1, page->KvMemo2})
        EXPECT_FALSE(control->Enabled()) << control->Name().toStdString();
    EXPECT_EQ(page->KvMemo1->Memo()->Text(), QStringLiteral("第一次"));
    EXPECT_EQ(HourShown(), "9");
    EXPECT_EQ(page->KvSkinCombobox1->Items().Count(), 16);
    kvtest::RenderToPng(window, "follow-ups-page");
}

// Row 2 of the company grid is 乙公司. Its single record loads, with result 无 and hour 15.
TEST_F(FollowUpsPage, ClickingACompanyLoadsItsRecords)
{
    OpenPage();
    kvtest::ClickGridRow(page->KvDbGrid2, 2);
    EXPECT_EQ(Listed(*page->QueryGDMX, "InfoDes"), std::vector<std::string>{"乙的"});
    EXPECT_EQ(page->KvMemo2->Memo()->Text(), QStringLiteral("无"));
    EXPECT_EQ(HourShown(), "15");
}

// ACME's second record has hour 7, which is outside the box's items, so no item is selected while
// the description still shows.
TEST_F(FollowUpsPage, ARecordWhoseHourIsOutsideTheBoxShowsNoHour)
{
    OpenPage();
    kvtest::ClickGridRow(page->KvDbGrid1, 2);
    EXPECT_EQ(page->KvMemo1->Memo()->Text(), QStringLiteral("早上"));
    EXPECT_EQ(page->KvSkinCombobox1->GetItemIndex(), -1);
}

// ---- companies

TEST_F(FollowUpsPage, ANewCompanyGetsItsKeyAndBecomesCurrent)
{
    // The name contains a space and double quotes, and it is stored exactly as typed. The row
    // takes DJID 3 after the two from SetUp and becomes current. Its record query is open and
    // empty, and ScrollHold ends false.
    OpenPage();
    AddCompany(QStringLiteral("丙公司 \"三\""));
    EXPECT_EQ(Rows("select DJID, CompName, AddRess, Yb, PhoneNum, Contact, Remark from KvT1_GDInfo where DJID=3"),
              (Table{{"3", "丙公司 \"三\"", "地址", "100000", "010-1", "王五", "备注"}}));
    EXPECT_EQ(page->QueryGD->FieldByName("DJID").AsInteger(), 3);
    EXPECT_EQ(page->QueryGD->FieldByName("CompName").AsString(), "丙公司 \"三\"");
    EXPECT_TRUE(page->QueryGDMX->Active());
    EXPECT_TRUE(page->QueryGDMX->IsEmpty()) << "the new company's records";
    EXPECT_FALSE(page->ScrollHold);
}

// One name case: a label for the test name, the text typed as UTF-8, and whether the dialog
// refuses it.
struct NameRow {
    const char* name;
    const char* typed; // UTF-8
    bool refused;
};
void PrintTo(const NameRow& row, std::ostream* os) { *os << row.name; }

class CompanyNames : public FollowUpsPage, public ::testing::WithParamInterface<NameRow> {};

// A refused name shows one box, keeps the dialog open until it is cancelled, and leaves two
// companies. ACME and " ACME " are both taken, three spaces count as empty, and "acme" is
// accepted. So names are compared after trimming spaces and with case kept.
TEST_P(CompanyNames, TheDialogRefusesATakenOrEmptyName)
{
    OpenPage();
    const NameRow row = GetParam();
    if (row.refused) {
        AddCompany(QString::fromUtf8(row.typed), {mbOK}, true);
        EXPECT_TRUE(dialogStillOpen);
        ASSERT_EQ(boxTexts.size(), 1u);
        // find_first_not_of(' ') returns npos only for a string of spaces, which selects the
        // empty-name text; any other refusal expects the duplicate text.
        EXPECT_EQ(boxTexts[0], std::string(row.typed).find_first_not_of(' ') == std::string::npos
                                   ? QStringLiteral("请指定一个有效的公司名称")
                                   : QStringLiteral("指定的公司已经存在"));
        EXPECT_EQ(Rows("select count(*) from KvT1_GDInfo")[0][0], "2");
    } else {
        AddCompany(QString::fromUtf8(row.typed));
        // The count matches the exact stored text, so "acme" sits beside ACME as its own company.
        EXPECT_EQ(Rows("select count(*) from KvT1_GDInfo where CompName=?", {std::string(row.typed)})[0][0], "1");
    }
}

INSTANTIATE_TEST_SUITE_P(Add, CompanyNames,
                         ::testing::Values(NameRow{"SameName", "ACME", true}, NameRow{"Padded", " ACME ", true},
                                           NameRow{"Blanks", "   ", true}, NameRow{"OtherCase", "acme", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ToolBar1 button 2 opens the edit dialog filled from ACME. Renaming it to 乙公司 is refused with one
// box, and the dialog stays open for the second step. That step restores ACME and adds a phone,
// and ACME's own name passes the duplicate check. Only ACME's row changes, and 乙公司's phone stays
// NULL, which Rows shows as <null>.
TEST_F(FollowUpsPage, EditingRefusesAnotherCompanysNameAndTakesItsOwn)
{
    OpenPage();
    kvtest::ModalScript refused;
    refused.On<TFrmGDInfo>([](TFrmGDInfo* f) {
        EXPECT_EQ(f->Caption(), QStringLiteral("修改跟单信息"));
        EXPECT_EQ(f->EdtCompName->Text(), "ACME");
        EXPECT_EQ(f->EdtAddress->Text(), QStringLiteral("北京"));
        EXPECT_EQ(f->EdtContact->Text(), QStringLiteral("张三"));
        // TypeInto adds to what a field already holds (AnEditKeepsTheRecordsDate relies on that),
        // so the name is cleared first.
        f->EdtCompName->SetText(QString());
        TypeInto(f->EdtCompName, QStringLiteral("乙公司"));
        Click(f->KvSpeedButton1);
    });
    refused.Box(mbOK);
    refused.On<TFrmGDInfo>([](TFrmGDInfo* f) {
        f->EdtCompName->SetText(QString());
        TypeInto(f->EdtCompName, "ACME");
        TypeInto(f->EdtPhone, "123");
        Click(f->KvSpeedButton1);
    });
    refused.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, 2); });
    EXPECT_EQ(refused.boxTexts, std::vector<QString>{QStringLiteral("指定的公司已经存在")});
    EXPECT_EQ(Rows("select CompName, PhoneNum from KvT1_GDInfo order by DJID"),
              (Table{{"ACME", "123"}, {"乙公司", "<null>"}}));
}

// Yes deletes ACME and both of its records. 乙公司 becomes current and its record is reloaded.
TEST_F(FollowUpsPage, DeletingACompanyTakesItsRecordsWithIt)
{
    OpenPage();
    const auto texts = Answering({mbYes}, [&] { kvtest::ClickToolButton(page->KvToolBar1, 1); });
    EXPECT_EQ(texts, std::vector<QString>{QStringLiteral("确实要删除本条记录吗？这将删除本信息的所有跟单信息！")});
    EXPECT_EQ(Rows("select DJID from KvT1_GDInfo"), Table{{"2"}});
    EXPECT_EQ(Rows("select DJID, InfoDes from KvT1_GDInfoMx"), (Table{{"2", "乙的"}}));
    EXPECT_EQ(Listed(*page->QueryGDMX, "InfoDes"), std::vector<std::string>{"乙的"}) << "the next company's";
}

// The trigger aborts the company delete. The second box carries the error prefix and the
// database's message. ACME's two records are still stored, so its records do not go without it.
// The page still lists both companies and ACME's records.
TEST_F(FollowUpsPage, ACompanyDeleteThatFailsLeavesItsRecords)
{
    Exec("create trigger NoDelete before delete on KvT1_GDInfo begin select raise(abort, 'refused by trigger'); end");
    OpenPage();
    const auto texts = Answering({mbYes, mbOK}, [&] { kvtest::ClickToolButton(page->KvToolBar1, 1); });
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("删除出错："))) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains("refused by trigger")) << texts[1].toStdString();
    EXPECT_EQ(Rows("select count(*) from KvT1_GDInfoMx where DJID=1")[0][0], "2");
    EXPECT_EQ(Rows("select count(*) from KvT1_GDInfo")[0][0], "2");
    EXPECT_EQ(page->QueryGD->RecordCount(), 2);
    EXPECT_EQ(Listed(*page->QueryGDMX, "InfoDes"), (std::vector<std::string>{"第一次", "早上"}));
}

// A deferred constraint lets both deletes pass and refuses the commit: both stay, and the list shows the company.
TEST_F(FollowUpsPage, ACompanyDeleteWhoseCommitFailsLeavesBoth)
{
    // Orders refers to company 1 with a deferred check, so deleting company 1 passes at the
    // statement and is refused only at commit.
    Exec("create table Orders (DJID integer references KvT1_GDInfo (DJID) deferrable initially deferred)");
    Exec("insert into Orders values (1)");
    OpenPage();
    dm->DbConnection.ExecuteDirect("pragma foreign_keys = on");
    const auto texts = Answering({mbYes, mbOK}, [&] { kvtest::ClickToolButton(page->KvToolBar1, 1); });
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("删除出错："))) << texts[1].toStdString();
    EXPECT_EQ(Rows("select count(*) from KvT1_GDInfoMx where DJID=1")[0][0], "2");
    EXPECT_EQ(Rows("select count(*) from KvT1_GDInfo")[0][0], "2");
    // After the refused commit, the list still shows both companies and the detail query still
    // matches the current company's key.
    EXPECT_EQ(Listed(*page->QueryGD, "CompName"), (std::vector<std::string>{"ACME", "乙公司"}));
    ASSERT_FALSE(page->QueryGDMX->IsEmpty());
    EXPECT_EQ(page->QueryGDMX->FieldByName("DJID").AsInteger(), page->QueryGD->FieldByName("DJID").AsInteger())
        << "the records shown are the current company's";
    dm->DbConnection.ExecuteDirect("begin"); // no transaction is left open
    dm->DbConnection.ExecuteDirect("rollback");
}

// With both tables empty, the confirmation is still asked, and Yes leads to a second box with the
// error prefix.
TEST_F(FollowUpsPage, DeletingWithNoCompanyReportsTheFailure)
{
    Exec("delete from KvT1_GDInfoMx");
    Exec("delete from KvT1_GDInfo");
    OpenPage();
    const auto texts = Answering({mbYes, mbOK}, [&] { kvtest::ClickToolButton(page->KvToolBar1, 1); });
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("删除出错："))) << texts[1].toStdString();
}

// With no companies, the company edit and ToolBar2 button 0 each show one box and open nothing.
TEST_F(FollowUpsPage, EditingWithNoCompanySaysSo)
{
    Exec("delete from KvT1_GDInfo");
    OpenPage();
    EXPECT_EQ(Answering({mbOK}, [&] { kvtest::ClickToolButton(page->KvToolBar1, 2); }),
              std::vector<QString>{QStringLiteral("没有任何记录可修改")});
    EXPECT_EQ(Answering({mbOK}, [&] { kvtest::ClickToolButton(page->KvToolBar2, 0); }),
              std::vector<QString>{QStringLiteral("没有任何公司信息可供跟单")});
}

// ---- records

TEST_F(FollowUpsPage, ANewRecordCarriesTheCompanyTheHourAndTheDate)
{
    // After 乙公司 is chosen and Add is pressed, the editors are enabled, the description is empty
    // and the hour starts at 8. Item 3 is 11, so the row is saved with DJID 2, today's date at
    // midnight and hour 11. The apostrophe in the description is stored as typed, and the rows are
    // ordered by MxNo, with the new one last.
    OpenPage();
    kvtest::ClickGridRow(page->KvDbGrid2, 2);
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kAddRecordButton);
    EXPECT_TRUE(page->Adding());
    EXPECT_TRUE(page->KvMemo1->Enabled());
    EXPECT_TRUE(page->KvMemo1->Memo()->Text().isEmpty());
    EXPECT_EQ(HourShown(), "8");
    ChooseItem(page->KvSkinCombobox1, 3);
    TypeInto(page->KvMemo1, QStringLiteral("电话'联系"));
    TypeInto(page->KvMemo2, QStringLiteral("有意向"));
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton);
    EXPECT_FALSE(page->Adding());
    EXPECT_FALSE(page->KvMemo1->Enabled());
    EXPECT_EQ(Rows("select DJID, DJRq, GDHour, InfoDes, GDResult from KvT1_GDInfoMx where DJID=2 order by MxNo"),
              (Table{{"2", "2024-04-01 00:00:00", "15", "乙的", "无"}, {"2", Today(), "11", "电话'联系", "有意向"}}));
    kvtest::RenderToPng(window, "follow-ups-page-saved");
}

// The drop-down opens and closes with clicks at the centre of ButtonRect. It shows all 16 hours
// without a scroll bar, at 16 rows × 17 pixels + 2 = 274 pixels high.
TEST_F(FollowUpsPage, TheHourListShowsEveryHourWithoutABar)
{
    OpenPage();
    kvtest::ClickGridRow(page->KvDbGrid2, 2);
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kAddRecordButton);
    TKvSkinCombobox* box = page->KvSkinCombobox1;
    const TRect b = box->ButtonRect();
    kvtest::MouseClick(box, TPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
    ASSERT_TRUE(box->List()->Visible());
    EXPECT_EQ(box->List()->RowCount(), 16);
    EXPECT_EQ(box->List()->Height(), 16 * 17 + 2);
    EXPECT_FALSE(box->List()->VertScrollBar()->Visible());
    EXPECT_FALSE(box->List()->HorzScrollBar()->Visible());
    kvtest::RenderToPng(box->List(), "follow-ups-hour-list");
    kvtest::MouseClick(box, TPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
    EXPECT_FALSE(box->List()->Visible());
}

// Edit keeps the stored date of 2024-03-05. Typing adds to the result, so 好 becomes 好，已签, and hour
// 9 is saved unchanged.
TEST_F(FollowUpsPage, AnEditKeepsTheRecordsDate)
{
    OpenPage();
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kEditRecordButton);
    EXPECT_TRUE(page->Editing());
    EXPECT_EQ(kv::FormatDateTime(QStringLiteral("yyyy-mm-dd"), page->KvDateEdit1->GetDate()),
              QStringLiteral("2024-03-05"));
    TypeInto(page->KvMemo2, QStringLiteral("，已签"));
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton);
    EXPECT_EQ(Rows("select DJRq, GDHour, GDResult from KvT1_GDInfoMx where MxNo=1"),
              (Table{{"2024-03-05 00:00:00", "9", "好，已签"}}));
}

// Saving with no hour selected shows one box with the save error prefix. The page stays in edit
// mode with its editors enabled, the dataset is back in browse with nothing half-posted, and the
// stored hour is still 7.
TEST_F(FollowUpsPage, AnEmptyHourBoxIsReportedAndKeepsTheFlags)
{
    OpenPage();
    kvtest::ClickGridRow(page->KvDbGrid1, 2); // hour 7: none shown
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kEditRecordButton);
    const auto texts =
        Answering({mbOK}, [&] { kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton); });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("提交发生错误："))) << texts[0].toStdString();
    EXPECT_TRUE(page->Editing());
    EXPECT_TRUE(page->KvMemo1->Enabled());
    EXPECT_EQ(page->QueryGDMX->State(), dsBrowse) << "nothing half-made";
    EXPECT_EQ(Rows("select GDHour from KvT1_GDInfoMx where MxNo=2"), Table{{"7"}});
}

// A record keeps the company it was begun for, whichever company is selected when it is saved: the page goes back
// to that company and saves it there.
TEST_F(FollowUpsPage, ANewRecordIsSavedForTheCompanyItWasBegunFor)
{
    // The record is begun on ACME. Moving to 乙公司 keeps the typed text, and Save stores the record
    // under DJID 1. 乙公司 keeps its single record, and the page ends on ACME again.
    OpenPage();
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kAddRecordButton);
    TypeInto(page->KvMemo1, QStringLiteral("给ACME的"));
    kvtest::ClickGridRow(page->KvDbGrid2, 2);
    ASSERT_EQ(page->QueryGD->FieldByName("CompName").AsString(), "乙公司");
    EXPECT_EQ(page->KvMemo1->Memo()->Text(), QStringLiteral("给ACME的")) << "the text being written stays";
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton);
    EXPECT_FALSE(page->Adding());
    EXPECT_EQ(Rows("select DJID from KvT1_GDInfoMx where InfoDes='给ACME的'"), Table{{"1"}});
    EXPECT_EQ(Rows("select count(*) from KvT1_GDInfoMx where DJID=2"), Table{{"1"}});
    EXPECT_EQ(page->QueryGD->FieldByName("CompName").AsString(), "ACME") << "the page shows where it went";
}

// The edit is begun on MxNo 1. Moving to 乙公司 does not load 乙公司's record into the editors. Save
// writes MxNo 1 only and leaves MxNo 3 as it was.
TEST_F(FollowUpsPage, AnEditedRecordIsSavedOverTheRecordItWasBegunFor)
{
    OpenPage();
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kEditRecordButton);
    TypeInto(page->KvMemo2, QStringLiteral("，已签"));
    kvtest::ClickGridRow(page->KvDbGrid2, 2);
    EXPECT_EQ(page->KvMemo2->Memo()->Text(), QStringLiteral("好，已签")) << "another company's record does not show";
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton);
    EXPECT_FALSE(page->Editing());
    EXPECT_EQ(Rows("select DJID, GDResult from KvT1_GDInfoMx where MxNo=1"), (Table{{"1", "好，已签"}}));
    EXPECT_EQ(Rows("select DJID, InfoDes, GDResult from KvT1_GDInfoMx where MxNo=3"), (Table{{"2", "乙的", "无"}}));
}

// ACME is deleted behind the page, and the company list is refreshed while a record for ACME is
// being added. Save shows one box naming the missing company, stores nothing, and stays in adding
// mode so the text is kept.
TEST_F(FollowUpsPage, ARecordWhoseCompanyWentMeanwhileIsReportedAndNotSaved)
{
    OpenPage();
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kAddRecordButton);
    TypeInto(page->KvMemo1, QStringLiteral("无主"));
    kvtest::ClickGridRow(page->KvDbGrid2, 2);
    Exec("delete from KvT1_GDInfo where DJID=1");
    page->QueryGD->Refresh();
    const auto texts =
        Answering({mbOK}, [&] { kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton); });
    EXPECT_EQ(texts, std::vector<QString>{QStringLiteral("提交发生错误：这条记录所属的公司已不存在")});
    EXPECT_EQ(Rows("select count(*) from KvT1_GDInfoMx where InfoDes='无主'"), Table{{"0"}});
    EXPECT_TRUE(page->Adding()) << "the text stays for the user";
}

// The parameter is the answer given to the "save?" box.
class UnsavedRecord : public FollowUpsPage, public ::testing::WithParamInterface<TMsgDlgBtn> {};

// A save the database refuses leaves the record unposted; moving on asks whether to save it.
TEST_P(UnsavedRecord, MovingOnAsksAndYesPostsNoCancels)
{
    // The trigger makes the first save fail and leaves the dataset in dsInsert. With the trigger
    // dropped, moving to grid row 1 asks whether to save. Yes posts the record and No cancels it,
    // and either way the dataset ends in browse.
    Exec("create trigger NoInsert before insert on KvT1_GDInfoMx begin select raise(abort, 'full'); end");
    OpenPage();
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kAddRecordButton);
    TypeInto(page->KvMemo1, QStringLiteral("未存"));
    const auto failed =
        Answering({mbOK}, [&] { kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton); });
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].startsWith(QStringLiteral("提交发生错误：")));
    EXPECT_TRUE(page->Adding());
    ASSERT_EQ(page->QueryGDMX->State(), dsInsert);
    Exec("drop trigger NoInsert");
    const auto asked = Answering({GetParam()}, [&] { kvtest::ClickGridRow(page->KvDbGrid1, 1); });
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("数据未保存，保存吗？")});
    EXPECT_EQ(page->QueryGDMX->State(), dsBrowse);
    EXPECT_EQ(Rows("select count(*) from KvT1_GDInfoMx where InfoDes='未存'")[0][0], GetParam() == mbYes ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(Answers, UnsavedRecord, ::testing::Values(mbYes, mbNo),
                         [](const auto& info) { return std::string(info.param == mbYes ? "Yes" : "No"); });

// The failed save leaves nothing stored, so the second save, after the trigger is dropped, makes
// exactly one row.
TEST_F(FollowUpsPage, ASaveAfterAFailedOneMakesOneRecord)
{
    Exec("create trigger NoInsert before insert on KvT1_GDInfoMx begin select raise(abort, 'full'); end");
    OpenPage();
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kAddRecordButton);
    TypeInto(page->KvMemo1, QStringLiteral("再存"));
    Answering({mbOK}, [&] { kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton); });
    Exec("drop trigger NoInsert");
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton);
    EXPECT_FALSE(page->Adding());
    EXPECT_EQ(Rows("select count(*) from KvT1_GDInfoMx where InfoDes='再存'")[0][0], "1");
}

// Yes removes the current record, MxNo 1 (第一次), and leaves ACME with only 早上.
TEST_F(FollowUpsPage, DeletingARecordAsksFirst)
{
    OpenPage();
    EXPECT_EQ(Answering({mbYes}, [&] { kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kDeleteRecordButton); }),
              std::vector<QString>{QStringLiteral("确实要删除本条记录吗？")});
    EXPECT_EQ(Rows("select InfoDes from KvT1_GDInfoMx where DJID=1"), Table{{"早上"}});
}

// ACME has no records, so Edit and Delete each show one box and the description memo stays empty.
TEST_F(FollowUpsPage, RecordButtonsWithoutARecordSaySo)
{
    Exec("delete from KvT1_GDInfoMx where DJID=1");
    OpenPage();
    EXPECT_EQ(Answering({mbOK}, [&] { kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kEditRecordButton); }),
              std::vector<QString>{QStringLiteral("没有任何记录可修改")});
    EXPECT_EQ(Answering({mbOK}, [&] { kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kDeleteRecordButton); }),
              std::vector<QString>{QStringLiteral("没有任何记录可删除")});
    EXPECT_TRUE(page->KvMemo1->Memo()->Text().isEmpty()) << "no record shown";
}

// ---- the lead page's entry points

TEST_F(FollowUpsPage, TheLeadPageFindsAppendsAndBeginsARecord)
{
    // LocateCompany returns true and moves the list when the name exists, and returns false
    // without moving otherwise. AppendCompany returns the new key 3 and makes that company current
    // with no records. BeginRecord enters adding mode just as Add does, and Save stores the record
    // under key 3.
    OpenPage();
    EXPECT_TRUE(page->LocateCompany(QStringLiteral("乙公司")));
    EXPECT_EQ(Listed(*page->QueryGDMX, "InfoDes"), std::vector<std::string>{"乙的"});
    EXPECT_FALSE(page->LocateCompany(QStringLiteral("丁公司")));
    EXPECT_EQ(page->QueryGD->FieldByName("CompName").AsString(), "乙公司");
    const std::int64_t key = page->AppendCompany({QStringLiteral("丁公司"), QStringLiteral("广州")});
    EXPECT_EQ(key, 3);
    EXPECT_EQ(page->QueryGD->FieldByName("DJID").AsInteger(), 3);
    EXPECT_TRUE(page->QueryGDMX->IsEmpty());
    page->BeginRecord();
    EXPECT_TRUE(page->Adding());
    TypeInto(page->KvMemo1, QStringLiteral("商机"));
    kvtest::ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton);
    EXPECT_EQ(Rows("select DJID, InfoDes from KvT1_GDInfoMx where DJID=3"), (Table{{"3", "商机"}}));
}

TEST_F(FollowUpsPage, AFailedAppendLeavesTheListAsStored)
{
    // The trigger refuses any company insert, so AppendCompany must throw. The company list
    // returns to browse with its two stored rows, and ScrollHold ends false.
    Exec("create trigger NoCompany before insert on KvT1_GDInfo begin select raise(abort, 'no'); end");
    OpenPage();
    EXPECT_THROW(page->AppendCompany({QStringLiteral("戊公司")}), std::exception);
    EXPECT_EQ(page->QueryGD->State(), dsBrowse);
    EXPECT_EQ(page->QueryGD->RecordCount(), 2);
    EXPECT_FALSE(page->ScrollHold);
}

} // namespace
