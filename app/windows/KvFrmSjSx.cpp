/*
 * Searches a configured web site for companies by keyword, province and city, lists the hits and
 * saves chosen ones into the local table KvT1_SjSC. A search copies the inputs into shown_ and
 * builds a POST for the first page or a GET for later ones. SendAndWait sends the request
 * asynchronously and pumps window messages while a progress window shows, until an answer, a time
 * limit or a cancel. ParseResultPage reads the GB2312 page, resends while too few tables came and
 * fills the list, the caption count and the page count. Closing or destroying the window sets
 * cancel_, which Cancelled() reports to every wait.
 */
#include "KvFrmSjSx.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <thread>

#include "BlockSocket.h"
#include "Codecs.h"
#include "KvBuildSettings.h"
#include "KvComponent.h"
#include "KvControlTable.h"
#include "KvCurFuncLibs.h"
#include "KvCurFuncLibsForms.h"
#include "KvDataModule.h"
#include "KvEdits.h"
#include "KvFrmProgress.h"
#include "KvHtmlParser.h"
#include "KvHttp.h"
#include "KvLabel.h"
#include "KvListView.h"
#include "KvMsgDlgs.h"
#include "KvProgressBar.h"
#include "KvSkinCombobox.h"
#include "KvSpeedButton.h"
#include "KvStdSkinControl.h"
#include "KvTextRoutines.h"
#include "Thread.h"
#include "UniQuery.h"

