/*
 * Runs a two-level page shared by the follow-ups and feedback pages: a company list on the left
 * and, on the right, an editor above the selected company's records, both read from the tables the
 * spec names. Scrolling the company query reloads the records through LoadRecords. Scrolling the
 * records fills the editor unless a record is being added or edited. The add and edit buttons only
 * set adding_ or editing_ and remember the company; the save button writes the record. A derived
 * page builds its own editor controls first, then calls OpenCompanies.
 */
#include "FrameGdBase.h"

#include <QScopeGuard>
#include <cmath>

#include "KvControlTable.h"
#include "KvCurFuncLibsForms.h"
#include "KvDataModule.h"
#include "KvEdits.h"
#include "KvLabel.h"
#include "KvMsgDlgs.h"
#include "KvPageLayout.h"
#include "KvSkinCalendar.h"
#include "KvSkinCombobox.h"
#include "KvSplitter.h"
#include "KvStdSkinControl.h"
#include "KvToolBar.h"
#include "SysUtils.h"

namespace {

// The editor's fields reach x = 266; the two memos beside them need room too.
constexpr int kEditorLeastWidth = 290;
constexpr int kListLeastWidth = 80;

using Row = TKvControlRow<TFramGdBase>;
// The company list and its tool bar sit left of the splitter. The right panel stacks its tool bar,
// the editor panel Panel3 and the record grid. Each parent row comes before the rows placed in it.
const Row kControls[] = {
    {&KvPut<&TFramGdBase::Panel1>, "Panel1", "FrameClient", Bounds(0, 22, 200, 280), alLeft},
    {&KvPut<&TFramGdBase::KvToolBar1>, "KvToolBar1", "Panel1", Bounds(0, 0, 200, 32), alTop},
    {&KvPut<&TFramGdBase::KvDbGrid2>, "KvDbGrid2", "Panel1", Bounds(0, 32, 200, 248), alClient},
    {&KvPut<&TFramGdBase::KvSplitter1>, "KvSplitter1", "FrameClient", Bounds(200, 22, 4, 280), alLeft},
    {&KvPut<&TFramGdBase::Panel2>, "Panel2", "FrameClient", Bounds(204, 22, 400, 280), alClient},
    {&KvPut<&TFramGdBase::KvToolBar2>, "KvToolBar2", "Panel2", Bounds(0, 0, 400, 32), alTop},
    {&KvPut<&TFramGdBase::Panel3>, "Panel3", "Panel2", Bounds(0, 32, 400, 146), alTop},
    {&KvPut<&TFramGdBase::KvLabel1>, "KvLabel1", "Panel3", Bounds(4, 10, 70, 14)},
    {&KvPut<&TFramGdBase::KvDateEdit1>, "KvDateEdit1", "Panel3", Bounds(76, 6, 110, 22)},
    {&KvPut<&TFramGdBase::KvSkinCombobox1>, "KvSkinCombobox1", "Panel3", Bounds(192, 6, 50, 22)},
    {&KvPut<&TFramGdBase::KvLabel2>, "KvLabel2", "Panel3", Bounds(246, 10, 14, 14), alNone, "点"},
    {&KvPut<&TFramGdBase::KvDbGrid1>, "KvDbGrid1", "Panel2", Bounds(0, 178, 400, 102), alClient},
};

std::string Std(const QString& text) { return text.toStdString(); }
QString Utf(const char* text) { return QString::fromUtf8(text); }

// Ends the open transaction; the engine may have ended it already.
void RollBack(TUniConnection& db)
{
    // Any error from the rollback is dropped, so the caller can still show the error that caused
    // it.
    try {
        db.ExecuteDirect("rollback");
    } catch (const std::exception&) {
    }
}

// The hour box's text as the hour of a record; a box without a choice is refused as the conversion would be.
int HourOfText(const QString& text)
{
    // A text like " 9 " gives 9. An empty text, which SelectedHour passes when nothing is chosen,
    // throws EConvertError and stops a save before anything is written.
    bool ok = false;
    const int hour = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("“%1”不是有效的整数").arg(text).toStdString());
    return hour;
}

} // namespace

