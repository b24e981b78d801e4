/*
 * Carries out the document's queries and commands as calls of our helpers in the page, through the
 * browser control. Reads asked often (command states, the selection, scroll) come from one cached
 * state, read by a single snapshot call or taken from a state the page pushes; other reads ask the
 * page and wait. Changes either wait for their answer (Act) or go without waiting (Send), and each
 * drops the cached state. A count of the changes the page has taken, kept ahead by the sends not
 * yet answered, lets Take refuse a pushed state that left the page before our last change; NewPage
 * starts the count anew.
 */
#include "WebEngineDocument.h"

#include "EmbeddedWB.h"
#include "Graphics.h"

#include <optional>

namespace {

// The page's edit action of a clipboard command ("cut", "copy", "paste"), none for the others.
std::optional<TWebEditAction> ClipboardAction(const QString& command)
{
    // Matches exact lower-case names only; ExecCommand lowers the command name before it asks.
    if (command == QLatin1String("cut"))
        return waCut;
    if (command == QLatin1String("copy"))
        return waCopy;
    if (command == QLatin1String("paste"))
        return waPaste;
    return std::nullopt;
}

// The commands whose latched state follows the start of the selection, and their whole-selection forms.
struct TNumberedCommand {
    unsigned id;
    const char* name;
    // True: LATCHED follows AtStart, the style at the selection's start; false: it follows State,
    // the style of the whole selection.
    bool latchedByStart;
};
// The tri-state ids share the names of their plain forms, so both read the same command state and
// only QueryStatus tells them apart; an id not listed here is neither reported nor executed by
// number.
constexpr TNumberedCommand kNumberedCommands[] = {
    {IDM_BOLD, "bold", true},
    {IDM_ITALIC, "italic", true},
    {IDM_UNDERLINE, "underline", true},
    {IDM_STRIKETHROUGH, "strikethrough", true},
    {IDM_TRISTATEBOLD, "bold", false},
    {IDM_TRISTATEITALIC, "italic", false},
    {IDM_TRISTATEUNDERLINE, "underline", false},
    {IDM_JUSTIFYLEFT, "justifyleft", false},
    {IDM_JUSTIFYCENTER, "justifycenter", false},
    {IDM_JUSTIFYRIGHT, "justifyright", false},
    {IDM_UNDO, "undo", false},
    {IDM_REDO, "redo", false},
    {IDM_SELECTALL, "selectall", false},
    {IDM_HORIZONTALLINE, "inserthorizontalrule", false},
};

// Null for an id not in the table.
const TNumberedCommand* NumberedCommand(unsigned id)
{
    for (const TNumberedCommand& command : kNumberedCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

// The tri-state forms can also report NINCHED for a mixed selection, and Exec refuses them.
bool IsTriState(unsigned id)
{
    return id == IDM_TRISTATEBOLD || id == IDM_TRISTATEITALIC || id == IDM_TRISTATEUNDERLINE;
}

// "#RRGGBB" of a colour number, as the page's commands take colours.
QString CssColour(const QVariant& value)
{
    // toInt succeeds on a numeric string, so a string is checked by its type and passed as it is
    // ("red" stays "red"); only a true number is converted.
    bool isNumber = false;
    const int colour = value.toInt(&isNumber);
    if (!isNumber || value.userType() == QMetaType::QString)
        return value.toString();
    // Each component becomes two lower-case hex digits, zero-padded: components 255, 8 and 0 give
    // "#ff0800".
    const TColor rgb = ColorToRGB(colour);
    return QStringLiteral("#%1%2%3")
        .arg(GetRValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(rgb), 2, 16, QLatin1Char('0'));
}

TWebScrollMetrics ParseScroll(const QVariantMap& map)
{
    // A key the page left out reads as 0.
    TWebScrollMetrics m;
    m.clientWidth = map.value("clientWidth").toInt();
    m.scrollWidth = map.value("scrollWidth").toInt();
    m.scrollHeight = map.value("scrollHeight").toInt();
    m.scrollLeft = map.value("scrollLeft").toInt();
    m.scrollTop = map.value("scrollTop").toInt();
    m.bodyScrollWidth = map.value("bodyScrollWidth").toInt();
    m.bodyScrollHeight = map.value("bodyScrollHeight").toInt();
    m.bodyScrollLeft = map.value("bodyScrollLeft").toInt();
    m.bodyScrollTop = map.value("bodyScrollTop").toInt();
    return m;
}

} // namespace

// A field the page left out reads as false, empty or 0. Each entry of "commands" is kept under its
// key as sent; Command looks names up lowered, so only lower-case keys are found.
TWebDocumentState ParseDocumentState(const QVariantMap& map)
{
    TWebDocumentState state;
    state.HasBody = map.value("hasBody").toBool();
    state.ReadyState = map.value("readyState").toString();
    state.SelectionType = map.value("selectionType").toString();
    state.SelectionTag = map.value("selectionTag").toString();
    state.Scroll = ParseScroll(map.value("scroll").toMap());
    const QVariantMap commands = map.value("commands").toMap();
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        const QVariantMap c = it.value().toMap();
        TWebCommandState command;
        command.Enabled = c.value("enabled").toBool();
        command.State = c.value("state").toBool();
        command.AtStart = c.value("atStart").toBool();
        command.Value = c.value("value");
        state.Commands[it.key()] = command;
    }
    return state;
}

// ---- the state

bool TWebEngineDocument::Take(const QVariantMap& state)
{
    // A state from before our last change is not current; the next query reads it anew.
    if (state.value("generation").toInt() < generation_)
        return false;
    // A state whose count equals ours is current: with generation_ 3, a state counting 2 is
    // refused and one counting 3 is taken.
    state_ = ParseDocumentState(state);
    stateValid_ = true;
    return true;
}

void TWebEngineDocument::NewPage()
{
    // With the cache dropped the next query asks the new page, and with the count at 0 no count of
    // the page before refuses the new page's states.
    stateValid_ = false;
    generation_ = 0;
}

const TWebDocumentState& TWebEngineDocument::State()
{
    if (!stateValid_) {
        // The sends counted before the call: a Send made while the call waits (the wait pumps
        // events) is not in the page's answer and is added on top.
        const int sent = sends_;
        int generation = 0;
        const QVariant state = Browser().CallScript(QStringLiteral("snapshot"), {}, false, &generation);
        TakeGeneration(generation, sent);
        state_ = ParseDocumentState(state.toMap());
        stateValid_ = true;
    }
    return state_;
}

TEmbeddedWB& TWebEngineDocument::Browser() const
{
    // Without a browser each call through it throws the same error as a failed script call, so
    // callers handle both alike.
    if (!browser_)
        throw EWebScriptError("浏览器已关闭，操作未完成");
    return *browser_;
}

// The page's count plus the sends made during the wait: the page answered 5 and one Send went
// meanwhile, so generation_ becomes 6.
void TWebEngineDocument::TakeGeneration(int answered, int sentBefore) { generation_ = answered + sends_ - sentBefore; }

QVariant TWebEngineDocument::Query(const QString& function, const QVariantList& arguments)
{
    // A waiting call that changes nothing: the cache and the count stay as they are.
    return Browser().CallScript(function, arguments);
}

QVariant TWebEngineDocument::Act(const QString& function, const QVariantList& arguments)
{
    // Taken first, so a missing browser throws before the cache is dropped; a call that then fails
    // leaves the cache dropped and the count unchanged.
    TEmbeddedWB& browser = Browser();
    stateValid_ = false;
    const int sent = sends_;
    int generation = 0;
    const QVariant value = browser.CallScript(function, arguments, true, &generation);
    TakeGeneration(generation, sent);
    return value;
}

void TWebEngineDocument::Send(const QString& function, const QVariantList& arguments)
{
    // SendScript throws, sending nothing, when the page cannot take a command now; the counts
    // below then stay as they were.
    TEmbeddedWB& browser = Browser();
    stateValid_ = false;
    browser.SendScript(function, arguments);
    // Counted as it goes: a state the page pushed before taking it is not taken as current meanwhile.
    ++generation_;
    ++sends_;
}

const TWebCommandState* TWebEngineDocument::Command(const QString& name)
{
    // May cost a snapshot call when the cache is not valid.
    const auto& commands = State().Commands;
    const auto it = commands.find(name.toLower());
    // Null when the snapshot carries no such command; callers then ask the page for it alone.
    return it == commands.end() ? nullptr : &it->second;
}

// ---- document

bool TWebEngineDocument::HasBody() { return State().HasBody; }

QString TWebEngineDocument::ReadyState()
{
    // Answered from the browser's ready state with no call to the page; uninitialized, loading and
    // loaded, and no browser at all, all read "loading".
    switch (browser_ ? browser_->ReadyState() : READYSTATE_UNINITIALIZED) {
    case READYSTATE_COMPLETE: return QStringLiteral("complete");
    case READYSTATE_INTERACTIVE: return QStringLiteral("interactive");
    default: return QStringLiteral("loading");
    }
}

QString TWebEngineDocument::Title() { return Query(QStringLiteral("title")).toString(); }

TWebScrollMetrics TWebEngineDocument::ScrollMetrics() { return State().Scroll; }

// A change like any other: a state the page pushed before it, with the scroll it had then, is not taken after it.
void TWebEngineDocument::ScrollTo(int x, int y) { Send(QStringLiteral("scrollTo"), {x, y}); }

// ---- commands by name

bool TWebEngineDocument::ExecCommand(const QString& name, bool showUI, const QVariant& value)
{
    const QString key = name.toLower();
    // The clipboard commands are the host's, as the user's own keys are: a page's script may not reach the clipboard.
    if (const auto action = ClipboardAction(key)) {
        // Without a view there is no page to act on.
        if (!browser_ || !browser_->View())
            return false;
        // The page's own action goes on another way than our commands: it acts on the selection they made.
        Flush();
        // The action changes the document or its selection, so the cached state is no longer
        // current.
        stateValid_ = false;
        browser_->EditAction(*action);
        return true;
    }
    QVariant argument = value;
    // The value is a block format's name. The two list formats go as the insert-list commands; any
    // other known name goes as its tag.
    if (key == QLatin1String("formatblock")) {
        const QString tag = BlockFormatTagOfName(value.toString());
        if (tag == QLatin1String("ol") || tag == QLatin1String("ul")) {
            Send(QStringLiteral("exec"), {tag == QLatin1String("ol") ? QStringLiteral("insertOrderedList")
                                                                     : QStringLiteral("insertUnorderedList"),
                                          false, QVariant()});
            return true;
        }
        // A name the table lacks goes on unchanged.
        if (!tag.isEmpty())
            argument = tag;
    } else if (key == QLatin1String("forecolor") || key == QLatin1String("backcolor")) {
        argument = CssColour(value);
    } else if (key == QLatin1String("fontsize")) {
        // Sent as its digits: 3 goes as "3", and a value that is no number as "0".
        argument = QString::number(value.toInt());
    }
    // True once the command went: the page takes it without an answer being waited for.
    Send(QStringLiteral("exec"), {name, showUI, argument});
    return true;
}

bool TWebEngineDocument::QueryCommandEnabled(const QString& name)
{
    // The cached state first; a command the snapshot lacks is asked for by a waiting call.
    if (const TWebCommandState* command = Command(name))
        return command->Enabled;
    return Query(QStringLiteral("enabled"), {name}).toBool();
}

bool TWebEngineDocument::QueryCommandState(const QString& name)
{
    if (const TWebCommandState* command = Command(name))
        return command->State;
    return Query(QStringLiteral("state"), {name}).toBool();
}

QString TWebEngineDocument::FormatBlockName()
{
    // Without the command in the state, the tag is empty and the checks below decide.
    const TWebCommandState* command = Command(QStringLiteral("formatblock"));
    const QString tag = command ? command->Value.toString() : QString();
    const QString name = BlockFormatNameOfTag(tag);
    // A tag like "h2" answers its own name; "p", a list tag or an unknown one such as "div" goes
    // on to the list states, so a paragraph inside an ordered list reports the ordered list.
    if (!name.isEmpty() && tag != QLatin1String("p") && tag != QLatin1String("ol") && tag != QLatin1String("ul"))
        return name;
    if (QueryCommandState(QStringLiteral("insertorderedlist")))
        return BlockFormatNameOfTag(QStringLiteral("ol"));
    if (QueryCommandState(QStringLiteral("insertunorderedlist")))
        return BlockFormatNameOfTag(QStringLiteral("ul"));
    // Neither list: the paragraph format.
    return BlockFormatNameOfTag(QStringLiteral("p"));
}

QVariant TWebEngineDocument::QueryCommandValue(const QString& name)
{
    // The block format always answers as a format's name, never as a tag.
    if (name.compare(QLatin1String("formatblock"), Qt::CaseInsensitive) == 0)
        return FormatBlockName();
    if (const TWebCommandState* command = Command(name))
        return command->Value;
    return Query(QStringLiteral("value"), {name});
}

// ---- commands by number

unsigned TWebEngineDocument::QueryStatus(unsigned command)
{
    // The list of block formats is answered locally, so it is always supported and enabled.
    if (command == IDM_GETBLOCKFMTS)
        return OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    const TNumberedCommand* numbered = NumberedCommand(command);
    if (!numbered)
        return 0;
    const TWebCommandState* state = Command(QString::fromLatin1(numbered->name));
    // Known by number but missing from the snapshot: supported only.
    if (!state)
        return OLECMDF_SUPPORTED;
    unsigned flags = OLECMDF_SUPPORTED;
    if (state->Enabled)
        flags |= OLECMDF_ENABLED;
    // A selection partly bold (State false, AtStart true): IDM_BOLD is latched, while
    // IDM_TRISTATEBOLD is not latched but ninched.
    const bool latched = numbered->latchedByStart ? state->AtStart : state->State;
    if (latched)
        flags |= OLECMDF_LATCHED;
    if (IsTriState(command) && state->AtStart != state->State)
        flags |= OLECMDF_NINCHED;
    return flags;
}

bool TWebEngineDocument::Exec(unsigned command, const QVariant& in, QVariant* out)
{
    // Filled from the table with no call to the page; Out may be null, and the answer is then
    // dropped.
    if (command == IDM_GETBLOCKFMTS) {
        QStringList names;
        for (const TWebBlockFormat& format : WebBlockFormats())
            names << format.Name;
        if (out)
            *out = names;
        return true;
    }
    const TNumberedCommand* numbered = NumberedCommand(command);
    // Unknown ids and the tri-state forms send nothing.
    if (!numbered || IsTriState(command))
        return false;
    // In goes as the command's value unchanged, without the conversions of ExecCommand.
    Send(QStringLiteral("exec"), {QString::fromLatin1(numbered->name), false, in});
    return true;
}

// ---- selection

QString TWebEngineDocument::SelectionType() { return State().SelectionType; }

QString TWebEngineDocument::SelectionTagName() { return State().SelectionTag; }

// Asked of the page each time; the cached state does not hold it.
QString TWebEngineDocument::SelectionHtml() { return Query(QStringLiteral("selectionHtml")).toString(); }

QString TWebEngineDocument::SelectionText() { return Query(QStringLiteral("selectionText")).toString(); }

// Waits for the answer, so a query made next already sees the pasted content.
void TWebEngineDocument::PasteHtml(const QString& html) { Act(QStringLiteral("pasteHtml"), {html}); }

QString TWebEngineDocument::ControlOuterHtml() { return Query(QStringLiteral("controlOuterHtml")).toString(); }

void TWebEngineDocument::SetControlOuterHtml(const QString& html)
{
    Act(QStringLiteral("setControlOuterHtml"), {html});
}

int TWebEngineDocument::CaretPosition() { return Query(QStringLiteral("caret")).toInt(); }

// Goes without waiting; later script calls reach the page after it, while keys may arrive before
// it unless Flush runs first.
void TWebEngineDocument::SelectRange(int start, int length) { Send(QStringLiteral("selectRange"), {start, length}); }

bool TWebEngineDocument::IsWholeDocumentSelected() { return Query(QStringLiteral("wholeSelected")).toBool(); }

QString TWebEngineDocument::EnclosingTag(const QStringList& tags)
{
    return Query(QStringLiteral("enclosingTag"), {tags}).toString();
}

void TWebEngineDocument::UnwrapEnclosing(const QString& tag) { Send(QStringLiteral("unwrap"), {tag}); }

bool TWebEngineDocument::Find(const QString& text, bool matchCase, bool wholeWord, bool backwards)
{
    // Waits, since the answer tells whether a match was found and selected.
    return Act(QStringLiteral("find"), {text, matchCase, wholeWord, backwards}).toBool();
}

// ---- body and document

QString TWebEngineDocument::BodyText() { return Query(QStringLiteral("bodyText")).toString(); }

QString TWebEngineDocument::BodyInnerHtml() { return Query(QStringLiteral("bodyHtml")).toString(); }

void TWebEngineDocument::SetBodyInnerHtml(const QString& html) { Act(QStringLiteral("setBodyHtml"), {html}); }

QString TWebEngineDocument::BodyAttribute(const QString& name)
{
    return Query(QStringLiteral("bodyAttribute"), {name}).toString();
}

void TWebEngineDocument::SetBodyAttribute(const QString& name, const QString& value)
{
    Send(QStringLiteral("setBodyAttribute"), {name, value});
}

void TWebEngineDocument::SetBodyStyle(const QString& property, const QString& value)
{
    Send(QStringLiteral("setBodyStyle"), {property, value});
}

void TWebEngineDocument::SetBgColor(const QString& color) { Send(QStringLiteral("setBgColor"), {color}); }

QString TWebEngineDocument::DocumentElementHtml() { return Query(QStringLiteral("html")).toString(); }

int TWebEngineDocument::ElementCount(const QString& tag) { return Query(QStringLiteral("count"), {tag}).toInt(); }

void TWebEngineDocument::MoveElementIntoHead(const QString& tag) { Send(QStringLiteral("moveIntoHead"), {tag}); }

void TWebEngineDocument::Write(const QString& html) { Act(QStringLiteral("write"), {html}); }

bool TWebEngineDocument::DesignMode() { return Query(QStringLiteral("designMode")).toBool(); }

void TWebEngineDocument::SetDesignMode(bool on) { Send(QStringLiteral("setDesignMode"), {on}); }

bool TWebEngineDocument::IsDirty() { return Query(QStringLiteral("dirty")).toBool(); }

// A call is answered once the page has taken every call that went before it.
void TWebEngineDocument::Flush()
{
    // Nothing to wait for when no command is out; the answer itself is not used, only its arrival.
    if (Browser().CommandsOut() > 0)
        Query(QStringLiteral("hasBody"));
}

// ---- typed text

bool TWebEngineDocument::TypeText(const QVariantList& pieces)
{
    // The pieces go as a single list argument; the page's true or false is returned, and the cache
    // and count are handled as for any waiting change.
    return Act(QStringLiteral("type"), {QVariant(pieces)}).toBool();
}