namespace {

// The caption and frame the window had on the platform it was designed on; the skinned frame draws its own inside
// the window, and FormCreate takes 35 pixels off its height and 8 off its width.
constexpr int kDesignedFrameHeight = 34;
// The designed client width includes this frame, and FormCreate removes it again.
constexpr int kDesignedFrameWidth = 8;

// How long one look for the answer blocks before the window messages are handled again.
constexpr int kPollMs = 10;

// Sent as the User-Agent header of each request.
const char* const kUserAgent = "Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.1.5)";
// When this text is in the page, the site found nothing, and the count shows 0 without parsing any
// tables.
const char* const kNotFound = "对不起，没有找到符合您指定条件的企业记录!";

const QString kMessageCaption = QStringLiteral("消息");
const QString kSearchFailed = QStringLiteral("搜索失败！可能网络不稳定！");

using Row = TKvControlRow<TFormSjSx>;

// Each row gives the member to fill, its name, its parent's name, its bounds, its alignment, its
// caption and its click handler. Every control except KvFormClient1 is parented to KvFormClient1,
// so that control comes first.
const Row kControls[] = {
    {&KvPut<&TFormSjSx::KvFormClient1>, "KvFormClient1", nullptr, Bounds(0, 0, 679, 366), alClient},
    {&KvPut<&TFormSjSx::KvLabel1>, "KvLabel1", "KvFormClient1", Bounds(8, 12, 42, 14), alNone, "关键字"},
    {&KvPut<&TFormSjSx::EdtSearch>, "EdtSearch", "KvFormClient1", Bounds(52, 8, 170, 21)},
    {&KvPut<&TFormSjSx::KvLabel2>, "KvLabel2", "KvFormClient1", Bounds(232, 12, 28, 14), alNone, "区域"},
    {&KvPut<&TFormSjSx::CompMainAdd>, "CompMainAdd", "KvFormClient1", Bounds(262, 8, 112, 21)},
    {&KvPut<&TFormSjSx::CmbSmallAddr>, "CmbSmallAddr", "KvFormClient1", Bounds(378, 8, 112, 21)},
    {&KvPut<&TFormSjSx::KvSpeedButton1>, "KvSpeedButton1", "KvFormClient1", Bounds(500, 7, 56, 23), alNone, "搜索",
     &TFormSjSx::KvSpeedButton1Click},
    {&KvPut<&TFormSjSx::KvSpeedButton2>, "KvSpeedButton2", "KvFormClient1", Bounds(560, 7, 56, 23), alNone,
     "下一页", &TFormSjSx::KvSpeedButton2Click},
    {&KvPut<&TFormSjSx::KvSpeedButton3>, "KvSpeedButton3", "KvFormClient1", Bounds(620, 7, 56, 23), alNone, "收藏",
     &TFormSjSx::KvSpeedButton3Click},
    {&KvPut<&TFormSjSx::KvListView1>, "KvListView1", "KvFormClient1", Bounds(8, 38, 663, 196)},
    {&KvPut<&TFormSjSx::KvDbGrid1>, "KvDbGrid1", "KvFormClient1", Bounds(8, 240, 663, 118)},
};

struct TListColumn {
    const char* caption;
    int width;
};
// These are the columns of the result list; kLeadColumns below binds the grid to the saved table's
// fields under the same captions.
const TListColumn kResultColumns[] = {{"公司名称", 150}, {"地址", 250}, {"邮编", 80}, {"电话", 150}};

const TKvGridColumn kLeadColumns[] = {
    {"CompName", "公司名称", 150}, {"Address", "地址", 250}, {"YB", "邮编", 80}, {"PhoneNum", "电话", 150}};

void Notice(const QString& text) { MsgBox(text, kMessageCaption, mtInformation, {mbOK}); }

// The search page on the site of the build's setting; empty when no site is set.
std::string SearchPage()
{
    const std::string site = KvBuildSettings::LeadSearchSite();
    return site.empty() ? site : site + "/search.asp";
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The value of the combo box's selected item; empty without a selection.
std::string SelectedValue(TKvCustomCombobox& combo)
{
    const int index = combo.GetItemIndex();
    // An index outside the value list also yields an empty value, which callers treat as no
    // selection.
    return index >= 0 && index < combo.Values().Count() ? combo.Values()[index].toStdString() : std::string();
}

QString SelectedText(TKvSkinCombobox& combo)
{
    const int index = combo.GetItemIndex();
    return index >= 0 && index < combo.GetCount() ? combo.Items()[index] : QString();
}

void EmptyCombo(TKvSkinCombobox& combo)
{
    // Items and values are cleared together so their indexes stay paired.
    combo.Items().Clear();
    combo.Values().Clear();
    combo.SetItemIndex(-1);
    combo.SetText(QString());
}

// A page number as the paging links write it: decimal digits only.
bool ReadPageNumber(const std::string& text, int& number)
{
    // At most 9 digits keeps the value under 2^31: "12" gives 12, while "", "1a" and "-3" give
    // false and leave number untouched.
    if (text.empty() || text.size() > 9)
        return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    number = value;
    return true;
}

bool FirstCellHoldsNoTable(TKvWebTable& table)
{
    // Only a table whose first cell holds no nested table is taken as the count or paging table.
    TKvWebTabelCell* cell = table.GetCell(0, 0);
    return !cell || cell->Elements.Tags("table").GetCount() == 0;
}

} // namespace

namespace KvFrmSjSx {

// Sleeps in 1 ms steps and handles window messages between them, so the window stays responsive;
// it ends early once stop returns true.
void WaitPumping(int milliseconds, const std::function<bool()>& stop)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        if (stop && stop())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kv::ProcessMessages();
    }
}

} // namespace KvFrmSjSx

// ---- creation