// All three queries use the data module's connection, so the data module must exist. UniQuery1
// runs the delete of a company's records.
TFramGdBase::TFramGdBase(TComponent* owner, const TGdPageSpec& spec)
    : TKvFrame(owner),
      UniQuery1(std::make_unique<TUniQuery>(KvDModule->DbConnection)),
      spec_(spec),
      companyQuery_(std::make_unique<TUniQuery>(KvDModule->DbConnection)),
      recordQuery_(std::make_unique<TUniQuery>(KvDModule->DbConnection))
{
    // BuildControls reads spec_ for the date label and the button hints, and BuildGrids binds the
    // grids to the two sources.
    BuildControls();
    BuildGrids();
    companyQuery_->SQL.Add(std::string("select * from ") + spec_.companyTable);
    recordQuery_->SQL.Add(std::string("select * from ") + spec_.recordTable);
    // This placeholder stays the second SQL line, the slot that LoadRecords replaces with the key
    // filter.
    recordQuery_->SQL.Add("where 1=1");
    companyQuery_->AfterScroll = [this](TDataSet& dataSet) { CompanyQueryAfterScroll(dataSet); };
    recordQuery_->BeforeScroll = [this](TDataSet& dataSet) { RecordQueryBeforeScroll(dataSet); };
    recordQuery_->AfterScroll = [this](TDataSet& dataSet) { RecordQueryAfterScroll(dataSet); };
}

// The grids go before the queries and data sources they show.
TFramGdBase::~TFramGdBase() { BeginDestruction(); }

void TFramGdBase::BuildControls()
{
    KvBuildControls<TFramGdBase>(*this, FrameClient, kControls);
    // A narrow page keeps the editor whole: the company list gives up its width first.
    KvGiveWay(Panel1, KvSplitter1->Width() + kEditorLeastWidth, kListLeastWidth);
    KvLabel1->SetCaption(Utf(spec_.dateLabel));
    KvLabel1->SetAlignment(taRightJustify);
    KvSplitter1->ResizeStyle = Kv_rsUpdate;

    using Button = TKvToolButtonRow<TFramGdBase>;
    const Button companyButtons[] = {
        {spec_.addCompanyHint, spec_.addCompanyHint, 10, &TFramGdBase::KvToolBar1Buttons0Click},
        {"删除", "删除", 11, &TFramGdBase::KvToolBar1Buttons1Click},
        {"修改", "修改", 2, &TFramGdBase::KvToolBar1Buttons2Click},
    };
    const Button recordButtons[] = {
        {spec_.addRecordHint, spec_.addRecordHint, 1, &TFramGdBase::KvToolBar2Buttons0Click},
        {spec_.editRecordHint, spec_.editRecordHint, 2, &TFramGdBase::KvToolBar2Buttons1Click},
        {spec_.deleteRecordHint, spec_.deleteRecordHint, 3, &TFramGdBase::KvToolBar2Buttons2Click},
        {nullptr},
        {"保存提交", "保存提交", 12, &TFramGdBase::KvToolBar2Buttons4Click},
    };
    for (TKvToolBar* bar : {KvToolBar1, KvToolBar2}) {
        bar->SetShowBtnCaption(false);
        bar->SetImageList(KvDModule->ImageList1.get());
    }
    KvAddToolButtons<TFramGdBase>(*this, *KvToolBar1, companyButtons);
    KvAddToolButtons<TFramGdBase>(*this, *KvToolBar2, recordButtons);

    // The hour box holds the hours from kFirstHour to 23 as text. A record's hour is matched by
    // this text, so a stored hour outside the list leaves the box with nothing chosen.
    for (int hour = kFirstHour; hour <= 23; ++hour)
        KvSkinCombobox1->Items().Add(QString::number(hour));
    // The narrow hour box opens a list of all its hours: a scroll bar would take a third of its width.
    KvSkinCombobox1->SetDropDownCount(KvSkinCombobox1->GetCount());
    KvSkinCombobox1->SetItemIndex(0);
}

