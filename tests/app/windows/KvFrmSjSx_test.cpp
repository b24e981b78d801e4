// The lead search window against a yellow-pages site of our own on 127.0.0.1 (tests/support/lead_site_server.py),
// driven by real clicks and keys: the bytes of the form post and of the next-page request, the result list, the
// caption, paging, retries of a short page, closing during a wait, and saving results as leads in a keyed copy of
// the ready-made database.
#include "KvPagesTest.h"

#include <QPointer>
#include <cstdlib>

#include "Codecs.h"
#include "KvComponent.h"
#include "KvCurFuncLibs.h"
#include "KvEdits.h"
#include "KvFrmProgress.h"
#include "KvFrmSjSx.h"
#include "KvHttp.h"
#include "KvLabel.h"
#include "KvLeadSiteServer.h"
#include "KvListView.h"
#include "KvProgressBar.h"
#include "KvSkinCombobox.h"
#include "KvSpeedButton.h"
#include "UniQuery.h"

namespace {

std::string Gbk(const char* utf8) { return kv::Utf8ToGbk(utf8); }

// What the list shows: each item's caption and sub-items joined by "|".
std::vector<std::string> Results(TKvListView* list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list->ListItems().Count(); ++i) {
        const TKvListItem* item = list->ListItems().Items(i);
        QString row = item->Caption();
        for (int s = 0; s < item->SubItems().Count(); ++s)
            row += "|" + item->SubItems()[s];
        rows.push_back(row.toStdString());
    }
    return rows;
}

using kvtest::Click;

class LeadSearch : public kvtest::PagesTest {
protected:
    void TearDown() override
    {
        delete form;
        unsetenv("QUILLMATE_LEAD_SITE");
        PagesTest::TearDown();
    }

    void UseSite(const kvtest::LeadSiteServer& server) { setenv("QUILLMATE_LEAD_SITE", server.Site().c_str(), 1); }

    TFormSjSx* Open()
    {
        form = Create<TFormSjSx>(nullptr);
        form->Show();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs());
        return form;
    }

    void TypeKeyword(const QString& keyword)
    {
        Click(form->EdtSearch);
        kvtest::Type(form, keyword);
    }

    // Clicks a button while the script answers the message boxes it shows.
    void ClickAnswering(TControl* button, kvtest::ModalScript& script)
    {
        script.Run([&] { Click(button); });
    }

    // A search for the keyword in the selected region that shows no message.
    void Search(const QString& keyword)
    {
        TypeKeyword(keyword);
        Click(form->KvSpeedButton1);
    }

    void ClickItem(int index, Qt::MouseButton button = Qt::LeftButton)
    {
        const TRect row = form->KvListView1->RowRects().at(std::size_t(index));
        kvtest::MouseClick(form->KvListView1, TPoint(row.Left + 20, (row.Top + row.Bottom) / 2), button);
    }

    std::vector<std::vector<std::string>> Leads()
    {
        return Rows("select CompName, PYM, Address, Yb, PhoneNum, QH, Status from KvT1_SjSC order by SjNo");
    }

    TFormSjSx* form = nullptr;
};

const char* const kBody = "nr=%D6%D0%B9%FA&biglocation=11&city=110100&B1=YP ";

TEST_F(LeadSearch, TheFirstPageIsAFormPostOfKeywordRegionAndButton)
{
    kvtest::LeadSiteServer server("three");
    UseSite(server);
    Open();
    ASSERT_EQ(form->CompMainAdd->Text(), QStringLiteral("北京市"));
    ASSERT_EQ(form->CmbSmallAddr->Text(), QStringLiteral("北京市"));
    Search(QStringLiteral("中国"));
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& post = requests[0];
    const std::string head = post.substr(0, post.find("\r\n\r\n") + 2);
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /search.asp HTTP/1.1");
    for (const char* line : {"\r\nUser-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.1.5)\r\n",
                             "\r\nContent-Type: application/x-www-form-urlencoded\r\n",
                             "\r\nConnection: keep-alive\r\n", "\r\nContent-Length: 53\r\n"})
        EXPECT_NE(head.find(line), std::string::npos) << line;
    EXPECT_EQ(post.substr(post.find("\r\n\r\n") + 4), std::string(kBody) + Gbk("搜索"));
}