TFormSjSx::TFormSjSx(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FormSjSx"));
    SetCaption(QStringLiteral("商机搜寻"));
    SetClientSize(687 + kDesignedFrameWidth, 405 + kDesignedFrameHeight);
    KeyPreview = true;
    Position = poMainFormCenter;
    BuildControls();
    // The grid shows every saved lead; "where 1=1" lets further conditions be added with "and".
    // KvDModule must exist by now.
    QuerySjSc = std::make_unique<TUniQuery>(KvDModule->DbConnection);
    QuerySjSc->SQL.Add("select QH,CompName,PYM,Address,Yb,PhoneNum,Status from KvT1_SjSC");
    QuerySjSc->SQL.Add("where 1=1");
    UniQuery1 = std::make_unique<TUniQuery>(KvDModule->DbConnection);
    DataSource1.SetDataSet(QuerySjSc.get());
    KvDbGrid1->SetDataSource(&DataSource1);

    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
    OnKeyDown = [this](TObject* sender, unsigned short& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
}

// OnDestroy runs before the members go, as it would before the form's destruction began; then the grid goes
// before the query it shows.
TFormSjSx::~TFormSjSx()
{
    // The cancel flag is set first so a wait still pumping messages ends before the members go.
    cancel_ = true;
    if (OnDestroy) {
        const TNotifyEvent onDestroy = std::move(OnDestroy);
        OnDestroy = nullptr;
        onDestroy(this);
    }
    BeginDestruction();
}

void TFormSjSx::BuildControls()
{
    KvBuildControls<TFormSjSx>(*this, this, kControls);
    // Next page stays disabled until a page reports more pages, and save stays disabled until a
    // row is selected.
    KvSpeedButton2->SetEnabled(false);
    KvSpeedButton3->SetEnabled(false);
    KvListView1->SetItemHeight(17);
    KvListView1->SetColumnVisible(true);
    KvListView1->OnChange = [this](TObject* sender, int itemIndex) { KvListView1Change(sender, itemIndex); };
    KvListView1->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        KvListView1MouseDown(sender, button, shift, x, y);
    };
    // The grid selects whole rows and allows no edits, inserts or deletes.
    KvDbGrid1->GetGrid()->SetOptions(KvDbGrid1->GetGrid()->Options() | dgRowSelect);
    KvDbGrid1->SetAllowedOperations(0);
    KvAddColumns(KvDbGrid1->Columns(), kLeadColumns);
}

void TFormSjSx::BuildMenu()
{
    KvMenu1 = new TKvMenu(this);
    KvMenu1->SetName(QStringLiteral("KvMenu1"));
    // The order matters: KvListView1MouseDown enables the items by their positions 0, 1 and 2.
    const std::pair<const char*, TNotifyEvent> items[] = {
        {"收藏", [this](TObject* sender) { KvSpeedButton3Click(sender); }},
        {"收藏全部", [this](TObject* sender) { SaveAllResults(sender); }},
        {"业务跟单", [](TObject*) {}},
    };
    for (const auto& [caption, onClick] : items) {
        TKvMenuItem* item = KvMenu1->Items()->Add();
        item->SetCaption(QString::fromUtf8(caption));
        item->OnClick = onClick;
    }
}

void TFormSjSx::FormCreate(TObject*)
{
    SetHeight(Height() - 35);
    SetWidth(Width() - kDesignedFrameWidth);
    // The list and the grid fill the client area as the window has it now, and follow its size.
    const TRect client = KvFormClient1->ClientRect();
    // For a client of 679×366 the list gets (366-46)*62/100 = 198 rows of pixels from y 38. The
    // grid starts at 38+198+6 = 242 with height 366-198-52 = 116, ending 8 pixels above the
    // bottom.
    const int listHeight = (client.Height() - 46) * 62 / 100;
    KvListView1->SetBounds(8, 38, client.Width() - 16, listHeight);
    KvDbGrid1->SetBounds(8, 38 + listHeight + 6, client.Width() - 16, client.Height() - listHeight - 52);
    KvListView1->SetAnchors(akLeft | akTop | akRight | akBottom);
    // The grid has no top anchor, so the list's bottom edge, not the grid, takes up height
    // changes.
    KvDbGrid1->SetAnchors(akLeft | akRight | akBottom);

    // With no progress window known, the first search makes its own.
    FrmProg = nullptr;
    // The handler is bound before the provinces load, so choosing the first province can fill the
    // cities.
    CompMainAdd->OnChange = [this](TObject* sender) { CmbMainAddChange(sender); };
    RegInitStation();
    QuerySjSc->Open();
    for (const TListColumn& column : kResultColumns) {
        TKvListColumn* added = KvListView1->Columns().Add();
        added->SetCaption(QString::fromUtf8(column.caption));
        added->SetWidth(column.width);
    }
    BuildMenu();
    // The request and the form body live for the form's whole life and are reused by every search.
    HttpRequest = std::make_unique<TKvHttpRequest>();
    HttpRequest->SetTimeout(kTimeout);
    PostData = std::make_unique<THTTPPostData>();
}

