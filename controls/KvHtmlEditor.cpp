/*
 * Carries out the editor's commands, queries and enabled tests on the hosted page's document,
 * either by command name or by numeric command id. Every call first looks up Document(). Almost
 * every call catches std::exception and answers false, 0, an empty value or a placeholder, so a
 * failing page does not stop the editing. Text queries answer "BUSY" when there is no document and
 * "ERROR" when a value cannot be read; ReplaceSelectionHtml checks for these words before it
 * rewrites the page. When UseBrOnCarriageReturn is set, list and block-format changes wrap the
 * selection in a paragraph first and strip paragraphs again afterwards. The block-format list is
 * cached on its first successful read.
 */
#include "KvHtmlEditor.h"

#include "KvHtmlDialogs.h"
#include "KvHtmlSerializer.h"

#include <QFontDatabase>
#include <QSet>

namespace {

// SetJustify and GetJustify share this order, so an index means the same in both. For example,
// SetJustify(2) runs "JustifyCenter", and GetJustify answers 2 when that command reports true.
const QString kJustifyCommands[] = {QStringLiteral("JustifyNone"), QStringLiteral("JustifyLeft"),
                                    QStringLiteral("JustifyCenter"), QStringLiteral("JustifyRight"),
                                    QStringLiteral("JustifyFull")};

// Lets GetFontSize accept a size that the page reports as any of these numeric types. A text, bool
// or empty value counts as no number.
bool IsNumber(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Double: return true;
    default: return false;
    }
}

// The colour as the browser's colour commands take it: a number, or empty text for no colour.
QVariant ColourArgument(TColor color)
{
    // clNone and clDefault both clear the colour. Any other value goes through ColorToRGB and is
    // passed on as a plain int.
    if (color == clNone || color == clDefault)
        return QString();
    return int(ColorToRGB(color));
}

// QString::toHtmlEscaped turns <, >, & and " into entities, so a quote inside a file name cannot
// end the attribute early. For example, a"b becomes a&quot;b.
QString HtmlAttribute(const QString& value)
{
    return value.toHtmlEscaped();
}

} // namespace

// The default hosted browser is a TKVEmWeb, the class that GetEmbeddedWB casts to. The new browser
// gets browserOwner as its owner.
TKvHtmlEditor::TKvHtmlEditor(TComponent* owner)
    : TKvHtmlEditor(owner, [](TComponent* browserOwner) -> TEmbeddedWB* { return new TKVEmWeb(browserOwner); })
{
}

TKvHtmlEditor::TKvHtmlEditor(TComponent* owner, const TKvHostedBrowserClass& browserClass)
    : TKvWebBrowser(owner, browserClass)
{
    DOCTYPE = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">");
    // Every UI update that the page reports reaches OnDisplayChanged through DisplayChanged, so a
    // tool bar hooked there refreshes after each change.
    Browser()->OnUpdateUI = [this](TObject*) { DisplayChanged(); };
    // The focus given to the editor goes to its page, which takes the typing; the frame around it takes none.
    setFocusProxy(Browser());
}

TKvHtmlEditor::~TKvHtmlEditor() = default;

// Answers null when the hosted browser is of another class, so every caller checks the result
// before using it.
TKVEmWeb* TKvHtmlEditor::GetEmbeddedWB() const { return dynamic_cast<TKVEmWeb*>(Browser()); }

void TKvHtmlEditor::SetTimeout(double value)
{
    // A zero or negative value is ignored and the previous value stays, which is 30 until it is
    // set.
    if (value > 0)
        timeout_ = value;
}

void TKvHtmlEditor::SetShowDetails(bool value) { showDetails_ = value; }

// Answers a default TFont without an editing browser. If reading the font at the selection throws,
// the browser's own editor font is answered instead.
TFont TKvHtmlEditor::EditorFont()
{
    TKVEmWeb* browser = GetEmbeddedWB();
    if (!browser)
        return {};
    try {
        return browser->ReadFont();
    } catch (const std::exception&) {
        return browser->EditorFont();
    }
}

void TKvHtmlEditor::SetEditorFont(const TFont& font)
{
    if (TKVEmWeb* browser = GetEmbeddedWB())
        browser->SetEditorFont(font);
}

