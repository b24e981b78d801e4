/*
 * Mail management page. It builds its controls from tables, fills an account tree (one root per
 * account with four boxes under it), lists the selected box's messages grouped into unread and
 * read, and shows the selected message's preview and attachments. Selecting a node reopens the
 * page's store only when the account changes, then fills the list. List rows hold raw pointers to
 * mail objects the store keeps, so rows are cleared before the store drops or reopens them. The
 * attachment strip's shown state lives in the speed button's Tag. Toolbar and menu commands open
 * the shared compose window or the receive dialog, and a timer ticks the open stores.
 */
#include "FrameEmail.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <fstream>

#include "Dialogs.h"
#include "Exception.h"
#include "KvComponent.h"
#include "KvConfig.h"
#include "KvControlTable.h"
#include "KvCurFuncLibsForms.h"
#include "KvDataModule.h"
#include "KvEdits.h"
#include "KvExpandList.h"
#include "KvFiles.h"
#include "KvFrmSkin.h"
#include "KvFrmWriteMail.h"
#include "KvHtmlEditor.h"
#include "KvLabel.h"
#include "KvListView.h"
#include "KvMailIndex.h"
#include "KvMailNames.h"
#include "KvMailPictures.h"
#include "KvMailStore.h"
#include "KvSkinCombobox.h"
#include "KvSkinWebBrowser.h"
#include "KvSpeedButton.h"
#include "KvSplitter.h"
#include "KvStdSkinControl.h"
#include "KvToolBar.h"
#include "KvTreeView.h"
#include "SysUtils.h"

namespace {

using Page = TFrameEmailManage;
using Row = TKvControlRow<Page>;

// Each row places one member control under a named parent, with its bounds and optional alignment.
// Parents appear before the controls placed on them; KvSpeedButton1's row also binds its click
// handler.
const Row kControls[] = {
    {&KvPut<&Page::ttreemailAccount>, "ttreemailAccount", "FrameClient", Bounds(0, 22, 110, 280), alLeft},
    {&KvPut<&Page::KvSplitter1>, "KvSplitter1", "FrameClient", Bounds(110, 22, 4, 280), alLeft},
    {&KvPut<&Page::KvFormClient1>, "KvFormClient1", "FrameClient", Bounds(114, 22, 335, 280), alClient},
    {&KvPut<&Page::KvSkinPanel1>, "KvSkinPanel1", "KvFormClient1", Bounds(0, 0, 335, 201), alTop},
    {&KvPut<&Page::KvToolBar1>, "KvToolBar1", "KvSkinPanel1", Bounds(0, 0, 335, 48), alTop},
    {&KvPut<&Page::KvSplitter2>, "KvSplitter2", "KvFormClient1", Bounds(0, 201, 335, 4), alTop},
    {&KvPut<&Page::KvSkinPanel2>, "KvSkinPanel2", "KvFormClient1", Bounds(0, 205, 335, 75), alClient},
    {&KvPut<&Page::KvSkinPanel3>, "KvSkinPanel3", "KvSkinPanel2", Bounds(0, 0, 335, 25), alTop},
    {&KvPut<&Page::Label1>, "Label1", "KvSkinPanel3", Bounds(8, 5, 290, 16)},
    {&KvPut<&Page::KvSpeedButton1>, "KvSpeedButton1", "KvSkinPanel3", Bounds(304, 2, 21, 21), alNone, nullptr,
     &Page::KvSpeedButton1Click},
    {&KvPut<&Page::ListViewAttach>, "ListViewAttach", "KvSkinPanel2", Bounds(0, 1, 335, 74), alBottom},
    {&KvPut<&Page::KvSplitter3>, "KvSplitter3", "KvSkinPanel2", Bounds(0, 0, 335, 4), alBottom},
    {&KvPut<&Page::KvWebBrowser1>, "KvWebBrowser1", "KvSkinPanel2", Bounds(0, 25, 335, 50), alClient},
};

// The tool bar: caption, picture under "IconRes/MailInfo/", style.
struct TToolRow {
    const char* caption;
    const char* picture;
    TToolBtnStyle style;
};
// BuildToolBar adds one button per row, the split row included, so a row's index here is its
// button's index on the tool bar.
const TToolRow kToolButtons[] = {
    {"收取", "GetMail.Png", Kv_Normal},       {"发送", "SendMail.Png", Kv_Normal},
    {"撰写", "WriteMail.Png", Kv_MenuOnly},   {nullptr, nullptr, Kv_Split},
    {"回复", "ReciveMail.Png", Kv_MenuOnly},  {"转发", "ForwardMail.Png", Kv_Normal},
    {"删除", "DelMail.Png", Kv_Normal},
};
// The reply button is at index 4 because the split row at 3 is a button too.
constexpr int kReplyButton = 4, kForwardButton = 5, kDeleteButton = 6;

// The mail list's columns; the sender and the subject give up width when the list is narrower than all of them.
struct TColumnRow {
    const char* caption;
    int width;
    TAlignment alignment;
    bool narrows = false;
};
// The table widths add up to 598, and the two narrowing columns (sender 120, subject 200) share
// 320 of them. FitMailColumns takes any lack out of those two only.
const TColumnRow kColumns[] = {
    {"邮件", 36, taCenter},          {"标记", 36, taCenter}, {"发件人", 120, taLeftJustify, true},
    {"标记", 36, taCenter},          {"主题", 200, taLeftJustify, true}, {"时间", 100, taCenter},
    {"大小", 70, taCenter},
};
constexpr int kCaptionMargin = 8; // a narrowed column keeps its caption and this much beside it
// Each mail row gets this many empty sub-items, one per column after the first of the seven in
// kColumns.
constexpr int kMessageSubItems = 6;

constexpr const char* kUnreadGroup = "未读的信件";
constexpr const char* kReadGroup = "已读的信件";
constexpr const char* kInboxName = "收件箱";
// A box's position in this list gives its tree image, box + 1; image 0 is the account root's.
const char* const kBoxes[] = {"收件箱", "发件箱", "已发送邮件箱", "垃圾邮件箱"};

constexpr TColor kMainLineColor = 9342606;
constexpr unsigned kStoreTimer = 1;
constexpr int kStoreTickMs = 250;
constexpr int kStripButtonMargin = 10;

QString Utf(const std::string& text) { return QString::fromStdString(text); }

// Without a data module or program settings, the path is empty.
std::string MailPath()
{
    const TKvProgConfig* settings = KvDModule ? KvDModule->ProgConfig() : nullptr;
    return settings ? settings->MailPath() : std::string();
}

} // namespace

