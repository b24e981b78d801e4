// The rich-text editor of the compose window and the work-log editor: a skinned browser that hosts the editing
// browser in edit mode, with the editing commands the tool bars call, their state and enabled tests, tables, and
// the document's HTML as its own serialiser writes it.
#pragma once

#include <QStringList>
#include <memory>
#include <optional>

#include "KvSkinWebBrowser.h"
#include "KvWebTableAttrs.h"

class TKvHtmlEditor : public TKvWebBrowser {
public:
    explicit TKvHtmlEditor(TComponent* owner);
    ~TKvHtmlEditor() override;

    // The hosted editing browser (none when the hosted browser is of another class).
    TKVEmWeb* GetEmbeddedWB() const;

    QString DOCTYPE;
    double Timeout() const { return timeout_; }
    void SetTimeout(double value); // values above 0 only; no operation reads it
    bool UseDivOnCarriageReturn = false;
    bool SourceCodePreservation = false;
    bool UseBrOnCarriageReturn = false;
    bool ShowDetails() const { return showDetails_; }
    void SetShowDetails(bool value); // stored: the tag glyphs are not shown
    TKvWebTableAttrs& TableAttrs() { return tableAttrs_; }
    TKvWebTableCellAttrs& TableCellAttrs() { return tableCellAttrs_; }
    // The font at the selection; setting applies it (through the editing browser's font).
    TFont EditorFont();
    void SetEditorFont(const TFont& font);

    // ---- actions; True on success unless noted
    bool ToggleBold(bool byCommandName = true);
    bool ToggleItalic(bool byCommandName = true);
    bool ToggleUnderline(bool byCommandName = true);
    bool ToggleStrikeThrough(bool byCommandName = true);
    bool ToggleBulletList();
    bool ToggleNumberList();
    bool Indent();
    bool Outdent();
    void SetJustify(int index); // 0 none, 1 left, 2 centre, 3 right, 4 full
    void SetFontName(const QString& name);
    void SetFontSize(int size); // the HTML size 1..7
    void SetForeColor(TColor color);
    void SetBackColor(TColor color);
    void SetPageColor(TColor color);
    bool SetBackground(const QString& fileName);
    void SetBlockFormat(const QString& name); // failures reach the caller
    void SetEditMode(bool value);
    bool ShowHyperlinkDialog();
    bool ShowImageDialog();
    bool InsertHorizontalLine(const QString& id);
    bool ShowFindDialog();
    void Undo();
    void Redo();
    void PasteHtml(const QString& html);
    bool InsertTable(int rows, int cols, const QString& caption);
    bool ReplaceSelectionHtml(const QString& html);
    void WriteHtml(const QString& html);

    // ---- queries
    // The queries below answer from the state the page pushed, and ask the page nothing: the editor's page is set up,
    // and no change of ours or of the user's came after that state. A tool bar refreshes from them only then; the
    // page pushes its state after every change.
    bool StateAtHand() const;
    bool IsBold();
    bool IsItalic();
    bool IsUnderline();
    bool IsStrikeThrough();
    bool IsBulletList();
    bool IsNumberList();
    int GetJustify();
    QString GetFontName();
    int GetFontSize();
    QString GetBlockFormat();
    bool GetBlockFormats(QStringList& list);
    // The font families of the system by the names a page knows them by, each once: the font list adds the maker in
    // brackets to a family that several makers' fonts share ("C059 [urw]"), a name no font command finds.
    static QStringList FontNames();
    QString GetSelectedTagName();
    QString GetBackground();
    QString GetSelectionHtml();
    QString GetTitle();
    bool IsDirty();
    // The document's HTML; "BUSY" without a document, "ERROR" when it cannot be written.
    QString GetHtml();
    // The words the text queries answer in place of a page that is not there yet, and of one that cannot be read.
    static constexpr QLatin1String kNoPage{"BUSY"};
    static constexpr QLatin1String kUnreadable{"ERROR"};
    static bool IsPlaceholder(const QString& answer) { return answer == kNoPage || answer == kUnreadable; }
    QString SerializeDocument();

    // ---- enabled tests
    bool CanBold(bool byCommandName = true);
    bool CanItalic(bool byCommandName = true);
    bool CanUnderline(bool byCommandName = true);
    bool CanStrikeThrough(bool byCommandName = true);
    bool CanBulletList();
    bool CanNumberList();
    bool CanJustifyLeft();
    bool CanJustifyCenter();
    bool CanJustifyRight();
    bool CanFormatBlock();

    TNotifyEvent OnDisplayChanged;
    TNotifyEvent OnTimeout; // never fired
    TKvInnerEvent OnInnerText; // never fired
    TKvInnerEvent OnInnerHtml; // never fired

protected:
    // A subclass (a test's) hosts an editing browser of its own.
    TKvHtmlEditor(TComponent* owner, const TKvHostedBrowserClass& browserClass);

    bool IsState(const QString& commandName, unsigned commandId, unsigned triStateId);
    bool ToggleList(const QString& listCommand);
    void WrapParagraph();
    void RemoveParagraphs();
    bool IsNormalFormat();
    bool IsWholeDocumentSelected();
    void DisplayChanged();

private:
    TWebDocument* Document() const { return Browser()->Document(); }
    bool Toggle(const QString& name, unsigned id, bool byCommandName);
    bool CommandEnabled(unsigned id);
    bool Can(const QString& name, unsigned id, bool byCommandName);
    bool ExecNamed(const QString& name, const QVariant& value = {});
    bool BlockFormatIsOneOf(int first, int last);
    bool JustifyAllowed(unsigned id);

    double timeout_ = 30;
    bool showDetails_ = false;
    std::optional<QStringList> blockFormats_;
    TKvWebTableAttrs tableAttrs_;
    TKvWebTableCellAttrs tableCellAttrs_;
};