// Closing ends a search wait in progress through Cancelled().
void TFormSjSx::FormClose(TObject*, TCloseAction&) { cancel_ = true; }

void TFormSjSx::FormDestroy(TObject*) { PostData.reset(); }

void TFormSjSx::FormKeyDown(TObject*, unsigned short& key, TShiftState)
{
    if (key == VK_F1)
        KvCurFuncLibs::ShowHelp(QStringLiteral("商机搜索"));
}

// ---- regions

void TFormSjSx::RegInitStation()
{
    // A fresh region list means no page count is known.
    pageCount_ = kUnknownPageCount;
    UniQuery1->Close();
    UniQuery1->SQL.SetText("select * from KvT0_ChinaS");
    UniQuery1->Open();
    EmptyCombo(*CompMainAdd);
    // Each province is listed by Name, and its ID is kept as the item's value.
    for (UniQuery1->First(); !UniQuery1->Eof(); UniQuery1->Next())
        CompMainAdd->AddItem(QString::fromStdString(UniQuery1->FieldByName("Name").AsString()),
                             QString::fromStdString(UniQuery1->FieldByName("ID").AsString()));
    UniQuery1->Close();
    if (CompMainAdd->GetCount() > 0)
        CompMainAdd->SetItemIndex(0);
}

void TFormSjSx::CmbMainAddChange(TObject*)
{
    // The cities are cleared first, so a province without a value or without cities leaves the
    // list empty.
    EmptyCombo(*CmbSmallAddr);
    const std::string province = SelectedValue(*CompMainAdd);
    if (province.empty())
        return;
    UniQuery1->Close();
    UniQuery1->SQL.SetText("Select Name,QH from KVT0_ChinaSMx where SID=:SID");
    UniQuery1->ParamByName("SID").SetAsString(province);
    UniQuery1->Open();
    // Each city is listed by Name, and its QH is kept as the item's value, later sent as "city".
    for (UniQuery1->First(); !UniQuery1->Eof(); UniQuery1->Next())
        CmbSmallAddr->AddItem(QString::fromStdString(UniQuery1->FieldByName("Name").AsString()),
                              QString::fromStdString(UniQuery1->FieldByName("QH").AsString()));
    UniQuery1->Close();
    if (CmbSmallAddr->GetCount() > 0)
        CmbSmallAddr->SetItemIndex(0);
}

// ---- searching

bool TFormSjSx::Cancelled() const
{
    // A close of the modal window only sets its result until the wait returns: the wait ends on that too.
    return cancel_ || ModalResult() != mrNone || Application->Terminated() || Destroying();
}

// Copies the inputs into shown_ only when all are valid. Later pages, the progress text, the
// caption and saved rows use this copy, not the live controls.
bool TFormSjSx::TakeShownSearch()
{
    TShownSearch search;
    search.keyword = EdtSearch->Text();
    search.provinceId = SelectedValue(*CompMainAdd);
    search.cityCode = SelectedValue(*CmbSmallAddr);
    if (search.provinceId.empty() || search.cityCode.empty()) {
        Notice(QStringLiteral("请选择省份和城市"));
        return false;
    }
    if (SearchPage().empty()) {
        Notice(QStringLiteral("未设置商机搜索网站"));
        return false;
    }
    search.provinceText = SelectedText(*CompMainAdd);
    search.cityText = SelectedText(*CmbSmallAddr);
    shown_ = search;
    return true;
}

