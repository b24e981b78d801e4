// The follow-ups page "业务跟随": the companies followed (KvT1_GDInfo) and their follow-up records (KvT1_GDInfoMx)
// with the record's description and result.
#pragma once

#include "FrameGdBase.h"

class TFramGD : public TFramGdBase {
public:
    explicit TFramGD(TComponent* owner);

    TUniQuery* QueryGD;
    TUniQuery* QueryGDMX;
    TKvLabel* KvLabel3 = nullptr;
    TKvMemo* KvMemo1 = nullptr;
    TKvLabel* KvLabel4 = nullptr;

    void LayoutMemos();

protected:
    void ShowRecordTexts(TDataSet& records) override;
    void WriteRecordTexts(TDataSet& records) override;
    std::vector<TControl*> RecordTextControls() const override;
    void ClearForNewRecord() override;
    void ClearRecordTexts() override;
};
