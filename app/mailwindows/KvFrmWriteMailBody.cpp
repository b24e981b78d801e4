// The compose window's body: the format bar and font boxes over the HTML editor, the plain memo, attachments,
// background picture and music, drafts and the body saved as text.
#include "KvFrmWriteMail.h"

#include "Dialogs.h"
#include "Exception.h"
#include "ImgList.h"
#include "KvCurFuncLibs.h"
#include "KvCurFuncLibsForms.h"
#include "KvCurFuncLibsMail.h"
#include "KvDialogs.h"
#include "KvEdits.h"
#include "KvFrmInsertTable.h"
#include "KvFiles.h"
#include "KvHtmlEditor.h"
#include "KvHtmlParser.h"
#include "KvListView.h"
#include "KvSkinCombobox.h"
#include "KvSplitter.h"
#include "KvToolBar.h"
#include "MusicPlayer.h"
#include "SynBigTable.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <filesystem>
#include <optional>

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The format bar, in button order: name, kind, width, hint. Its glyphs are the cells of the window's own strip.
struct TFormatRow {
    const char* name;
    TToolBtnStyle style;
    int width;
    const char* hint;
};
constexpr TFormatRow kFormatRows[] = {
    {"FontSpacer", Kv_Normal, 150, ""},           {"", Kv_Split, 4, ""},
    {"SizeSpacer", Kv_Normal, 62, ""},            {"", Kv_Split, 4, ""},
    {"ToolBtnFormatGraph", Kv_MenuOnly, 35, "段落格式"}, {"", Kv_Split, 4, ""},
    {"Blob", Kv_Normal, 23, "粗体"},              {"Italic", Kv_Normal, 23, "斜体"},
    {"UnderLine", Kv_Normal, 23, "下划线"},       {"TrikeOut", Kv_Normal, 23, "删除线"},
    {"", Kv_Split, 4, ""},                        {"FontColor", Kv_Normal, 23, "文字颜色"},
    {"BackColor", Kv_Normal, 23, "背景颜色"},     {"PageColor", Kv_Normal, 23, "页面颜色"},
    {"", Kv_Split, 4, ""},                        {"AlignLeft", Kv_Normal, 23, "左对齐"},
    {"AlignCenter", Kv_Normal, 23, "居中"},       {"AlignRight", Kv_Normal, 23, "右对齐"},
    {"FormatNum", Kv_Normal, 23, "编号"},         {"FormatItem", Kv_Normal, 23, "项目符号"},
    {"Indent", Kv_Normal, 23, "增加缩进"},        {"Outdent", Kv_Normal, 23, "减少缩进"},
    {"HorizontalLine", Kv_Normal, 23, "插入水平线"}, {"", Kv_Split, 4, ""},
    {"HyperLink", Kv_Normal, 23, "超链接"},       {"Table", Kv_Normal, 23, "插入表格"},
};

const QString kDraftFilter = QStringLiteral("所有文件(*.*)|*.*|草稿文件(*.mbk)|*.mbk");
const QString kMusicFilter = QStringLiteral(
    "所有支持音乐文件|*.mp3;*.wmv;*.wma;*.rm;*.mid|mp3文件|*.mp3|wmv文件|*.wmv|wma文件|*.wma|rm文件|*.rm|mid文件|*.mid");