void TFormSjSx::KvSpeedButton1Click(TObject*)
{
    if (EdtSearch->Text().trimmed().isEmpty()) {
        Notice(QStringLiteral("请指定一个有效的关键字，比如：XX有限公司"));
        EdtSearch->SetFocus();
        return;
    }
    if (!TakeShownSearch())
        return;
    // A new search clears any earlier cancel and the known page count before anything is sent.
    cancel_ = false;
    pageCount_ = kUnknownPageCount;
    ClearResults();
    KvSpeedButton2->SetEnabled(false);
    if (!SearchFirstPage()) {
        if (!Cancelled())
            ShowSearchFailed();
        return;
    }
    // The site answers in GB2312, so the body is converted before it is read.
    ParseResultPage(KvCurFuncLibs::GB2312ToText(HttpRequest->Document()), false);
}

void TFormSjSx::KvSpeedButton2Click(TObject*)
{
    if (SearchPage().empty()) {
        Notice(QStringLiteral("未设置商机搜索网站"));
        return;
    }
    cancel_ = false;
    ClearResults();
    KvSpeedButton2->SetEnabled(false);
    if (!SearchNextPage()) {
        if (!Cancelled())
            ShowSearchFailed();
        return;
    }
    // The page number is raised only after an answer came, so a failed request leaves it
    // unchanged.
    ++pageNo_;
    ParseResultPage(KvCurFuncLibs::GB2312ToText(HttpRequest->Document()), true);
}

bool TFormSjSx::SearchFirstPage()
{
    PostData->Clear();
    PostData->Add("nr", shown_.keyword.toStdString(), true, true);
    PostData->Add("biglocation", shown_.provinceId, true, false);
    PostData->Add("city", shown_.cityCode, true, false);
    PostData->Add("B1", "YP 搜索", true, false);
    TLeadRequest request{"POST", SearchPage(), {}};
    PostData->GetBody(request.body);
    // The request is kept so a page with too few tables can be sent again unchanged.
    lastRequest_ = request;
    return SendAndWait(lastRequest_, true);
}

bool TFormSjSx::SearchNextPage()
{
    PostData->Clear();
    // The keyword is converted to GBK before URL-encoding, the encoding the site's pages use.
    const std::string url = SearchPage() + "?page=" + std::to_string(pageNo_) +
                            "&nr=" + HTTPEncode(kv::Utf8ToGbk(shown_.keyword.toStdString())) +
                            "&city=" + shown_.cityCode + "&Biglocation=" + shown_.provinceId;
    lastRequest_ = TLeadRequest{"GET", url, {}};
    return SendAndWait(lastRequest_, false);
}

// Sends the request and waits for its answer while the window messages run; false when none came in time, the
// connection failed, or the window was closed.
bool TFormSjSx::SendAndWait(const TLeadRequest& request, bool firstPage)
{
    // The client panel stays disabled while messages are pumped, so no second search starts during
    // the wait. The guard enables it again on every return unless the form is being destroyed.
    KvFormClient1->SetEnabled(false);
    const auto enable = qScopeGuard([this] {
        if (!Destroying())
            KvFormClient1->SetEnabled(true);
    });
    HttpRequest->Open(request.method, request.url, true);
    HttpRequest->SetRequestHeader("User-Agent", kUserAgent);
    HttpRequest->SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    HttpRequest->SetRequestHeader("Connection", "keep-alive");
    HttpRequest->SetRequestHeader("Content-Length", std::to_string(request.body.size()));
    HttpRequest->Document() = request.body;
    HttpRequest->Send();
    // A connection that could not be made has nothing to wait for.
    const bool sent = HttpRequest->ReadyState() >= 3;

    ShowProgress(firstPage);
    QElapsedTimer sinceSend;
    sinceSend.start();
    bool arrived = false;
    // The answer is awaited in 1-second slices. Between slices the bar moves 15 steps and messages
    // run, until the answer, a cancel or kWaitLimit ms since sending.
    while (sent && !Cancelled()) {
        arrived = WaitForAnswer(1000);
        if (arrived || Cancelled())
            break;
        if (FrmProg)
            FrmProg->Advance(15);
        kv::ProcessMessages();
        std::this_thread::yield();
        if (sinceSend.elapsed() > kWaitLimit)
            break;
    }
    HideProgress();
    if (!Cancelled()) {
        if (firstPage)
            pageNo_ = 1;
        // One more second is given after the window hides. A first page sets the page number to 1
        // here even when no answer came.
        arrived = arrived || (sent && WaitForAnswer(1000));
    }
    // An answer that comes late must not be read as the answer to the next request on this connection.
    if (!arrived) {
        HttpRequest->Sock().CloseSocket();
        if (sent)
            failure_ = "等待网站应答超时";
        else
            failure_ = HttpRequest->ResultString().empty() ? std::string("无法连接到网站") : HttpRequest->ResultString();
    }
    return arrived && !Cancelled() && AnswerIsPage();
}

