// The lead database page over a keyed copy of the ready-made database with two provinces of our own (1 and 2, the
// second without cities) beside the shipped ones: the region tree's statements, the boxes of an empty region,
// adding, saving and deleting leads, by real clicks and keys.
#include "KvPagesTest.h"

#include "FrameGd.h"
#include "FrmMain.h"
#include "KvCurFuncLibs.h"
#include "KvCurFuncLibsForms.h"
#include "KvEdits.h"
#include "KvFrameBar.h"
#include "KvPageClasses.h"
#include "KvSjInfo.h"
#include "KvSkinCombobox.h"
#include "KvSpeedButton.h"
#include "KvStdSkinControl.h"
#include "KvToolBar.h"
#include "KvTreeView.h"

namespace {

using Names = std::vector<std::string>;

class LeadPage : public kvtest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        Exec("insert into KvT0_ChinaS (ID, Name) values (1, '测试省'), (2, '空省')");
        Exec("insert into KVT0_ChinaSMx (SID, Name, QH) values (1, '测试市', '0101'), (1, '测试二市', '0102')");
        Lead("甲公司", "1-0101");
        Lead("乙公司", "1-0102");
        Lead("丙公司", "11-110100");
        Lead("丁公司", "110100");
    }

    void Lead(const char* name, const char* region)
    {
        Exec("insert into KvT1_SjSC (CompName, Pym, SjSource, Address, Yb, PhoneNum, Remark, QH, Status) "
             "values (?, 'PYM', 1, '地址', '100000', '010-1', '备注', ?, 0)",
             {std::string(name), std::string(region)});
    }

    TFrameSjInfo* OpenPage()
    {
        page = Open<TFrameSjInfo>(QStringLiteral("商机资料"));
        return page;
    }

    TKvTreeNode* Root() { return page->KvTreeView1->Items().GetItem(0); }
    // The provinces in table order: 1, 2, then the shipped ones from 11.
    TKvTreeNode* Province(int index) { return Root()->GetItem(index); }

    void ClickNode(TKvTreeNode* node)
    {
        const TRect r = node->ItemRect;
        ASSERT_FALSE(r.IsEmpty()) << node->Text().toStdString();
        kvtest::MouseClick(page->KvTreeView1, TPoint(r.Right - 10, (r.Top + r.Bottom) / 2));
        ASSERT_EQ(page->KvTreeView1->Selected(), node);
    }
    void Expand(TKvTreeNode* node)
    {
        const TRect box = node->GetExpandRect();
        ASSERT_FALSE(box.IsEmpty());
        kvtest::MouseClick(page->KvTreeView1, TPoint((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2));
        ASSERT_TRUE(node->Expanded());
    }

    Names Listed()
    {
        Names names;
        for (int rec = 1; rec <= page->UniQuery1->RecordCount(); ++rec)
            names.push_back(page->UniQuery1->FieldByName("CompName").AsStringAt(rec));
        return names;
    }

    // Clicks a tool button while the script answers the boxes it shows.
    void Tool(int index, kvtest::ModalScript& script)
    {
        script.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, index); });
    }
    void Tool(int index)
    {
        kvtest::ModalScript script;
        Tool(index, script);
    }

    void ClickGridRow(int recNo) { kvtest::ClickGridRow(page->KvDbGrid1, recNo); }

    std::vector<std::vector<std::string>> Stored(const char* name)
    {
        return Rows("select CompName, Pym, SjSource, Address, Yb, PhoneNum, Remark, QH from KvT1_SjSC "
                    "where CompName = ?",
                    {std::string(name)});
    }

    TFrameSjInfo* page = nullptr;
};

TEST_F(LeadPage, OpensOnTheWholeCountry)
{
    OpenPage();
    EXPECT_EQ(page->KvTreeView1->Selected(), Root());
    EXPECT_EQ(Root()->Text(), QStringLiteral("全国"));
    EXPECT_TRUE(Root()->Expanded());
    EXPECT_EQ(Listed(), (Names{"甲公司", "乙公司", "丙公司", "丁公司"}));
    EXPECT_EQ(page->UniQuery1->SQL[1], "where 1=1");
    EXPECT_EQ(page->EdtName->Text(), QStringLiteral("甲公司"));
    EXPECT_EQ(page->CmbSjSource->Text(), QStringLiteral("别人介绍"));
    EXPECT_EQ(page->CmbMain->Text(), QStringLiteral("测试省"));
    EXPECT_EQ(page->CmbSmall->Text(), QStringLiteral("测试市"));
    EXPECT_EQ(page->CityCodes().front(), "0101");
    // The grid shows the source as the box does.
    const TColumnEh* source = page->KvDbGrid1->Columns().Items(4);
    ASSERT_EQ(source->FieldName(), "SjSource");
    EXPECT_EQ(source->DisplayText(QString::fromStdString(page->UniQuery1->FieldByName("SjSource").AsString())),
              QStringLiteral("别人介绍"));
    kvtest::RenderToPng(window, "lead_page");
}