void TFramGdBase::BuildGrids()
{
    CompanySource.SetDataSet(companyQuery_.get());
    RecordSource.SetDataSet(recordQuery_.get());
    // The grids only show: a company leaves with its records through the tool bar, never by a key in the grid.
    for (TKvDbGridEh* grid : {KvDbGrid1, KvDbGrid2}) {
        grid->GetGrid()->SetOptions(grid->GetGrid()->Options() | dgRowSelect);
        grid->SetAllowedOperations(0);
        grid->SetAutoFitColWidths(true);
    }
    KvDbGrid2->Columns().Add("CompName", QStringLiteral("公司名称"), 150);
    KvDbGrid2->SetDataSource(&CompanySource);
    KvDbGrid1->SetDataSource(&RecordSource);
}

// Both flags are cleared and the editor is disabled before the query opens. An empty company list
// also clears the editor's texts.
void TFramGdBase::OpenCompanies()
{
    adding_ = editing_ = false;
    EnableEditor(false);
    companyQuery_->Open();
    if (companyQuery_->IsEmpty())
        ClearRecordTexts();
}

bool TFramGdBase::HasCompany() const { return companyQuery_->Active() && !companyQuery_->IsEmpty(); }

bool TFramGdBase::HasRecord() const { return recordQuery_->Active() && !recordQuery_->IsEmpty(); }

// Reads the key column of the company query's current row as an integer.
std::int64_t TFramGdBase::CurrentKey() { return companyQuery_->FieldByName(spec_.key).AsInteger(); }

void TFramGdBase::Notice(const char* text) const
{
    MsgBox(Utf(text), QStringLiteral("消息"), mtInformation, {mbOK});
}

void TFramGdBase::EnableEditor(bool enabled)
{
    KvDateEdit1->SetEnabled(enabled);
    KvSkinCombobox1->SetEnabled(enabled);
    for (TControl* control : RecordTextControls())
        control->SetEnabled(enabled);
}

int TFramGdBase::SelectedHour() const
{
    const int index = KvSkinCombobox1->GetItemIndex();
    return HourOfText(index >= 0 ? KvSkinCombobox1->Items()[index] : QString());
}

// ---- companies

void TFramGdBase::LoadRecords()
{
    recordQuery_->Close();
    // With the key "ID", the where slot becomes "where ID=:ID", bound to the current company's key
    // value.
    recordQuery_->SQL.Set(1, std::string("where ") + spec_.key + "=:" + spec_.key);
    recordQuery_->ParamByName(spec_.key).SetValue(companyQuery_->FieldByName(spec_.key).Value());
    recordQuery_->Open();
    // A record being written keeps its texts while another company is looked at.
    if (recordQuery_->IsEmpty() && !adding_ && !editing_)
        ClearRecordTexts();
}

void TFramGdBase::CompanyQueryAfterScroll(TDataSet&)
{
    // The hold stops the reload while a company is being added, so moving onto the new empty row
    // loads no records.
    if (ScrollHold)
        return;
    if (HasCompany()) {
        LoadRecords();
        return;
    }
    // The last company went: its records go from the view too.
    recordQuery_->Close();
    ClearRecordTexts();
}

bool TFramGdBase::LocateCompany(const QString& name)
{
    return companyQuery_->Locate("CompName", {Std(name)});
}

std::int64_t TFramGdBase::AppendCompany(const TGdCompany& company)
{
    // The old hold is restored on every exit, so a caller that already holds, as the add button
    // does, keeps its hold.
    const bool hold = ScrollHold;
    ScrollHold = true;
    const auto release = qScopeGuard([this, hold] { ScrollHold = hold; });
    companyQuery_->Append();
    try {
        WriteCompany(*companyQuery_, company);
        companyQuery_->Post();
    } catch (...) {
        // A failed write or post leaves no half-made row in the list; the error then goes to the
        // caller.
        companyQuery_->Cancel();
        throw;
    }
    // The key is taken from the posted row before Refresh re-reads the list, and Locate puts the
    // cursor back on the new company.
    const std::int64_t key = CurrentKey();
    companyQuery_->Refresh();
    companyQuery_->Locate(spec_.key, {key});
    // The hold is dropped by hand so that LoadRecords shows the new company's records, which none
    // of the held scrolls loaded.
    ScrollHold = false;
    LoadRecords();
    return key;
}