bool TFormSjSx::AnswerIsPage()
{
    const int code = HttpRequest->ResultCode();
    // Only a 2xx code counts as a page and clears the failure text. A 404 with reason "Not Found"
    // gives "网站应答：404 Not Found", and code 0 gives the reason or "网站的应答不是网页".
    if (code >= 200 && code < 300) {
        failure_.clear();
        return true;
    }
    const std::string& reason = HttpRequest->ResultString();
    if (code == 0)
        failure_ = reason.empty() ? std::string("网站的应答不是网页") : reason;
    else
        failure_ = "网站应答：" + std::to_string(code) + (reason.empty() ? std::string() : " " + reason);
    return false;
}

bool TFormSjSx::WaitForAnswer(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        bool timedOut = false;
        // Each read blocks at most kPollMs; a timeout reported by ReadResponse, a cancel or the
        // slice's end returns false.
        if (HttpRequest->ReadResponse(kPollMs, timedOut))
            return true;
        if (timedOut || Cancelled() || timer.elapsed() >= milliseconds)
            return false;
        kv::ProcessMessages();
    }
}

void TFormSjSx::ShowProgress(bool firstPage)
{
    if (!FrmProg) {
        // A progress window made here always takes the first-page texts, even for a later page.
        FrmProg = Create<TFrmProg>(this);
        // The search's own window: it stays above the search.
        FrmProg->SetPopupParent(this);
        firstPage = true;
    }
    if (firstPage) {
        FrmProg->SetCaption(QStringLiteral("正在搜索........"));
        FrmProg->KvLabel1->SetCaption(QStringLiteral("请稍后，正在从【") + shown_.provinceText + "-'" +
                                      shown_.cityText + QStringLiteral("】搜索“") + shown_.keyword +
                                      QStringLiteral("”"));
    }
    FrmProg->KvProgressBar1->SetPosition(0);
    FrmProg->KvFrmSkin1->SetBorderStyle(bsNone);
    FrmProg->CenterOn(this);
    FrmProg->Show();
}

void TFormSjSx::HideProgress()
{
    if (FrmProg)
        FrmProg->Hide();
}

// ---- reading a result page

void TFormSjSx::ParseResultPage(const std::string& text, bool nextPage)
{
    // With no hits the next-page button keeps the state it was given before the request.
    if (Contains(text, kNotFound)) {
        ShowCount("0");
        return;
    }
    TKvHtmlParser parser;
    parser.LoadFromString(text);
    int attempts = 0;
    // Until enough tables came, each try waits 100 ms and sends the same request again. After
    // kRetries tries the failure box shows; a cancel at any point returns without touching the
    // button.
    while (!Cancelled()) {
        if (parser.Tables.GetCount() >= kLeastTables) {
            ReadResultTables(parser);
            break;
        }
        KvFrmSjSx::WaitPumping(100, [this] { return Cancelled(); });
        if (Cancelled())
            return;
        ++attempts;
        Resend(nextPage, parser);
        if (Cancelled())
            return;
        // An answer over the limit would only come over it again.
        if (attempts >= kRetries || HttpRequest->ResultTooLarge()) {
            ShowSearchFailed();
            return;
        }
    }
    UpdateNextPageButton();
}

// Sends the request of the page shown again and loads its answer; a failed request leaves the parser as it was.
void TFormSjSx::Resend(bool nextPage, TKvHtmlParser& parser)
{
    // A resend of a later page passes firstPage false, so the page number is not reset to 1.
    if (SendAndWait(lastRequest_, !nextPage))
        parser.LoadFromString(KvCurFuncLibs::GB2312ToText(HttpRequest->Document()));
}