TEST_F(LeadSearch, TheFirstPageListsEachCompanyOnceAndShowsTheCount)
{
    kvtest::LeadSiteServer server("three");
    UseSite(server);
    Open();
    Search(QStringLiteral("中国"));
    EXPECT_EQ(Results(form->KvListView1), (std::vector<std::string>{
                                              "北京中国贸易有限公司|北京市东城区东长安街1号|100000|010-1234",
                                              "北京华夏电子有限公司|北京市海淀区中关村大街2号|100080|010-5678",
                                              "中国远洋物流有限公司|北京市朝阳区建国路3号|无|010-9999",
                                          }));
    EXPECT_EQ(form->Caption(), QStringLiteral("商机搜寻————北京市 北京市 【中国】返回123项"));
    EXPECT_EQ(form->PageNo(), 1);
    EXPECT_EQ(form->PageCount(), 3); // "首页" and "尾页" are no numbers
    EXPECT_TRUE(form->KvSpeedButton2->Enabled());
    EXPECT_FALSE(form->KvSpeedButton3->Enabled());
    EXPECT_TRUE(form->KvFormClient1->Enabled());
    ASSERT_FALSE(FrmProg.isNull());
    EXPECT_FALSE(FrmProg->Visible());
    kvtest::RenderToPng(form, "lead_search_results");
}

TEST_F(LeadSearch, NextPageAsksForThePageAfterTheShownOneUntilTheLast)
{
    kvtest::LeadSiteServer server("three");
    UseSite(server);
    Open();
    Search(QStringLiteral("中国"));
    Click(form->KvSpeedButton2);
    EXPECT_EQ(Results(form->KvListView1),
              std::vector<std::string>{"北京第二页科技有限公司|北京市西城区金融街4号|100033|010-2222"});
    EXPECT_EQ(form->PageNo(), 2);
    EXPECT_TRUE(form->KvSpeedButton2->Enabled());
    Click(form->KvSpeedButton2);
    EXPECT_EQ(Results(form->KvListView1),
              std::vector<std::string>{"北京第三页咨询有限公司|北京市丰台区丽泽路5号|100073|010-3333"});
    EXPECT_EQ(form->PageNo(), 3);
    EXPECT_FALSE(form->KvSpeedButton2->Enabled());
    EXPECT_EQ(server.RequestLines(),
              (std::vector<std::string>{"POST /search.asp HTTP/1.1",
                                        "GET /search.asp?page=1&nr=%D6%D0%B9%FA&city=110100&Biglocation=11 HTTP/1.1",
                                        "GET /search.asp?page=2&nr=%D6%D0%B9%FA&city=110100&Biglocation=11 HTTP/1.1"}));
    const std::vector<std::string> requests = server.Requests();
    ASSERT_GE(requests.size(), 2u);
    const std::string get = requests[1];
    EXPECT_NE(get.find("\r\nContent-Length: 0\r\n"), std::string::npos);
    EXPECT_EQ(get.substr(get.find("\r\n\r\n") + 4), "");
}

TEST_F(LeadSearch, NextPageUsesTheShownSearchNotTheControlsChangedSince)
{
    kvtest::LeadSiteServer server("three");
    UseSite(server);
    Open();
    Search(QStringLiteral("中国"));
    form->CompMainAdd->SetItemIndex(1); // 天津市
    ASSERT_EQ(form->CmbSmallAddr->Text(), QStringLiteral("天津市"));
    form->EdtSearch->SetText(QStringLiteral("别的"));
    Click(form->KvSpeedButton2);
    EXPECT_EQ(server.RequestLines().back(),
              "GET /search.asp?page=1&nr=%D6%D0%B9%FA&city=110100&Biglocation=11 HTTP/1.1");
}

struct PagingRow {
    const char* name;
    const char* scenario;
    int pageCount;
    bool nextEnabled;
};
void PrintTo(const PagingRow& row, std::ostream* os) { *os << row.name; }

class LeadSearchPaging : public LeadSearch, public ::testing::WithParamInterface<PagingRow> {};

TEST_P(LeadSearchPaging, ThePagingLinksSetThePageCount)
{
    kvtest::LeadSiteServer server(GetParam().scenario);
    UseSite(server);
    Open();
    Search(QStringLiteral("中国"));
    EXPECT_EQ(form->PageCount(), GetParam().pageCount);
    EXPECT_EQ(form->KvSpeedButton2->Enabled(), GetParam().nextEnabled);
}

