/*
 * The work-log page. A tree of periods on the left filters the entries of KvT1_WorkLog listed in
 * the grid. The current entry's stored message is unpacked into a private folder and shown in an
 * embedded browser below the grid. The grid query leaves out the message column, so ShowPreview
 * reads it by LogNo for each row, writes the raw message and an HTML page into the folder,
 * navigates to the page the first time and refreshes it afterwards. The tool-bar buttons open the
 * log editor modally for a new entry or the current one, or delete the current row. The Adding
 * flag keeps scrolls during an addition from redrawing the preview until EntrySaved clears it.
 */
#include "FrameRz.h"

#include <QPointer>
#include <QUrl>
#include <algorithm>

#include "DataSource.h"
#include "KvCurFuncLibsForms.h"
#include "KvDataModule.h"
#include "KvEdits.h"
#include "KvFiles.h"
#include "KvFormBuild.h"
#include "KvFrmWriteWorkLog.h"
#include "KvHtmlEditor.h"
#include "KvLabel.h"
#include "KvMsgDlgs.h"
#include "KvSkinWebBrowser.h"
#include "KvSplitter.h"
#include "KvStdSkinControl.h"
#include "KvToolBar.h"
#include "KvTreeView.h"
#include "KvWorkLogEntry.h"
#include "SysUtils.h"
#include "UniQuery.h"

#include <cstdio>

namespace {

// The tool bar: caption, picture of the data module's image list and handler.
struct TToolRow {
    const char* caption;
    int image;
    // A pointer to a member handler; BuildToolBar captures it by value for each button and calls
    // it on this page.
    void (TFrameWorkLog::*click)(TObject*);
};
const TToolRow kToolButtons[] = {
    {"新日志", 15, &TFrameWorkLog::KvToolBar1Buttons0Click},
    {"编辑", 16, &TFrameWorkLog::KvToolBar1Buttons1Click},
    {"删除", 17, &TFrameWorkLog::KvToolBar1Buttons2Click},
};

// The periods of the tree under "所有日记": each narrows the year of the entry further. The clock's values are bound
// as :Year, :Month, :Day and :Today; the dates are stored in local time and compared as they are.
struct TPeriod {
    const char* caption;
    const char* condition;
};
// Each condition is appended to kThisYear, so every period also keeps the year test. Example: "本月"
// gives "where strftime('%Y',RecordDate)=:Year and strftime('%m',RecordDate)=:Month". Because of
// that year test, on January 3 "最近七天" lists only entries of the new year. The abs() also takes in
// dates up to seven days ahead.
const TPeriod kPeriods[] = {
    {"今天", " and strftime('%m',RecordDate)=:Month and strftime('%d',RecordDate)=:Day"},
    {"本月", " and strftime('%m',RecordDate)=:Month"},
    {"本年", ""},
    {"最近七天", " and abs(julianday(RecordDate)-julianday(:Today))<=7"},
};
// The root node's condition binds no parameters. It becomes the second SQL line of the query, and
// a period replaces it with kThisYear plus its own condition.
constexpr const char* kAllEntries = "where 1=1";
constexpr const char* kThisYear = "where strftime('%Y',RecordDate)=:Year";

// The date format of the captions; the same text is bound as :Today, where julianday() parses it.
QString DateText(kv::TDateTime value) { return kv::FormatDateTime(QStringLiteral("yyyy-mm-dd"), value); }

// Only parameters the current SQL names are bound. The root's "where 1=1" names none and "本年"
// names only :Year, so a name that is missing is skipped rather than failing.
void SetParamIfNamed(TUniQuery& query, const char* name, const QString& value)
{
    if (TParam* param = query.Params().FindParam(name))
        param->SetAsString(value.toStdString());
}

} // namespace

TFrameWorkLog::TFrameWorkLog(TComponent* owner) : TKvFrame(owner)
{
    SetName(QStringLiteral("FrameWorkLog"));
    SetCaption(QStringLiteral("工作日志"));
    SetBounds(0, 0, 700, 500);
    // The folder must be known before BuildControls, which hands it to the browser as the folder
    // the page may load from.
    previewFolder_ = KvWorkLogEntry::PrivateTempFolder();
    BuildControls();
    BuildToolBar();

    QueryWorkLog = std::make_unique<TUniQuery>(KvDModule->DbConnection);
    // The stored messages stay in the table: the preview reads the current row's alone.
    QueryWorkLog->SQL.Add("select RecordDate, Weather, subject, LogNo from KvT1_WorkLog");
    QueryWorkLog->SQL.Add(kAllEntries);
    QueryWorkLog->AfterScroll = [this](TDataSet& dataSet) { QueryWorkLogAfterScroll(dataSet); };
    DataSource1 = std::make_unique<TDataSource>();
    DataSource1->SetDataSet(QueryWorkLog.get());
    KvDbGridEh1->SetDataSource(DataSource1.get());

    TDBGridEh* grid = KvDbGridEh1->GetGrid();
    grid->SetOptions(grid->Options() | dgRowSelect);
    // The first ShowPreview navigates to the page file; later ones only refresh it.
    FirstPreview = true;
    BuildTree();
    QueryWorkLog->Open();
    // The change handler is attached only after BuildTree has selected the root and the query is
    // open, so that selection does not reload the query early.
    KvTreeView1->OnChange = [this](TObject* sender, TKvTreeNode* node) { KvTreeView1Change(sender, node); };
}

