// Stands in for the class library's file dialogs (TOpenDialog, TSaveDialog, TOpenPictureDialog): the system's file
// chooser with a filter in the class library's form ("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*").
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "Classes.h"

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}

    QString Filter;
    int FilterIndex = 1; // 1-based, as the class library counts
    QString FileName;    // the file chosen; where the dialog starts when set
    QString Title;

    // Shows the dialog modally; true, with FileName, when the user chose a file.
    virtual bool Execute();
    virtual bool Saving() const { return false; }

    // When set, answers every dialog in place of the user (tests): it may set FileName and returns whether the
    // dialog ended with OK.
    static std::function<bool(TOpenDialog& dialog)> Answer;
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    bool Saving() const override { return true; }
};

// The open dialog with the filter of the pictures the platform reads.
class TOpenPictureDialog : public TOpenDialog {
public:
    explicit TOpenPictureDialog(TComponent* owner);
};

// The filter in the file chooser's form, one entry per pair, patterns joined by blanks and shown once:
// "文本文件(*.txt)|*.txt" -> "文本文件(*.txt)", "富文本文件|*.mht" -> "富文本文件 (*.mht)".
QStringList FileDialogFilters(const QString& filter);

class QTranslator;
// Loads Qt's own Chinese texts (qtbase_zh_CN from the system's Qt translations), so the file chooser and Qt's other
// dialogs speak Chinese. Returns the installed translator (owned by the application), nullptr when it is missing.
QTranslator* InstallQtTranslation();