void TFramGdBase::KvToolBar1Buttons0Click(TObject*)
{
    std::unique_ptr<TFrmGDInfo> form(Create<TFrmGDInfo>(this));
    form->CompanyQuery = companyQuery_.get();
    form->EditMode = false;
    form->SetCaption(QStringLiteral("添加跟单信息"));
    // The dialog gets the company query. While the dialog is open, no cursor move on that query
    // reloads records.
    ScrollHold = true;
    const auto release = qScopeGuard([this] { ScrollHold = false; });
    if (form->ShowModal() != mrOk)
        return;
    try {
        AppendCompany(form->Company());
    } catch (const std::exception& error) {
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("提交发生错误：") + QString::fromUtf8(error.what()));
    }
}

// The records and the company go in one transaction: when either fails, or the commit does, both stay.
void TFramGdBase::KvToolBar1Buttons1Click(TObject*)
{
    // Only a spec that sets deleteNeedsCompany stops here when there is no company. Otherwise the
    // question is still asked, and a closed query gives an empty key.
    if (spec_.deleteNeedsCompany && !HasCompany())
        return;
    if (!KvCurFuncLibs::AskYesNo(QStringLiteral("确实要删除本条记录吗？这将删除本信息的所有跟单信息！")))
        return;
    TUniConnection& db = KvDModule->DbConnection;
    bool begun = false;
    bool removed = false;
    try {
        const SqlValue key = companyQuery_->Active() ? companyQuery_->FieldByName(spec_.key).Value() : SqlValue();
        db.ExecuteDirect("begin");
        begun = true;
        // The records go first, by key, inside the transaction; then the company row goes through
        // the data set.
        UniQuery1->SQL.SetText(std::string("delete from ") + spec_.recordTable + " where " + spec_.key + "=:Key");
        UniQuery1->ParamByName("Key").SetValue(key);
        UniQuery1->ExecSQL();
        companyQuery_->Delete();
        removed = true;
        db.ExecuteDirect("commit");
    } catch (const std::exception& error) {
        if (begun)
            RollBack(db);
        // The list shows what the database holds again.
        if (removed) {
            companyQuery_->Refresh();
            // The records of whichever company is now current are reloaded through the scroll
            // handler.
            CompanyQueryAfterScroll(*companyQuery_);
        }
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("删除出错：") + QString::fromUtf8(error.what()));
    }
}

void TFramGdBase::KvToolBar1Buttons2Click(TObject*)
{
    if (!HasCompany()) {
        Notice("没有任何记录可修改");
        return;
    }
    std::unique_ptr<TFrmGDInfo> form(Create<TFrmGDInfo>(this));
    form->CompanyQuery = companyQuery_.get();
    form->EditMode = true;
    form->SetCaption(QStringLiteral("修改跟单信息"));
    form->SetCompany(ReadCompany(*companyQuery_));
    if (form->ShowModal() != mrOk)
        return;
    try {
        companyQuery_->Edit();
        WriteCompany(*companyQuery_, form->Company());
        companyQuery_->Post();
    } catch (const std::exception& error) {
        if (companyQuery_->State() == dsEdit)
            companyQuery_->Cancel();
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("提交发生错误：") + QString::fromUtf8(error.what()));
    }
}

// ---- records

void TFramGdBase::ReturnToRecordCompany()
{
    // The user may have moved to another company while writing. In that case any unposted record
    // is cancelled, because the company move reloads the records, and the company in
    // recordCompany_ is found again. The editor still holds the texts, and the save writes them
    // again. An edit also returns to its bookmarked record, which must still exist.
    const bool unposted = recordQuery_->State() == dsInsert || recordQuery_->State() == dsEdit;
    if (!HasCompany() || CurrentKey() != recordCompany_) {
        if (unposted)
            recordQuery_->Cancel();
        if (!companyQuery_->Locate(spec_.key, {SqlValue(recordCompany_)}))
            throw Exception("这条记录所属的公司已不存在");
    }
    if (!editing_ || recordQuery_->State() == dsEdit)
        return;
    if (!recordQuery_->BookmarkValid(recordBookmark_))
        throw Exception("要修改的记录已不存在");
    recordQuery_->GotoBookmark(recordBookmark_);
}

