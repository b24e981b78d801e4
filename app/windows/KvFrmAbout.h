// The about box: the product line, the contact address, and the credits of the data and libraries the program
// is built on.
#pragma once

#include "FrmBase1.h"

class TImage;
class TKvLabel;
class TKvMemo;
class TKvSpeedButton;

class TFrmAbout : public TFormBase1 {
public:
    explicit TFrmAbout(TComponent* owner);

    TImage* Image1;
    TKvLabel* KvLabel1;  // the product line
    TKvLabel* KvLabel2;  // "联系方式："
    TKvLabel* KvLabel4;  // the feedback mailbox, a link
    TKvLabel* KvLabel3;  // rule
    TKvMemo* KvMemo1;    // the credits
    TKvSpeedButton* KvSpeedButton1;

    void KvSpeedButton1Click(TObject* sender);
    void KvLabel4Click(TObject* sender);
};

// The credits the about box lists: where the calendar, input-code and region data come from and the libraries
// the program links.
QString AboutCredits();
