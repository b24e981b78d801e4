// The HTML editor's own dialogs in the skinned frame: the link, the picture and the find dialog.
#pragma once

#include <functional>

#include "FrmBase1.h"
#include "KvCheckBox.h"
#include "KvEdits.h"
#include "KvLabel.h"
#include "KvRadioButton.h"
#include "KvSpeedButton.h"

// The address of a link; an empty address removes the link.
class TFrmHtmlLink : public TFormBase1 {
public:
    explicit TFrmHtmlLink(TComponent* owner);
    // Shows the dialog with the address; true and the address typed when the user chose OK.
    bool Execute(QString& url);

    TKvSkinEdit* EdtUrl;
    TKvSpeedButton* BtnOk;
    TKvSpeedButton* BtnCancel;
};

// A picture to insert: its file and its alternative text.
class TFrmHtmlPicture : public TFormBase1 {
public:
    explicit TFrmHtmlPicture(TComponent* owner);
    bool Execute(QString& source, QString& alternative);

    TKvSkinEdit* EdtSource;
    TKvSkinEdit* EdtAlt;
    TKvSpeedButton* BtnBrowse;
    TKvSpeedButton* BtnOk;
    TKvSpeedButton* BtnCancel;

private:
    void BtnBrowseClick(TObject* sender);
};

// Finds text in the document, one match per press of "查找下一个", until the user closes it.
using TKvFindEvent = std::function<bool(const QString& text, bool matchCase, bool wholeWord, bool backwards)>;

class TFrmHtmlFind : public TFormBase1 {
public:
    explicit TFrmHtmlFind(TComponent* owner);
    void Execute();

    TKvFindEvent OnFind;
    TKvSkinEdit* EdtText;
    TKvCheckBox* ChkWholeWord;
    TKvCheckBox* ChkMatchCase;
    TKvRadioButton* RbUp;
    TKvRadioButton* RbDown;
    TKvLabel* LblStatus;
    TKvSpeedButton* BtnFindNext;
    TKvSpeedButton* BtnCancel;

private:
    void BtnFindNextClick(TObject* sender);
};