void TFramGdBase::RecordQueryAfterScroll(TDataSet& records)
{
    // While a record is being written, scrolling leaves the editor's contents alone.
    if (adding_ || editing_)
        return;
    KvDateEdit1->SetDate(records.FieldByName(spec_.dateColumn).AsDateTime());
    // A stored hour that is not in the list gives -1, which leaves the box with nothing chosen.
    KvSkinCombobox1->SetItemIndex(KvSkinCombobox1->Items().IndexOf(
        QString::fromStdString(records.FieldByName(spec_.hourColumn).AsString())));
    ShowRecordTexts(records);
}

void TFramGdBase::RecordQueryBeforeScroll(TDataSet& records)
{
    if (records.State() != dsEdit && records.State() != dsInsert)
        return;
    if (KvCurFuncLibs::AskYesNo(QStringLiteral("数据未保存，保存吗？")))
        records.Post();
    else
        records.Cancel();
}

void TFramGdBase::KvToolBar2Buttons0Click(TObject*)
{
    if (!HasCompany()) {
        Notice(spec_.noCompanyForRecord);
        return;
    }
    // Nothing is appended yet: adding_ and recordCompany_ only mark the add, and the save appends
    // the record.
    adding_ = true;
    editing_ = false;
    recordCompany_ = CurrentKey();
    // floor keeps only the whole-day part of the current time.
    KvDateEdit1->SetDate(std::floor(kv::Now()));
    EnableEditor(true);
    ClearForNewRecord();
    KvSkinCombobox1->SetItemIndex(0);
}

// The date edit keeps the record's date: an edit changes the date only when the user does.
void TFramGdBase::KvToolBar2Buttons1Click(TObject*)
{
    if (!HasRecord()) {
        Notice("没有任何记录可修改");
        return;
    }
    // The bookmark lets the save return to this record after the user has looked at other records
    // or companies.
    recordCompany_ = CurrentKey();
    recordBookmark_ = recordQuery_->GetBookmark();
    editing_ = true;
    adding_ = false;
    EnableEditor(true);
}

void TFramGdBase::KvToolBar2Buttons2Click(TObject*)
{
    if (!HasRecord()) {
        Notice("没有任何记录可删除");
        return;
    }
    if (!KvCurFuncLibs::AskYesNo(QStringLiteral("确实要删除本条记录吗？")))
        return;
    try {
        recordQuery_->Delete();
    } catch (const std::exception& error) {
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("删除出错：") + QString::fromUtf8(error.what()));
    }
}

// The date and the hour are read before the records are touched, so a date the field does not show or a box without
// a choice leaves no half-made record. A record left unposted by a failed save is saved again, not made twice.
void TFramGdBase::KvToolBar2Buttons4Click(TObject*)
{
    // The button does nothing unless an add or an edit is in progress.
    if (!adding_ && !editing_)
        return;
    if (!KvDateEdit1->CheckDateText())
        return;
    try {
        // The hour is read before ReturnToRecordCompany moves any cursor.
        const int hour = SelectedHour();
        ReturnToRecordCompany();
        if (adding_ && recordQuery_->State() != dsInsert)
            recordQuery_->Append();
        else if (editing_ && recordQuery_->State() != dsEdit)
            recordQuery_->Edit();
        recordQuery_->FieldByName(spec_.hourColumn).SetAsInteger(hour);
        recordQuery_->FieldByName(spec_.dateColumn).SetAsDateTime(KvDateEdit1->GetDate());
        // The key ties the record to the company it was started for, even when another company is
        // shown.
        recordQuery_->FieldByName(spec_.key).SetAsInteger(recordCompany_);
        WriteRecordTexts(*recordQuery_);
        recordQuery_->Post();
        // Only a posted record ends the add or edit. After an error, both flags stay set and the
        // editor stays enabled, so the user can correct the entry and save again.
        EnableEditor(false);
        adding_ = editing_ = false;
    } catch (const std::exception& error) {
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("提交发生错误：") + QString::fromUtf8(error.what()));
    }
}
