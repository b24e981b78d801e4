// The lead database page "商机资料": the saved leads of a region chosen in the region tree, an edit panel for the
// current lead, and the command that makes the current lead a company of the follow-up page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DataSource.h"
#include "KvBaseFrame.h"
#include "UniQuery.h"

class TKvDbGridEh;
class TKvLabel;
class TKvPanel;
class TKvSkinCombobox;
class TKvSkinEdit;
class TKvSkinPanel;
class TKvSpeedButton;
class TKvSplitter;
class TKvToolBar;
class TKvTreeNode;
class TKvTreeView;

class TFrameSjInfo : public TKvFrame {
public:
    explicit TFrameSjInfo(TComponent* owner);
    ~TFrameSjInfo() override;

    TKvTreeView* KvTreeView1 = nullptr;
    TKvSkinPanel* Panel1 = nullptr; // beside the tree: the tool bar, the edit panel and the grid
    TKvToolBar* KvToolBar1 = nullptr;
    TKvPanel* KvPanel2 = nullptr;
    TKvLabel* KvLabel1 = nullptr; // "名称"
    TKvSkinEdit* EdtName = nullptr;
    TKvLabel* KvLabel2 = nullptr; // "拼音码"
    TKvSkinEdit* EdtPym = nullptr;
    TKvLabel* KvLabel3 = nullptr; // "电话"
    TKvSkinEdit* EdtPhone = nullptr;
    TKvLabel* KvLabel4 = nullptr; // "地址"
    TKvSkinEdit* EdtAddress = nullptr;
    TKvLabel* KvLabel5 = nullptr; // "邮编"
    TKvSkinEdit* EdtYb = nullptr;
    TKvLabel* KvLabel6 = nullptr; // "地区"
    TKvSkinCombobox* CmbMain = nullptr;
    TKvSkinCombobox* CmbSmall = nullptr;
    TKvLabel* KvLabel7 = nullptr; // "商机来源"
    TKvSkinCombobox* CmbSjSource = nullptr;
    TKvLabel* KvLabel8 = nullptr; // "备注"
    TKvSkinEdit* EdtRemark = nullptr;
    TKvSpeedButton* KvSpeedButton1 = nullptr; // "跟踪本商机"
    TKvSplitter* KvSplitter1 = nullptr;
    TKvDbGridEh* KvDbGrid1 = nullptr;
    std::unique_ptr<TUniQuery> UniQuery1;
    TDataSource DataSource1;

    // The tool bar's buttons by place.
    enum { kNewButton = 0, kDeleteButton = 1, kSaveButton = 2, kRefreshButton = 3, kFollowButton = 5 };

    bool Adding() const { return adding_; }
    // The city codes in tree order; each city node holds its index in this list.
    const std::vector<std::string>& CityCodes() const { return cityCodes_; }

    void RegInitTreeStation();
    void CmbMainAddChange(TObject* sender);
    void KvTreeView1Change(TObject* sender, TKvTreeNode* node);
    void UniQuery1AfterScroll(TDataSet& dataSet);
    void UniQuery1AfterClose(TDataSet& dataSet);
    void KvToolBar1Buttons0Click(TObject* sender); // "新增"
    void KvToolBar1Buttons1Click(TObject* sender); // "删除"
    void KvToolBar1Buttons2Click(TObject* sender); // "保存"
    void KvToolBar1Buttons3Click(TObject* sender); // "刷新"
    void KvSpeedButton1Click(TObject* sender);     // "跟踪本商机"

private:
    void BuildControls();
    void BuildToolBar();
    void BuildGrid();
    // The province's and the city's values joined as a lead's region; empty, after the message, without both.
    std::string SelectedRegion();
    // Shows a region in the combo boxes: the province by its value with its cities, then the city by its code.
    void ShowRegion(const std::string& region);
    void SelectProvince(const std::string& id);
    void ClearEdits();
    // The appended row was dropped (by a scroll, a refresh or a delete): adding has ended.
    void DropStaleAdding();

    std::vector<std::string> cityCodes_;
    bool adding_ = false;
    std::string newRowRegion_;
    bool changeGuard_ = false;
};
