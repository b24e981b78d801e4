// The page "账务管理": the takings of table KVT1_ZW in a grid (those not handed in drawn in red), an editor of the
// current one above it and a tool bar that adds, deletes, saves and hands in.
#pragma once

#include <memory>

#include "KvBaseFrame.h"

class TDataSet;
class TDataSource;
class TKvCheckBox;
class TKvDateEdit;
class TKvDbGrid;
class TKvLabel;
class TKvMemo;
class TKvPanel;
class TKvSkinEdit;
class TKvSkinNumEdit;
class TKvToolBar;
class TUniQuery;

class TFramZw : public TKvFrame {
public:
    explicit TFramZw(TComponent* owner);
    ~TFramZw() override;

    TKvToolBar* KvToolBar1;
    TKvPanel* KvPanel1; // the editor of the current taking
    TKvLabel* KvLabel1;
    TKvSkinEdit* EdtSource;
    TKvLabel* KvLabel2;
    TKvDateEdit* KvDateEdit1;
    TKvLabel* KvLabel3;
    TKvSkinNumEdit* KvSkinNumEdit1;
    TKvCheckBox* KvCheckBox1;
    TKvLabel* KvLabel4;
    TKvMemo* KvMemo1;
    TKvPanel* KvPanel2; // holds the grid and its bars
    TKvDbGrid* KvDbGrid1;
    std::unique_ptr<TUniQuery> UniQuery1;
    std::unique_ptr<TDataSource> DataSource1;

    // "添加账务" appended a row that is not saved yet.
    bool Adding() const { return adding_; }

    void UniQuery1AfterScroll(TDataSet& dataSet);
    void UniQuery1AfterClose(TDataSet& dataSet);
    void KvDbGrid1DrawColumnCell(TObject* sender, const TRect& rect, int dataCol, class TColumnEh* column,
                                 unsigned state);
    void KvToolBar1Buttons0Click(TObject* sender); // 添加账务
    void KvToolBar1Buttons1Click(TObject* sender); // 删除账务
    void KvToolBar1Buttons3Click(TObject* sender); // 提交修改
    void KvToolBar1Buttons4Click(TObject* sender); // 上缴本账务
    void KvToolBar1Buttons5Click(TObject* sender); // 取消上缴
    void KvToolBar1Buttons6Click(TObject* sender); // 上缴所有未缴账务

private:
    // A row to hand in or take back: the one being added or the current one; with none, says so.
    bool HasRowToChange();
    void BuildControls();
    void BuildToolBar();
    void ShowRow(TDataSet& dataSet);

    bool adding_ = false;
};

// Makes the page known to the page factory under its class name "TFramZw".
void RegisterAccountsPage();
