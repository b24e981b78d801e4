// The HTML editor's own dialogs in the skinned frame: the link, the picture and the find dialog. Their edits are
// plain line edits until the skinned edits exist.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <functional>

#include "FrmBase1.h"
#include "KvCheckBox.h"
#include "KvLabel.h"
#include "KvRadioButton.h"
#include "KvSpeedButton.h"

// The address of a link; an empty address removes the link.
class TFrmHtmlLink : public TFormBase1 {
public:
    explicit TFrmHtmlLink(TComponent* owner);
    // Shows the dialog with the address; true and the address typed when the user chose OK.
    bool Execute(QString& url);

    QLineEdit* EdtUrl;
    TKvSpeedButton* BtnOk;
    TKvSpeedButton* BtnCancel;
};

// A picture to insert: its file and its alternative text.
class TFrmHtmlPicture : public TFormBase1 {
public:
    explicit TFrmHtmlPicture(TComponent* owner);
    bool Execute(QString& source, QString& alternative);

    QLineEdit* EdtSource;
    QLineEdit* EdtAlt;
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
    QLineEdit* EdtText;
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