// The local file a picture source names ("file:" addresses and absolute paths); empty for any other source.
QString LocalFileOfSource(const QString& source)
{
    const QString trimmed = source.trimmed();
    if (trimmed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return QUrl(trimmed).toLocalFile();
    if (trimmed.startsWith(QLatin1Char('/'))) return trimmed;
    return {};
}

// Text as HTML that shows it: the characters that would be markup escaped, line breaks as <br>.
QString TextAsHtml(const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

// StrToInt's refusal of a text that is not a number, in the program's words.
int DraftNumber(const std::string& text)
{
    bool ok = false;
    const int value = QString::fromStdString(text).trimmed().toInt(&ok);
    if (!ok) throw EConvertError("“" + text + "”不是有效的整数值");
    return value;
}

}  // namespace

// ---- the format bar

void TFrmWriteMail::BuildFormatBar()
{
    static TImageList glyphs = [] {
        TImageList list(16, 16);
        const QImage strip(QStringLiteral(":/mail/FormatBar.png"));
        for (int cell = 0; cell * 16 < strip.width(); ++cell) list.AddImage(strip.copy(cell * 16, 0, 16, 16));
        return list;
    }();
    KvToolBar2->SetImageList(&glyphs);
    KvToolBar2->SetShowBtnCaption(false);
    for (int i = 0; i < int(std::size(kFormatRows)); ++i) {
        const TFormatRow& row = kFormatRows[i];
        TKvToolButton* button = KvToolBar2->Buttons().Add();
        button->SetName(QString::fromLatin1(row.name));
        button->SetToolStyle(row.style);
        button->SetWidth(row.width);
        button->SetHint(QString::fromUtf8(row.hint));
        button->SetImageIndex(row.style == Kv_Split || i < 3 ? -1 : i);
        if (i == 0 || i == 2) button->SetEnabled(false);
        if (row.style == Kv_Normal && i > 2) button->OnClick = [this, i](TObject*) { FormatButtonClick(i); };
    }
}

TKvToolButton* TFrmWriteMail::FormatButton(const QString& name) const { return KvToolBar2->Buttons().FindButton(name); }
TKvToolButton* TFrmWriteMail::FormatButton(int index) const { return KvToolBar2->Buttons().GetItem(index); }

void TFrmWriteMail::FormatButtonClick(int index)
{
    TKvHtmlEditor* editor = KvHtmlEditor1;
    const auto pickColour = [this](auto apply) {
        TKvColorDialog dialog(this);
        if (!dialog.Execute()) return;
        apply(dialog.Color);
        KvHtmlEditor1->SetFocus();
    };
    switch (index) {
    case 6: editor->ToggleBold(); break;
    case 7: editor->ToggleItalic(); break;
    case 8: editor->ToggleUnderline(); break;
    case 9: editor->ToggleStrikeThrough(); break;
    case 11: pickColour([editor](TColor c) { editor->SetForeColor(c); }); break;
    case 12: pickColour([editor](TColor c) { editor->SetBackColor(c); }); break;
    case 13:
        pickColour([editor](TColor c) {
            editor->SetPageColor(c);
            editor->Invalidate();
        });
        break;
    case 15: editor->SetJustify(1); break;
    case 16: editor->SetJustify(2); break;
    case 17: editor->SetJustify(3); break;
    case 18: editor->ToggleNumberList(); break;
    case 19: editor->ToggleBulletList(); break;
    case 20: editor->Indent(); break;
    case 21: editor->Outdent(); break;
    case 22:
        editor->InsertHorizontalLine(QDateTime::currentDateTime().toString(QStringLiteral("MM-dd_HH:mm:ss:zzz")));
        break;
    case 24: editor->ShowHyperlinkDialog(); break;
    case 25: InsertTableByDialog(this, editor, QStringLiteral("邮件正文")); break;
    default: return;
    }
    UpdateEditorState(this);
}

// ---- font boxes and the editor's state

void TFrmWriteMail::FillFontList()
{
    CmbFont->Items().BeginUpdate();
    for (const QString& family : TKvHtmlEditor::FontNames()) CmbFont->Items().Add(family);
    CmbFont->Items().EndUpdate();
    CmbFont->ListBoxWidth = CmbFont->Width() + 20;
    CmbFontSize->SetItemIndex(2);
}

void TFrmWriteMail::CmbFontChange(TObject*)
{
    if (updating_ || !HtmlShown()) return;
    if (!KvCurFuncLibs::EditorTakesCommands(*KvHtmlEditor1, QStringLiteral("邮件正文"), QStringLiteral("字体未更改。"), this))
        return;
    KvHtmlEditor1->SetFontName(CmbFont->Text());
}

void TFrmWriteMail::CmbFontSizeChange(TObject*)
{
    if (updating_ || !HtmlShown()) return;
    const int index = CmbFontSize->GetItemIndex();
    if (index < 0) return;
    if (!KvCurFuncLibs::EditorTakesCommands(*KvHtmlEditor1, QStringLiteral("邮件正文"), QStringLiteral("字号未更改。"), this))
        return;
    KvHtmlEditor1->SetFontSize(index + 1);
}

void TFrmWriteMail::UpdateEditorState(TObject*)
{
    // The boxes and buttons show the state the page pushed, without asking it: a state that is not at hand (a command
    // or a key came after it) comes with the page's next push.
    if (!KvHtmlEditor1->StateAtHand()) return;
    updating_ = true;
    const auto done = qScopeGuard([this] { updating_ = false; });
    TKvHtmlEditor* editor = KvHtmlEditor1;
    CmbFont->SetText(KvCurFuncLibs::EditorFontName(*editor));
    const int size = editor->GetFontSize();
    if (size >= 1 && size <= 7) CmbFontSize->SetItemIndex(size - 1);
    if (!blockFormatsFilled_) FillBlockFormats();

    const struct {
        const char* name;
        bool down;
        bool enabled;
    } states[] = {
        {"Blob", editor->IsBold(), editor->CanBold()},
        {"Italic", editor->IsItalic(), editor->CanItalic()},
        {"UnderLine", editor->IsUnderline(), editor->CanUnderline()},
        {"TrikeOut", editor->IsStrikeThrough(), editor->CanStrikeThrough()},
        {"AlignLeft", editor->GetJustify() == 1, editor->CanJustifyLeft()},
        {"AlignCenter", editor->GetJustify() == 2, editor->CanJustifyCenter()},
        {"AlignRight", editor->GetJustify() == 3, editor->CanJustifyRight()},
        {"FormatNum", editor->IsNumberList(), editor->CanNumberList()},
        {"FormatItem", editor->IsBulletList(), editor->CanBulletList()},
    };
    for (const auto& state : states) {
        TKvToolButton* button = FormatButton(QString::fromLatin1(state.name));
        button->SetDown(state.down);
        button->SetEnabled(state.enabled);
    }
}

void TFrmWriteMail::FillBlockFormats()
{
    QStringList formats;
    if (!KvHtmlEditor1->GetBlockFormats(formats) || formats.isEmpty()) return;
    for (const QString& format : formats) {
        TKvMenuItem* item = KvMenu1->Items()->Add();
        item->SetCaption(format.section(QLatin1Char('('), 0, 0).remove(QLatin1Char('&')));
        item->OnClick = [this, format](TObject*) { KvHtmlEditor1->SetBlockFormat(format); };
    }
    blockFormatsFilled_ = true;
}

// ---- body forms

void TFrmWriteMail::SwitchToHtml()
{
    // The form shown already keeps its body: the hidden one holds an older text.
    if (HtmlShown()) return;
    // The page takes the memo's text: the mail stays in the memo while it is not there or cannot be read.
    QString html;
    if (!ReadEditorPage(html, nullptr, QStringLiteral("未切换为HTML邮件。"))) return;
    const QString text = KvMemo1->Memo()->Text();
    KvMemo1->Hide();
    KvToolBar2->Show();
    KvHtmlEditor1->Show();
    CmbFont->Show();
    CmbFontSize->Show();
    if (TWebDocument* document = KvHtmlEditor1->Browser()->Document()) {
        document->Exec(IDM_SELECTALL);
        // The memo's text shows as it was written: what looks like markup in it stays text.
        document->PasteHtml(TextAsHtml(text));
    }
}

void TFrmWriteMail::SwitchToText()
{
    if (!HtmlShown()) return;
    // The page is read before the window switches: one that cannot be read leaves the mail in the editor.
    QString html, text;
    if (!ReadEditorPage(html, &text, QStringLiteral("未切换为纯文本邮件。"))) return;
    ShowPlainBody();
    KvMemo1->Memo()->SetText(text);
}

void TFrmWriteMail::ShowPlainBody()
{
    KvMemo1->SetAlign(alClient);
    KvMemo1->Show();
    KvToolBar2->Hide();
    KvHtmlEditor1->Hide();
    CmbFont->Hide();
    CmbFontSize->Hide();
}

// ---- attachments

void TFrmWriteMail::AddAttach()
{
    TOpenDialog dialog(this);
    dialog.Filter = QStringLiteral("所有文件(*.*)|*.*");
    if (dialog.Execute()) AddAttachFile(dialog.FileName);
}

void TFrmWriteMail::AddAttachFile(const QString& path)
{
    TKvListItem* item = ListViewAttach->ListItems().Add();
    item->SetCaption(QFileInfo(path).fileName());
    item->SubItems().Add(path);
    ShowAttachments();
}

void TFrmWriteMail::ShowAttachments()
{
    if (ListViewAttach->Visible() || ListViewAttach->ListItems().Count() == 0) return;
    ListViewAttach->Show();
    KvSplitter1->SetTop(ListViewAttach->Top() - 5);
    KvSplitter1->Show();
}

std::vector<QString> TFrmWriteMail::AttachmentPaths() const
{
    std::vector<QString> paths;
    const TKvListItems& items = ListViewAttach->ListItems();
    for (int i = 0; i < items.Count(); ++i)
        if (items.Items(i)->SubItems().Count() > 0) paths.push_back(items.Items(i)->SubItems()[0]);
    return paths;
}

void TFrmWriteMail::DrawAttachment(TObject*, TKvListItem* item, TRect rect, bool& defaultDraw)
{
    defaultDraw = false;
    TCanvas& canvas = ListViewAttach->GetCanvas();
    const QString path = item->SubItems().Count() > 0 ? item->SubItems()[0] : QString();
    static QFileIconProvider icons;
    const QImage icon = icons.icon(QFileInfo(path)).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    const int top = rect.Top + (rect.Height() - 16) / 2;
    if (!icon.isNull()) canvas.AlphaBlt(Bounds(rect.Left + 8, top, 16, 16), icon, Bounds(0, 0, icon.width(), icon.height()));
    TRect text = Rect(rect.Left + 28, rect.Top, rect.Right - 2, rect.Bottom);
    canvas.Brush.Style = bsClear;
    canvas.DrawText(item->Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// ---- background picture and music

void TFrmWriteMail::SetBackBmp()
{
    TOpenPictureDialog dialog(this);
    if (!dialog.Execute()) return;
    bgFile_ = dialog.FileName;
    KvHtmlEditor1->SetBackground(bgFile_);
}

void TFrmWriteMail::ClearBackground()
{
    KvHtmlEditor1->SetBackground(QString());
    bgFile_.clear();
}

void TFrmWriteMail::SetBgMusic()
{
    TOpenDialog dialog(this);
    dialog.Filter = kMusicFilter;
    if (!dialog.Execute()) return;
    KvCurFuncLibs::PlayChosenMusic(*MusicPlayer, dialog.FileName, this);
    bgMusicFile_ = dialog.FileName;
}

void TFrmWriteMail::ClearBgMusic()
{
    MusicPlayer->Stop();
    bgMusicFile_.clear();
}

void TFrmWriteMail::PlayMusic(const QString& file) { MusicPlayer->Play(file); }

void TFrmWriteMail::InsertPicClick() { KvHtmlEditor1->ShowImageDialog(); }

// ---- the body as text

void TFrmWriteMail::SaveBodyAsText()
{
    TSaveDialog dialog(this);
    dialog.Filter = QStringLiteral("文本文件(*.txt)|*.txt");
    if (!dialog.Execute()) return;
    TKvSkinMemo* memo = KvMemo1->Memo();
    const bool fromEditor = HtmlShown();
    QString html, body;
    if (fromEditor && !ReadEditorPage(html, &body, QStringLiteral("正文未保存。"))) return;
    if (fromEditor) memo->SetText(body);
    const auto emptyAgain = qScopeGuard([&] {
        if (fromEditor) memo->SetText(QString());
    });
    std::string text;
    for (int i = 0; i < memo->Lines().Count(); ++i) text += S(memo->Lines()[i]) + "\r\n";
    kv::WriteFileSafely(S(dialog.FileName), text);
}

// ---- drafts

void TFrmWriteMail::SaveDraft()
{
    TSaveDialog dialog(this);
    dialog.Filter = kDraftFilter;
    if (!dialog.Execute() || dialog.FileName.isEmpty()) return;
    QString name = dialog.FileName;
    if (QFileInfo(name).suffix().compare(QLatin1String("mbk"), Qt::CaseInsensitive) != 0) name += QStringLiteral(".mbk");
    if (QFileInfo::exists(name) && !KvCurFuncLibs::AskYesNo(QStringLiteral("文件已经存在，确实覆盖吗？"))) return;
    QString html;
    if (HtmlShown() && !ReadEditorPage(html, nullptr, QStringLiteral("草稿未保存。"))) return;

    // The new draft is written whole beside the old one and then takes its place.
    const std::string target = S(name);
    const std::string fresh = target + ".new";
    std::error_code ignored;
    std::filesystem::remove(fresh, ignored);
    {
        TSynBigTableString table(fresh, 128);
        if (!table.IsOpen()) throw Exception(table.Error());
        const auto put = [&table](const char* key, const QString& value) { table.Add(S(value), key); };
        put("SendTo", EdtSEndTo->Text());
        put("CsTo", EdtCs->Text());
        put("Subject", EdtSubject->Text());
        if (HtmlShown()) {
            put("EmailFormat", QStringLiteral("HtmlFormat"));
            put("Source", html);
            put("BgMusicFile", bgMusicFile_);
            put("BgFile", bgFile_);
        } else {
            put("EmailFormat", QStringLiteral("TextFormat"));
            put("Source", KvMemo1->Memo()->Text());
        }
        const std::vector<QString> attachments = AttachmentPaths();
        put("AttacheCount", QString::number(attachments.size()));
        for (std::size_t i = 0; i < attachments.size(); ++i)
            put(("Attache" + std::to_string(i)).c_str(), attachments[i]);
        table.UpdateToFile(true);
    }
    std::filesystem::rename(fresh, target);
}

void TFrmWriteMail::LoadDraft()
{
    TOpenDialog dialog(this);
    dialog.Filter = kDraftFilter;
    if (!dialog.Execute()) return;
    TSynBigTableString table(S(dialog.FileName), 128);
    // What is no draft (or holds nothing) is told by the draft reader, and the mail being written stays as it is.
    if (!table.IsOpen()) throw Exception(table.Error());
    if (table.Count() == 0) throw Exception("文件“" + S(dialog.FileName) + "”不是有效的草稿文件，或者已经损坏。");
    const auto get = [&table](const char* key) {
        std::string value;
        table.Get(std::string_view(key), value);
        return value;
    };
    const bool html = get("EmailFormat") != "TextFormat";
    // An HTML draft goes into the editor's page: while that is not there or cannot be read, the mail being written
    // stays as it is (a text draft goes into the memo and needs no page).
    QString page;
    if (html && !ReadEditorPage(page, nullptr, QStringLiteral("草稿未载入。"))) return;
    EdtSEndTo->SetText(Q(get("SendTo")));
    EdtCs->SetText(Q(get("CsTo")));
    EdtSubject->SetText(Q(get("Subject")));

    QString source = Q(get("Source"));
    QString background = html ? Q(get("BgFile")) : QString();
    QString music = html ? Q(get("BgMusicFile")) : QString();
    // A draft without a count fills what it can and then fails as the count's conversion does.
    int count = 0;
    std::optional<EConvertError> countError;
    try {
        count = DraftNumber(get("AttacheCount"));
    } catch (const EConvertError& e) {
        countError = e;
    }
    std::vector<QString> attachments;
    for (int i = 0; i < count; ++i) {
        const QString path = Q(get(("Attache" + std::to_string(i)).c_str()));
        if (QFileInfo(path).isFile()) attachments.push_back(path);
    }

    // A draft may come from anyone: the files of this machine it would send along are shown first, in one
    // question, and left out unless the user keeps them.
    TKvHtmlParser parser;
    std::vector<THtmlNode*> localPictures;
    QStringList localFiles;
    if (html) {
        parser.LoadFromString(S(source));
        for (THtmlNode* img : parser.Elements.Tags("img")) {
            const QString file = LocalFileOfSource(Q(img->GetAttribute("src")));
            if (file.isEmpty() || !QFileInfo(file).isFile()) continue;
            localPictures.push_back(img);
            localFiles << file;
        }
    }
    for (const QString& path : attachments) localFiles << path;
    if (!background.isEmpty()) localFiles << background;
    if (!music.isEmpty()) localFiles << music;
    localFiles.removeDuplicates();
    if (!localFiles.isEmpty() &&
        !KvCurFuncLibs::AskYesNo(QStringLiteral("草稿引用了以下本机文件，是否保留？\n") + localFiles.join(QLatin1Char('\n')))) {
        attachments.clear();
        background.clear();
        music.clear();
        for (THtmlNode* img : localPictures) img->Parent()->RemoveChild(img);
        if (THtmlNode* body = parser.Document().Body()) body->RemoveAttribute("background");
        source = Q(parser.SaveToString());
    }

    if (html) {
        if (!HtmlShown()) SwitchToHtml();
        KvHtmlEditor1->WriteHtml(source);
        bgFile_ = background;
        if (!bgFile_.isEmpty()) KvHtmlEditor1->SetBackground(bgFile_);
        bgMusicFile_ = music;
        if (!bgMusicFile_.isEmpty()) PlayMusic(bgMusicFile_);
    } else {
        ShowPlainBody();
        KvMemo1->Memo()->SetText(source);
    }
    if (countError) throw *countError;
    for (const QString& path : attachments) AddAttachFile(path);
}