void TFormSjSx::ReadResultTables(TKvHtmlParser& parser)
{
    std::string lastCompany;
    KvListView1->BeginUpdate();
    const auto endUpdate = qScopeGuard([this] { KvListView1->EndUpdate(); });
    for (int i = 0; i < parser.Tables.GetCount(); ++i) {
        TKvWebTable* table = parser.Tables.GetTable(i);
        const std::string text = table->GetText();
        // A company table has more than two rows, the address and postcode markers, and no "移动黄页:"
        // marker. A table whose text equals the last one taken is skipped, so a repeated table is
        // listed once.
        if (table->GetRowCount() > 2 && text != lastCompany && Contains(text, "地址：") && Contains(text, "邮编:") &&
            !Contains(text, "移动黄页:")) {
            AddCompany(*table);
            lastCompany = text;
        }
        if (Contains(text, "约有") && Contains(text, "项符合") && FirstCellHoldsNoTable(*table))
            ShowCount(KvCurFuncLibs::TextBetween(text, "约有", "项符合"));
        // Paging is read only while the page count is unknown.
        if (pageCount_ == kUnknownPageCount && Contains(text, "上一页") && FirstCellHoldsNoTable(*table))
            ReadPagingLinks(*table);
    }
}

void TFormSjSx::AddCompany(TKvWebTable& table)
{
    // The cells hold the name at (0,1), the address at (0,2), and the postcode and phone together
    // at (0,3). The markers are matched with their full-width or ASCII colons exactly as written
    // here.
    std::string address = table.GetCellText(0, 2);
    if (Contains(address, "地址："))
        address = KvCurFuncLibs::TextBetween(address, "地址：", "");
    const std::string codeAndPhone = table.GetCellText(0, 3);
    const std::string postCode =
        Contains(codeAndPhone, "邮编:无") ? "无" : KvCurFuncLibs::TextBetween(codeAndPhone, "邮编:", " ");
    const std::string phone = KvCurFuncLibs::TextBetween(codeAndPhone, "电话：", "");

    // The subitems are added as address, postcode, phone; SaveResult reads them back in that
    // order.
    TKvListItem* item = KvListView1->ListItems().Add();
    item->SetCaption(QString::fromStdString(std::string(kv::TrimBlanks(table.GetCellText(0, 1)))));
    item->SubItems().Add(QString::fromStdString(address));
    item->SubItems().Add(QString::fromStdString(postCode));
    item->SubItems().Add(QString::fromStdString(phone));
}

// The numbered links give the page count (the last one counts); a "下一页" link says that more pages follow.
void TFormSjSx::ReadPagingLinks(TKvWebTable& table)
{
    TKvWebTabelCell* cell = table.GetCell(0, 0);
    if (!cell)
        return;
    bool moreFollow = false;
    // For links "上一页 1 2 3" the count becomes 3, the last number seen. With a "下一页" link as well
    // it goes back to unknown.
    for (THtmlNode* link : cell->Elements.Tags("a")) {
        const std::string text(kv::TrimBlanks(link->InnerText()));
        int number = 0;
        if (text == "下一页")
            moreFollow = true;
        else if (text != "上一页" && ReadPageNumber(text, number))
            pageCount_ = number;
    }
    if (moreFollow)
        pageCount_ = kUnknownPageCount;
}

void TFormSjSx::ShowCount(const std::string& count)
{
    // The caption reads, for example, "商机搜寻————<province> <city> 【<keyword>】返回12项".
    SetCaption(QStringLiteral("商机搜寻————") + shown_.provinceText + " " + shown_.cityText + QStringLiteral(" 【") +
               shown_.keyword + QStringLiteral("】返回") + QString::fromStdString(count) + QStringLiteral("项"));
}

void TFormSjSx::ClearResults()
{
    KvListView1->ListItems().Clear();
    KvListView1->ItemsChanged();
    KvListView1->Invalidate();
}