// store_ is built from MailPath in the initializer, before any control exists.
TFrameEmailManage::TFrameEmailManage(TComponent* owner)
    : TKvFrame(owner), store_(std::make_unique<TKvMailPageStore>(MailPath()))
{
    SetName(QStringLiteral("FrameEmailManage"));
    SetCaption(QStringLiteral("邮件管理"));
    const TPicture& glyph = KvMailPictures::IconRes(QStringLiteral("EmailManager.gif"));
    if (glyph.Graphic())
        FrameClient->SetGlyph(glyph);
    KvBuildControls<Page>(*this, FrameClient, kControls);
    BuildControls();
    OnResize = [this](TObject* sender) { FrameResize(sender); };
    SetTimer(kStoreTimer, kStoreTickMs);

    BuildAccountTree();
    // The first node is the first account's root. Calling the change handler directly lists that
    // account's inbox at start, because the list is still empty.
    if (TKvTreeNode* first = ttreemailAccount->Items().GetItem(0)) {
        ttreemailAccount->SetSelected(first);
        first->SetExpanded(true);
        ttreemailAccountChange(ttreemailAccount, first);
    }
}

// The controls go before the store whose mail objects the list rows point at.
TFrameEmailManage::~TFrameEmailManage()
{
    // A compose window this page opened outlives it: its sends must not reach the page.
    if (FrmWriteMail && FrmWriteMail->MailPage == this)
        FrmWriteMail->MailPage = nullptr;
    BeginDestruction();
}

void TFrameEmailManage::BuildControls()
{
    ImageList1 = KvMailPictures::TreeImages();
    ttreemailAccount->SetFrameVisible(false);
    ttreemailAccount->SetShowExpand(false);
    ttreemailAccount->SetImages(ImageList1.get());
    ttreemailAccount->OnChange = [this](TObject* sender, TKvTreeNode* node) { ttreemailAccountChange(sender, node); };
    KvSkinPanel3->SetShowTopFrame(true);
    TFont font = Label1->Font();
    font.Name = QStringLiteral("Fixedsys");
    font.Color = clOlive;
    Label1->SetFont(font);
    KvSpeedButton1->SetFlat(true);
    KvSpeedButton1->SetGlphy(KvMailPictures::IconRes(QStringLiteral("Up.png")));
    KvWebBrowser1->SetShowFrame(false);
    BuildMenu();
    BuildToolBar();
    BuildMailList();
    BuildAttachmentList();
}

void TFrameEmailManage::BuildMenu()
{
    KvMenu1 = new TKvMenu(this);
    KvMenu1->SetName(QStringLiteral("KvMenu1"));
    // Each entry is appended to the menu's root in call order, so the indices are: 0 HTML, 1 "-",
    // 2 plain, 3 reply, 4 export.
    auto add = [this](const char* caption, TNotifyEvent onClick) {
        TKvMenuItem* item = KvMenu1->Items()->Add();
        item->SetCaption(QString::fromUtf8(caption));
        item->OnClick = std::move(onClick);
        return item;
    };
    // All three compose entries share ReplyMail, which tells them apart by comparing sender with
    // MenuPlain and MenuReply.
    auto reply = [this](TObject* sender) { ReplyMail(sender); };
    MenuHtml = add("HTML邮件", reply);
    add("-", {});
    MenuPlain = add("纯文本邮件", reply);
    MenuReply = add("回复邮件", reply);
    // The reply entry is shown only in the mail list's right-click menu, through
    // ShowMenuItems({MenuReply}).
    MenuReply->SetVisible(false);
    MenuExport = add("导出", [this](TObject* sender) { SaveAttachment(sender); });
}

