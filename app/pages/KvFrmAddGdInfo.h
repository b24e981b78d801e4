// The company dialog of the follow-up and feedback pages: one company's name, address, post code, phone, contact and
// remark, refused when the name is empty or another company of the caller's list has it.
#pragma once

#include <QString>

#include "FrmBase1.h"

class TDataSet;
class TKvMemo;
class TKvSkinEdit;
class TKvSpeedButton;

// The six texts of a company, as the dialog and the pages pass them.
struct TGdCompany {
    QString CompName{};
    QString AddRess{};
    QString Yb{};
    QString PhoneNum{};
    QString Remark{};
    QString Contact{};
};

// The company of the data set's current row, and the same written into the row being edited or appended.
TGdCompany ReadCompany(TDataSet& companies);
void WriteCompany(TDataSet& companies, const TGdCompany& company);

class TFrmGDInfo : public TFormBase1 {
public:
    explicit TFrmGDInfo(TComponent* owner);

    // The caller's company list, searched for the name; in edit mode its current row is the company edited.
    TDataSet* CompanyQuery = nullptr;
    bool EditMode = false;

    TGdCompany Company() const;
    void SetCompany(const TGdCompany& company);
    // The row of the list, other than the one edited, whose name is the trimmed text; 0 when none.
    int FindOtherCompany(const QString& name) const;

    TKvSkinEdit* EdtCompName = nullptr;
    TKvSkinEdit* EdtAddress = nullptr;
    TKvSkinEdit* EdtYb = nullptr;
    TKvSkinEdit* EdtPhone = nullptr;
    TKvSkinEdit* EdtContact = nullptr;
    TKvMemo* MemRemark = nullptr;
    TKvSpeedButton* KvSpeedButton1 = nullptr;
    TKvSpeedButton* KvSpeedButton2 = nullptr;

    void KvSpeedButton1Click(TObject* sender);
    void KvSpeedButton2Click(TObject* sender);
    void FormCreate(TObject* sender);
};