TFrameWorkLog::~TFrameWorkLog()
{
    // Handlers are detached before the browser is deleted, because a late scroll or tree change
    // would reach ShowPreview and the browser through the frame while it is being torn down.
    QueryWorkLog->AfterScroll = nullptr;
    KvTreeView1->OnChange = nullptr;
    delete KvWebBrowser1;
}

void TFrameWorkLog::BuildControls()
{
    // Controls aligned to an edge follow the title strip in the order of their places.
    TWinControl* client = FrameClient;
    // The tool bar starts below the frame's title strip, which already takes the top of the client
    // area.
    const int top = FrameClient->Title()->Height();
    KvToolBar1 = AddControl<TKvToolBar>(this, client, "KvToolBar1", Bounds(0, top, 700, 40));
    KvToolBar1->SetAlign(alTop);

    KvPanel1 = AddControl<TKvPanel>(this, client, "KvPanel1", Bounds(0, top + 40, 135, 420));
    KvPanel1->SetAlign(alLeft);
    KvLabel1 = AddControl<TKvLabel>(this, KvPanel1, "KvLabel1", Bounds(0, 0, 135, 22), QStringLiteral("日志"));
    KvLabel1->SetAlign(alTop);
    KvTreeView1 = AddControl<TKvTreeView>(this, KvPanel1, "KvTreeView1", Bounds(0, 22, 135, 398));
    KvTreeView1->SetAlign(alClient);
    KvSplitter1 = AddControl<TKvSplitter>(this, client, "KvSplitter1", Bounds(135, top + 40, 4, 420));
    KvSplitter1->SetAlign(alLeft);

    KvPanel2 = AddControl<TKvPanel>(this, client, "KvPanel2", Bounds(139, top + 40, 561, 420));
    KvPanel2->SetAlign(alClient);
    KvDbGridEh1 = AddControl<TKvDbGridEh>(this, KvPanel2, "KvDbGridEh1", Bounds(0, 0, 561, 100));
    KvDbGridEh1->SetAlign(alTop);
    KvDbGridEh1->Columns().Add("RecordDate", QStringLiteral("记录日期"), 100);
    KvDbGridEh1->Columns().Add("Weather", QStringLiteral("天气情况"), 120);
    KvDbGridEh1->Columns().Add("subject", QStringLiteral("主题"), 300);
    KvSplitter2 = AddControl<TKvSplitter>(this, KvPanel2, "KvSplitter2", Bounds(0, 100, 561, 4));
    KvSplitter2->SetAlign(alTop);
    KvSplitter2->SetHeight(4); // a splitter starts out aligned to the left, as tall as its parent
    KvPanel3 = AddControl<TKvPanel>(this, KvPanel2, "KvPanel3", Bounds(0, 104, 561, 26));
    KvPanel3->SetAlign(alTop);
    KvLabel4 = AddControl<TKvLabel>(this, KvPanel3, "KvLabel4", Bounds(8, 5, 90, 17));
    KvLabel5 = AddControl<TKvLabel>(this, KvPanel3, "KvLabel5", Bounds(104, 5, 440, 17));
    // The subject takes the strip's width, whatever the page's.
    KvPanel3->OnResize = [this](TObject*) {
        // The max keeps the width from going negative. In a strip 100 wide, 100 - 104 - 8 is below
        // zero, so the label gets 0.
        KvLabel5->SetWidth(std::max(0, KvPanel3->ClientWidth() - KvLabel5->Left() - 8));
    };
    KvWebBrowser1 = AddControl<TKvWebBrowser>(this, KvPanel2, "KvWebBrowser1", Bounds(0, 130, 561, 290));
    KvWebBrowser1->SetAlign(alClient);
    KvWebBrowser1->SetShowFrame(false);
    // Entries are shown with scripts off and nothing loaded from outside the preview's own folder.
    KvWebBrowser1->Browser()->SetProfileKind(wpMailView);
    // Parts unpacked for an entry are written to this same folder, which is the only place the
    // page may load from.
    KvWebBrowser1->Browser()->SetViewFolder(QString::fromStdString(previewFolder_));
}

