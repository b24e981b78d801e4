// The contacts page "人脉管理": a tree that filters the contacts by channel or relation level, the grid of contacts,
// and the tool bar and grid menu that add, edit and delete them, write a mail to the current one and take the
// Fetion buddies over as contacts.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "DataSource.h"
#include "KvBaseFrame.h"
#include "UniQuery.h"

class TKvDbGridEh;
class TKvMenu;
class TKvSkinPanel;
class TKvSplitter;
class TKvToolBar;
class TKvTreeNode;
class TKvTreeView;
class TFrameRenMai;

// The import of Fetion buddies into a contacts page, given by the Fetion page's library: from the open Fetion page
// when there is one, else through the import dialog with a client of its own (fetionPage nullptr).
using TFetionImport = std::function<void(TFrameRenMai& contacts, TKvFrame* fetionPage)>;
void RegisterFetionImport(TFetionImport import);
bool FetionImportAvailable();

// The row filter a node of the contacts tree stands for; empty for the top two levels (every contact).
std::string ContactTreeFilter(const TKvTreeNode& node);

class TFrameRenMai : public TKvFrame {
public:
    // Indexes of the tool buttons that handlers tell apart.
    static constexpr int kEditButton = 3;
    static constexpr int kDeleteButton = 4;
    static constexpr int kMailButton = 9;

    explicit TFrameRenMai(TComponent* owner);
    ~TFrameRenMai() override;

    TKvTreeView* KvTreeView1 = nullptr;
    TKvSplitter* KvSplitter1 = nullptr;
    TKvSkinPanel* Panel1 = nullptr;
    TKvToolBar* KvToolBar1 = nullptr;
    TKvDbGridEh* KvDbGrid1 = nullptr;
    TKvMenu* KvMenu1 = nullptr;
    std::unique_ptr<TUniQuery> QueryContact;
    TDataSource DataSource1;

    void KvToolBar1Buttons0Click(TObject* sender);
    void KvToolBar1Buttons1Click(TObject* sender);
    void KvToolBar1Buttons3Click(TObject* sender);
    void KvToolBar1Buttons6Click(TObject* sender);
    void KvToolBar1Buttons7Click(TObject* sender);
    void KvToolBar1Buttons9Click(TObject* sender);
    void KvTreeView1Change(TObject* sender, TKvTreeNode* node);
    void KvDbGrid1DblClick(TObject* sender);
    void KvDbGrid1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void GridMenuClick(TObject* sender);
    // Adds "从飞信导入" as the grid menu's last item; disabled while no import is registered.
    void AddFetionImport();
    // The buddies of the page "飞信" when the page bar lists it, else those the import dialog signs in for.
    void ImportFromFetion();

private:
    void BuildToolBar();
    void BuildTree();
    void BuildGrid();
    void BuildGridMenu();
    void ShowTitlePicture();
};