void TFrameEmailManage::BuildToolBar()
{
    KvToolBar1->SetShowBtnCaption(true);
    for (const TToolRow& row : kToolButtons) {
        TKvToolButton* button = KvToolBar1->Buttons().Add();
        button->SetToolStyle(row.style);
        // The split row gets a button with its style but no caption, hint or picture.
        if (!row.caption)
            continue;
        button->SetCaption(QString::fromUtf8(row.caption));
        button->SetHint(button->Caption());
        button->SetGlphy(KvMailPictures::IconRes(QStringLiteral("MailInfo/") + QString::fromLatin1(row.picture)));
        // The compose and reply buttons both drop down the one shared KvMenu1.
        if (row.style == Kv_MenuOnly)
            button->SetDropMenu(KvMenu1);
    }
    TKvToolButtons& buttons = KvToolBar1->Buttons();
    // Only receive, send and delete get click handlers here; the menu-only buttons open KvMenu1.
    buttons.GetItem(0)->OnClick = [this](TObject* sender) { KvToolBar1Buttons0Click(sender); };
    buttons.GetItem(1)->OnClick = [this](TObject* sender) { KvToolBar1Buttons1Click(sender); };
    buttons.GetItem(kDeleteButton)->OnClick = [this](TObject* sender) { KvToolBar1Buttons6Click(sender); };
    // The reply, forward and delete buttons stay disabled until MailSelected finds a mail row.
    EnableMessageButtons(false);
}

void TFrameEmailManage::BuildMailList()
{
    MailList = new TKvExpandListBox(this);
    MailList->SetName(QStringLiteral("MailList"));
    MailList->SetAlign(alClient);
    MailList->SetParent(KvSkinPanel1);
    MailList->SetFrameVisible(false);
    MailList->SetItemHeight(MailList->ItemHeight() + 1);
    MailList->SetMainItemLineColor(kMainLineColor);
    MailList->SetFrameColor(kMainLineColor);
    MailList->SetChildItemLineColor(clSilver);
    TFont bold = MailList->Font();
    bold.Style = fsBold;
    MailList->SetFont(bold);
    MailList->ScrollBars = ssBoth;
    TFont child = MailList->ChildFont();
    child.Color = clGrayText;
    MailList->SetChildFont(child);
    for (const TColumnRow& row : kColumns) {
        TKvExpandListColumn* column = MailList->Columns().Add();
        column->SetCaption(QString::fromUtf8(row.caption));
        column->SetWidth(row.width);
        column->SetAlignment(row.alignment);
    }
    MailList->OnResize = [this](TObject*) { FitMailColumns(); };
    // This fits the columns once right away, for the width the list has on being built.
    FitMailColumns();
    MailList->OnChange = [this](TObject* sender, TKvListBoxItem* item) { MailSelected(sender, item); };
    MailList->OnDrawColumn = [this](TObject* sender, TCanvas* canvas, TKvExpandListColumn* column, TRect rect,
                                    bool& defaultDraw) { DrawColumn(sender, canvas, column, rect, defaultDraw); };
    MailList->OnDrawMainItemEvent = [this](TObject* sender, TBitmap* buffer, TKvExpandListItem* item, TRect rect,
                                           bool selected, bool& defaultDraw) {
        DrawGroupItem(sender, buffer, item, rect, selected, defaultDraw);
    };
    MailList->OnDrawChildItemEvent = [this](TObject* sender, TBitmap* buffer, TKvExpandChildItem* item, TRect rect,
                                            bool selected, bool& defaultDraw) {
        DrawMailItem(sender, buffer, item, rect, selected, defaultDraw);
    };
    MailList->OnMouseDownInSubItem = [this](TObject* sender, TKvListBoxItem* item, int sub, const TRect& cell,
                                            TPoint mouse, bool& changeSelected) {
        MailListMouseDownInSubItem(sender, item, sub, cell, mouse, changeSelected);
    };
    MailList->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        MailListMouseDown(sender, button, shift, x, y);
    };
}

// Every column shows whole in a list narrower than their widths: the sender and the subject give up the
// difference, each in proportion to its width, down to its caption. The room of the vertical bar is kept
// whether it shows or not, since it covers the right of the header. Only a change of the list's width lays
// them out again, so a column the user sized keeps its width while the preview's splitter moves.
void TFrameEmailManage::FitMailColumns()
{
    const int width = MailList->ClientWidth();
    // While the width is unchanged, the columns keep any widths the user set.
    if (width == fittedWidth_)
        return;
    fittedWidth_ = width;
    int total = 0, narrowing = 0;
    for (const TColumnRow& row : kColumns) {
        total += row.width;
        narrowing += row.narrows ? row.width : 0;
    }
    // The lack is 0 when the list is wide enough, and then every column gets back its table width.
    // Example: client width 500 with a 17-pixel bar leaves 483, so the lack is 598 - 483 = 115.
    const int lack = std::max(0, total - (width - MailList->VertScrollBar()->Width()));
    const QFontMetrics metrics(MailList->ColumnFont().ToQFont());
    int given = 0, seen = 0;
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        const TColumnRow& row = kColumns[i];
        int columnWidth = row.width;
        if (row.narrows) {
            seen += row.width;
            // Shares from running sums, so that the shares add up to the lack.
            const int share = lack * seen / narrowing - given;
            given += share;
            const int least = metrics.horizontalAdvance(QString::fromUtf8(row.caption)) + kCaptionMargin;
            // The floor is the caption's width plus the margin, but never more than the table
            // width. A column held at its floor does not pass its unused share on, so the columns
            // may still overrun the list.
            columnWidth = std::max(std::min(least, row.width), row.width - share);
        }
        MailList->Columns().GetItem(i)->SetWidth(columnWidth);
    }
    MailList->LayoutColumns();
    MailList->InvalidateColumn(-1);
}

