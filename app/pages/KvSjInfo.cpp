/*
 * Runs the lead page: a region tree chooses which rows of the lead table UniQuery1 loads, a grid
 * lists them, and an edit panel shows and edits the current row. The tree is filled once from the
 * province and city tables, each province node holding its ID and each city node holding an index
 * into cityCodes_. A lead's region is stored as the province ID and the city code joined by a
 * hyphen. UniQuery1 first reads the provinces and only then gets its two-line lead SQL, whose
 * second line the tree selection replaces. Adding a row is tracked in adding_ and newRowRegion_
 * from "新增" to "保存", and CmbMain and CmbSmall follow the current row or the empty region selected.
 */
#include "KvSjInfo.h"

#include <QScopeGuard>

#include "FrameGd.h"
#include "KvControlTable.h"
#include "KvCurFuncLibs.h"
#include "KvCurFuncLibsForms.h"
#include "KvDataModule.h"
#include "KvEdits.h"
#include "KvFrameBar.h"
#include "KvLabel.h"
#include "KvMsgDlgs.h"
#include "KvPageLayout.h"
#include "KvSkinCombobox.h"
#include "KvSpeedButton.h"
#include "KvSplitter.h"
#include "KvStdSkinControl.h"
#include "KvToolBar.h"
#include "KvTreeView.h"

