// The tip of the day: the texts of table KVT1_Tip one after another, and the check box that decides whether the
// tips show at start (written to the settings file at once).
#pragma once

#include <memory>

#include "FrmBase1.h"

class TImage;
class TKvCheckBox;
class TKvLabel;
class TKvPanel;
class TKvSpeedButton;
class TUniQuery;
class TDataSet;

class TFrmTip : public TFormBase1 {
public:
    explicit TFrmTip(TComponent* owner);
    ~TFrmTip() override;

    TKvLabel* KvLabel1;  // "提示："
    TKvLabel* KvLabel2;  // upper rule
    TKvLabel* KvLabel3;  // lower rule
    TImage* Image1;
    TKvPanel* KvPanel1;
    TKvLabel* KvLabel4;  // "  您知道吗？"
    TKvLabel* KvLabel5;  // the tip
    TKvCheckBox* KvCheckBox1;
    TKvSpeedButton* KvSpeedButton1;
    TKvSpeedButton* KvSpeedButton2;
    std::unique_ptr<TUniQuery> UniQuery1;

    void FormCreate(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void UniQuery1AfterScroll(TDataSet& dataSet);
    void KvSpeedButton1Click(TObject* sender);
    void KvSpeedButton2Click(TObject* sender);
    void KvCheckBox1Click(TObject* sender);
};