void TFrameEmailManage::BuildAttachmentList()
{
    ListViewAttach->SetItemHeight(18);
    ListViewAttach->SetColumnVisible(true);
    for (const char* caption : {"名称", "大小"}) {
        TKvListColumn* column = ListViewAttach->Columns().Add();
        column->SetCaption(QString::fromUtf8(caption));
        column->SetWidth(150);
        column->Alignment = taCenter;
    }
    ListViewAttach->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        ListViewAttachMouseDown(sender, button, shift, x, y);
    };
    ListViewAttach->OnDblClick = [this](TObject* sender, int index) { ListViewAttachDblClick(sender, index); };
    ListViewAttach->OnDrawItem = [this](TObject* sender, TKvListItem* item, TRect rect, bool& defaultDraw) {
        ListViewAttachDrawItem(sender, item, rect, defaultDraw);
    };
    // The attachment strip and its splitter start hidden; ShowAttachments shows them for a message
    // that has attachments.
    ListViewAttach->Hide();
    KvSplitter3->Hide();
}

// ---- the account tree and the store

void TFrameEmailManage::BuildAccountTree()
{
    const TKvProgConfig* settings = KvDModule ? KvDModule->ProgConfig() : nullptr;
    // Without settings the tree stays empty, and the constructor then finds no first node to
    // select.
    if (!settings)
        return;
    TKvTreeNodes& nodes = ttreemailAccount->Items();
    ttreemailAccount->BeginUpdate();
    for (int i = 0; i < settings->GetMailConfigCount(); ++i) {
        TKvMailConfig* account = settings->GetMailConfig(i);
        TKvTreeNode* root = nodes.AddChild(nullptr, Utf(account->EmailAddress()));
        root->SetImageIndex(0);
        root->SetExpandedImageIndex(0);
        // Only root nodes carry the account; box nodes carry no data, so lookups go through the
        // parent.
        root->SetData(account);
        for (int box = 0; box < int(std::size(kBoxes)); ++box)
            nodes.AddChild(root, QString::fromUtf8(kBoxes[box]))->SetImageIndex(box + 1);
    }
    ttreemailAccount->EndUpdate();
}

TKvMailConfig* TFrameEmailManage::SelectedAccount() const
{
    const TKvTreeNode* node = ttreemailAccount->Selected();
    if (!node)
        return nullptr;
    // A box node resolves to its parent root's account; a root resolves to its own.
    return static_cast<TKvMailConfig*>(node->Parent() ? node->Parent()->Data() : node->Data());
}

void TFrameEmailManage::ttreemailAccountChange(TObject*, TKvTreeNode* node)
{
    if (!node)
        return;
    auto* account = static_cast<TKvMailConfig*>(node->Parent() ? node->Parent()->Data() : node->Data());
    if (!account)
        return;
    // The store is reopened only on a change of account; moving between boxes of one account keeps
    // it open.
    if (account != account_)
        OpenMailStore(*account);
    if (node->Parent()) {
        // Selecting the box already listed again leaves the list and its selection as they are.
        if (node->Text() == listedBox_)
            return;
        FillMailList(node->Text());
    } else {
        // Selecting a root lists the inbox only when the list is empty, for example just after
        // OpenMailStore cleared it. Otherwise the box already listed stays.
        if (MailList->ListItems().GetRowCount() > 0)
            return;
        FillMailList(QString::fromUtf8(kInboxName));
    }
}

void TFrameEmailManage::OpenMailStore(TKvMailConfig& account)
{
    // The rows point at the mail objects the store frees: they go first. The box listed before was the other
    // account's, so the next box is listed whatever its name.
    MailList->Clear(true);
    // Clearing the list removed the group items these point at; Group creates fresh ones as rows
    // need them.
    unreadGroup_ = readGroup_ = nullptr;
    listedBox_.clear();
    store_->OpenMailStore(account);
    account_ = &account;
    // With no item, MailSelected blanks the preview and subject, hides the attachments and
    // disables the message buttons.
    MailSelected(MailList, nullptr);
    // What the opening found (an index set aside, files not read) is told once, by the page that opened it.
    if (TKvMailStore* store = store_->Store()) {
        QStringList problems;
        // Every problem reported is joined into one error box, one per line.
        for (const std::string& problem : store->TakeProblems()) problems << QString::fromStdString(problem);
        if (!problems.isEmpty()) KvCurFuncLibs::ShowErrorBox(problems.join(QLatin1Char('\n')));
    }
}

