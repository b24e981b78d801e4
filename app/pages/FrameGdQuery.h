// The follow-up and feedback queries page: the companies with follow-up records (or feedback) in a date range, and
// the records of the current company; the feedback mode filters by the solved state.
#pragma once

#include <memory>

#include "DataSource.h"
#include "KvBaseFrame.h"
#include "UniQuery.h"

class TKvDateEdit;
class TKvDbGridEh;
class TKvLabel;
class TKvRadioButton;
class TKvSkinPanel;
class TKvSpeedButton;
class TKvSplitter;

class TFramGdQuery : public TKvFrame {
public:
    // The solved filter of the feedback mode, as the statements take it.
    enum TSolvedFilter { sfAll = 0, sfSolved = 1, sfUnsolved = 2 };

    explicit TFramGdQuery(TComponent* owner);
    ~TFramGdQuery() override;

    void SetFeedbackMode();
    bool FeedbackMode() const { return feedbackMode_; }
    TSolvedFilter SolvedFilter() const;

    TKvSkinPanel* Panel1 = nullptr;
    TKvLabel* KvLabel2 = nullptr;
    TKvLabel* KvLabel1 = nullptr;
    TKvDateEdit* KvDateEdit1 = nullptr;
    TKvDateEdit* KvDateEdit2 = nullptr;
    TKvRadioButton* KvRadioButton1 = nullptr;
    TKvRadioButton* KvRadioButton3 = nullptr;
    TKvRadioButton* KvRadioButton2 = nullptr;
    TKvSpeedButton* KvSpeedButton1 = nullptr;
    TKvDbGridEh* KvDbGrid1 = nullptr;
    TKvSplitter* KvSplitter1 = nullptr;
    TKvDbGridEh* KvDbGrid2 = nullptr;
    std::unique_ptr<TUniQuery> UniQuery1;
    std::unique_ptr<TUniQuery> UniQuery2;
    TDataSource DataSource1;
    TDataSource DataSource2;

    void KvSpeedButton1Click(TObject* sender);
    void UniQuery1AfterScroll(TDataSet& dataSet);
    void KvDbGrid2DrawColumnCell(TObject* sender, const TRect& rect, int dataCol, TColumnEh* column,
                                 TGridDrawState state);

private:
    void BuildControls();
    void BuildGrids();

    bool feedbackMode_ = false;
};
