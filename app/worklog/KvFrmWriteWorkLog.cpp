/*
 * Edits one work-log entry in a window with a menu, a command bar, a weather and subject strip, a
 * format bar and an HTML editor. An entry's stored message, handed over in PendingBlob, is loaded
 * once the editor's document exists. That happens on the document-complete event, a display change
 * or the form's showing, whichever comes first, and loaded_ keeps it to one load. Saving checks
 * the weather and subject and refuses while the body is unloaded or failed to load. It then builds
 * an HTML message carrying the music and background paths, inserts or updates the row in
 * KvT1_WorkLog, and reports the row number to the owning page. Display changes push the editor's
 * state into the font boxes and format buttons while updating_ is set, so the boxes' change
 * handlers do not echo it back.
 */
#include "KvFrmWriteWorkLog.h"

#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "Exception.h"
#include "FrameRz.h"
#include "Dialogs.h"
#include "KvCurFuncLibs.h"
#include "KvCurFuncLibsForms.h"
#include "KvCurFuncLibsMail.h"
#include "KvCurFuncLibsMime.h"
#include "KvDataModule.h"
#include "KvDialogs.h"
#include "KvEdits.h"
#include "KvFiles.h"
#include "KvFormBuild.h"
#include "ImgList.h"
#include "KvFrmGetMails.h"
#include "KvFrmInsertTable.h"
#include "KvHtmlEditor.h"
#include "KvHtmlParser.h"
#include "KvLabel.h"
#include "KvMsgDlgs.h"
#include "KvSkinCombobox.h"
#include "KvSkinWebBrowser.h"
#include "KvStdSkinControl.h"
#include "KvToolBar.h"
#include "KvWorkLogEntry.h"
#include "Menus.h"
#include "MusicPlayer.h"
#include "SysUtils.h"
#include "UniQuery.h"

#include <sstream>

// Pairs of caption and patterns separated by '|'; the first pair lists every extension the later
// pairs list.
const QString TFrmWorkLog::kMusicFilter =
    QStringLiteral("所有支持音乐文件|*.mp3;*.wmv;*.wma;*.rm;*.mid|mp3文件|*.mp3|wmv文件|*.wmv|wma文件|*.wma|rm文件|*.rm|mid文件|*.mid");
// SaveAs appends ".mht" to a chosen name that has no suffix.
const QString TFrmWorkLog::kSaveFilter = QStringLiteral("富文本文件|*.mht");