namespace {

using Row = TKvControlRow<TFrameSjInfo>;

// The edit panel: three columns of a right-aligned label and a field; the region's two boxes and the remark span the
// first two columns.
const Row kControls[] = {
    {&KvPut<&TFrameSjInfo::KvTreeView1>, "KvTreeView1", "FrameClient", Bounds(0, 22, 175, 400), alLeft},
    {&KvPut<&TFrameSjInfo::Panel1>, "Panel1", "FrameClient", Bounds(175, 22, 423, 400), alClient},
    {&KvPut<&TFrameSjInfo::KvToolBar1>, "KvToolBar1", "Panel1", Bounds(0, 0, 423, 32), alTop},
    {&KvPut<&TFrameSjInfo::KvPanel2>, "KvPanel2", "Panel1", Bounds(0, 32, 423, 110), alTop},
    {&KvPut<&TFrameSjInfo::KvSplitter1>, "KvSplitter1", "Panel1", Bounds(0, 142, 423, 4), alTop},
    {&KvPut<&TFrameSjInfo::KvDbGrid1>, "KvDbGrid1", "Panel1", Bounds(0, 146, 423, 254), alClient},

    {&KvPut<&TFrameSjInfo::KvLabel1>, "KvLabel1", "KvPanel2", Bounds(2, 10, 34, 14), alNone, "名称"},
    {&KvPut<&TFrameSjInfo::EdtName>, "EdtName", "KvPanel2", Bounds(38, 6, 100, 21)},
    {&KvPut<&TFrameSjInfo::KvLabel2>, "KvLabel2", "KvPanel2", Bounds(140, 10, 48, 14), alNone, "拼音码"},
    {&KvPut<&TFrameSjInfo::EdtPym>, "EdtPym", "KvPanel2", Bounds(190, 6, 80, 21)},
    {&KvPut<&TFrameSjInfo::KvLabel3>, "KvLabel3", "KvPanel2", Bounds(272, 10, 52, 14), alNone, "电话"},
    {&KvPut<&TFrameSjInfo::EdtPhone>, "EdtPhone", "KvPanel2", Bounds(326, 6, 80, 21)},

    {&KvPut<&TFrameSjInfo::KvLabel4>, "KvLabel4", "KvPanel2", Bounds(2, 35, 34, 14), alNone, "地址"},
    {&KvPut<&TFrameSjInfo::EdtAddress>, "EdtAddress", "KvPanel2", Bounds(38, 31, 232, 21)},
    {&KvPut<&TFrameSjInfo::KvLabel5>, "KvLabel5", "KvPanel2", Bounds(272, 35, 52, 14), alNone, "邮编"},
    {&KvPut<&TFrameSjInfo::EdtYb>, "EdtYb", "KvPanel2", Bounds(326, 31, 80, 21)},

    {&KvPut<&TFrameSjInfo::KvLabel6>, "KvLabel6", "KvPanel2", Bounds(2, 60, 34, 14), alNone, "地区"},
    {&KvPut<&TFrameSjInfo::CmbMain>, "CmbMain", "KvPanel2", Bounds(38, 56, 114, 21)},
    {&KvPut<&TFrameSjInfo::CmbSmall>, "CmbSmall", "KvPanel2", Bounds(156, 56, 114, 21)},
    {&KvPut<&TFrameSjInfo::KvLabel7>, "KvLabel7", "KvPanel2", Bounds(272, 60, 52, 14), alNone, "商机来源"},
    {&KvPut<&TFrameSjInfo::CmbSjSource>, "CmbSjSource", "KvPanel2", Bounds(326, 56, 80, 21)},

    {&KvPut<&TFrameSjInfo::KvLabel8>, "KvLabel8", "KvPanel2", Bounds(2, 85, 34, 14), alNone, "备注"},
    {&KvPut<&TFrameSjInfo::EdtRemark>, "EdtRemark", "KvPanel2", Bounds(38, 81, 232, 21)},
    {&KvPut<&TFrameSjInfo::KvSpeedButton1>, "KvSpeedButton1", "KvPanel2", Bounds(326, 80, 80, 23), alNone,
     "跟踪本商机", &TFrameSjInfo::KvSpeedButton1Click},
};

using Button = TKvToolButtonRow<TFrameSjInfo>;
// The row with a null caption takes place 4, so the follow button is at place 5, as the header's
// enum has it.
const Button kToolButtons[] = {
    {"新增", "新增", 10, &TFrameSjInfo::KvToolBar1Buttons0Click},
    {"删除", "删除", 11, &TFrameSjInfo::KvToolBar1Buttons1Click},
    {"保存", "保存", 12, &TFrameSjInfo::KvToolBar1Buttons2Click},
    {"刷新", "刷新", 13, &TFrameSjInfo::KvToolBar1Buttons3Click},
    {nullptr},
    {"跟踪本商机", "跟踪本商机", 14, &TFrameSjInfo::KvSpeedButton1Click},
};

// SjSource must stay the last column, because BuildGrid gives the last column the source pick
// list.
const TKvGridColumn kColumns[] = {
    {"CompName", "公司名称", 200}, {"Address", "地址", 200}, {"Yb", "邮编", 50},
    {"PhoneNum", "电话", 60},      {"SjSource", "商机来源"},
};

// A lead stores its source as an index into this list, and both the source box and the grid's pick
// list use this order, so reordering it changes what stored rows show.
const char* const kSources[] = {"网络", "别人介绍", "其他渠道"};

const QString kMessageCaption = QStringLiteral("消息");

void Notice(const QString& text) { MsgBox(text, kMessageCaption, mtInformation, {mbOK}); }

std::string Trimmed(const TKvSkinEdit* edit) { return edit->Text().trimmed().toStdString(); }

// The data set's strings are read as UTF-8.
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// A node's data holds an integer directly, not a pointer: a province's ID or a city's index into
// cityCodes_.
void* NodeData(std::intptr_t value) { return reinterpret_cast<void*>(value); }
std::intptr_t NodeValue(const TKvTreeNode* node) { return reinterpret_cast<std::intptr_t>(node->Data()); }

// The value string of the selected item; empty when nothing is selected or the index has no value.
std::string SelectedValue(TKvSkinCombobox& combo)
{
    const int index = combo.GetItemIndex();
    return index >= 0 && index < combo.Values().Count() ? combo.Values()[index].toStdString() : std::string();
}

// Selects the item of that value; none (and no text) when no item has it.
void SelectByValue(TKvSkinCombobox& combo, const std::string& value)
{
    const int index = combo.Values().IndexOf(Text(value));
    // An index of -1 leaves no item selected.
    combo.SetItemIndex(index);
    if (index < 0)
        combo.SetText(QString());
}

} // namespace

// ---- creation

