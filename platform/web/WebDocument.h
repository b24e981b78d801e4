// Stands in for the browser's HTML document as the controls use it: commands by name and by number (the editing
// command group), the selection and its text range, the body and the document element, scrolling. The browser
// control hands one out while it shows a document; tests put a fake in its place.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <vector>

// Flags that QueryStatus reports for a command.
constexpr unsigned OLECMDF_SUPPORTED = 0x1, OLECMDF_ENABLED = 0x2, OLECMDF_LATCHED = 0x4, OLECMDF_NINCHED = 0x8;

// Commands by number of the editing command group that the system uses.
constexpr unsigned IDM_REDO = 29, IDM_SELECTALL = 31, IDM_UNDO = 43, IDM_BOLD = 52, IDM_ITALIC = 56;
constexpr unsigned IDM_JUSTIFYCENTER = 57, IDM_JUSTIFYLEFT = 59, IDM_JUSTIFYRIGHT = 60, IDM_UNDERLINE = 63;
constexpr unsigned IDM_FIND = 67, IDM_STRIKETHROUGH = 91, IDM_TRISTATEBOLD = 95, IDM_TRISTATEITALIC = 96;
constexpr unsigned IDM_TRISTATEUNDERLINE = 97, IDM_HYPERLINK = 2124, IDM_HORIZONTALLINE = 2150, IDM_IMAGE = 2168;
constexpr unsigned IDM_GETBLOCKFMTS = 2233;

// Scroll sizes and offsets of the document element and of the body. A size is the scrolled size when the content
// overflows the view, else the content's own extent.
struct TWebScrollMetrics {
    int clientWidth = 0;
    int scrollWidth = 0;
    int scrollHeight = 0;
    int scrollLeft = 0;
    int scrollTop = 0;
    int bodyScrollWidth = 0;
    int bodyScrollHeight = 0;
    int bodyScrollLeft = 0;
    int bodyScrollTop = 0;
    bool operator==(const TWebScrollMetrics&) const = default;
};

// One command's state as the queries report it; AtStart is the style at the start of the selection (a selection
// that is partly bold has State false and may have AtStart true).
struct TWebCommandState {
    bool Enabled = false;
    bool State = false;
    bool AtStart = false;
    QVariant Value;
};

// Everything a tool bar asks after a change of the document or its selection, read in one go.
struct TWebDocumentState {
    bool HasBody = false;
    QString ReadyState;
    QString SelectionType; // "None", "Text" or "Control"
    QString SelectionTag;  // the element at the selection, upper case
    TWebScrollMetrics Scroll;
    std::map<QString, TWebCommandState> Commands; // by lower-case command name
};

// The block formats the browser offers (its command IDM_GETBLOCKFMTS) and the element each one makes.
struct TWebBlockFormat {
    QString Name;
    QString Tag; // empty for the two list formats
};
const std::vector<TWebBlockFormat>& WebBlockFormats();
// The name of the block format a tag stands for ("" when none does); the tag of a name ("" when none).
QString BlockFormatNameOfTag(const QString& tag);
QString BlockFormatTagOfName(const QString& name);

class TWebDocument {
public:
    virtual ~TWebDocument() = default;

    virtual bool HasBody() = 0;
    // The state the queries answer from is the document's now: they ask the page nothing.
    virtual bool StateCurrent() { return true; }
    virtual QString ReadyState() = 0; // "loading", "interactive" or "complete"
    virtual QString Title() = 0;
    virtual TWebScrollMetrics ScrollMetrics() = 0;
    virtual void ScrollTo(int x, int y) = 0; // the document's window

    // ---- commands by name: values as the platform's browser gives them (colours as TColor numbers, font sizes
    // 1..7, state commands as Booleans, the block format by its name)
    virtual bool ExecCommand(const QString& name, bool showUI = false, const QVariant& value = {}) = 0;
    virtual bool QueryCommandEnabled(const QString& name) = 0;
    virtual bool QueryCommandState(const QString& name) = 0;
    virtual QVariant QueryCommandValue(const QString& name) = 0;
    // ---- commands by number (the IDM_ numbers above); OLECMDF_ flags
    virtual unsigned QueryStatus(unsigned command) = 0;
    virtual bool Exec(unsigned command, const QVariant& in = {}, QVariant* out = nullptr) = 0;

    // ---- the selection
    virtual QString SelectionType() = 0;
    virtual QString SelectionTagName() = 0;   // a control selection's element, else the range's parent element
    virtual QString SelectionHtml() = 0;      // the HTML of the selection's text range
    virtual QString SelectionText() = 0;
    virtual void PasteHtml(const QString& html) = 0; // over the text range; a control selection is left alone
    virtual QString ControlOuterHtml() = 0;   // the element of a control selection
    virtual void SetControlOuterHtml(const QString& html) = 0;
    virtual int CaretPosition() = 0;          // characters from the document's start to the selection's start
    virtual void SelectRange(int start, int length) = 0;
    virtual bool IsWholeDocumentSelected() = 0;
    // The nearest of Tags (upper case) at or above the selection's element, "" when none is.
    virtual QString EnclosingTag(const QStringList& tags) = 0;
    // Replaces that enclosing element by its content.
    virtual void UnwrapEnclosing(const QString& tag) = 0;
    // Selects the next match after (or before) the selection; false when there is none.
    virtual bool Find(const QString& text, bool matchCase, bool wholeWord, bool backwards) = 0;

    // ---- body and document
    virtual QString BodyText() = 0;
    virtual QString BodyInnerHtml() = 0;
    virtual void SetBodyInnerHtml(const QString& html) = 0;
    virtual QString BodyAttribute(const QString& name) = 0;
    virtual void SetBodyAttribute(const QString& name, const QString& value) = 0;
    virtual void SetBodyStyle(const QString& property, const QString& value) = 0;
    virtual void SetBgColor(const QString& color) = 0;
    virtual QString DocumentElementHtml() = 0; // the html element's outer HTML
    virtual int ElementCount(const QString& tag) = 0;
    virtual void MoveElementIntoHead(const QString& tag) = 0; // the first element of that tag
    virtual void Write(const QString& html) = 0;              // replaces the whole document; runs no script
    virtual bool DesignMode() = 0;
    virtual void SetDesignMode(bool on) = 0;
    virtual bool IsDirty() = 0; // changed since it was loaded or written
    // Waits until the page has taken every change sent to it without waiting; what does not go as a script call
    // (keys, the page's own clipboard actions) may reach it before them otherwise.
    virtual void Flush() {}
};