namespace {


// The menus: level, caption and handler.
struct TMenuRow {
    // Level 0 goes on the menu bar, level 1 under the latest level-0 row, level 2 under the latest
    // level-1 row, so a parent row must precede its children.
    int level;
    const char* caption;
    // Null for headers, the "-" separator and "关于", which get no click handler.
    void (TFrmWorkLog::*click)(TObject*);
};
// Order is structure here: BuildMenu hangs each row under the nearest earlier row one level up.
const TMenuRow kMenuRows[] = {
    {0, "文件", nullptr},
    {1, "保存并关闭", &TFrmWorkLog::SaveAndCloseClick},
    {1, "保存为", &TFrmWorkLog::SaveAsClick},
    {1, "保存", &TFrmWorkLog::SaveClick},
    {1, "-", nullptr},
    {1, "退出", &TFrmWorkLog::ExitClick},
    {0, "插入", nullptr},
    {1, "背景图片", nullptr},
    {2, "插入背景", &TFrmWorkLog::InsertBackgroundClick},
    {2, "清空背景", &TFrmWorkLog::ClearBackgroundClick},
    {1, "背景音乐", nullptr},
    {2, "插入音乐", &TFrmWorkLog::InsertMusicClick},
    {2, "清除音乐", &TFrmWorkLog::ClearMusicClick},
    {1, "普通图片", &TFrmWorkLog::NormalPictureClick},
    {0, "帮助说明", nullptr},
    {1, "关于", nullptr},
};

// The upper tool bar: caption, width and handler.
struct TCommandRow {
    const char* caption;
    int width;
    void (TFrmWorkLog::*click)(TObject*);
};
// Added left to right on KvToolBar1; each caption doubles as the button's hint.
const TCommandRow kCommandRows[] = {
    {"保存并关闭", 90, &TFrmWorkLog::SaveAndCloseClick},
    {"另存为", 70, &TFrmWorkLog::SaveAsClick},
    {"保存", 60, &TFrmWorkLog::SaveClick},
};

// The format bar by position: the font and size boxes lie over positions 0 and 2.
enum TFormatAction {
    faNone, faSeparator, faBlockMenu, faBold, faItalic, faUnderline, faStrike, faForeColor, faBackColor, faPageColor,
    faAlignLeft, faAlignCenter, faAlignRight, faNumberList, faBulletList, faIndent, faOutdent, faLine, faLink, faTable
};
// name becomes the button's component name, width is in pixels, and action decides what
// FormatButtonClick and BuildFormatBar do with the button.
struct TFormatRow {
    const char* name;
    const char* hint;
    int width;
    TFormatAction action;
};
// Widths of the slots that the font and size boxes cover; PlaceFontBoxes sizes each box to its
// slot's width minus 2.
constexpr int kFontBoxWidth = 140;
constexpr int kSizeBoxWidth = 64;
// A row's index is both its button's position on KvToolBar2 and its image index in the glyph
// strip. RefreshFormatButtons addresses positions 6-9 and 15-19 by number, so inserting a row
// shifts those buttons.
const TFormatRow kFormatRows[] = {
    {"", "字体", kFontBoxWidth, faNone},             // 0
    {"", "", 4, faSeparator},                        // 1
    {"", "字号", kSizeBoxWidth, faNone},             // 2
    {"", "", 4, faSeparator},                        // 3
    {"ToolBtnFormatGraph", "段落格式", 40, faBlockMenu}, // 4
    {"", "", 4, faSeparator},                        // 5
    {"Blob", "粗体", 24, faBold},                    // 6
    {"Italic", "斜体", 24, faItalic},                // 7
    {"UnderLine", "下划线", 24, faUnderline},        // 8
    {"TrikeOut", "删除线", 24, faStrike},            // 9
    {"", "", 4, faSeparator},                        // 10
    {"", "文字颜色", 24, faForeColor},               // 11
    {"", "文字背景色", 24, faBackColor},             // 12
    {"", "页面颜色", 24, faPageColor},               // 13
    {"", "", 4, faSeparator},                        // 14
    {"AlignLeft", "左对齐", 24, faAlignLeft},        // 15
    {"AlignCenter", "居中", 24, faAlignCenter},      // 16
    {"AlignRight", "右对齐", 24, faAlignRight},      // 17
    {"FormatNum", "编号", 24, faNumberList},         // 18
    {"FormatItem", "项目符号", 24, faBulletList},    // 19
    {"", "增加缩进", 24, faIndent},                  // 20
    {"", "减少缩进", 24, faOutdent},                 // 21
    {"", "水平线", 24, faLine},                      // 22
    {"", "", 4, faSeparator},                        // 23
    {"", "超链接", 24, faLink},                      // 24
    {"", "插入表格", 24, faTable},                   // 25
};

// The state refresh accepts an editor font size only from 1 to the count of these items, seven;
// item 2, "12pt", is the default.
const char* const kFontSizes[] = {"8pt", "10pt", "12pt", "14pt", "18pt", "24pt", "36pt"};

std::string Utf8(const QString& text) { return text.toStdString(); }

// The head's start tag on a line of its own, where the background sound goes in after it; the editor writes an
// empty head as "<head></head>".
QString WithHeadLine(const QString& html)
{
    const int at = html.indexOf(QStringLiteral("<head>"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return html;
    // lastIndexOf gives -1 when no newline precedes the tag, so the line starts at 0.
    const int lineStart = html.lastIndexOf(QLatin1Char('\n'), at) + 1;
    int lineEnd = html.indexOf(QLatin1Char('\n'), at);
    if (lineEnd < 0)
        lineEnd = int(html.size());
    if (html.mid(lineStart, lineEnd - lineStart).trimmed().compare(QStringLiteral("<head>"), Qt::CaseInsensitive) == 0)
        return html;
    QString result = html;
    // The later position is inserted first so that at still points at the tag for the insertion
    // before it.
    result.insert(at + 6, QStringLiteral("\r\n"));
    if (!html.mid(lineStart, at - lineStart).trimmed().isEmpty())
        result.insert(at, QStringLiteral("\r\n"));
    return result;
}

// What of a loaded entry goes into the editor: the body's content without its background sound, which the player
// plays.
struct TEditorBody {
    QString html;
    QString pageColor;
};
// Removes every bgsound element wherever it sits, then returns the body's inner HTML and bgcolor.
// Without a body the original text comes back whole, bgsound included, with an empty colour.
TEditorBody EditorBody(const std::string& html)
{
    TKvHtmlParser parser;
    parser.LoadFromString(html);
    for (THtmlNode* sound : parser.Elements.Tags("bgsound"))
        if (THtmlNode* parent = sound->Parent())
            parent->RemoveChild(sound);
    THtmlNode* body = parser.Document().Body();
    if (!body)
        return {QString::fromStdString(html), QString()};
    return {QString::fromStdString(body->InnerHtml()), QString::fromStdString(body->GetAttribute("bgcolor"))};
}

} // namespace

// BuildMenu runs before BuildControls because the menu bar takes MainMenu1. BuildControls runs
// before BuildFormatBar, which fills KvToolBar2, the font boxes and KvMenu1.
TFrmWorkLog::TFrmWorkLog(TComponent* owner) : TFormBase2(owner), MusicPlayer(std::make_unique<TMusicPlayer>())
{
    KvInitMailResources();
    SetName(QStringLiteral("FrmWorkLog"));
    SetCaption(QStringLiteral("工作日志编辑"));
    SetClientSize(753, 446 + kDesignedFrameHeight);
    Position = poMainFormCenter;
    BuildMenu();
    BuildControls();
    BuildFormatBar();
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
}

// Stops the music and unhooks both editor events, so an event the editor raises during teardown no
// longer calls into this form.
TFrmWorkLog::~TFrmWorkLog()
{
    StopMusic();
    KvHtmlEditor1->OnDisplayChanged = nullptr;
    KvHtmlEditor1->OnNewDocumentComplete = nullptr;
}

// parents[level] is the item a row is added to; a level-0 or level-1 row becomes the parent of the
// next level. Example: "背景图片" (level 1) becomes parents[2], and "插入背景" is added under it.
void TFrmWorkLog::BuildMenu()
{
    MainMenu1 = new TMainMenu(this);
    TMenuItem* parents[3] = {MainMenu1->Items(), nullptr, nullptr};
    for (const TMenuRow& row : kMenuRows) {
        auto* item = new TMenuItem(this);
        item->SetCaption(QString::fromUtf8(row.caption));
        if (row.click)
            item->OnClick = [this, click = row.click](TObject* sender) { (this->*click)(sender); };
        parents[row.level]->Add(item);
        if (row.level < 2)
            parents[row.level + 1] = item;
    }
}

void TFrmWorkLog::BuildControls()
{
    // Every top bar is alTop at y 0, 22, 62 and 94, so creation order sets their stacking; the
    // editor fills what is left.
    TWinControl* client = KvFormClient1;
    KvMenuBar1 = AddControl<TKvMenuBar>(this, client, "KvMenuBar1", Bounds(0, 0, 753, 22));
    KvMenuBar1->SetAlign(alTop);
    KvMenuBar1->SetMainMenu(MainMenu1);

    KvToolBar1 = AddControl<TKvToolBar>(this, client, "KvToolBar1", Bounds(0, 22, 753, 40));
    KvToolBar1->SetAlign(alTop);
    KvToolBar1->SetShowBtnCaption(true);
    KvToolBar1->SetGlyLayout(Kv_LayLeft);
    for (const TCommandRow& row : kCommandRows) {
        TKvToolButton* button = KvToolBar1->Buttons().Add();
        button->SetCaption(QString::fromUtf8(row.caption));
        button->SetHint(QString::fromUtf8(row.caption));
        button->SetWidth(row.width);
        button->OnClick = [this, click = row.click](TObject* sender) { (this->*click)(sender); };
    }
    KvToolBar1->LayoutButtons();

    KvPanel1 = AddControl<TKvPanel>(this, client, "KvPanel1", Bounds(0, 62, 753, 32));
    KvPanel1->SetAlign(alTop);
    KvLabel1 = AddControl<TKvLabel>(this, KvPanel1, "KvLabel1", Bounds(8, 8, 90, 17));
    // KvLabel1 shows the entry's date in bold; SaveEntry reads the date back from its caption with
    // StrToDate.
    TFont bold = KvLabel1->Font();
    bold.Style = fsBold;
    KvLabel1->SetFont(bold);
    KvLabel2 = AddControl<TKvLabel>(this, KvPanel1, "KvLabel2", Bounds(104, 8, 66, 17), QStringLiteral("天气心情："));
    EdtWether = AddControl<TKvSkinEdit>(this, KvPanel1, "EdtWether", Bounds(172, 5, 160, 21));
    KvLabel3 = AddControl<TKvLabel>(this, KvPanel1, "KvLabel3", Bounds(348, 8, 40, 17), QStringLiteral("主题："));
    EdtSubject = AddControl<TKvSkinEdit>(this, KvPanel1, "EdtSubject", Bounds(390, 5, 350, 21));
    // The subject takes the strip's width, whatever the window's.
    KvPanel1->OnResize = [this](TObject*) {
        // Example: a client width of 753 and a left of 390 give 753 - 390 - 10 = 353; it never
        // falls below 60.
        EdtSubject->SetWidth(std::max(60, KvPanel1->ClientWidth() - EdtSubject->Left() - 10));
    };

    KvToolBar2 = AddControl<TKvToolBar>(this, client, "KvToolBar2", Bounds(0, 94, 753, 30));
    KvToolBar2->SetAlign(alTop);
    // Both boxes are children of the client, not of the format bar; PlaceFontBoxes replaces these
    // bounds to lay them over slots 0 and 2.
    CmbFont = AddControl<TKvSkinCombobox>(this, client, "CmbFont", Bounds(0, 98, kFontBoxWidth, 21));
    // An editable box, as the compose window's: it shows any name, also one the font list does not hold.
    CmbFont->SetStyle(KvcbEditStyle);
    CmbFont->SetDropDownCount(16);
    CmbFont->ListBoxWidth = kFontBoxWidth + 20;
    CmbFontSize = AddControl<TKvSkinCombobox>(this, client, "CmbFontSize", Bounds(0, 98, kSizeBoxWidth, 21));

    KvHtmlEditor1 = AddControl<TKvHtmlEditor>(this, client, "KvHtmlEditor1", Bounds(0, 124, 753, 322));
    KvHtmlEditor1->SetAlign(alClient);
    KvHtmlEditor1->DOCTYPE = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">");
    KvHtmlEditor1->TableAttrs().BorderColor = clBlack;
    KvHtmlEditor1->TableAttrs().CellPadding = 0;
    KvHtmlEditor1->TableAttrs().CellSpacing = 0;
    KvHtmlEditor1->SetTimeout(30);

    // Drop menu of the block-format button, filled from the editor on the first display change
    // that reports formats.
    KvMenu1 = new TKvMenu(this);
}

void TFrmWorkLog::BuildFormatBar()
{
    // The compose window's format bar pictures, one per position.
    static TImageList glyphs = [] {
        TImageList list(16, 16);
        const QImage strip(QStringLiteral(":/mail/FormatBar.png"));
        for (int cell = 0; cell * 16 < strip.width(); ++cell)
            list.AddImage(strip.copy(cell * 16, 0, 16, 16));
        return list;
    }();
    KvToolBar2->SetImageList(&glyphs);
    for (const TFormatRow& row : kFormatRows) {
        TKvToolButton* button = KvToolBar2->Buttons().Add();
        // Count() - 1 is the index of the button just added, so a button's image index equals its
        // position; separators and box slots get none.
        button->SetImageIndex(row.action == faNone || row.action == faSeparator ? -1 : KvToolBar2->Buttons().Count() - 1);
        button->SetName(QString::fromLatin1(row.name));
        button->SetHint(QString::fromUtf8(row.hint));
        if (row.action == faSeparator) {
            button->SetToolStyle(Kv_Split);
            continue;
        }
        button->SetWidth(row.width);
        // Box slots only reserve width; they get no click.
        if (row.action == faNone)
            continue;
        if (row.action == faBlockMenu) {
            button->SetToolStyle(Kv_MenuOnly);
            button->SetDropMenu(KvMenu1);
            continue;
        }
        // Every clickable format button shares one handler, which finds the button's position by
        // searching the bar.
        button->OnClick = [this](TObject* sender) { FormatButtonClick(sender); };
    }
    KvToolBar2->LayoutButtons();
    // A resize can move the slots, so the boxes follow.
    KvToolBar2->OnResize = [this](TObject*) { PlaceFontBoxes(); };

    for (const QString& family : TKvHtmlEditor::FontNames())
        CmbFont->Items().Add(family);
    for (const char* size : kFontSizes)
        CmbFontSize->Items().Add(QString::fromLatin1(size));
    CmbFontSize->SetItemIndex(2);
    CmbFont->OnItemChange = [this](TObject* sender) { CmbFontChange(sender); };
    // Typed names arrive through OnChange, chosen ones through OnItemChange; both pass the
    // updating_ check in CmbFontChange.
    CmbFont->OnChange = [this](TObject* sender) { CmbFontChange(sender); }; // a name chosen from the list or typed
    CmbFontSize->OnItemChange = [this](TObject* sender) { CmbFontSizeChange(sender); };
    PlaceFontBoxes();
}

// Buttons are laid out first so ButtonRect is current. Each box is 21 pixels high, centred
// vertically: a 30-pixel bar puts it 4 pixels down.
void TFrmWorkLog::PlaceFontBoxes()
{
    KvToolBar2->LayoutButtons();
    // Two pixels in from the spacer's left, as the compose window has them: the first spacer starts at the window's
    // edge, which cut the box's frame.
    const auto place = [this](TKvSkinCombobox* box, int position) {
        const TRect r = FormatButton(position)->ButtonRect;
        box->SetBounds(KvToolBar2->Left() + r.Left + 2, KvToolBar2->Top() + (KvToolBar2->Height() - 21) / 2,
                       r.Width() - 2, 21);
        box->BringToFront();
    };
    place(CmbFont, 0);
    place(CmbFontSize, 2);
}

TKvToolButton* TFrmWorkLog::FormatButton(int position) const { return KvToolBar2->Buttons().GetItem(position); }

// The temporary folder receives an entry's unpacked parts; failing to create it throws and stops
// the window. The load state is reset, and the editor events are attached here.
void TFrmWorkLog::FormCreate(TObject*)
{
    TempFolder = KvDModule->Folders().Data + "Restemp";
    if (!kv::CreateFolders(TempFolder))
        throw Exception("无法创建临时文件夹：" + TempFolder);
    PendingBlob.reset();
    loaded_ = false;
    CidMap.clear();
    KvHtmlEditor1->SetEditMode(true);
    KvHtmlEditor1->OnDisplayChanged = [this](TObject* sender) { KvHtmlEditor1DisplayChanged(sender); };
    KvHtmlEditor1->OnNewDocumentComplete = [this](TObject* sender, const QString& url) {
        KvHtmlEditor1DocumentComplete(sender, url);
    };
    PlaceFontBoxes();
}

// An entry handed over once the document is there loads now, without waiting for a change of the display.
void TFrmWorkLog::FormShow(TObject* sender)
{
    // Without IsLoaded the entry would be pasted into a document that does not exist yet.
    if (PendingBlob && !loaded_ && KvHtmlEditor1->GetEmbeddedWB()->IsLoaded())
        KvHtmlEditor1DisplayChanged(sender);
}

// The editor's page is there (it loads once the editor shows): the entry handed over loads now.
void TFrmWorkLog::KvHtmlEditor1DocumentComplete(TObject*, const QString&)
{
    if (PendingBlob && !loaded_ && KvHtmlEditor1->Browser()->Document())
        LoadPendingEntry();
}

void TFrmWorkLog::FormClose(TObject*, TCloseAction&)
{
    StopMusic();
    MusicFile.clear();
}

// ---- the state refresh

void TFrmWorkLog::KvHtmlEditor1DisplayChanged(TObject*)
{
    // The pending entry is loaded before the state is read, so the boxes show the loaded entry's
    // state.
    if (!loaded_ && PendingBlob)
        LoadPendingEntry();
    // The boxes and buttons show the state the page pushed, without asking it: a state that is not at hand (a command
    // or a key came after it) comes with the page's next push.
    if (!KvHtmlEditor1->StateAtHand())
        return;
    // While updating_ is set, CmbFontChange and CmbFontSizeChange return without commanding the
    // editor; the guard clears it on every exit, including an exception.
    updating_ = true;
    const auto done = qScopeGuard([this] { updating_ = false; });
    // A document that tells no font or size (nothing selected yet, or no page yet) leaves the boxes as they are.
    const QString fontName = KvCurFuncLibs::EditorFontName(*KvHtmlEditor1);
    if (!fontName.isEmpty())
        CmbFont->SetText(fontName);
    const int fontSize = KvHtmlEditor1->GetFontSize();
    if (fontSize >= 1 && fontSize <= CmbFontSize->GetCount())
        CmbFontSize->SetItemIndex(ItemOfFontSize(fontSize));

    // Filled once; if GetBlockFormats fails, the menu stays empty and the next display change
    // tries again.
    if (KvMenu1->Items()->GetCount() == 0) {
        QStringList formats;
        if (KvHtmlEditor1->GetBlockFormats(formats))
            for (const QString& format : formats) {
                TKvMenuItem* item = KvMenu1->Items()->Add();
                item->SetCaption(format);
                item->OnClick = [this](TObject* sender) { BlockFormatClick(sender); };
            }
    }
    RefreshFormatButtons();
}

// The editor's own refresh swallows what goes wrong in it: a failed load is told here and keeps the entry from being
// saved over.
void TFrmWorkLog::LoadPendingEntry()
{
    // loaded_ is set and the blob consumed before loading, so an event raised during LoadEntry
    // cannot start a second load, and a failure is not retried. loadError_ remains set, which
    // makes SaveEntry refuse.
    loaded_ = true;
    const std::string message = std::move(*PendingBlob);
    PendingBlob.reset();
    try {
        LoadEntry(message);
    } catch (const std::exception& error) {
        loadError_ = QString::fromUtf8(error.what());
        ReportLater(QStringLiteral("无法载入日志内容：") + loadError_);
    }
}

// A message box of the load waits until the browser's call that loaded the entry has returned.
void TFrmWorkLog::ReportLater(const QString& message)
{
    // singleShot with this as context queues the box on the event loop and drops it if the form is
    // destroyed first; message is captured by value.
    QTimer::singleShot(0, this, [message] { KvCurFuncLibs::ShowErrorBox(message); });
}

// Position numbers must match kFormatRows. GetJustify's 1, 2 and 3 are the left, centre and right
// values that FormatButtonClick passes to SetJustify.
void TFrmWorkLog::RefreshFormatButtons()
{
    TKvHtmlEditor* e = KvHtmlEditor1;
    const auto set = [this](int position, bool down, bool enabled) {
        FormatButton(position)->SetDown(down);
        FormatButton(position)->SetEnabled(enabled);
    };
    set(6, e->IsBold(), e->CanBold());
    set(7, e->IsItalic(), e->CanItalic());
    set(8, e->IsUnderline(), e->CanUnderline());
    set(9, e->IsStrikeThrough(), e->CanStrikeThrough());
    const int justify = e->GetJustify();
    set(15, justify == 1, e->CanJustifyLeft());
    set(16, justify == 2, e->CanJustifyCenter());
    set(17, justify == 3, e->CanJustifyRight());
    set(18, e->IsNumberList(), e->CanNumberList());
    set(19, e->IsBulletList(), e->CanBulletList());
}

// ---- the format bar

void TFrmWorkLog::FormatButtonClick(TObject* sender)
{
    // Linear search for the sender; an unknown sender leaves -1 and nothing happens.
    int position = -1;
    for (int i = 0; i < KvToolBar2->Buttons().Count(); ++i)
        if (FormatButton(i) == sender)
            position = i;
    if (position < 0)
        return;
    TKvHtmlEditor* e = KvHtmlEditor1;
    switch (kFormatRows[position].action) {
    case faBold: e->ToggleBold(); break;
    case faItalic: e->ToggleItalic(); break;
    case faUnderline: e->ToggleUnderline(); break;
    case faStrike: e->ToggleStrikeThrough(); break;
    case faForeColor:
    case faBackColor:
    case faPageColor: ChooseColor(position); break;
    case faAlignLeft: e->SetJustify(1); break;
    case faAlignCenter: e->SetJustify(2); break;
    case faAlignRight: e->SetJustify(3); break;
    case faNumberList: e->ToggleNumberList(); break;
    case faBulletList: e->ToggleBulletList(); break;
    case faIndent: e->Indent(); break;
    case faOutdent: e->Outdent(); break;
    // The line is given a name built from the current month, day and time to the millisecond, so
    // successive lines differ.
    case faLine: e->InsertHorizontalLine(kv::FormatDateTime(QStringLiteral("mm-dd_hh:nn:ss:zzz"), kv::Now())); break;
    case faLink: e->ShowHyperlinkDialog(); break;
    case faTable: InsertTable(); break;
    default: break;
    }
}

// A cancelled dialog changes nothing; a page colour also repaints the editor.
void TFrmWorkLog::ChooseColor(int position)
{
    TKvColorDialog dialog(this);
    if (!dialog.Execute())
        return;
    const TFormatAction action = kFormatRows[position].action;
    if (action == faForeColor)
        KvHtmlEditor1->SetForeColor(dialog.Color);
    else if (action == faBackColor)
        KvHtmlEditor1->SetBackColor(dialog.Color);
    else
        KvHtmlEditor1->SetPageColor(dialog.Color);
    KvHtmlEditor1->SetFocus();
    if (action == faPageColor)
        KvHtmlEditor1->Repaint();
}

void TFrmWorkLog::InsertTable() { InsertTableByDialog(this, KvHtmlEditor1, QStringLiteral("日志内容")); }

// Cuts the caption at the first '(' and drops every '&'. Example: "&Normal(P)" becomes "Normal";
// surrounding spaces stay.
QString TFrmWorkLog::BlockFormatName(const QString& caption)
{
    QString name = caption;
    const int bracket = name.indexOf(QLatin1Char('('));
    if (bracket >= 0)
        name.truncate(bracket);
    return name.remove(QLatin1Char('&'));
}

void TFrmWorkLog::BlockFormatClick(TObject* sender)
{
    if (auto* item = dynamic_cast<TKvMenuItem*>(sender))
        KvHtmlEditor1->SetBlockFormat(BlockFormatName(item->Caption()));
}

// Skipped during the state refresh or while the editor is hidden; an empty name is ignored, and
// the check's message says the font was not changed.
void TFrmWorkLog::CmbFontChange(TObject*)
{
    if (updating_ || !KvHtmlEditor1->Visible())
        return;
    const QString name = CmbFont->Text();
    if (name.isEmpty() ||
        !KvCurFuncLibs::EditorTakesCommands(*KvHtmlEditor1, QStringLiteral("日志内容"), QStringLiteral("字体未更改。"), this))
        return;
    KvHtmlEditor1->SetFontName(name);
}

void TFrmWorkLog::CmbFontSizeChange(TObject*)
{
    // An index below 0 (no item chosen) sends nothing.
    if (updating_ || !KvHtmlEditor1->Visible() || CmbFontSize->GetItemIndex() < 0)
        return;
    if (!KvCurFuncLibs::EditorTakesCommands(*KvHtmlEditor1, QStringLiteral("日志内容"), QStringLiteral("字号未更改。"), this))
        return;
    KvHtmlEditor1->SetFontSize(FontSizeOfItem(CmbFontSize->GetItemIndex()));
}

// ---- the menus

void TFrmWorkLog::SaveAndCloseClick(TObject*)
{
    // Closes only after a successful save; a failed check keeps the window open.
    if (SaveEntry())
        Close();
}

void TFrmWorkLog::SaveAsClick(TObject*) { SaveAs(); }
void TFrmWorkLog::SaveClick(TObject*) { SaveEntry(); }
void TFrmWorkLog::ExitClick(TObject*) { Close(); }

void TFrmWorkLog::InsertBackgroundClick(TObject*)
{
    TOpenPictureDialog dialog(this);
    if (!dialog.Execute())
        return;
    // BackgroundFile is the path BuildMessage embeds; the editor only displays it.
    BackgroundFile = dialog.FileName;
    KvHtmlEditor1->SetBackground(BackgroundFile);
}

void TFrmWorkLog::ClearBackgroundClick(TObject*)
{
    KvHtmlEditor1->SetBackground(QString());
    BackgroundFile.clear();
}

void TFrmWorkLog::InsertMusicClick(TObject*)
{
    TOpenDialog dialog(this);
    dialog.Filter = kMusicFilter;
    if (!dialog.Execute())
        return;
    // MusicFile is what BuildMessage embeds as the entry's background sound.
    MusicFile = dialog.FileName;
    KvCurFuncLibs::PlayChosenMusic(*MusicPlayer, MusicFile, this);
}

void TFrmWorkLog::ClearMusicClick(TObject*)
{
    StopMusic();
    MusicFile.clear();
}

void TFrmWorkLog::NormalPictureClick(TObject*) { KvHtmlEditor1->ShowImageDialog(); }

void TFrmWorkLog::PlayMusic(const QString& file) { MusicPlayer->Play(file); }
// Both FormClose and the destructor call this, so the player is checked first.
void TFrmWorkLog::StopMusic()
{
    if (MusicPlayer)
        MusicPlayer->Stop();
}

// ---- saving and loading

std::optional<std::string> TFrmWorkLog::BuildMessage()
{
    // An unreadable page yields nullopt, with the check told that the entry was not saved. The
    // head is put on its own line before the music and background paths (empty when unset) go into
    // the message.
    QString html, text;
    if (!KvCurFuncLibs::ReadEditorPage(*KvHtmlEditor1, QStringLiteral("日志内容"), QStringLiteral("日志未保存。"), this,
                                       html, &text))
        return std::nullopt;
    std::ostringstream out;
    KvCurFuncLibs::BuildHtmlMessage(Utf8(WithHeadLine(html)), Utf8(text), out, Utf8(MusicFile), Utf8(BackgroundFile));
    return out.str();
}

bool TFrmWorkLog::SaveEntry()
{
    // Checks run in order: weather, subject, an unloaded body, a failed load, then the message
    // build. Each failure returns false before anything is written.
    const QString weather = EdtWether->Text(), subject = EdtSubject->Text();
    if (weather.trimmed().isEmpty()) {
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("请指定一个天气心情"));
        EdtWether->SetFocus();
        return false;
    }
    if (subject.trimmed().isEmpty()) {
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("请指定一个主题"));
        EdtSubject->SetFocus();
        return false;
    }
    // An entry whose stored body has not reached the editor yet would be saved empty.
    if (PendingBlob && !loaded_) {
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("日志内容尚未载入编辑器，请稍后再保存"));
        return false;
    }
    if (!loadError_.isEmpty()) {
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("日志内容未能载入，保存会覆盖原有内容，未保存：") + loadError_);
        return false;
    }
    const std::optional<std::string> message = BuildMessage();
    if (!message)
        return false;
    const kv::TDateTime date = kv::StrToDate(KvLabel1->Caption());
    std::vector<SqlValue> values{DateTimeToSqlText(date), Utf8(weather), Utf8(subject), SqlBlob{*message}};
    TUniConnection& connection = KvDModule->DbConnection;
    // Without LogNo the row is inserted and its rowid kept, so a later save updates that same row.
    // For the update, LogNo is appended last to match the where placeholder.
    if (!LogNo) {
        connection.ExecuteDirect("insert into KvT1_WorkLog(RecordDate, Weather, subject, Context) values(?, ?, ?, ?)",
                                 values);
        LogNo = connection.Lite().LastInsertRowId();
    } else {
        values.emplace_back(*LogNo);
        connection.ExecuteDirect("update KvT1_WorkLog set RecordDate=?, Weather=?, subject=?, Context=? where LogNo=?",
                                 values);
    }
    // Page may be null; when it is set, its grid moves to and previews the saved row.
    if (Page)
        Page->EntrySaved(*LogNo);
    return true;
}