void TFrameWorkLog::BuildToolBar()
{
    KvToolBar1->SetShowBtnCaption(true);
    KvToolBar1->SetGlyLayout(Kv_LayLeft);
    KvToolBar1->SetImageList(KvDModule->ImageList1.get());
    for (const TToolRow& row : kToolButtons) {
        TKvToolButton* button = KvToolBar1->Buttons().Add();
        button->SetCaption(QString::fromUtf8(row.caption));
        button->SetHint(QString::fromUtf8(row.caption));
        button->SetImageIndex(row.image);
        button->SetWidth(70);
        // The row's member pointer is copied into each lambda, so every button calls its own
        // handler on this page.
        button->OnClick = [this, click = row.click](TObject* sender) { (this->*click)(sender); };
    }
    KvToolBar1->LayoutButtons();
}

void TFrameWorkLog::BuildTree()
{
    TKvTreeNode* all = KvTreeView1->Items().AddChild(nullptr, QStringLiteral("所有日记"));
    for (const TPeriod& period : kPeriods)
        KvTreeView1->Items().AddChild(all, QString::fromUtf8(period.caption));
    // The root starts selected and expanded, matching the query's first condition of all entries.
    KvTreeView1->SetSelected(all);
    all->SetExpanded(true);
}

// ---- the period

void TFrameWorkLog::KvTreeView1Change(TObject*, TKvTreeNode* node)
{
    if (!node)
        return;
    // The query is closed before its SQL and parameters change, then opened again below.
    QueryWorkLog->Close();
    std::string condition = kAllEntries;
    // A node without a parent is the root and lists everything. Any child gets the year test plus
    // the condition of the period whose caption matches its text.
    if (node->Parent()) {
        condition = kThisYear;
        for (const TPeriod& period : kPeriods)
            if (node->Text() == QString::fromUtf8(period.caption))
                condition += period.condition;
    }
    QueryWorkLog->SQL.Set(1, condition);
    // One reading of the clock feeds all four parameters, so the year, month, day and today bound
    // together cannot straddle midnight.
    const kv::TDateTime today = Clock();
    SetParamIfNamed(*QueryWorkLog, "Year", kv::FormatDateTime(QStringLiteral("yyyy"), today));
    SetParamIfNamed(*QueryWorkLog, "Month", kv::FormatDateTime(QStringLiteral("mm"), today));
    SetParamIfNamed(*QueryWorkLog, "Day", kv::FormatDateTime(QStringLiteral("dd"), today));
    SetParamIfNamed(*QueryWorkLog, "Today", DateText(today));
    QueryWorkLog->Open();
    // A period without entries scrolls to none: the entry of the list before leaves the preview.
    if (QueryWorkLog->IsEmpty() && !Adding)
        ShowPreview(*QueryWorkLog);
}

// ---- the preview

std::string TFrameWorkLog::PreviewFilePath() const { return previewFolder_ + "/" + kPreviewFile; }
std::string TFrameWorkLog::PreviewPagePath() const { return previewFolder_ + "/" + kPreviewPage; }

std::string TFrameWorkLog::ReadContext(std::int64_t logNo) const
{
    // The message is read on its own by LogNo, straight through the database connection, since the
    // grid query does not carry it.
    TLiteStatement statement(KvDModule->DbConnection.Lite(), "select Context from KvT1_WorkLog where LogNo=?");
    statement.Bind(1, SqlValue(logNo));
    if (!statement.Step())
        return {};
    const SqlValue value = statement.Column(0);
    // Context may be stored as a blob or as text, and either is returned as bytes. No row, or any
    // other value such as null, gives an empty message.
    if (const auto* blob = std::get_if<SqlBlob>(&value))
        return blob->bytes;
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    return {};
}

void TFrameWorkLog::QueryWorkLogAfterScroll(TDataSet& dataSet)
{
    // While an entry is being added, scrolls caused by the editor's insert leave the preview
    // alone; EntrySaved redraws it afterwards.
    if (Adding)
        return;
    ShowPreview(dataSet);
}

