// The base of the follow-up and feedback pages: companies on the left with their tool bar, the records of the current
// company on the right with an editor for one record above them. The pages differ in their tables, texts and the
// record's own columns and controls.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DataSource.h"
#include "KvBaseFrame.h"
#include "KvFrmAddGdInfo.h"
#include "UniQuery.h"

class TKvDateEdit;
class TKvDbGridEh;
class TKvLabel;
class TKvMemo;
class TKvSkinCombobox;
class TKvSkinPanel;
class TKvSplitter;
class TKvToolBar;

// What tells the two pages apart.
struct TGdPageSpec {
    const char* companyTable;
    const char* recordTable;
    const char* key;          // the company's key, also the records' column that names their company
    const char* dateColumn;   // of a record
    const char* hourColumn;   // of a record
    const char* addCompanyHint;
    const char* addRecordHint;
    const char* editRecordHint;
    const char* deleteRecordHint;
    const char* dateLabel;
    const char* noCompanyForRecord;
    bool deleteNeedsCompany;  // a company delete with no company asks nothing
};

class TFramGdBase : public TKvFrame {
public:
    // The record tool bar's buttons.
    static constexpr int kAddRecordButton = 0;
    static constexpr int kEditRecordButton = 1;
    static constexpr int kDeleteRecordButton = 2;
    static constexpr int kSaveButton = 4;
    // The first hour of the hour box; its items run to 23.
    static constexpr int kFirstHour = 8;

    ~TFramGdBase() override;

    TUniQuery& CompanyQuery() { return *companyQuery_; }
    TUniQuery& RecordQuery() { return *recordQuery_; }
    const TGdPageSpec& Spec() const { return spec_; }
    bool Adding() const { return adding_; }
    bool Editing() const { return editing_; }
    // While set, moving in the company list does not reload the records.
    bool ScrollHold = false;

    // For the lead page: moves to the company of that name (exact); false, without moving, when there is none.
    bool LocateCompany(const QString& name);
    // Appends a company with the scroll hold set, finds it again by its key and makes it current with its records.
    // Errors of the write pass on; the list is then as the database holds it.
    std::int64_t AppendCompany(const TGdCompany& company);
    // Begins a record of the current company, as "添加" of the record tool bar does.
    void BeginRecord() { KvToolBar2Buttons0Click(nullptr); }

    TKvSkinPanel* Panel1 = nullptr;
    TKvToolBar* KvToolBar1 = nullptr;
    TKvDbGridEh* KvDbGrid2 = nullptr;
    TKvSplitter* KvSplitter1 = nullptr;
    TKvSkinPanel* Panel2 = nullptr;
    TKvToolBar* KvToolBar2 = nullptr;
    TKvSkinPanel* Panel3 = nullptr;
    TKvLabel* KvLabel1 = nullptr;
    TKvDateEdit* KvDateEdit1 = nullptr;
    TKvSkinCombobox* KvSkinCombobox1 = nullptr;
    TKvLabel* KvLabel2 = nullptr;
    TKvMemo* KvMemo2 = nullptr;
    TKvDbGridEh* KvDbGrid1 = nullptr;
    std::unique_ptr<TUniQuery> UniQuery1;
    TDataSource CompanySource;
    TDataSource RecordSource;

    void KvToolBar1Buttons0Click(TObject* sender); // add a company
    void KvToolBar1Buttons1Click(TObject* sender); // delete a company
    void KvToolBar1Buttons2Click(TObject* sender); // edit a company
    void KvToolBar2Buttons0Click(TObject* sender); // add a record
    void KvToolBar2Buttons1Click(TObject* sender); // edit a record
    void KvToolBar2Buttons2Click(TObject* sender); // delete a record
    void KvToolBar2Buttons4Click(TObject* sender); // save
    void CompanyQueryAfterScroll(TDataSet& dataSet);
    void RecordQueryAfterScroll(TDataSet& dataSet);
    void RecordQueryBeforeScroll(TDataSet& dataSet);

protected:
    TFramGdBase(TComponent* owner, const TGdPageSpec& spec);
    // Opens the companies, which loads the first company's records; the derived page calls it once built.
    void OpenCompanies();

    // The record's own controls: shown from the current record, written into the record being saved, enabled
    // while a record is added or edited, and prepared for a new record.
    virtual void ShowRecordTexts(TDataSet& records) = 0;
    virtual void WriteRecordTexts(TDataSet& records) = 0;
    virtual std::vector<TControl*> RecordTextControls() const = 0;
    virtual void ClearForNewRecord() = 0;
    // With no record to show (a company without records).
    virtual void ClearRecordTexts() = 0;

private:
    void BuildControls();
    void BuildGrids();
    void LoadRecords();
    void EnableEditor(bool enabled);
    std::int64_t CurrentKey();
    bool HasCompany() const;
    bool HasRecord() const;
    int SelectedHour() const;
    void Notice(const char* text) const;
    // A record is saved for the company it was begun for: the page goes back to it (and to the record edited).
    void ReturnToRecordCompany();

    const TGdPageSpec& spec_;
    std::unique_ptr<TUniQuery> companyQuery_;
    std::unique_ptr<TUniQuery> recordQuery_;
    bool adding_ = false;
    bool editing_ = false;
    std::int64_t recordCompany_ = 0; // the company of the record being added or edited
    TBookmark recordBookmark_;        // the record being edited
};