void TFrameEmailManage::FillMailList(const QString& boxName)
{
    MailList->BeginUpdate();
    MailList->Clear(false);
    unreadGroup_ = readGroup_ = nullptr;
    // Each row keeps the raw pointer from get(); the objects themselves stay with the store.
    for (const auto& mail : store_->FillMailList(boxName.toStdString()))
        AddMailRow(mail.get());
    // A group exists only if at least one mail went into it, and each existing group is expanded.
    for (TKvExpandListItem* group : {unreadGroup_, readGroup_})
        if (group)
            group->SetExpanded(true);
    MailList->EndUpdate(true, true, true, true);
    // listedBox_ is set only after the fill, so the change handler and ListsInboxOf see the box
    // now shown.
    listedBox_ = boxName;
    MailSelected(MailList, nullptr);
}

void TFrameEmailManage::ClearMailObjects()
{
    MailList->Clear(true);
    unreadGroup_ = readGroup_ = nullptr;
    store_->ClearMailObjects();
}

TKvExpandListItem* TFrameEmailManage::Group(bool unread)
{
    // The reference lets the new group be stored in the matching member. Groups are created on
    // demand, so an empty group never shows.
    TKvExpandListItem*& group = unread ? unreadGroup_ : readGroup_;
    if (!group) {
        group = MailList->ListItems().Add();
        group->SetCaption(QString::fromUtf8(unread ? kUnreadGroup : kReadGroup));
    }
    return group;
}

void TFrameEmailManage::AddMailRow(TKvMimeObj* mail)
{
    // The group follows the unread flag at the moment the row is added. Marking a mail read later
    // only repaints its row; it moves when the list is filled again.
    TKvExpandChildItem* row = Group(mail->MailInfo.UnRead)->AddChild();
    row->Data = mail;
    for (int i = 0; i < kMessageSubItems; ++i)
        row->SubItems().Add(QString());
}

TKvMimeObj* TFrameEmailManage::MailOf(TKvListBoxItem* item)
{
    // Group rows are not TKvExpandChildItem, so selecting a group header counts as no mail.
    return dynamic_cast<TKvExpandChildItem*>(item) ? static_cast<TKvMimeObj*>(item->Data) : nullptr;
}

TKvMimeObj* TFrameEmailManage::SelectedMail() const { return MailOf(MailList->GetSelected()); }

// ---- what a receive asks of the page

bool TFrameEmailManage::ListsInboxOf(const std::string& address) const
{
    const TKvMailStore* store = store_->Store();
    // True only when the listed box maps to the inbox and the store's address matches the given
    // address, ignoring case.
    return store && KvMailIndex::BoxElement(listedBox_.toStdString()) == KvMailIndex::kInbox &&
           QString::fromStdString(store->Address()).compare(Utf(address), Qt::CaseInsensitive) == 0;
}

void TFrameEmailManage::AddReceivedMail(std::unique_ptr<TKvMimeObj> mail)
{
    // A received mail arrives unread, so its row goes under the unread group. The store adopts the
    // object, and the row holds the pointer it returns.
    mail->MailInfo.UnRead = true;
    TKvMimeObj* kept = store_->AdoptMailObject(std::move(mail));
    const bool newGroup = !unreadGroup_;
    AddMailRow(kept);
    // Only a group just created is expanded here; an existing one keeps whatever expansion the
    // user gave it.
    if (newGroup)
        unreadGroup_->SetExpanded(true);
    MailList->InvalidateItems();
}

std::vector<std::string> TFrameEmailManage::AccountAddresses() const
{
    std::vector<std::string> addresses;
    // The loop walks every node, boxes included; those carry no data, so exactly one address is
    // collected per account root.
    for (int i = 0; i < ttreemailAccount->Items().GetCount(); ++i)
        if (auto* account = static_cast<TKvMailConfig*>(ttreemailAccount->Items().GetItem(i)->Data()))
            addresses.push_back(account->EmailAddress());
    return addresses;
}

// ---- the selected message

void TFrameEmailManage::EnableMessageButtons(bool enabled)
{
    for (int index : {kReplyButton, kForwardButton, kDeleteButton})
        KvToolBar1->Buttons().GetItem(index)->SetEnabled(enabled);
}

void TFrameEmailManage::MailSelected(TObject*, TKvListBoxItem* item)
{
    TKvMimeObj* mail = MailOf(item);
    EnableMessageButtons(mail != nullptr);
    // A null item (nothing selected, or a group header) resets the page to its empty state.
    if (!mail) {
        KvWebBrowser1->Navigate(QStringLiteral("about:blank"));
        Label1->SetCaption(QString());
        HideAttachments();
        return;
    }
    Label1->SetCaption(Utf(mail->MailInfo.Subject));
    ShowPreview(*mail);
    // The first view marks the mail read through the store, which keeps the index's marks, and
    // repaints the row.
    if (mail->MailInfo.UnRead) {
        store_->Store()->SetRead(*mail, true);
        MailList->InvalidateItem(item);
    }
    // The strip is driven by the attachment name field: a blank or whitespace-only name hides it.
    if (QString::fromStdString(mail->MailInfo.AttachName).trimmed().isEmpty())
        HideAttachments();
    else
        ShowAttachments(*mail);
}

