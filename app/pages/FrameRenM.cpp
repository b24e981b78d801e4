/*
 * Manages contacts: one query reads every contact when the page is built, and the tree on the left
 * narrows those rows with a client-side filter chosen by ContactTreeFilter. The grid's right-click
 * menu picks a handler by caption, and a double click goes through the edit button, so add, edit
 * and delete all run through the tool bar handlers. Add and edit share one handler that fills the
 * contact form and writes it back. Importing from Fetion goes through a function registered
 * process-wide with RegisterFetionImport, and is offered only while one is registered.
 */
#include "FrameRenM.h"

#include <QFileInfo>
#include <QScopeGuard>

#include "FrmAddModContact.h"
#include "KvComponent.h"
#include "KvControlTable.h"
#include "KvCurFuncLibsForms.h"
#include "KvDataModule.h"
#include "KvMsgDlgs.h"
#include "KvQueries.h"
#include "KvSplitter.h"
#include "KvStdSkinControl.h"
#include "KvToolBar.h"
#include "KvTreeView.h"

namespace {

using Row = TKvControlRow<TFrameRenMai>;
const Row kControls[] = {
    {&KvPut<&TFrameRenMai::KvTreeView1>, "KvTreeView1", "FrameClient", Bounds(0, 22, 127, 280), alLeft},
    {&KvPut<&TFrameRenMai::KvSplitter1>, "KvSplitter1", "FrameClient", Bounds(127, 22, 4, 280), alLeft},
    {&KvPut<&TFrameRenMai::Panel1>, "Panel1", "FrameClient", Bounds(131, 22, 318, 280), alClient},
    {&KvPut<&TFrameRenMai::KvToolBar1>, "KvToolBar1", "Panel1", Bounds(0, 0, 318, 32), alTop},
    {&KvPut<&TFrameRenMai::KvDbGrid1>, "KvDbGrid1", "Panel1", Bounds(0, 32, 318, 248), alClient},
};

using Button = TKvToolButtonRow<TFrameRenMai>;
// Add and edit share KvToolBar1Buttons1Click, which tells them apart by comparing the sender with
// the kEditButton button.
const Button kToolButtons[] = {
    {"刷新", "刷新", 0, &TFrameRenMai::KvToolBar1Buttons0Click},
    {nullptr},
    {"添加", "添加联系人", 1, &TFrameRenMai::KvToolBar1Buttons1Click},
    {"修改", "修改", 2, &TFrameRenMai::KvToolBar1Buttons1Click},
    {"删除", "删除", 3, &TFrameRenMai::KvToolBar1Buttons3Click},
    {nullptr},
    {"导出到excel", "导出到excel", 5, &TFrameRenMai::KvToolBar1Buttons6Click},
    {"从Excel导入", "从Excel导入", 6, &TFrameRenMai::KvToolBar1Buttons7Click},
    {nullptr},
    {"发送邮件", "发送邮件", 4, &TFrameRenMai::KvToolBar1Buttons9Click},
};

const TKvGridColumn kColumns[] = {
    {"ContactName", "联系人", 60, false},
    {"Sex_1", "性别"},
    {"Jobposition", "职位", 100, false},
    {"Name", "公司名称", 60},
};

// The tree: level 0 "全部"; level 1 the channels (node 0) and the relation levels (node 1).
constexpr const char* kChannels[] = {"飞信", "MSN", "QQ", "其他"};
constexpr int kLevelsNode = 1;
// Indexed like kChannels; the last entry keeps contacts with no address on any of the three
// channels.
constexpr const char* kChannelFilters[] = {
    "FetionContact <> ''",
    "MSNContact <> ''",
    "QQContact <> ''",
    "FetionContact = '' and MSNContact = '' and QQContact = '' ",
};
constexpr int kFolderImage = 8;
constexpr int kOpenFolderImage = 9;

} // namespace

std::string ContactTreeFilter(const TKvTreeNode& node)
{
    // Levels 0 and 1, that is "全部" and the two folders, give an empty filter. Under the levels
    // folder a node's position is the level itself, so its third child gives "RelationLevel=2".
    // Under the channels folder the position picks from kChannelFilters, and a position outside
    // that table gives an empty filter.
    if (node.GetLevel() < 2)
        return {};
    const int index = node.GetIndex();
    if (node.Parent()->GetIndex() == kLevelsNode)
        return "RelationLevel=" + std::to_string(index);
    return index >= 0 && index < int(std::size(kChannelFilters)) ? kChannelFilters[index] : std::string();
}

