// The customer feedback page "客户反馈": the companies (KvT1_FeedBack) and their feedback records (KvT1_FeedBackMx)
// with the person, the text and the solved state; unsolved records are drawn in red.
#pragma once

#include "FrameGdBase.h"

class TKvCheckBox;
class TKvSkinEdit;

class TFramFeedBack : public TFramGdBase {
public:
    explicit TFramFeedBack(TComponent* owner);

    TUniQuery* QueryFeedBack;
    TUniQuery* QueryFeedBackMX;
    TKvLabel* KvLabel3 = nullptr;
    TKvSkinEdit* EdtPeople = nullptr;
    TKvCheckBox* KvCheckBox1 = nullptr;
    TKvLabel* KvLabel4 = nullptr;

    void LayoutMemo();
    void KvDbGrid1DrawColumnCell(TObject* sender, const TRect& rect, int dataCol, TColumnEh* column,
                                 TGridDrawState state);

protected:
    void ShowRecordTexts(TDataSet& records) override;
    void WriteRecordTexts(TDataSet& records) override;
    std::vector<TControl*> RecordTextControls() const override;
    void ClearForNewRecord() override;
    void ClearRecordTexts() override;
};