// The message file is parsed whenever it is there, since two messages of one subject and date share a preview
// name; the preview page serves only when the file is gone. The parse marks a message unread and unimportant:
// the marks of the index stay.
void TFrameEmailManage::ShowPreview(TKvMimeObj& mail)
{
    // A mail with a store record takes its file path from the store; otherwise it uses the path
    // recorded on the mail.
    const std::string mailFile =
        mail.MailRecord ? store_->Store()->MailFilePath(mail.MailRecord) : mail.MailInfo.MailFile;
    if (QFileInfo(Utf(mailFile)).isFile()) {
        std::ifstream in(mailFile, std::ios::binary);
        // The exception carries the system's text for errno and leaves MailSelected before the
        // preview is shown.
        if (!in)
            throw Exception("无法打开文件“" + mailFile + "”：" + kv::SysErrorMessage(errno));
        const bool unread = mail.MailInfo.UnRead, important = mail.MailInfo.IsImportant;
        LoadMailFromStream(mail, in, contentIds_);
        mail.MailInfo.UnRead = unread;
        mail.MailInfo.IsImportant = important;
        mail.MailInfo.MailFile = mailFile;
    } else {
        const std::string preview = KvMailNames::PreviewPagePath(mail.MailInfo.Subject, mail.MailInfo.Date);
        // With neither the message file nor its preview page on disk, the error names the message
        // file and reports it as not found.
        if (!QFileInfo(Utf(preview)).isFile())
            throw Exception("无法打开文件“" + mailFile + "”：" + kv::SysErrorMessage(ENOENT));
        mail.HtmlFile = preview;
    }
    // In the parse branch, HtmlFile is whatever LoadMailFromStream left on the mail.
    KvWebBrowser1->Navigate(QUrl::fromLocalFile(Utf(mail.HtmlFile)).toString());
}

void TFrameEmailManage::ShowAttachments(const TKvMimeObj& mail)
{
    ListViewAttach->BeginUpdate();
    ListViewAttach->ListItems().Clear();
    selectedAttachment_ = nullptr;
    // Blank entries are skipped. The unpacked file's path is kept as the second sub-item, where
    // SaveAttachment and the double click read it back.
    for (const std::string& entry : mail.Attachments) {
        if (QString::fromStdString(entry).trimmed().isEmpty())
            continue;
        const KvMailPage::TAttachmentEntry parts = KvMailPage::ParseAttachment(entry);
        TKvListItem* item = ListViewAttach->ListItems().Add();
        item->SetCaption(parts.Name);
        item->ImageIndex = 2;
        item->SubItems().Add(KvMailPage::AttachmentSizeText(parts.Size));
        item->SubItems().Add(parts.Path);
    }
    ListViewAttach->EndUpdate();
    ListViewAttach->ItemsChanged();
    // The strip is placed 20 pixels below the splitter only when it was hidden; Tag 1 is what
    // AttachmentsShown reads.
    if (!ListViewAttach->Visible()) {
        KvSplitter3->Show();
        ListViewAttach->SetTop(KvSplitter3->Top() + 20);
        ListViewAttach->Show();
    }
    KvSpeedButton1->SetGlphy(KvMailPictures::IconRes(QStringLiteral("Down.png")));
    KvSpeedButton1->Tag = 1;
}

void TFrameEmailManage::HideAttachments()
{
    ListViewAttach->ListItems().Clear();
    ListViewAttach->ItemsChanged();
    // The selected item is forgotten along with the list, so a later export cannot reach an item
    // that was cleared.
    selectedAttachment_ = nullptr;
    ListViewAttach->Hide();
    KvSplitter3->Hide();
    KvSpeedButton1->SetGlphy(KvMailPictures::IconRes(QStringLiteral("Up.png")));
    KvSpeedButton1->Tag = 0;
}

bool TFrameEmailManage::AttachmentsShown() const { return KvSpeedButton1->Tag == 1; }

void TFrameEmailManage::KvSpeedButton1Click(TObject*)
{
    // This toggles only visibility: the items stay, so reopening shows the same list, or an empty
    // strip for a message without attachments.
    if (AttachmentsShown()) {
        ListViewAttach->Hide();
        KvSplitter3->Hide();
        KvSpeedButton1->SetGlphy(KvMailPictures::IconRes(QStringLiteral("Up.png")));
        KvSpeedButton1->Tag = 0;
        return;
    }
    KvSplitter3->Show();
    ListViewAttach->SetTop(KvSplitter3->Top() + 20);
    ListViewAttach->Show();
    KvSpeedButton1->SetGlphy(KvMailPictures::IconRes(QStringLiteral("Down.png")));
    KvSpeedButton1->Tag = 1;
}

void TFrameEmailManage::FrameResize(TObject*)
{
    // Only the first resize runs this. After it, the anchors keep the button at the right edge and
    // stretch the label with the panel.
    if (resized_)
        return;
    resized_ = true;
    const int width = KvSkinPanel3->ClientWidth();
    KvSpeedButton1->SetLeft(width - KvSpeedButton1->Width() - kStripButtonMargin);
    // The label reaches up to the button, with its width clamped at 0 when the panel is narrower
    // than that.
    Label1->SetWidth(std::max(0, KvSpeedButton1->Left() - Label1->Left()));
    Label1->SetAnchors(akLeft | akTop | akRight);
    KvSpeedButton1->SetAnchors(akTop | akRight);
}