TFrameRenMai::TFrameRenMai(TComponent* owner)
    : TKvFrame(owner), QueryContact(std::make_unique<TUniQuery>(KvDModule->DbConnection))
{
    SetName(QStringLiteral("FrameRenMai"));
    SetCaption(QStringLiteral("人脉管理"));
    KvBuildControls<TFrameRenMai>(*this, FrameClient, kControls);
    ShowTitlePicture();
    BuildToolBar();
    BuildGrid();
    BuildGridMenu();
    // Must follow BuildGridMenu, because the Fetion item is appended to the menu created there.
    AddFetionImport();
    QueryContact->SQL.Add(KvQueries::ContactsWithSex);
    // The query is opened only here; afterwards the tree just filters these rows, and "刷新"
    // re-reads them.
    QueryContact->SQL.Add("where 1=1");
    QueryContact->Open();
    // Built after the query is open, since building ends by applying the "全部" filter.
    BuildTree();
}

// The grid and the tree go before the query they show.
TFrameRenMai::~TFrameRenMai() { BeginDestruction(); }

void TFrameRenMai::ShowTitlePicture()
{
    const QString file = QString::fromStdString(KvDModule->Folders().Program) + QStringLiteral("IconRes/RM.bmp");
    // A missing picture leaves the title without a glyph.
    if (QFileInfo(file).isFile())
        FrameClient->Glyph().LoadFromFile(file);
}

void TFrameRenMai::BuildToolBar()
{
    KvToolBar1->SetShowBtnCaption(false);
    KvToolBar1->SetImageList(KvDModule->ImageList1.get());
    KvAddToolButtons<TFrameRenMai>(*this, *KvToolBar1, kToolButtons);
    // The mail button's state is set once, when the tool bar is built.
    KvToolBar1->Buttons().GetItem(kMailButton)->SetEnabled(KvCurFuncLibs::ComposeAvailable());
}

void TFrameRenMai::BuildGrid()
{
    TKvDbGrid* grid = KvDbGrid1->GetGrid();
    grid->SetOptions(grid->Options() | dgRowSelect | dgConfirmDelete);
    KvDbGrid1->SetAutoFitColWidths(true);
    KvAddColumns(KvDbGrid1->Columns(), kColumns);
    DataSource1.SetDataSet(QueryContact.get());
    KvDbGrid1->SetDataSource(&DataSource1);
    // A double click edits the current row; a right click opens KvMenu1.
    grid->OnDblClick = [this](TObject* sender) { KvDbGrid1DblClick(sender); };
    grid->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        KvDbGrid1MouseDown(sender, button, shift, x, y);
    };
}

void TFrameRenMai::BuildTree()
{
    KvTreeView1->SetFrameVisible(false);
    KvTreeView1->SetShowExpand(false);
    KvTreeView1->SetImages(KvDModule->ImageList1.get());
    TKvTreeNodes& nodes = KvTreeView1->Items();
    KvTreeView1->BeginUpdate();
    TKvTreeNode* all = nodes.AddChild(nullptr, QStringLiteral("全部"));
    TKvTreeNode* channels = nodes.AddChild(all, QStringLiteral("通信方式"));
    for (const char* channel : kChannels)
        nodes.AddChild(channels, QString::fromUtf8(channel));
    TKvTreeNode* levels = nodes.AddChild(all, QStringLiteral("关系级别"));
    for (const char* level : kRelationLevels)
        nodes.AddChild(levels, QString::fromUtf8(level));
    for (TKvTreeNode* node : {all, channels, levels}) {
        node->SetImageIndex(kFolderImage);
        node->SetExpandedImageIndex(kOpenFolderImage);
        node->SetExpanded(true);
    }
    KvTreeView1->EndUpdate(true, true);
    // The change handler is attached only after the nodes exist, and the first filter is applied
    // by calling it directly for "全部".
    KvTreeView1->OnChange = [this](TObject* sender, TKvTreeNode* node) { KvTreeView1Change(sender, node); };
    KvTreeView1->SetSelected(all);
    KvTreeView1Change(KvTreeView1, all);
}

void TFrameRenMai::BuildGridMenu()
{
    KvMenu1 = new TKvMenu(this);
    KvMenu1->SetName(QStringLiteral("KvMenu1"));
    for (const char* caption : {"删除", "修改", "-", "导出到excel", "从excel导入"}) {
        TKvMenuItem* item = KvMenu1->Items()->Add();
        item->SetCaption(QString::fromUtf8(caption));
        // GridMenuClick tells items apart by caption; here only "删除" and "修改" are wired to it.
        if (item->Caption() == QStringLiteral("删除") || item->Caption() == QStringLiteral("修改"))
            item->OnClick = [this](TObject* sender) { GridMenuClick(sender); };
    }
}

void TFrameRenMai::KvToolBar1Buttons0Click(TObject*) { QueryContact->Refresh(); }