TFrameSjInfo::TFrameSjInfo(TComponent* owner)
    : TKvFrame(owner), UniQuery1(std::make_unique<TUniQuery>(KvDModule->DbConnection))
{
    SetName(QStringLiteral("FrameSjInfo"));
    SetCaption(QStringLiteral("商机资料"));
    BuildControls();
    BuildToolBar();
    BuildGrid();

    // OnChange is attached only after RegInitTreeStation has filled the province box, so filling
    // it does not rebuild the city box.
    CmbMain->SetItemIndex(-1);
    RegInitTreeStation();
    CmbMain->OnChange = [this](TObject* sender) { CmbMainAddChange(sender); };
    UniQuery1->SQL.Add("select * from KvT1_SjSC");
    UniQuery1->SQL.Add("where 1=1");
    UniQuery1->AfterScroll = [this](TDataSet& dataSet) { UniQuery1AfterScroll(dataSet); };
    UniQuery1->AfterClose = [this](TDataSet& dataSet) { UniQuery1AfterClose(dataSet); };
    DataSource1.SetDataSet(UniQuery1.get());
    KvDbGrid1->SetDataSource(&DataSource1);
    KvTreeView1->OnChange = [this](TObject* sender, TKvTreeNode* node) { KvTreeView1Change(sender, node); };
    // Selecting the root and calling the handler opens the query with the whole-country filter, so
    // the grid starts with every lead.
    TKvTreeNode* root = KvTreeView1->Items().GetItem(0);
    KvTreeView1->SetSelected(root);
    KvTreeView1Change(KvTreeView1, root);
}

// The grid and the tree go before the query they show.
TFrameSjInfo::~TFrameSjInfo() { BeginDestruction(); }

void TFrameSjInfo::BuildControls()
{
    KvBuildControls<TFrameSjInfo>(*this, FrameClient, kControls);
    // A narrow page: the tree gives up its width down to 80 pixels, then the edit panel scrolls sideways.
    KvGiveWay(KvTreeView1, 290, 80);
    KvScrollWhenNarrow(KvPanel2);
    for (TKvLabel* label : {KvLabel1, KvLabel2, KvLabel3, KvLabel4, KvLabel5, KvLabel6, KvLabel7, KvLabel8})
        label->SetAlignment(taRightJustify);
    for (const char* source : kSources)
        CmbSjSource->Items().Add(QString::fromUtf8(source));
    // A new lead starts with the first source.
    CmbSjSource->SetItemIndex(0);
    KvTreeView1->SetFrameVisible(false);
    KvTreeView1->SetShowExpand(true);
    KvSplitter1->ResizeStyle = Kv_rsUpdate;
}

void TFrameSjInfo::BuildToolBar()
{
    KvToolBar1->SetShowBtnCaption(false);
    KvToolBar1->SetImageList(KvDModule->ImageList1.get());
    KvAddToolButtons<TFrameSjInfo>(*this, *KvToolBar1, kToolButtons);
}

void TFrameSjInfo::BuildGrid()
{
    TKvDbGrid* grid = KvDbGrid1->GetGrid();
    grid->SetOptions(grid->Options() | dgRowSelect);
    // The grid allows no operations of its own, so rows change through the edit panel and the tool
    // bar.
    KvDbGrid1->SetAllowedOperations(0);
    KvAddColumns(KvDbGrid1->Columns(), kColumns);
    // The source is stored as the box's index; the grid shows the box's text for it.
    QStringList keys, texts;
    for (const char* source : kSources) {
        keys << QString::number(keys.size());
        texts << QString::fromUtf8(source);
    }
    KvDbGrid1->Columns().Items(KvDbGrid1->Columns().Count() - 1)->SetKeyPickLists(keys, texts);
}

// ---- regions