// Writes the same message to a file with mode 0644, leaving the database and LogNo untouched.
// Example: "log" is written as "log.mht", while "log.txt" keeps its name.
bool TFrmWorkLog::SaveAs()
{
    TSaveDialog dialog(this);
    dialog.Filter = kSaveFilter;
    if (!dialog.Execute() || dialog.FileName.isEmpty())
        return false;
    QString file = dialog.FileName;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".mht");
    const std::optional<std::string> message = BuildMessage();
    if (!message)
        return false;
    kv::WriteFileSafely(Utf8(file), *message, 0644);
    return true;
}

// Parts are unpacked into TempFolder; a damaged message is still shown, with a queued note. The
// background path is read back from the editor's URL, falling back to the unpacked path when that
// gives nothing. Music starts at once, and the page colour is set on the document before the
// body's content is pasted.
void TFrmWorkLog::LoadEntry(const std::string& message)
{
    const TKvWorkLogBody body = KvWorkLogEntry::UnpackParts(message, TempFolder);
    if (body.Damaged)
        ReportLater(QStringLiteral("日志内容已损坏，现按原文显示"));
    CidMap = body.CidMap;
    if (!body.BackgroundFile.empty()) {
        KvHtmlEditor1->SetBackground(QString::fromStdString(body.BackgroundFile));
        BackgroundFile = KvSkinWebBrowser::UrlToPath(KvHtmlEditor1->GetBackground());
        if (BackgroundFile.isEmpty())
            BackgroundFile = QString::fromStdString(body.BackgroundFile);
    }
    if (!body.MusicFile.empty()) {
        MusicFile = QString::fromStdString(body.MusicFile);
        PlayMusic(MusicFile);
    }
    const TEditorBody content = EditorBody(body.Html);
    // The page colour is the body's too; the editor takes the body's content alone.
    if (!content.pageColor.isEmpty())
        if (TWebDocument* document = KvHtmlEditor1->Browser()->Document())
            document->SetBgColor(content.pageColor);
    KvHtmlEditor1->PasteHtml(content.html);
}