void TFrameRenMai::KvToolBar1Buttons1Click(TObject* sender)
{
    const bool editMode = sender == KvToolBar1->Buttons().GetItem(kEditButton);
    // Editing an empty list only shows a message; adding needs no current row.
    if (editMode && QueryContact->IsEmpty()) {
        MsgBox(QStringLiteral("没有任何记录可修改"), QStringLiteral("消息"), mtInformation, {mbOK});
        return;
    }
    std::unique_ptr<TFrmAddContact> form(Create<TFrmAddContact>(this));
    if (editMode) {
        form->SetCaption(QStringLiteral("修改信息"));
        form->LoadFrom(*QueryContact);
    } else {
        form->SetCaption(QStringLiteral("添加联系人"));
    }
    // A cancelled form writes nothing.
    if (form->ShowModal() != mrOk)
        return;
    QueryContact->DisableControls();
    // The guard re-enables the grid even when Post throws, so the grid redraws once for the Edit
    // or Append, the write and the Refresh.
    const auto enable = qScopeGuard([this] { QueryContact->EnableControls(); });
    if (editMode)
        QueryContact->Edit();
    else
        QueryContact->Append();
    form->StoreInto(*QueryContact);
    QueryContact->Post();
    QueryContact->Refresh();
}

void TFrameRenMai::KvToolBar1Buttons3Click(TObject*)
{
    // An empty list asks nothing; otherwise the contact's name goes into the question, and the row
    // is deleted only on yes.
    if (QueryContact->IsEmpty())
        return;
    const QString name = QString::fromStdString(QueryContact->FieldByName("ContactName").AsString());
    if (KvCurFuncLibs::AskYesNo(QStringLiteral("确实要删除 “") + name + QStringLiteral("” 吗？")))
        QueryContact->Delete();
}

// Exporting and importing spreadsheets are offered but do nothing.
void TFrameRenMai::KvToolBar1Buttons6Click(TObject*) {}
void TFrameRenMai::KvToolBar1Buttons7Click(TObject*) {}

// The compose window, addressed to the current contact.
void TFrameRenMai::KvToolBar1Buttons9Click(TObject*)
{
    // With no contacts, the compose window is still requested, with an empty address.
    const std::string address = QueryContact->IsEmpty() ? std::string() : QueryContact->FieldByName("Email").AsString();
    KvCurFuncLibs::WriteMailTo(QString::fromStdString(address));
}

// The filter works on the rows already read: no new query.
void TFrameRenMai::KvTreeView1Change(TObject*, TKvTreeNode* node)
{
    if (!node)
        return;
    QueryContact->DisableControls();
    const auto enable = qScopeGuard([this] { QueryContact->EnableControls(); });
    // The grid is updated once, when the guard re-enables controls.
    QueryContact->SetFilter(ContactTreeFilter(*node));
    QueryContact->SetFiltered(true);
}

void TFrameRenMai::KvDbGrid1DblClick(TObject*) { KvToolBar1->Buttons().GetItem(kEditButton)->Click(); }

void TFrameRenMai::KvDbGrid1MouseDown(TObject*, TMouseButton button, TShiftState, int, int)
{
    if (button == mbRight)
        KvMenu1->Popup(GetCursorPos());
}

void TFrameRenMai::GridMenuClick(TObject* sender)
{
    // Only menu items are wired to this handler, so the cast holds; the Fetion item reaches
    // ImportFromFetion.
    const auto* item = static_cast<TKvMenuItem*>(sender);
    if (item->Caption() == QStringLiteral("删除"))
        KvToolBar1->Buttons().GetItem(kDeleteButton)->Click();
    else if (item->Caption() == QStringLiteral("修改"))
        KvToolBar1->Buttons().GetItem(kEditButton)->Click();
    else if (item->Caption() == QStringLiteral("从飞信导入"))
        ImportFromFetion();
}

// ---- Fetion buddies

namespace {
TFetionImport& FetionImport()
{
    // One import per process, shared by every contacts page; it stays empty until
    // RegisterFetionImport runs.
    static TFetionImport import;
    return import;
}
} // namespace

void RegisterFetionImport(TFetionImport import) { FetionImport() = std::move(import); }

bool FetionImportAvailable() { return bool(FetionImport()); }

void TFrameRenMai::AddFetionImport()
{
    TKvMenuItem* item = KvMenu1->Items()->Add();
    item->SetCaption(QStringLiteral("从飞信导入"));
    // The item's state is fixed when the page is built; ImportFromFetion checks availability again
    // before calling.
    item->SetEnabled(FetionImportAvailable());
    item->OnClick = [this](TObject* sender) { GridMenuClick(sender); };
}

// The page bar is the main window's, where this page is listed too.
void TFrameRenMai::ImportFromFetion()
{
    if (!FetionImportAvailable())
        return;
    TKvFrameBar* bar = FrameBar();
    // With no page bar, or no page captioned "飞信" on it, the import is passed nullptr instead of
    // that page.
    const int index = bar ? bar->IndexOfCaption(QStringLiteral("飞信")) : -1;
    FetionImport()(*this, index >= 0 ? bar->GetFrame(index) : nullptr);
}