void TKvHtmlEditor::DisplayChanged()
{
    try {
        FireEvent(OnDisplayChanged, this);
    } catch (const std::exception&) {
        // A tool bar that fails to refresh does not stop the editing.
    }
}

// ---- actions

bool TKvHtmlEditor::ExecNamed(const QString& name, const QVariant& value)
{
    // The false argument asks for no user interface from the command. The answer is false without
    // a document or when the command throws; otherwise it is the document's own result.
    TWebDocument* document = Document();
    if (!document)
        return false;
    try {
        return document->ExecCommand(name, false, value);
    } catch (const std::exception&) {
        return false;
    }
}

// Runs the command by its name or by its numeric id, chosen by byCommandName. This lets each
// toggle take either route.
bool TKvHtmlEditor::Toggle(const QString& name, unsigned id, bool byCommandName)
{
    TWebDocument* document = Document();
    if (!document)
        return false;
    try {
        return byCommandName ? document->ExecCommand(name) : document->Exec(id);
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvHtmlEditor::ToggleBold(bool byCommandName) { return Toggle(QStringLiteral("Bold"), IDM_BOLD, byCommandName); }

bool TKvHtmlEditor::ToggleItalic(bool byCommandName)
{
    return Toggle(QStringLiteral("Italic"), IDM_ITALIC, byCommandName);
}

bool TKvHtmlEditor::ToggleUnderline(bool byCommandName)
{
    return Toggle(QStringLiteral("Underline"), IDM_UNDERLINE, byCommandName);
}

bool TKvHtmlEditor::ToggleStrikeThrough(bool byCommandName)
{
    return Toggle(QStringLiteral("StrikeThrough"), IDM_STRIKETHROUGH, byCommandName);
}

bool TKvHtmlEditor::ToggleBulletList()
{
    try {
        // ToggleList calls the document with no catch of its own, so its failures are caught here.
        return ToggleList(QStringLiteral("InsertUnorderedList"));
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvHtmlEditor::ToggleNumberList()
{
    try {
        return ToggleList(QStringLiteral("InsertOrderedList"));
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvHtmlEditor::ToggleList(const QString& listCommand)
{
    TWebDocument* document = Document();
    if (!document || !document->QueryCommandEnabled(listCommand))
        return false;
    // Read before the command runs, because the list command can change or shrink the selection.
    const bool whole = IsWholeDocumentSelected();
    // Only a selection in the first (normal) block format is wrapped. The list command then has a
    // paragraph to turn into list items, and RemoveParagraphs takes the paragraphs out again
    // afterwards.
    const bool paragraphs = UseBrOnCarriageReturn && IsNormalFormat();
    if (paragraphs)
        WrapParagraph();
    const bool result = document->ExecCommand(listCommand);
    if (paragraphs)
        RemoveParagraphs();
    // Selects everything again when the whole document was selected before the command and no
    // longer is.
    if (whole && !IsWholeDocumentSelected())
        document->Exec(IDM_SELECTALL);
    return result;
}

bool TKvHtmlEditor::IsWholeDocumentSelected()
{
    TWebDocument* document = Document();
    // A control selection, such as a picture, never counts as the whole document, because only a
    // "Text" selection is accepted.
    return document && document->SelectionType() == QLatin1String("Text") && document->IsWholeDocumentSelected();
}

bool TKvHtmlEditor::Indent() { return ExecNamed(QStringLiteral("Indent")); }

bool TKvHtmlEditor::Outdent() { return ExecNamed(QStringLiteral("Outdent")); }

void TKvHtmlEditor::SetJustify(int index)
{
    // Indexes outside 0..4 do nothing, so the table is never read out of range. For example, -1
    // and 5 are both ignored.
    if (index >= 0 && index <= 4)
        ExecNamed(kJustifyCommands[index]);
}

QStringList TKvHtmlEditor::FontNames()
{
    QStringList names;
    QSet<QString> seen;
    for (QString family : QFontDatabase::families()) {
        // Example: for "Sans [x]", indexOf gives 4, so the name is cut to "Sans". The check maker
        // > 0 keeps a name that starts with " [" from being emptied. A name that does not end in
        // ']' is kept whole.
        const qsizetype maker = family.indexOf(QLatin1String(" ["));
        if (maker > 0 && family.endsWith(QLatin1Char(']')))
            family.truncate(maker);
        // Keeps the first spelling of each family in the order the font database lists them, and
        // drops later duplicates.
        if (!seen.contains(family)) {
            seen.insert(family);
            names.append(family);
        }
    }
    return names;
}

void TKvHtmlEditor::SetFontName(const QString& name) { ExecNamed(QStringLiteral("FontName"), name); }

// The size is passed to the page as it is; there is no range check here.
void TKvHtmlEditor::SetFontSize(int size) { ExecNamed(QStringLiteral("FontSize"), size); }

void TKvHtmlEditor::SetForeColor(TColor color) { ExecNamed(QStringLiteral("ForeColor"), ColourArgument(color)); }

void TKvHtmlEditor::SetBackColor(TColor color) { ExecNamed(QStringLiteral("BackColor"), ColourArgument(color)); }

void TKvHtmlEditor::SetPageColor(TColor color)
{
    TWebDocument* document = Document();
    if (!document)
        return;
    try {
        // The page colour is passed as HTML colour text, not as ColourArgument's number. Empty
        // text clears the colour; a failure is ignored.
        document->SetBgColor(color == clNone || color == clDefault ? QString()
                                                                    : KvSkinWebBrowser::ColorToHtml(color));
    } catch (const std::exception&) {
    }
}

bool TKvHtmlEditor::SetBackground(const QString& fileName)
{
    TWebDocument* document = Document();
    if (!document)
        return false;
    try {
        // The attribute is written only when it differs from the current value. The answer is true
        // either way.
        if (document->BodyAttribute(QStringLiteral("background")) != fileName)
            document->SetBodyAttribute(QStringLiteral("background"), fileName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TKvHtmlEditor::SetBlockFormat(const QString& name)
{
    TWebDocument* document = Document();
    if (!document || !CanFormatBlock())
        return;
    // With UseBrOnCarriageReturn set, choosing the current format again does nothing. Otherwise
    // the selection is wrapped first so that FormatBlock has a paragraph to change.
    if (UseBrOnCarriageReturn) {
        if (GetBlockFormat() == name)
            return;
        WrapParagraph();
    }
    // There is no catch here, so a failing command reaches the caller.
    document->ExecCommand(QStringLiteral("FormatBlock"), false, name);
    // When the new format is the normal one, the paragraphs are removed so that the lines stay
    // separated by line breaks.
    if (UseBrOnCarriageReturn && IsNormalFormat())
        RemoveParagraphs();
}

void TKvHtmlEditor::WrapParagraph()
{
    TKVEmWeb* browser = GetEmbeddedWB();
    TWebDocument* document = Document();
    if (!browser || !document)
        return;
    const QString html = browser->GetSelectionHtml();
    // With nothing selected there is nothing to wrap.
    if (html.isEmpty())
        return;
    const QString lower = html.trimmed().toLower();
    // A selection that is exactly one heading, h1 to h6, is left as it is. For example,
    // "<H2>Title</H2>" lowercases to match level 2 and returns here.
    for (int level = 1; level <= 6; ++level)
        if (lower.startsWith(QStringLiteral("<h%1>").arg(level)) && lower.endsWith(QStringLiteral("</h%1>").arg(level)))
            return;
    // The caret offset is read before the paste and set again after it.
    const int caret = browser->GetCaretPosition();
    document->PasteHtml(QLatin1String("<P>") + html + QLatin1String("</P>"));
    browser->SetCaret(caret);
}

void TKvHtmlEditor::RemoveParagraphs()
{
    TWebDocument* document = Document();
    if (!document)
        return;
    // The nearer of the two tags decides the case. Inside a P, only that paragraph is unwrapped.
    // Directly in BODY, every paragraph tag in the body is stripped. If neither tag is found,
    // nothing changes.
    const QString tag = document->EnclosingTag({QStringLiteral("P"), QStringLiteral("BODY")});
    if (tag == QLatin1String("P")) {
        document->UnwrapEnclosing(tag);
        return;
    }
    if (tag != QLatin1String("BODY"))
        return;
    using KvSkinWebBrowser::WideReplace;
    const QString html = document->BodyInnerHtml();
    // "\r\n<P>" is replaced before "<P>". In the other order, the line break in front of each
    // paragraph would stay behind.
    QString stripped = WideReplace(html, QStringLiteral("\r\n<P>"), QString(), true, true);
    stripped = WideReplace(stripped, QStringLiteral("<P>"), QString(), true, true);
    stripped = WideReplace(stripped, QStringLiteral("</P>"), QString(), true, true);
    // The body is written back only when something was removed.
    if (stripped != html)
        document->SetBodyInnerHtml(stripped);
}

bool TKvHtmlEditor::IsNormalFormat()
{
    QStringList names;
    // When the format list cannot be read or is empty, the format counts as normal. Normal means
    // the first entry of the list.
    if (!GetBlockFormats(names) || names.isEmpty())
        return true;
    return GetBlockFormat() == names.first();
}

void TKvHtmlEditor::SetEditMode(bool value)
{
    if (TKVEmWeb* browser = GetEmbeddedWB())
        browser->SetEditMode(value);
}

bool TKvHtmlEditor::ShowHyperlinkDialog()
{
    TWebDocument* document = Document();
    if (!document)
        return false;
    std::unique_ptr<TFrmHtmlLink> dialog(Create<TFrmHtmlLink>(nullptr));
    QString url = QStringLiteral("http://");
    if (!dialog->Execute(url))
        return true;
    try {
        // Clearing the address, or leaving only the filled-in prefix, removes the link instead of
        // creating one.
        if (url.isEmpty() || url == QLatin1String("http://"))
            document->ExecCommand(QStringLiteral("Unlink"));
        else
            document->ExecCommand(QStringLiteral("CreateLink"), false, url);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvHtmlEditor::ShowImageDialog()
{
    TWebDocument* document = Document();
    if (!document)
        return false;
    std::unique_ptr<TFrmHtmlPicture> dialog(Create<TFrmHtmlPicture>(nullptr));
    QString source, alternative;
    // A cancelled dialog answers true and inserts nothing.
    if (!dialog->Execute(source, alternative))
        return true;
    QString html = QLatin1String("<img src=\"") + HtmlAttribute(source) + QLatin1Char('"');
    // The alt attribute is written only when there is text for it. For example, source p.png with
    // no alternative text gives <img src="p.png">.
    if (!alternative.isEmpty())
        html += QLatin1String(" alt=\"") + HtmlAttribute(alternative) + QLatin1Char('"');
    html += QLatin1Char('>');
    try {
        return document->ExecCommand(QStringLiteral("InsertHTML"), false, html);
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvHtmlEditor::InsertHorizontalLine(const QString& id)
{
    TWebDocument* document = Document();
    if (!document)
        return false;
    try {
        return document->Exec(IDM_HORIZONTALLINE, id);
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvHtmlEditor::ShowFindDialog()
{
    if (!Document())
        return false;
    std::unique_ptr<TFrmHtmlFind> dialog(Create<TFrmHtmlFind>(nullptr));
    // The document is looked up on every search, so a search answers false once the page has gone.
    // The dialog, and this lambda with it, is destroyed before ShowFindDialog returns.
    dialog->OnFind = [this](const QString& text, bool matchCase, bool wholeWord, bool backwards) {
        TWebDocument* document = Document();
        try {
            return document && document->Find(text, matchCase, wholeWord, backwards);
        } catch (const std::exception&) {
            return false;
        }
    };
    dialog->Execute();
    // Answers true once the dialog closes, whatever the searches found.
    return true;
}

void TKvHtmlEditor::Undo()
{
    if (TWebDocument* document = Document())
        try {
            document->Exec(IDM_UNDO);
        } catch (const std::exception&) {
        }
}

void TKvHtmlEditor::Redo()
{
    if (TWebDocument* document = Document())
        try {
            document->Exec(IDM_REDO);
        } catch (const std::exception&) {
        }
}

void TKvHtmlEditor::PasteHtml(const QString& html)
{
    TKVEmWeb* browser = GetEmbeddedWB();
    // Both the editing browser and a document are needed.
    if (!browser || !Document())
        return;
    try {
        browser->PasteHtml(html);
    } catch (const std::exception&) {
    }
}

bool TKvHtmlEditor::InsertTable(int rows, int cols, const QString& caption)
{
    if (!Document())
        return false;
    try {
        // The table HTML is built from the stored table and cell attributes and goes in through
        // ReplaceSelectionHtml like any other replacement.
        return ReplaceSelectionHtml(KvTableHtml(rows, cols, caption, tableAttrs_, tableCellAttrs_));
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvHtmlEditor::ReplaceSelectionHtml(const QString& html)
{
    TWebDocument* document = Document();
    if (!document)
        return false;
    try {
        // Exactly one basefont element triggers the rewrite below, which moves that element into
        // the head.
        const bool baseFont = document->ElementCount(QStringLiteral("basefont")) == 1;
        // The document is written out again below: one that cannot be is left as it is, since the placeholder the
        // writer answers would take its place.
        if (baseFont && IsPlaceholder(GetHtml()))
            return false;
        // A text selection is pasted over, and a control selection has its outer HTML replaced.
        // Both steps are skipped when the HTML is already identical.
        if (document->SelectionType() != QLatin1String("Control")) {
            if (document->SelectionHtml() != html)
                document->PasteHtml(html);
        } else if (document->ControlOuterHtml() != html) {
            document->SetControlOuterHtml(html);
        }
        // This runs only when there is exactly one head. The document is written out again from
        // its serialised HTML once the basefont has moved.
        if (baseFont && document->ElementCount(QStringLiteral("head")) == 1) {
            document->MoveElementIntoHead(QStringLiteral("basefont"));
            const QString rewritten = GetHtml();
            if (IsPlaceholder(rewritten))
                return false;
            WriteHtml(rewritten);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TKvHtmlEditor::WriteHtml(const QString& html)
{
    if (TWebDocument* document = Document())
        try {
            document->Write(html);
        } catch (const std::exception&) {
        }
}

// ---- queries

bool TKvHtmlEditor::StateAtHand() const
{
    const TKVEmWeb* browser = GetEmbeddedWB();
    TWebDocument* document = Document();
    // Without an editing browser, only the document's current state counts.
    return document && document->StateCurrent() && (!browser || browser->IsLoaded());
}

bool TKvHtmlEditor::IsState(const QString& commandName, unsigned commandId, unsigned triStateId)
{
    TWebDocument* document = Document();
    if (!document)
        return false;
    try {
        // A value that is not a bool answers false, and so does a selection with mixed formatting.
        const QVariant value = document->QueryCommandValue(commandName);
        if (value.userType() != QMetaType::Bool)
            return false;
        const bool latched = document->QueryStatus(commandId) & OLECMDF_LATCHED;
        const bool triLatched = document->QueryStatus(triStateId) & OLECMDF_LATCHED;
        // The two forms disagree on a selection that is partly in the style.
        if (latched != triLatched)
            return false;
        // Example: a value of true, latched and tri-state latched answers true. A value of true
        // and latched, but tri-state not latched, answers false at the check above.
        return value.toBool() && latched;
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvHtmlEditor::IsBold() { return IsState(QStringLiteral("Bold"), IDM_BOLD, IDM_TRISTATEBOLD); }

bool TKvHtmlEditor::IsItalic() { return IsState(QStringLiteral("Italic"), IDM_ITALIC, IDM_TRISTATEITALIC); }

bool TKvHtmlEditor::IsUnderline()
{
    return IsState(QStringLiteral("Underline"), IDM_UNDERLINE, IDM_TRISTATEUNDERLINE);
}

static bool BooleanValue(TWebDocument* document, const QString& name)
{
    if (!document)
        return false;
    try {
        const QVariant value = document->QueryCommandValue(name);
        // Any value that is not a bool, including an empty one, counts as false.
        return value.userType() == QMetaType::Bool && value.toBool();
    } catch (const std::exception&) {
        return false;
    }
}

// Strike-through has no tri-state id, so it is read by the command value alone.
bool TKvHtmlEditor::IsStrikeThrough() { return BooleanValue(Document(), QStringLiteral("STRIKETHROUGH")); }

bool TKvHtmlEditor::IsBulletList() { return BooleanValue(Document(), QStringLiteral("InsertUnorderedList")); }

bool TKvHtmlEditor::IsNumberList() { return BooleanValue(Document(), QStringLiteral("InsertOrderedList")); }

int TKvHtmlEditor::GetJustify()
{
    TWebDocument* document = Document();
    // Answers the first command that reports true. If none does, or there is no document, the
    // answer is 0, the same as JustifyNone.
    for (int i = 0; i <= 4; ++i)
        if (BooleanValue(document, kJustifyCommands[i]))
            return i;
    return 0;
}

QString TKvHtmlEditor::GetFontName()
{
    TWebDocument* document = Document();
    if (!document)
        return QStringLiteral("BUSY");
    try {
        const QVariant value = document->QueryCommandValue(QStringLiteral("FontName"));
        // A value that is not text, or a failure, answers empty text here rather than "ERROR".
        return value.userType() == QMetaType::QString ? value.toString() : QString();
    } catch (const std::exception&) {
        return QString();
    }
}

int TKvHtmlEditor::GetFontSize()
{
    TWebDocument* document = Document();
    if (!document)
        return 0;
    try {
        const QVariant value = document->QueryCommandValue(QStringLiteral("FontSize"));
        if (!IsNumber(value))
            return 0;
        const int size = value.toInt();
        // Example: 3 answers 3, a double 2.0 answers 2, and 8 answers 0. So 0 always means the
        // size is unknown.
        return size >= 1 && size <= 7 ? size : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

QString TKvHtmlEditor::GetBlockFormat()
{
    TWebDocument* document = Document();
    if (!document)
        return QStringLiteral("BUSY");
    try {
        const QVariant value = document->QueryCommandValue(QStringLiteral("FormatBlock"));
        // Unlike GetFontName, a value that is not text answers "ERROR".
        return value.userType() == QMetaType::QString ? value.toString() : QStringLiteral("ERROR");
    } catch (const std::exception&) {
        return QStringLiteral("ERROR");
    }
}

bool TKvHtmlEditor::GetBlockFormats(QStringList& list)
{
    TWebDocument* document = Document();
    if (!document)
        return false;
    // The list is fetched once and kept for the life of the editor. A failed fetch is not cached,
    // so the next call tries again.
    if (!blockFormats_) {
        QVariant names;
        try {
            if (!document->Exec(IDM_GETBLOCKFMTS, {}, &names))
                return false;
        } catch (const std::exception&) {
            return false;
        }
        blockFormats_ = names.toStringList();
    }
    list = *blockFormats_;
    return true;
}

QString TKvHtmlEditor::GetSelectedTagName()
{
    TWebDocument* document = Document();
    if (!document)
        return QStringLiteral("BUSY");
    try {
        const QString tag = document->SelectionTagName();
        // Tags are lowercased unless SourceCodePreservation is set.
        return SourceCodePreservation ? tag : tag.toLower();
    } catch (const std::exception&) {
        return QStringLiteral("ERROR");
    }
}

QString TKvHtmlEditor::GetBackground()
{
    TWebDocument* document = Document();
    if (!document)
        return {};
    try {
        return document->BodyAttribute(QStringLiteral("background"));
    } catch (const std::exception&) {
        return {};
    }
}

QString TKvHtmlEditor::GetSelectionHtml()
{
    TKVEmWeb* browser = GetEmbeddedWB();
    if (!browser || !Document())
        return QStringLiteral("BUSY");
    try {
        return browser->GetSelectionHtml();
    } catch (const std::exception&) {
        return QStringLiteral("ERROR");
    }
}

QString TKvHtmlEditor::GetTitle()
{
    TWebDocument* document = Document();
    if (!document)
        return QStringLiteral("BUSY");
    try {
        return document->Title();
    } catch (const std::exception&) {
        return QStringLiteral("ERROR");
    }
}

bool TKvHtmlEditor::IsDirty()
{
    TWebDocument* document = Document();
    if (!document)
        return false;
    try {
        return document->IsDirty();
    } catch (const std::exception&) {
        return false;
    }
}

QString TKvHtmlEditor::GetHtml()
{
    if (!Document())
        return QStringLiteral("BUSY");
    try {
        // SerializeDocument can throw; that failure becomes "ERROR" here.
        return SerializeDocument();
    } catch (const std::exception&) {
        return QStringLiteral("ERROR");
    }
}

QString TKvHtmlEditor::SerializeDocument()
{
    TWebDocument* document = Document();
    if (!document)
        return QStringLiteral("BUSY");
    // The serialiser takes UTF-8 bytes, which stay alive in html for the whole call.
    const QByteArray html = document->DocumentElementHtml().toUtf8();
    return KvSerializeHtml(std::string_view(html.constData(), std::size_t(html.size())), EditorBlankAddress());
}

// ---- enabled tests

bool TKvHtmlEditor::CommandEnabled(unsigned id)
{
    TWebDocument* document = Document();
    // Tests only the enabled bit of the status. A failure here is not caught; Can and
    // JustifyAllowed catch it.
    return document && (document->QueryStatus(id) & OLECMDF_ENABLED);
}

bool TKvHtmlEditor::Can(const QString& name, unsigned id, bool byCommandName)
{
    TWebDocument* document = Document();
    if (!document)
        return false;
    try {
        // When byCommandName is true, id is not used, which is why the list tests pass 0 for it.
        return byCommandName ? document->QueryCommandEnabled(name) : CommandEnabled(id);
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvHtmlEditor::BlockFormatIsOneOf(int first, int last)
{
    QStringList names;
    if (!GetBlockFormats(names))
        return false;
    const QString current = GetBlockFormat();
    // The bounds are inclusive indexes into the cached list, and indexes past its end are skipped.
    // For example, with five names, 3..8 checks only indexes 3 and 4. If the list cannot be read,
    // the answer is false, so the Can test alone decides.
    for (int i = first; i <= last && i < names.size(); ++i)
        if (names.at(i) == current)
            return true;
    return false;
}

bool TKvHtmlEditor::CanBold(bool byCommandName)
{
    // Headings are bold already.
    return Can(QStringLiteral("Bold"), IDM_BOLD, byCommandName) && !BlockFormatIsOneOf(3, 8);
}

bool TKvHtmlEditor::CanItalic(bool byCommandName)
{
    // The address format is italic already.
    return Can(QStringLiteral("Italic"), IDM_ITALIC, byCommandName) && !BlockFormatIsOneOf(2, 2);
}

bool TKvHtmlEditor::CanUnderline(bool byCommandName)
{
    return Can(QStringLiteral("Underline"), IDM_UNDERLINE, byCommandName);
}

bool TKvHtmlEditor::CanStrikeThrough(bool byCommandName)
{
    return Can(QStringLiteral("StrikeThrough"), IDM_STRIKETHROUGH, byCommandName);
}

bool TKvHtmlEditor::CanBulletList() { return Can(QStringLiteral("InsertUnorderedList"), 0, true); }

bool TKvHtmlEditor::CanNumberList() { return Can(QStringLiteral("InsertOrderedList"), 0, true); }

bool TKvHtmlEditor::JustifyAllowed(unsigned id)
{
    try {
        // A selected horizontal rule turns justification off, whatever the case of its tag. "BUSY"
        // and "ERROR" never match "hr", so in those cases only the enabled test decides.
        return CommandEnabled(id) && GetSelectedTagName().compare(QLatin1String("hr"), Qt::CaseInsensitive) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvHtmlEditor::CanJustifyLeft() { return JustifyAllowed(IDM_JUSTIFYLEFT); }

bool TKvHtmlEditor::CanJustifyCenter() { return JustifyAllowed(IDM_JUSTIFYCENTER); }

bool TKvHtmlEditor::CanJustifyRight() { return JustifyAllowed(IDM_JUSTIFYRIGHT); }

// Tested by command name only.
bool TKvHtmlEditor::CanFormatBlock() { return Can(QStringLiteral("FormatBlock"), 0, true); }
