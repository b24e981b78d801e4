// Stands in for the class library's file dialogs (TOpenDialog, TSaveDialog, TOpenPictureDialog): the system's file
// chooser with a filter in the class library's form ("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*").
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "Classes.h"

class QWidget;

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

// Qt's file chooser as every file dialog of the program opens it (for a file to save or one to open): its list
// shows sizes, types and dates in the program's locale, each of those columns as wide as its values. `filters` are
// in the chooser's form; `selectedFilter` (may be null) names the filter to start with and gets the one chosen.
// Returns the file chosen, empty when the user cancelled.
QString ExecFileDialog(QWidget* parent, bool saving, const QString& title = {}, const QString& start = {},
                       const QStringList& filters = {}, QString* selectedFilter = nullptr);

class QTranslator;
// Loads Qt's own Chinese texts (qtbase_zh_CN from the system's Qt translations), so the file chooser and Qt's other
// dialogs speak Chinese. Returns the installed translator (owned by the application), nullptr when it is missing.
QTranslator* InstallQtTranslation();
// Makes Chinese (China) the locale of Qt's own formats (sizes, dates, the names of file types).
void UseChineseLocale();