// ---- commands

void TFrameEmailManage::ShowMenuItems(std::initializer_list<TKvMenuItem*> shown)
{
    TKvMenuItem* root = KvMenu1->Items();
    for (int i = 0; i < root->GetCount(); ++i) {
        TKvMenuItem* item = root->GetItem(i);
        // Each top-level item stays visible only if it is in the list;
        // ShowMenuItems({MenuExport}), for example, leaves only the export entry.
        item->SetVisible(std::find(shown.begin(), shown.end(), item) != shown.end());
    }
}

void TFrameEmailManage::OpenComposeWindow(const TKvComposeRequest& request)
{
    // Without an account, no compose window opens.
    if (!request.Account)
        return;
    // One compose window is reused: the existing FrmWriteMail if there is one, else a new one
    // owned by Application, which can outlive this page.
    TFrmWriteMail* window = FrmWriteMail ? FrmWriteMail : Create<TFrmWriteMail>(Application);
    window->MailPage = this;
    // Plain text shows the memo and hides the HTML editor, its tool bar and the font boxes; HTML
    // does the reverse.
    if (request.PlainText) {
        window->KvMemo1->SetAlign(alClient);
        window->KvMemo1->Show();
        for (TControl* html : std::initializer_list<TControl*>{window->KvHtmlEditor1, window->KvToolBar2,
                                                               window->CmbFont, window->CmbFontSize})
            html->Hide();
    } else {
        window->KvHtmlEditor1->SetShowFrame(false);
        window->KvHtmlEditor1->SetEditMode(true);
        window->KvHtmlEditor1->SetAlign(alClient);
        for (TControl* html : std::initializer_list<TControl*>{window->KvHtmlEditor1, window->KvToolBar2,
                                                               window->CmbFont, window->CmbFontSize})
            html->Show();
        window->KvMemo1->Hide();
    }
    // Only a reply fills the subject and recipient. Otherwise a reused window keeps whatever its
    // fields already held.
    if (request.Reply) {
        window->EdtSubject->SetText(request.Subject);
        window->EdtSEndTo->SetText(request.Recipient);
    }
    window->Account = request.Account;
    // A minimized window is restored first, so that showing it brings it into view.
    if (window->WindowState() == wsMinimized)
        window->SetWindowState(wsNormal);
    window->Show();
    // An open window that lies behind another comes forward.
    window->BringToFront();
}

void TFrameEmailManage::ReplyMail(TObject* sender)
{
    TKvComposeRequest request;
    request.Account = SelectedAccount();
    if (!request.Account)
        return;
    // Only the plain-text entry asks for plain text, so a reply from the list's menu opens in
    // HTML.
    request.PlainText = sender == MenuPlain;
    if (sender == MenuReply) {
        // With no mail selected, the reply entry still opens the window, but as a new message.
        if (const TKvMimeObj* mail = SelectedMail()) {
            request.Reply = true;
            request.Subject = KvMailPage::ReplySubject(Utf(mail->MailInfo.Subject));
            request.Recipient = KvMailPage::ReplyAddress(Utf(mail->MailInfo.From));
        }
        // This puts the drop-down back for the tool bar after the reply-only right-click menu:
        // items 0 to 2 (HTML, separator, plain) shown, reply hidden.
        TKvMenuItem* root = KvMenu1->Items();
        for (int i = 0; i < 3; ++i)
            root->GetItem(i)->SetVisible(true);
        MenuReply->SetVisible(false);
    }
    OpenComposeWindow(request);
}

// The receive dialog is the page's, so that the page outlives it; it frees itself when closed. It stays open after
// its receive has ended until the user closes it: while it shows, "收取" brings it forward instead of a second one.
void TFrameEmailManage::KvToolBar1Buttons0Click(TObject*)
{
    if (receiveDialog_ && receiveDialog_->isVisible()) {
        receiveDialog_->BringToFront();
        return;
    }
    TKvMailConfig* account = SelectedAccount();
    // No account, or a receive still running, means no new dialog.
    if (!account || receiving_)
        return;
    TFrmGetMails* dialog = Create<TFrmGetMails>(this, false);
    receiveDialog_ = dialog;
    dialog->CurMailFrame = this;
    // Shown above the main window as its own, with the keys (Esc is its "取消").
    dialog->SetPopupParent(this);
    dialog->BeginReceive(*account, MailPath());
    dialog->BringToFront();
}

void TFrameEmailManage::KvToolBar1Buttons1Click(TObject*)
{
    TKvComposeRequest request;
    request.Account = SelectedAccount();
    // The send button opens a blank compose window for the selected account; OpenComposeWindow
    // returns when there is none.
    OpenComposeWindow(request);
}