INSTANTIATE_TEST_SUITE_P(Links, LeadSearchPaging,
                         ::testing::Values(PagingRow{"NumberedLinksOnly", "three", 3, true},
                                           PagingRow{"ANextLinkLeavesItUnknown", "more", 10000, true},
                                           PagingRow{"ALinkThatIsNoNumberIsSkipped", "badlink", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LeadSearch, ANewSearchReadsThePageCountAgain)
{
    kvtest::LeadSiteServer server("growing");
    UseSite(server);
    Open();
    Search(QStringLiteral("中国"));
    ASSERT_EQ(form->PageCount(), 2);
    Click(form->KvSpeedButton1);
    EXPECT_EQ(form->PageCount(), 4);
    EXPECT_EQ(form->PageNo(), 1);
    EXPECT_TRUE(form->KvSpeedButton2->Enabled());
    EXPECT_EQ(form->Caption(), QStringLiteral("商机搜寻————北京市 北京市 【中国】返回60项"));
}

TEST_F(LeadSearch, NothingFoundSaysSoInTheCaption)
{
    kvtest::LeadSiteServer server("none");
    UseSite(server);
    Open();
    Search(QStringLiteral("中国"));
    EXPECT_EQ(form->Caption(), QStringLiteral("商机搜寻————北京市 北京市 【中国】返回0项"));
    EXPECT_EQ(form->KvListView1->ListItems().Count(), 0);
    EXPECT_FALSE(form->KvSpeedButton2->Enabled());
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(LeadSearch, AShortPageIsFetchedSixteenTimesMoreThenTheSearchFails)
{
    kvtest::LeadSiteServer server("short");
    UseSite(server);
    Open();
    TypeKeyword(QStringLiteral("中国"));
    kvtest::ModalScript script;
    script.Box(mbOK);
    ClickAnswering(form->KvSpeedButton1, script);
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("搜索失败！可能网络不稳定！")});
    EXPECT_EQ(script.boxCaptions, std::vector<QString>{QStringLiteral("错误")});
    const std::vector<std::string> lines = server.RequestLines();
    EXPECT_EQ(lines.size(), 17u);
    for (const std::string& line : lines)
        EXPECT_EQ(line, "POST /search.asp HTTP/1.1");
    EXPECT_EQ(form->KvListView1->ListItems().Count(), 0);
    EXPECT_TRUE(form->KvFormClient1->Enabled());
}

TEST_F(LeadSearch, ARetrySendsTheFailedRequestAgain)
{
    kvtest::LeadSiteServer server("flaky");
    UseSite(server);
    Open();
    Search(QStringLiteral("中国"));
    Click(form->KvSpeedButton2);
    const std::string next = "GET /search.asp?page=1&nr=%D6%D0%B9%FA&city=110100&Biglocation=11 HTTP/1.1";
    EXPECT_EQ(server.RequestLines(), (std::vector<std::string>{"POST /search.asp HTTP/1.1",
                                                               "POST /search.asp HTTP/1.1", next, next}));
    const std::vector<std::string> requests = server.Requests();
    EXPECT_EQ(requests[0], requests[1]);
    EXPECT_EQ(Results(form->KvListView1),
              std::vector<std::string>{"北京第二页科技有限公司|北京市西城区金融街4号|100033|010-2222"});
    EXPECT_EQ(form->PageNo(), 2);
}

TEST_F(LeadSearch, ClosingDuringAWaitEndsItAtOnceAndShowsNothing)
{
    kvtest::LeadSiteServer server("three", true);
    UseSite(server);
    form = Create<TFormSjSx>(nullptr);
    QPointer<TFormSjSx> guard(form);
    bool boxSeen = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = dynamic_cast<TMsgForm*>(QApplication::activeModalWidget())) {
            boxSeen = true;
            box->SetModalResult(mrOk);
        }
    });
    watch.start();
    kvtest::ModalScript script;
    script.On<TFormSjSx>([&](TFormSjSx* shown) {
        TypeKeyword(QStringLiteral("中国"));
        // The close comes while the answer is awaited: once the site holds the request.
        QTimer close;
        close.setInterval(5);
        QObject::connect(&close, &QTimer::timeout, [&] {
            if (server.Requests().empty())
                return;
            close.stop();
            EXPECT_FALSE(shown->KvFormClient1->Enabled());
            shown->Close();
        });
        close.start();
        Click(shown->KvSpeedButton1);
    });
    // The answer is held until the end of the test: the window coming back at all shows the close ended the wait.
    int result = mrNone;
    script.Run([&] { result = form->ShowModal(); });
    EXPECT_EQ(result, mrCancel);
    ASSERT_FALSE(guard.isNull());
    EXPECT_FALSE(form->Visible());
    // What the search still had queued has run by now (each request is sent and received before its answer).
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(boxSeen);
    delete form;
    form = nullptr;
    EXPECT_TRUE(kvtest::WaitFor([] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return FrmProg.isNull();
    }));
}

