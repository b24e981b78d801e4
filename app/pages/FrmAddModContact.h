// The contact dialog: one contact of table KVT0_Contact on two pages, with the Pinyin and Wubi search codes made from
// the name.
#pragma once

#include "FrmBase1.h"

class TDataSet;
class TKvDateEdit;
class TKvLabel;
class TKvMemo;
class TKvSkinCombobox;
class TKvSkinEdit;
class TKvSkinPage;
class TKvSkinPageControl;
class TKvSpeedButton;

// The texts of the relation levels, by the value stored in RelationLevel.
inline constexpr const char* kRelationLevels[] = {"亲属", "很重要", "紧密", "重要", "一般", "认识", "其他"};
inline constexpr int kDefaultRelationLevel = 4; // "一般"
inline constexpr int kUnknownSex = 2;            // "未知"

class TFrmAddContact : public TFormBase1 {
public:
    explicit TFrmAddContact(TComponent* owner);

    // Fills every control from the current row of the contacts query.
    void LoadFrom(TDataSet& contacts);
    // Writes every column from its control into the row being edited or appended. The birthday is written only
    // when the user set or changed it.
    void StoreInto(TDataSet& contacts) const;
    // Whether the user set or changed the birthday since the dialog was filled.
    bool BirthChanged() const { return birthChanged_; }

    TKvSpeedButton* KvSpeedButton1 = nullptr;
    TKvSpeedButton* KvSpeedButton2 = nullptr;
    TKvSpeedButton* KvSpeedButton3 = nullptr;
    TKvSkinPageControl* KvSkinPageControl1 = nullptr;
    TKvSkinPage* KvSkinPage1 = nullptr;
    TKvSkinPage* KvSkinPage2 = nullptr;

    TKvSkinEdit* EdtContact = nullptr;
    TKvSkinEdit* EdtPym = nullptr;
    TKvSkinEdit* EdtWbm = nullptr;
    TKvSkinCombobox* CombSex = nullptr;
    TKvSkinEdit* EdtMobile = nullptr;
    TKvSkinEdit* EdtFamilyPhone = nullptr;
    TKvSkinEdit* EdtMail = nullptr;
    TKvSkinEdit* EdtOfficePhone = nullptr;
    TKvSkinEdit* EdtMsn = nullptr;
    TKvSkinEdit* EdtQQ = nullptr;
    TKvSkinEdit* EdtFetion = nullptr;
    TKvSkinCombobox* CombLevel = nullptr;
    TKvSkinEdit* EdtCompany = nullptr;

    TKvSkinEdit* edtJobPositon = nullptr;
    TKvDateEdit* KvDateEdit1 = nullptr;
    TKvSkinEdit* EdtUrl = nullptr;
    TKvSkinEdit* EdtCompAddr = nullptr;
    TKvSkinEdit* EdtOtherAddr = nullptr;
    TKvMemo* MemRemark = nullptr;

    void KvSpeedButton1Click(TObject* sender);
    void KvSpeedButton2Click(TObject* sender);
    void KvSpeedButton3Click(TObject* sender);
    void FormShow(TObject* sender);

private:
    void BuildPages();
    void FillCombos();

    bool loading_ = false;
    bool birthChanged_ = false;
};