void TFrameSjInfo::RegInitTreeStation()
{
    KvTreeView1->BeginUpdate();
    // EndUpdate runs even when a query throws, so the tree is never left in update mode.
    const auto endUpdate = qScopeGuard([this] { KvTreeView1->EndUpdate(true, true); });
    KvTreeView1->Clear(false);
    // City indexes restart at 0 with the rebuilt tree.
    cityCodes_.clear();
    TKvTreeNodes& nodes = KvTreeView1->Items();
    TKvTreeNode* root = nodes.AddChild(nullptr, QStringLiteral("全国"));

    // UniQuery1 is borrowed for the province table; it is closed and its SQL cleared at the end so
    // the constructor can add the lead SQL.
    UniQuery1->Close();
    UniQuery1->SQL.SetText("select * from KvT0_ChinaS");
    UniQuery1->Open();
    // One city query is reused for each province by changing its SID parameter.
    TUniQuery cities(KvDModule->DbConnection);
    cities.SQL.SetText("Select Name,QH from KVT0_ChinaSMx where SID=:SID");
    for (UniQuery1->First(); !UniQuery1->Eof(); UniQuery1->Next()) {
        const std::int64_t id = UniQuery1->FieldByName("ID").AsInteger();
        const QString name = Text(UniQuery1->FieldByName("Name").AsString());
        TKvTreeNode* province = nodes.AddChild(root, name);
        province->SetData(NodeData(id));
        // The province box's value is the ID written in decimal, the same text KvTreeView1Change
        // uses as the region's prefix.
        CmbMain->AddItem(name, QString::number(id));
        cities.Close();
        cities.ParamByName("SID").SetAsInteger(id);
        cities.Open();
        for (; !cities.Eof(); cities.Next()) {
            TKvTreeNode* city = nodes.AddChild(province, Text(cities.FieldByName("Name").AsString()));
            // The node gets the list's size before the push, so it indexes its own code; the first
            // city read gets 0 and its code sits at cityCodes_[0].
            city->SetData(NodeData(std::intptr_t(cityCodes_.size())));
            cityCodes_.push_back(cities.FieldByName("QH").AsString());
        }
    }
    cities.Close();
    UniQuery1->Close();
    UniQuery1->SQL.Clear();
    root->SetExpanded(true);
}

void TFrameSjInfo::CmbMainAddChange(TObject*)
{
    // SelectProvince sets changeGuard_ while it selects a province, and this handler sets it while
    // rebuilding the city box, so an OnChange raised meanwhile returns at once.
    if (changeGuard_)
        return;
    changeGuard_ = true;
    const auto release = qScopeGuard([this] { changeGuard_ = false; });
    CmbSmall->Items().Clear();
    CmbSmall->Values().Clear();
    CmbSmall->SetItemIndex(-1);
    CmbSmall->SetText(QString());
    const std::string id = SelectedValue(*CmbMain);
    TKvTreeNode* root = KvTreeView1->Items().GetItem(0);
    // With no province chosen the city box stays empty.
    if (id.empty() || !root)
        return;
    for (int i = 0; i < root->GetCount(); ++i) {
        TKvTreeNode* province = root->GetItem(i);
        // The node's ID is written in decimal to compare with the box's value; an ID of 11 matches
        // the value "11".
        if (QString::number(NodeValue(province)).compare(Text(id), Qt::CaseInsensitive) != 0)
            continue;
        for (int c = 0; c < province->GetCount(); ++c) {
            TKvTreeNode* city = province->GetItem(c);
            // Each city's value is its code, so the city box's value is the second half of a
            // region.
            CmbSmall->AddItem(city->Text(), Text(cityCodes_.at(std::size_t(NodeValue(city)))));
        }
        break;
    }
    // The first city is selected by default, so a region is complete as soon as a province is
    // chosen.
    if (CmbSmall->GetCount() > 0)
        CmbSmall->SetItemIndex(0);
}

// The guard keeps a change event from running during the selection; the call after it then
// rebuilds the city box exactly once, even when the province box did not change.
void TFrameSjInfo::SelectProvince(const std::string& id)
{
    changeGuard_ = true;
    SelectByValue(*CmbMain, id);
    changeGuard_ = false;
    CmbMainAddChange(CmbMain);
}

void TFrameSjInfo::ShowRegion(const std::string& region)
{
    // A region "12-345" selects province "12" and then city "345"; without a hyphen no province is
    // selected and the city box, left empty, selects nothing.
    const std::size_t hyphen = region.find('-');
    SelectProvince(hyphen == std::string::npos ? std::string() : region.substr(0, hyphen));
    SelectByValue(*CmbSmall, hyphen == std::string::npos ? region : region.substr(hyphen + 1));
}

std::string TFrameSjInfo::SelectedRegion()
{
    const std::string province = SelectedValue(*CmbMain);
    const std::string city = SelectedValue(*CmbSmall);
    if (province.empty() || city.empty()) {
        Notice(QStringLiteral("请选择省份和城市"));
        return {};
    }
    // For province value "12" and city "345" this gives "12-345", the form KvTreeView1Change
    // filters on.
    return province + "-" + city;
}