TEST_F(LeadSearch, ABlankKeywordIsRefusedAndNothingIsSent)
{
    kvtest::LeadSiteServer server("three");
    UseSite(server);
    Open();
    TypeKeyword(QStringLiteral("   "));
    form->KvListView1->SetFocus();
    ASSERT_EQ(form->focusWidget(), form->KvListView1);
    kvtest::ModalScript script;
    script.Box(mbOK);
    ClickAnswering(form->KvSpeedButton1, script);
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("请指定一个有效的关键字，比如：XX有限公司")});
    EXPECT_EQ(script.boxCaptions, std::vector<QString>{QStringLiteral("消息")});
    // The window gets the keys again when it is active again: the keyword edit has them then.
    QWidget* focus = form->focusWidget();
    EXPECT_TRUE(focus == form->EdtSearch || form->EdtSearch->isAncestorOf(focus));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LeadSearch, WithoutASiteNothingIsSent)
{
    Open();
    TypeKeyword(QStringLiteral("中国"));
    kvtest::ModalScript script;
    script.Box(mbOK);
    ClickAnswering(form->KvSpeedButton1, script);
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("未设置商机搜索网站")});
    EXPECT_TRUE(FrmProg.isNull());
}

TEST_F(LeadSearch, ASiteThatRefusesTheConnectionFailsTheSearch)
{
    const std::string site = "http://127.0.0.1:" + std::to_string(kvtest::FreeLoopbackPort());
    setenv("QUILLMATE_LEAD_SITE", site.c_str(), 1);
    Open();
    TypeKeyword(QStringLiteral("中国"));
    kvtest::ModalScript script;
    script.Box(mbOK);
    ClickAnswering(form->KvSpeedButton1, script);
    ASSERT_EQ(script.boxTexts.size(), 1u);
    EXPECT_TRUE(script.boxTexts[0].startsWith(QStringLiteral("搜索失败！可能网络不稳定！\n无法连接到 127.0.0.1:")))
        << script.boxTexts[0].toStdString();
    EXPECT_TRUE(form->KvFormClient1->Enabled());
    EXPECT_FALSE(form->KvSpeedButton2->Enabled());
}

// An answer that is no whole page fails the search with its reason; one too large to take is not fetched again.
TEST_F(LeadSearch, AnAnswerThatIsNoWholePageFailsTheSearchWithItsReason)
{
    struct Row {
        const char* scenario;
        QString reason;
        std::size_t requests;
    } rows[] = {
        {"error", QStringLiteral("网站应答：500 Internal Server Error"), 1},
        {"cut", QStringLiteral("应答内容不完整：连接已断开"), 1},
        {"huge", QStringLiteral("应答内容超过了上限，已放弃读取"), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scenario);
        kvtest::LeadSiteServer server(row.scenario);
        UseSite(server);
        Open();
        TypeKeyword(QStringLiteral("中国"));
        kvtest::ModalScript script;
        script.Box(mbOK);
        ClickAnswering(form->KvSpeedButton1, script);
        EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("搜索失败！可能网络不稳定！\n") + row.reason});
        EXPECT_EQ(server.RequestLines().size(), row.requests);
        EXPECT_EQ(form->KvListView1->ListItems().Count(), 0);
        EXPECT_TRUE(form->KvFormClient1->Enabled());
        delete form;
        form = nullptr;
    }
}

// On a retry of a page too short to read, an answer too large to take ends the retries at once.
TEST_F(LeadSearch, ARetryWhoseAnswerIsTooLargeIsNotFetchedAgain)
{
    kvtest::LeadSiteServer server("flaky");
    UseSite(server);
    Open();
    form->HttpRequest->SetMaxBodySize(1000);  // the short first answer fits, the whole page does not
    TypeKeyword(QStringLiteral("中国"));
    kvtest::ModalScript script;
    script.Box(mbOK);
    ClickAnswering(form->KvSpeedButton1, script);
    EXPECT_EQ(script.boxTexts,
              std::vector<QString>{QStringLiteral("搜索失败！可能网络不稳定！\n应答内容超过了上限，已放弃读取")});
    EXPECT_EQ(server.RequestLines().size(), 2u);
}