TEST_F(LeadPage, AProvinceListsItsOwnLeadsOnly)
{
    OpenPage();
    ClickNode(Province(0));
    EXPECT_EQ(Listed(), (Names{"甲公司", "乙公司"}));
    ClickNode(Province(2));
    EXPECT_EQ(Province(2)->Text(), QStringLiteral("北京市"));
    EXPECT_EQ(Listed(), Names{"丙公司"});
}

TEST_F(LeadPage, ACityListsItsExactCode)
{
    OpenPage();
    Expand(Province(0));
    ClickNode(Province(0)->GetItem(1));
    EXPECT_EQ(Listed(), Names{"乙公司"});
    EXPECT_EQ(page->CmbMain->Text(), QStringLiteral("测试省"));
    EXPECT_EQ(page->CmbSmall->Text(), QStringLiteral("测试二市"));
}

TEST_F(LeadPage, AnEmptyRegionShowsItsProvinceAndFirstCity)
{
    OpenPage();
    ClickNode(Province(3)); // 天津市, no leads
    EXPECT_TRUE(page->UniQuery1->IsEmpty());
    EXPECT_EQ(page->CmbMain->Text(), QStringLiteral("天津市"));
    EXPECT_EQ(page->CmbSmall->Text(), QStringLiteral("天津市"));
    EXPECT_EQ(page->EdtName->Text(), QString());
    ClickNode(Province(4)); // 河北省, no leads
    EXPECT_EQ(page->CmbMain->Text(), QStringLiteral("河北省"));
    EXPECT_EQ(page->CmbSmall->Text(), QStringLiteral("石家庄市"));
}

TEST_F(LeadPage, AnEmptyCityShowsItself)
{
    OpenPage();
    Expand(Province(4));
    ClickNode(Province(4)->GetItem(2)); // 秦皇岛市
    EXPECT_EQ(page->CmbMain->Text(), QStringLiteral("河北省"));
    EXPECT_EQ(page->CmbSmall->Text(), QStringLiteral("秦皇岛市"));
}

TEST_F(LeadPage, ARegionWithoutHyphenIsLookedUpAsACityCode)
{
    OpenPage();
    ClickGridRow(4); // 丁公司 "110100"
    EXPECT_EQ(page->EdtName->Text(), QStringLiteral("丁公司"));
    EXPECT_EQ(page->CmbMain->GetItemIndex(), -1);
    EXPECT_EQ(page->CmbSmall->GetCount(), 0);
}

TEST_F(LeadPage, NewAndSaveStoreTheLeadWithItsInitialsAndRegion)
{
    OpenPage();
    ClickNode(Province(3)); // 天津市
    Tool(TFrameSjInfo::kNewButton);
    EXPECT_TRUE(page->Adding());
    EXPECT_EQ(page->UniQuery1->State(), dsInsert);
    kvtest::ReplaceText(page->EdtName, QStringLiteral("  天津新公司  "));
    kvtest::ReplaceText(page->EdtPhone, QStringLiteral("022-1"));
    kvtest::ModalScript script;
    script.Box(mbOK);
    Tool(TFrameSjInfo::kSaveButton, script);
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("保存成功！")});
    EXPECT_EQ(script.boxCaptions, std::vector<QString>{QStringLiteral("消息")});
    EXPECT_FALSE(page->Adding());
    const std::string initials = KvCurFuncLibs::GetPyInitials("天津新公司");
    EXPECT_FALSE(initials.empty());
    EXPECT_EQ(Stored("天津新公司"), (std::vector<std::vector<std::string>>{
                                        {"天津新公司", initials, "0", "", "", "022-1", "", "12-120100"}}));
}

TEST_F(LeadPage, SaveKeepsATypedCodeTrimmedAndChangesTheCurrentLead)
{
    OpenPage();
    ClickGridRow(2); // 乙公司
    kvtest::ReplaceText(page->EdtPym, QStringLiteral(" YGS "));
    kvtest::ModalScript script;
    script.Box(mbOK);
    Tool(TFrameSjInfo::kSaveButton, script);
    EXPECT_EQ(Stored("乙公司"), (std::vector<std::vector<std::string>>{
                                    {"乙公司", "YGS", "1", "地址", "100000", "010-1", "备注", "1-0102"}}));
    EXPECT_EQ(Rows("select count(*) from KvT1_SjSC"), (std::vector<std::vector<std::string>>{{"4"}}));
}