// On page 2 of 3 the button is enabled; on page 3 of 3 it is not.
void TFormSjSx::UpdateNextPageButton() { KvSpeedButton2->SetEnabled(pageNo_ < pageCount_); }

void TFormSjSx::ShowSearchFailed()
{
    // A known failure reason goes on a second line below the general message.
    KvCurFuncLibs::ShowErrorBox(failure_.empty() ? kSearchFailed
                                                 : kSearchFailed + QLatin1Char('\n') + QString::fromStdString(failure_));
}

// ---- the result list and saving

void TFormSjSx::KvListView1Change(TObject*, int itemIndex)
{
    // Saving is possible only while the change points at an existing row.
    KvSpeedButton3->SetEnabled(itemIndex >= 0 && itemIndex < KvListView1->ListItems().Count());
}

void TFormSjSx::KvListView1MouseDown(TObject*, TMouseButton button, TShiftState, int x, int y)
{
    if (button != mbRight)
        return;
    // A right click selects the row under the pointer before the menu opens; a click below the
    // last row opens no menu.
    const int index = KvListView1->GetItemIndexAt(TPoint(x, y));
    if (index < 0)
        return;
    KvListView1->SetItemIndex(index);
    TKvMenuItem* items = KvMenu1->Items();
    items->GetItem(0)->SetEnabled(true);
    items->GetItem(1)->SetEnabled(KvListView1->ListItems().Count() > 0);
    items->GetItem(2)->SetEnabled(true);
    KvMenu1->Popup(KvListView1->ClientToScreen(TPoint(x, y)));
}

bool TFormSjSx::SaveResult(const TKvListItem& item)
{
    const std::string name = item.Caption().toStdString();
    // A company whose name is already saved is skipped and reported as false.
    if (QuerySjSc->Locate("CompName", {SqlValue(name)}))
        return false;
    QuerySjSc->Append();
    try {
        QuerySjSc->FieldByName("CompName").SetAsString(name);
        QuerySjSc->FieldByName("PYM").SetAsString(KvCurFuncLibs::GetPyInitials(name));
        QuerySjSc->FieldByName("Address").SetAsString(item.SubItems()[0].toStdString());
        QuerySjSc->FieldByName("QH").SetAsString(shown_.provinceId + "-" + shown_.cityCode);
        QuerySjSc->FieldByName("Yb").SetAsString(item.SubItems()[1].toStdString());
        QuerySjSc->FieldByName("PhoneNum").SetAsString(item.SubItems()[2].toStdString());
        QuerySjSc->FieldByName("Status").SetAsInteger(0);
        QuerySjSc->Post();
    } catch (...) {
        // A failed field or Post cancels the appended row before the exception goes on, so the
        // query is not left in insert state.
        QuerySjSc->Cancel();
        throw;
    }
    return true;
}

void TFormSjSx::KvSpeedButton3Click(TObject*)
{
    TKvListItem* item = KvListView1->Selected();
    if (!item)
        return;
    // shown_ holds the region of the search whose results are listed; the region becomes the row's
    // QH as "<province ID>-<city code>".
    if (shown_.provinceId.empty() || shown_.cityCode.empty()) {
        Notice(QStringLiteral("请选择省份和城市"));
        return;
    }
    SaveResult(*item);
    MsgBox(QStringLiteral("收藏成功"), kMessageCaption, mtConfirmation, {mbOK});
}

void TFormSjSx::SaveAllResults(TObject*)
{
    if (shown_.provinceId.empty() || shown_.cityCode.empty()) {
        Notice(QStringLiteral("请选择省份和城市"));
        return;
    }
    // Each listed row is saved in turn; names already saved are skipped by SaveResult.
    for (int i = 0; i < KvListView1->ListItems().Count(); ++i)
        SaveResult(*KvListView1->ListItems().Items(i));
    MsgBox(QStringLiteral("收藏成功"), kMessageCaption, mtConfirmation, {mbOK});
}
