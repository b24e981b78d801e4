// The contacts page "人脉管理": a tree that filters the contacts by channel or relation level, the grid of contacts,
// and the tool bar and grid menu that add, edit and delete them and write a mail to the current one.
#pragma once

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

private:
    void BuildToolBar();
    void BuildTree();
    void BuildGrid();
    void BuildGridMenu();
    void ShowTitlePicture();
};