void TFrameSjInfo::KvTreeView1Change(TObject*, TKvTreeNode* node)
{
    if (!node)
        return;
    // Closing runs UniQuery1AfterClose, so changing the region drops any unsaved appended row and
    // clears the edits.
    UniQuery1->Close();
    const int level = node->GetLevel();
    // Level 0 is the root, 1 a province and 2 a city; a city's province ID comes from its parent
    // node.
    const std::string province = std::to_string(NodeValue(level == 2 ? node->Parent() : node));
    const std::string city = level == 2 ? cityCodes_.at(std::size_t(NodeValue(node))) : std::string();
    if (level == 0) {
        UniQuery1->SQL.Set(1, "where 1=1");
    } else if (level == 1) {
        UniQuery1->SQL.Set(1, "where QH like :QH");
        // The hyphen keeps province 1's pattern "1-%" from matching a lead of province 12 such as
        // "12-345".
        UniQuery1->ParamByName("QH").SetAsString(province + "-%");
    } else {
        UniQuery1->SQL.Set(1, "where QH=:QH");
        UniQuery1->ParamByName("QH").SetAsString(province + "-" + city);
    }
    UniQuery1->Open();
    if (!UniQuery1->IsEmpty())
        return;
    // An empty region: the boxes show it, so that "新增" takes it.
    if (level == 0) {
        // For the whole country only the city box is rebuilt for whatever province is already
        // chosen.
        CmbMainAddChange(CmbMain);
        return;
    }
    SelectProvince(province);
    if (level == 2)
        SelectByValue(*CmbSmall, city);
}

// ---- the current row

void TFrameSjInfo::ClearEdits()
{
    for (TKvSkinEdit* edit : {EdtName, EdtPym, EdtAddress, EdtYb, EdtPhone, EdtRemark})
        edit->SetText(QString());
    // The region boxes are left as they are, so the region stays ready for "新增".
    CmbSjSource->SetItemIndex(0);
}

void TFrameSjInfo::DropStaleAdding()
{
    // Once the data set has left insert state, the appended row has been posted or dropped and
    // adding_ no longer applies.
    if (adding_ && UniQuery1->State() != dsInsert)
        adding_ = false;
}

void TFrameSjInfo::UniQuery1AfterScroll(TDataSet& dataSet)
{
    DropStaleAdding();
    if (dataSet.IsEmpty()) {
        ClearEdits();
        return;
    }
    EdtName->SetText(Text(dataSet.FieldByName("CompName").AsString()));
    EdtPym->SetText(Text(dataSet.FieldByName("Pym").AsString()));
    EdtAddress->SetText(Text(dataSet.FieldByName("Address").AsString()));
    EdtYb->SetText(Text(dataSet.FieldByName("Yb").AsString()));
    EdtPhone->SetText(Text(dataSet.FieldByName("PhoneNum").AsString()));
    EdtRemark->SetText(Text(dataSet.FieldByName("Remark").AsString()));
    TField& source = dataSet.FieldByName("SjSource");
    // A null source shows the first entry; otherwise the stored number is used directly as the
    // box's index.
    CmbSjSource->SetItemIndex(source.IsNull() ? 0 : int(source.AsInteger()));
    // An appended row has no QH yet, so while adding the boxes show the region chosen at "新增".
    const std::string region = adding_ ? newRowRegion_ : dataSet.FieldByName("QH").AsString();
    if (!region.empty())
        ShowRegion(region);
}

void TFrameSjInfo::UniQuery1AfterClose(TDataSet&)
{
    // Any close of the query ends adding.
    adding_ = false;
    ClearEdits();
}

// ---- the tool bar

void TFrameSjInfo::KvToolBar1Buttons0Click(TObject*)
{
    // A region must be chosen first; SelectedRegion has already shown the message when it is not.
    const std::string region = SelectedRegion();
    if (region.empty())
        return;
    // adding_ and newRowRegion_ are set before Append so the handlers Append runs see the new row
    // as being added.
    adding_ = true;
    newRowRegion_ = region;
    UniQuery1->Append();
}

void TFrameSjInfo::KvToolBar1Buttons1Click(TObject*)
{
    // The state is read first because Delete changes it.
    const bool inserting = UniQuery1->State() == dsInsert;
    if (!UniQuery1->Active() || UniQuery1->IsEmpty()) {
        adding_ = false;
        MsgBox(QStringLiteral("没有信息可删除！"), kMessageCaption, mtInformation, {mbOK});
        return;
    }
    const QString name = Text(UniQuery1->FieldByName("CompName").AsString());
    const bool yes = KvCurFuncLibs::AskYesNo(QStringLiteral("确实要删除 “") + name + QStringLiteral("” 吗？"));
    adding_ = false;
    if (!yes)
        return;
    UniQuery1->Delete();
    // Dropping an appended row moves nowhere: the edits show the row that is current now.
    if (inserting && !UniQuery1->IsEmpty())
        UniQuery1AfterScroll(*UniQuery1);
    else if (inserting)
        ClearEdits();
}