// After "保存" the code field shows the code the lead was stored with: the initials of the name when the field was
// left empty, a typed code trimmed.
TEST_F(LeadPage, SaveShowsTheStoredCodeInItsField)
{
    struct Case {
        const char* what;
        int gridRow;        // the lead edited in the whole country's list; 0: a new lead in 天津市
        QString name;       // typed over the name; empty keeps it
        QString code;       // typed over the code; empty clears it
        std::string stored; // the name the lead is stored under
        std::string pym;    // the code stored; empty: the initials of the name
    };
    const Case cases[] = {
        {"a new lead, its code left empty", 0, QStringLiteral("  天津新公司  "), QString(), "天津新公司", ""},
        {"a lead whose code is cleared", 2, QString(), QString(), "乙公司", ""},
        {"a typed code", 1, QString(), QStringLiteral(" JGS "), "甲公司", "JGS"},
    };
    OpenPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.gridRow == 0) {
            ClickNode(Province(3));
            Tool(TFrameSjInfo::kNewButton);
            ASSERT_TRUE(page->Adding());
        } else {
            ClickNode(Root());
            ClickGridRow(c.gridRow);
            ASSERT_EQ(page->EdtPym->Text(), QStringLiteral("PYM"));
        }
        if (!c.name.isEmpty())
            kvtest::ReplaceText(page->EdtName, c.name);
        kvtest::ReplaceText(page->EdtPym, c.code);
        if (c.code.isEmpty())
            kvtest::Key(window, Qt::Key_Delete);
        ASSERT_EQ(page->EdtPym->Text(), c.code);
        kvtest::ModalScript script;
        script.Box(mbOK);
        Tool(TFrameSjInfo::kSaveButton, script);
        ASSERT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("保存成功！")});
        const std::string pym = c.pym.empty() ? KvCurFuncLibs::GetPyInitials(c.stored) : c.pym;
        ASSERT_FALSE(pym.empty());
        const auto stored = Stored(c.stored.c_str());
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0][1], pym) << "the database row";
        EXPECT_EQ(page->EdtPym->Text().toStdString(), pym) << "the field";
        kvtest::RenderToPng(window, QStringLiteral("lead_page_saved_code_%1").arg(&c - cases));
    }
}

TEST_F(LeadPage, SaveWithABlankNameWritesNothing)
{
    OpenPage();
    ClickGridRow(1);
    kvtest::ReplaceText(page->EdtName, QStringLiteral("   "));
    kvtest::ModalScript script;
    script.Box(mbOK);
    Tool(TFrameSjInfo::kSaveButton, script);
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("请指定一个有效的公司名称")});
    EXPECT_EQ(Stored("甲公司").size(), 1u);
    EXPECT_EQ(page->UniQuery1->State(), dsBrowse);
}

TEST_F(LeadPage, NoRegionCanBeFormedWithoutACity)
{
    OpenPage();
    ClickNode(Province(1)); // 空省, no cities
    EXPECT_EQ(page->CmbMain->Text(), QStringLiteral("空省"));
    EXPECT_EQ(page->CmbSmall->GetCount(), 0);
    kvtest::ModalScript script;
    script.Box(mbOK);
    Tool(TFrameSjInfo::kNewButton, script);
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("请选择省份和城市")});
    EXPECT_FALSE(page->Adding());
    EXPECT_EQ(page->UniQuery1->State(), dsBrowse);
}

TEST_F(LeadPage, SaveWithoutARegionWritesNothing)
{
    OpenPage();
    ClickGridRow(4); // 丁公司 "110100": no province is selected
    kvtest::ReplaceText(page->EdtRemark, QStringLiteral("改"));
    kvtest::ModalScript script;
    script.Box(mbOK);
    Tool(TFrameSjInfo::kSaveButton, script);
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("请选择省份和城市")});
    EXPECT_EQ(Stored("丁公司").at(0).at(6), "备注");
    EXPECT_EQ(page->UniQuery1->State(), dsBrowse);
}

TEST_F(LeadPage, ARowDroppedByAScrollEndsAdding)
{
    OpenPage();
    Tool(TFrameSjInfo::kNewButton);
    ASSERT_TRUE(page->Adding());
    ClickGridRow(3); // the appended row is dropped; 丙公司 is current
    EXPECT_FALSE(page->Adding());
    EXPECT_EQ(page->EdtName->Text(), QStringLiteral("丙公司"));
    EXPECT_EQ(page->CmbMain->Text(), QStringLiteral("北京市"));
    kvtest::ReplaceText(page->EdtRemark, QStringLiteral("改"));
    kvtest::ModalScript script;
    script.Box(mbOK);
    Tool(TFrameSjInfo::kSaveButton, script);
    EXPECT_EQ(Rows("select count(*) from KvT1_SjSC"), (std::vector<std::vector<std::string>>{{"4"}}));
    EXPECT_EQ(Stored("丙公司").at(0).at(6), "改");
}