void TFrameWorkLog::ShowPreview(TDataSet& dataSet)
{
    // The old raw message is removed first, so an empty list does not leave the previous entry's
    // file behind. The empty case writes a blank page and clears both labels.
    std::remove(PreviewFilePath().c_str());
    std::string html = "<html><head></head><body></body></html>";
    if (dataSet.IsEmpty()) {
        KvLabel4->SetCaption(QString());
        KvLabel5->SetCaption(QString());
    } else {
        KvLabel4->SetCaption(DateText(dataSet.FieldByName("RecordDate").AsDateTime()));
        KvLabel5->SetCaption(QStringLiteral("主题：") + QString::fromStdString(dataSet.FieldByName("subject").AsString()));
        const std::string message = ReadContext(dataSet.FieldByName("LogNo").AsInteger());
        kv::WriteFileSafely(PreviewFilePath(), message);
        // UnpackParts writes the entry's parts into the preview folder and returns the HTML that
        // refers to them.
        html = KvWorkLogEntry::UnpackParts(message, previewFolder_).Html;
    }
    kv::WriteFileSafely(PreviewPagePath(), html);
    if (FirstPreview) {
        // Later previews reuse the same page path, which is why a refresh is enough after this
        // first navigation.
        KvWebBrowser1->Navigate(QUrl::fromLocalFile(QString::fromStdString(PreviewPagePath())).toString());
        FirstPreview = false;
    } else {
        // The engine shows a reloaded page where the page before it was scrolled to: the entry shown so far goes to
        // its top-left corner first, so the next one shows from there.
        KvWebBrowser1->VertScrollBar()->SetPosition(0);
        KvWebBrowser1->HorzScrollBar()->SetPosition(0);
        KvWebBrowser1->Refresh();
    }
}

void TFrameWorkLog::EntrySaved(std::int64_t logNo)
{
    Adding = false;
    // Adding is cleared first so that the scrolls of Refresh and Locate reach ShowPreview again.
    // When the saved entry cannot be found, the current row is previewed directly.
    QueryWorkLog->Refresh();
    if (!QueryWorkLog->Locate("LogNo", {SqlValue(logNo)}))
        ShowPreview(*QueryWorkLog);
}

// ---- the tool bar

void TFrameWorkLog::KvToolBar1Buttons0Click(TObject*)
{
    // The modal loop may destroy this page or the editor. The QPointers turn into null then:
    // deleting a null pointer does nothing, and self guards the write to Adding.
    QPointer<TFrameWorkLog> self(this);
    QPointer<TFrmWorkLog> editor(Create<TFrmWorkLog>(this));
    editor->Page = this;
    editor->DataSet = QueryWorkLog.get();
    // Set before the editor shows, so that rows it inserts do not redraw the preview; EntrySaved
    // or the check below clears the flag.
    Adding = true;
    editor->KvLabel1->SetCaption(DateText(Clock()));
    editor->ShowModal();
    delete editor.data();
    if (self)
        Adding = false;
}

void TFrameWorkLog::KvToolBar1Buttons1Click(TObject*)
{
    if (QueryWorkLog->IsEmpty()) {
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("没有任何可供编辑的数据信息"));
        return;
    }
    // The row is read now: the editor shows at once and loads the body itself once its page is there.
    QPointer<TFrmWorkLog> editor(Create<TFrmWorkLog>(this));
    editor->Page = this;
    editor->DataSet = QueryWorkLog.get();
    // Editing is not adding, so scrolls keep updating the preview while the editor is open.
    Adding = false;
    const std::int64_t logNo = QueryWorkLog->FieldByName("LogNo").AsInteger();
    editor->LogNo = logNo;
    editor->KvLabel1->SetCaption(DateText(QueryWorkLog->FieldByName("RecordDate").AsDateTime()));
    editor->EdtWether->SetText(QString::fromStdString(QueryWorkLog->FieldByName("Weather").AsString()));
    editor->EdtSubject->SetText(QString::fromStdString(QueryWorkLog->FieldByName("Subject").AsString()));
    // The body is read now and handed over; the editor loads it itself once its page exists.
    editor->PendingBlob = ReadContext(logNo);
    editor->ShowModal();
    delete editor.data();
}

void TFrameWorkLog::KvToolBar1Buttons2Click(TObject*)
{
    if (QueryWorkLog->IsEmpty()) {
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("没有任何可删除的数据信息"));
        return;
    }
    if (KvCurFuncLibs::AskYesNo(QStringLiteral("确实要删除本条记录吗？")))
        QueryWorkLog->Delete();
}

void RegisterWorkLogPage()
{
    // Registers a factory under the class name, so the page can be created from the text
    // "TFrameWorkLog".
    KvCurFuncLibs::RegisterFrameClass("TFrameWorkLog", {[](TComponent* owner) { return new TFrameWorkLog(owner); }, {}});
}