void TFrameEmailManage::KvToolBar1Buttons6Click(TObject*)
{
    TKvListBoxItem* item = MailList->GetSelected();
    TKvMimeObj* mail = MailOf(item);
    // Only a mail row can be deleted, and only after the user confirms.
    if (!mail || !KvCurFuncLibs::AskYesNo(QStringLiteral("确实需要删除本邮件吗？")))
        return;
    HideAttachments();
    // The row index is read before the row goes. The selected node's caption (a box name, or the
    // address on a root) tells the store where the mail was listed.
    const int row = item->RowIndex();
    const TKvTreeNode* node = ttreemailAccount->Selected();
    const std::string shown = node ? node->Text().toStdString() : std::string();
    MailList->DeleteChildItem(item);
    // The row is removed before the store drops the mail object it points at.
    store_->DeleteMail(mail, shown);
    // The neighbouring row takes the selection: the one that followed, else the one before.
    const int rows = MailList->ListItems().GetRowCount();
    // Clearing to -1 first makes the next selection register as a change even at the same index.
    // Example: deleting row 4 of 5 leaves 4 rows, and min(4, 3) selects row 3; deleting the last
    // row selects -1.
    MailList->SetSelectedIndex(-1);
    MailList->SetSelectedIndex(std::min(row, rows - 1));
}

void TFrameEmailManage::MailListMouseDownInSubItem(TObject*, TKvListBoxItem* item, int subItemIndex,
                                                   const TRect& subRect, TPoint mousePos, bool& changeSelected)
{
    TKvMimeObj* mail = MailOf(item);
    // Only sub-items 0 and 2 hold clickable marks: 0 toggles the important flag, 2 toggles read.
    if (!mail || (subItemIndex != 0 && subItemIndex != 2))
        return;
    const int side = subItemIndex == 0 ? 12 : 8;
    // The mark is a centred square, 12 pixels for sub-item 0 and 8 for sub-item 2. In a 36x18
    // cell, the 12-pixel square starts 12 pixels in from the left and 3 down from the top.
    const TRect mark = Bounds(subRect.Left + (subRect.Width() - side) / 2, subRect.Top + (subRect.Height() - side) / 2,
                              side, side);
    if (!mark.Contains(mousePos))
        return;
    if (subItemIndex == 0)
        store_->Store()->SetImportant(*mail, !mail->MailInfo.IsImportant);
    else
        store_->Store()->SetRead(*mail, mail->MailInfo.UnRead);
    // A click on a mark leaves the selection where it was, so it does not open the preview and
    // mark the mail read as well.
    changeSelected = false;
    MailList->InvalidateItem(item);
}

void TFrameEmailManage::MailListMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y)
{
    if (button != mbRight)
        return;
    TKvListBoxItem* item = MailList->GetItemAt(TPoint(x, y));
    // A right click on a group header or on empty space shows no menu.
    if (!MailOf(item))
        return;
    MailList->SelectItem(item);
    ShowMenuItems({MenuReply});
    KvMenu1->Popup(GetCursorPos());
}

void TFrameEmailManage::ListViewAttachMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y)
{
    if (button != mbRight)
        return;
    const int index = ListViewAttach->GetItemIndexAt(TPoint(x, y));
    TKvListItem* item = ListViewAttach->ListItems().Items(index);
    if (!item)
        return;
    selectedAttachment_ = item;
    ShowMenuItems({MenuExport});
    KvMenu1->Popup(GetCursorPos());
}

void TFrameEmailManage::SaveAttachment(TObject*)
{
    // The path is the second sub-item, set by ShowAttachments.
    if (!selectedAttachment_ || selectedAttachment_->SubItems().Count() < 2)
        return;
    const QString path = selectedAttachment_->SubItems()[1];
    if (!QFileInfo(path).isFile())
        return;
    const QString name = selectedAttachment_->Caption();
    const QString suffix = QFileInfo(name).suffix();
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    TSaveDialog dialog(this);
    // For "report.pdf" the filter is "*.pdf|*.pdf|所有文件(*.*)|*.*"; a name without a suffix gives
    // "*|*|..." before the all-files entry.
    dialog.Filter = QLatin1Char('*') + ext + QStringLiteral("|*") + ext + QStringLiteral("|所有文件(*.*)|*.*");
    dialog.FileName = name;
    if (!dialog.Execute())
        return;
    // The copy is the user's alone, as the unpacked part is.
    kv::CopyFileSafely(path.toStdString(), dialog.FileName.toStdString());
}

void TFrameEmailManage::ListViewAttachDblClick(TObject*, int itemIndex)
{
    const TKvListItem* item = ListViewAttach->ListItems().Items(itemIndex);
    if (!item || item->SubItems().Count() < 2)
        return;
    const QString path = item->SubItems()[1];
    if (!QFileInfo(path).isFile())
        return;
    // A file SafeToOpen turns down is never handed to the desktop to open; the user is told to
    // export it first.
    if (!KvMailPage::SafeToOpen(path)) {
        KvCurFuncLibs::ShowErrorBox(QStringLiteral("此附件可能含有可执行内容，请先导出后再处理"));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TFrameEmailManage::Timer(unsigned id)
{
    // TickOpenStores is a class-level call, so each tick reaches every open store, not only this
    // page's.
    if (id == kStoreTimer)
        TKvMailStore::TickOpenStores();
}

void RegisterMailPage()
{
    // The page is registered under its class name with a factory that builds it for the given
    // owner.
    KvCurFuncLibs::RegisterFrameClass("TFrameEmailManage",
                                      {[](TComponent* owner) { return new TFrameEmailManage(owner); }, {}});
}