TEST_F(LeadSearch, AProvinceWithoutCitiesGivesNoRegion)
{
    Exec("insert into KvT0_ChinaS (ID, Name) values (1, '测试省')");
    kvtest::LeadSiteServer server("three");
    UseSite(server);
    Open();
    ASSERT_EQ(form->CompMainAdd->Text(), QStringLiteral("测试省"));
    ASSERT_EQ(form->CmbSmallAddr->GetCount(), 0);
    TypeKeyword(QStringLiteral("中国"));
    kvtest::ModalScript script;
    script.Box(mbOK);
    ClickAnswering(form->KvSpeedButton1, script);
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("请选择省份和城市")});
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LeadSearch, SavingAResultAddsOneLeadAndADuplicateNothing)
{
    kvtest::LeadSiteServer server("three");
    UseSite(server);
    Open();
    Search(QStringLiteral("中国"));
    ClickItem(0);
    ASSERT_TRUE(form->KvSpeedButton3->Enabled());
    for (int i = 0; i < 2; ++i) {
        kvtest::ModalScript script;
        script.Box(mbOK);
        ClickAnswering(form->KvSpeedButton3, script);
        EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("收藏成功")});
        EXPECT_EQ(script.boxCaptions, std::vector<QString>{QStringLiteral("消息")});
    }
    const std::string initials = KvCurFuncLibs::GetPyInitials("北京中国贸易有限公司");
    EXPECT_FALSE(initials.empty());
    EXPECT_EQ(Leads(), (std::vector<std::vector<std::string>>{{"北京中国贸易有限公司", initials,
                                                               "北京市东城区东长安街1号", "100000", "010-1234",
                                                               "11-110100", "0"}}));
    EXPECT_EQ(form->QuerySjSc->RecordCount(), 1);
}

TEST_F(LeadSearch, SavingUsesTheShownRegionAfterTheCombosChanged)
{
    kvtest::LeadSiteServer server("three");
    UseSite(server);
    Open();
    Search(QStringLiteral("中国"));
    form->CompMainAdd->SetItemIndex(2); // 河北省
    ClickItem(2);
    kvtest::ModalScript script;
    script.Box(mbOK);
    ClickAnswering(form->KvSpeedButton3, script);
    const auto leads = Leads();
    ASSERT_EQ(leads.size(), 1u);
    EXPECT_EQ(leads[0][0], "中国远洋物流有限公司");
    EXPECT_EQ(leads[0][3], "无");
    EXPECT_EQ(leads[0][5], "11-110100");
}

TEST_F(LeadSearch, SavingAllFromTheMenuSkipsSavedOnes)
{
    Exec("insert into KvT1_SjSC (CompName, QH, Status) values ('北京华夏电子有限公司', '11-110100', 1)");
    kvtest::LeadSiteServer server("three");
    UseSite(server);
    Open();
    Search(QStringLiteral("中国"));
    ClickItem(1, Qt::RightButton);
    EXPECT_EQ(form->KvListView1->ItemIndex(), 1);
    TKvMenuPopWindow* menu = form->KvMenu1->RootWindow();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu->windowHandle(), kvtest::WaitLimitMs()));
    const TKvMenuItem* all = form->KvMenu1->Items()->GetItem(1);
    EXPECT_EQ(all->Caption(), QStringLiteral("收藏全部"));
    EXPECT_TRUE(all->Enabled());
    kvtest::ModalScript script;
    script.Box(mbOK);
    script.Run([&] {
        kvtest::MouseClick(menu, TPoint(all->ItemRect.Left + 20, (all->ItemRect.Top + all->ItemRect.Bottom) / 2));
    });
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("收藏成功")});
    const auto names = Rows("select CompName, Status from KvT1_SjSC order by SjNo");
    EXPECT_EQ(names, (std::vector<std::vector<std::string>>{
                         {"北京华夏电子有限公司", "1"}, {"北京中国贸易有限公司", "0"}, {"中国远洋物流有限公司", "0"}}));
}

// ---- the progress window

TEST_F(LeadSearch, TheProgressWindowShowsTheSearchBeingMade)
{
    kvtest::LeadSiteServer server("three", true);
    UseSite(server);
    Open();
    TypeKeyword(QStringLiteral("中国"));
    QImage shot;
    QString label;
    // While the answer is held, the progress window shows; then the answer is let go.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, form, [&] {
        if (FrmProg.isNull() || !FrmProg->Visible())
            return;
        look.stop();
        label = FrmProg->KvLabel1->Caption();
        EXPECT_EQ(FrmProg->Caption(), QStringLiteral("正在搜索........"));
        EXPECT_EQ(FrmProg->PopupParent(), form) << "the search's own window stays above it";
        shot = kvtest::RenderToPng(FrmProg, "lead_search_progress");
        server.Release();
    });
    look.start();
    Click(form->KvSpeedButton1);
    EXPECT_FALSE(look.isActive()) << "the progress window never showed";
    EXPECT_EQ(label, QStringLiteral("请稍后，正在从【北京市-'北京市】搜索“中国”"));
    EXPECT_EQ(shot.size(), QSize(314, 123 + 34 - 42));
    EXPECT_EQ(form->KvListView1->ListItems().Count(), 3);
}

} // namespace