TEST_F(LeadPage, ARefreshDropsTheAppendedRow)
{
    OpenPage();
    Tool(TFrameSjInfo::kNewButton);
    Tool(TFrameSjInfo::kRefreshButton);
    EXPECT_FALSE(page->Adding());
    EXPECT_EQ(page->UniQuery1->RecordCount(), 4);
    // The place of the dropped row: the last lead, shown in the edits.
    EXPECT_EQ(page->EdtName->Text(), QStringLiteral("丁公司"));
}

TEST_F(LeadPage, DeleteAsksAndAnEmptyListSaysSo)
{
    OpenPage();
    ClickNode(Province(2)); // 北京市: 丙公司
    kvtest::ModalScript ask;
    ask.Box(mbYes);
    Tool(TFrameSjInfo::kDeleteButton, ask);
    EXPECT_EQ(ask.boxTexts, std::vector<QString>{QStringLiteral("确实要删除 “丙公司” 吗？")});
    EXPECT_EQ(ask.boxCaptions, std::vector<QString>{QStringLiteral("询问")});
    EXPECT_TRUE(Stored("丙公司").empty());
    EXPECT_TRUE(page->UniQuery1->IsEmpty());
    kvtest::ModalScript empty;
    empty.Box(mbOK);
    Tool(TFrameSjInfo::kDeleteButton, empty);
    EXPECT_EQ(empty.boxTexts, std::vector<QString>{QStringLiteral("没有信息可删除！")});
    EXPECT_EQ(empty.boxCaptions, std::vector<QString>{QStringLiteral("消息")});
}

TEST_F(LeadPage, FollowingWithABlankNameIsRefused)
{
    OpenPage();
    kvtest::ReplaceText(page->EdtName, QStringLiteral("  "));
    kvtest::ModalScript script;
    script.Box(mbOK);
    script.Run([&] { kvtest::Click(page->KvSpeedButton1); });
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("请指定一个有效的公司名称")});
    EXPECT_EQ(Rows("select count(*) from KvT1_GDInfo"), (std::vector<std::vector<std::string>>{{"0"}}));
}

// "跟踪本商机" in the main window: the follow-up page takes the lead as its company and begins a record of it.
class LeadFollowUp : public LeadPage {
protected:
    void TearDown() override
    {
        KvCurFuncLibs::UnregisterFrameClasses();
        LeadPage::TearDown();
    }

    void OpenInMain()
    {
        dm->ProgConfig()->SetShowDayTip(false);
        RegisterPageClasses();
        ASSERT_TRUE(OpenMainWindow(main));
        bool created = false;
        page = dynamic_cast<TFrameSjInfo*>(KvCurFuncLibs::ShowModuleFrame(QStringLiteral("商机资料"),
                                                                         main->KvFormClient2, main->KvFrameBar1,
                                                                         created));
        ASSERT_NE(page, nullptr);
        kvtest::Pump(10);
    }

    // Clicks "跟踪本商机"; the follow-up page it brought to the front.
    TFramGD* Follow()
    {
        kvtest::Click(page->KvSpeedButton1);
        TKvFrameBar* bar = main->KvFrameBar1;
        return bar->ActiveIndex() < 0 ? nullptr : dynamic_cast<TFramGD*>(bar->GetFrame(bar->ActiveIndex()));
    }

    TFormMain* main = nullptr;
};

TEST_F(LeadFollowUp, ANewCompanyIsAddedOnceAndARecordBegun)
{
    OpenInMain();
    ClickGridRow(3); // 丙公司
    TFramGD* followUps = Follow();
    ASSERT_NE(followUps, nullptr);
    EXPECT_EQ(followUps->Caption(), QStringLiteral("业务跟随"));
    EXPECT_EQ(Rows("select CompName, AddRess, Yb, PhoneNum, Remark from KvT1_GDInfo"),
              (std::vector<std::vector<std::string>>{{"丙公司", "地址", "100000", "010-1", "备注"}}));
    EXPECT_EQ(followUps->QueryGD->FieldByName("CompName").AsString(), "丙公司");
    EXPECT_TRUE(followUps->Adding());
}

TEST_F(LeadFollowUp, AKnownCompanyIsFoundByItsTrimmedName)
{
    Exec("insert into KvT1_GDInfo (CompName) values ('甲公司'), ('丙公司'), ('戊公司')");
    OpenInMain();
    ClickGridRow(3);
    kvtest::ReplaceText(page->EdtName, QStringLiteral("  丙公司 "));
    TFramGD* followUps = Follow();
    ASSERT_NE(followUps, nullptr);
    EXPECT_EQ(Rows("select count(*) from KvT1_GDInfo"), (std::vector<std::vector<std::string>>{{"3"}}));
    EXPECT_EQ(followUps->QueryGD->FieldByName("CompName").AsString(), "丙公司");
    EXPECT_TRUE(followUps->Adding());
}

} // namespace