void TFrameSjInfo::KvToolBar1Buttons2Click(TObject*)
{
    DropStaleAdding();
    // With nothing appended and no current row there is nothing to save.
    if (!adding_ && (!UniQuery1->Active() || UniQuery1->IsEmpty()))
        return;
    // Saving an existing lead also stores the region shown in the boxes, so choosing another
    // province and city moves the lead.
    const std::string region = SelectedRegion();
    if (region.empty())
        return;
    const std::string name = Trimmed(EdtName);
    if (name.empty()) {
        Notice(QStringLiteral("请指定一个有效的公司名称"));
        return;
    }
    // An appended row is already in insert state; only an existing row needs Edit.
    if (!adding_)
        UniQuery1->Edit();
    const std::string typed = Trimmed(EdtPym);
    // An empty code field gets the name's initials from KvCurFuncLibs::GetPyInitials.
    const std::string pym = typed.empty() ? KvCurFuncLibs::GetPyInitials(name) : typed;
    UniQuery1->FieldByName("CompName").SetAsString(name);
    UniQuery1->FieldByName("Pym").SetAsString(pym);
    // With no source selected the index is -1, stored as 0.
    UniQuery1->FieldByName("SjSource").SetAsInteger(std::max(0, CmbSjSource->GetItemIndex()));
    UniQuery1->FieldByName("Address").SetAsString(EdtAddress->Text().toStdString());
    UniQuery1->FieldByName("Yb").SetAsString(EdtYb->Text().toStdString());
    UniQuery1->FieldByName("PhoneNum").SetAsString(EdtPhone->Text().toStdString());
    UniQuery1->FieldByName("Remark").SetAsString(EdtRemark->Text().toStdString());
    UniQuery1->FieldByName("QH").SetAsString(region);
    // adding_ is cleared before Post so any handler Post runs shows the row's own QH rather than
    // newRowRegion_.
    adding_ = false;
    UniQuery1->Post();
    // The field shows the code the lead was stored with, also one made from the name.
    EdtPym->SetText(QString::fromStdString(pym));
    Notice(QStringLiteral("保存成功！"));
}

void TFrameSjInfo::KvToolBar1Buttons3Click(TObject*)
{
    // A closed query has nothing to refresh.
    if (!UniQuery1->Active())
        return;
    UniQuery1->Refresh();
    adding_ = false;
    // The edits are filled directly to show the refreshed current row.
    if (UniQuery1->IsEmpty())
        ClearEdits();
    else
        UniQuery1AfterScroll(*UniQuery1);
}

// The follow-up page, opened in the window that shows this page, takes the lead as a company (once) and begins a
// record of it.
void TFrameSjInfo::KvSpeedButton1Click(TObject*)
{
    // The name is trimmed both for the check and for the company passed on.
    const QString name = QString::fromStdString(Trimmed(EdtName));
    if (name.isEmpty()) {
        Notice(QStringLiteral("请指定一个有效的公司名称"));
        return;
    }
    // The follow-up page opens beside this one, so this page must sit in a parent and a frame bar.
    if (!FrameBar() || !Parent())
        return;
    bool created = false;
    // ShowModuleFrame opens or shows the "业务跟随" page in this page's parent and bar; the cast gives
    // null when that page is of another class.
    auto* followUps = dynamic_cast<TFramGD*>(
        KvCurFuncLibs::ShowModuleFrame(QStringLiteral("业务跟随"), Parent(), FrameBar(), created));
    if (!followUps)
        return;
    // The company is appended only when the follow-up page cannot locate the name; its contact
    // stays empty.
    if (!followUps->LocateCompany(name)) {
        TGdCompany company;
        company.CompName = name;
        company.AddRess = EdtAddress->Text();
        company.Yb = EdtYb->Text();
        company.PhoneNum = EdtPhone->Text();
        company.Remark = EdtRemark->Text();
        followUps->AppendCompany(company);
    }
    followUps->BeginRecord();
}
