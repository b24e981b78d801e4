// The mail manager page "邮件管理": the accounts as a tree with their boxes, the messages of the chosen box in a
// two-level list (unread and read), a preview of the selected message, its attachments, and the tool bar that
// receives, composes, replies and deletes. The store behind it is TKvMailPageStore.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "KvBaseFrame.h"
#include "KvEmailCommon.h"
#include "KvFrmGetMails.h"

class KvFormClient;
class TImageList;
class TKvExpandChildItem;
class TKvExpandListBox;
class TKvExpandListColumn;
class TKvExpandListItem;
class TKvLabel;
class TKvListBoxItem;
class TKvListItem;
class TKvListView;
class TKvMailConfig;
class TKvMailPageStore;
class TKvMenu;
class TKvMenuItem;
class TKvSkinPanel;
class TKvSpeedButton;
class TKvSplitter;
class TKvToolBar;
class TKvTreeNode;
class TKvTreeView;
class TKvWebBrowser;

// The texts of the page, as plain functions.
namespace KvMailPage {
// A message's size in the list: "1.00MB" from 1048577 bytes, "1024.00KB" down to 1025, "1024B" below.
QString MailSizeText(std::int64_t size);
// An attachment's size from the index's field: "未知" when empty; above 1048576 the megabytes and above 1024 the
// kilobytes with full precision ("1.00000095367432MB", "1.5KB", "2KB"); else the number alone.
QString AttachmentSizeText(const QString& sizeField);
// "2024年03月05日".
QString MailDateText(kv::TDateTime date);
// "回复“" + subject + "”".
QString ReplySubject(const QString& subject);
// The address a reply goes to: the text between "<" and ">" of the From, else its first blank-separated word that
// is an address, else nothing.
QString ReplyAddress(const QString& from);
// The parts of an attachment entry "name=size=unpacked path".
struct TAttachmentEntry {
    QString Name;
    QString Size;
    QString Path;
};
TAttachmentEntry ParseAttachment(const std::string& entry);
// Whether a file may be opened with the system's handler: a picture, audio, video, PDF, office document, archive or
// plain text, by its content and its name.
bool SafeToOpen(const QString& path);
} // namespace KvMailPage

// What the page asks of the compose window.
struct TKvComposeRequest {
    TKvMailConfig* Account = nullptr;
    bool PlainText = false; // "纯文本邮件": the memo instead of the HTML editor
    bool Reply = false;     // "回复邮件": subject and recipient below
    QString Subject;
    QString Recipient;
};

class TFrameEmailManage : public TKvFrame, public TKvMailFrameLink {
public:
    explicit TFrameEmailManage(TComponent* owner);
    ~TFrameEmailManage() override; // writes the open index

    TKvTreeView* ttreemailAccount;
    TKvSplitter* KvSplitter1;
    KvFormClient* KvFormClient1;
    TKvSkinPanel* KvSkinPanel1;
    TKvToolBar* KvToolBar1;
    TKvExpandListBox* MailList;
    TKvSplitter* KvSplitter2;
    TKvSkinPanel* KvSkinPanel2;
    TKvSkinPanel* KvSkinPanel3;
    TKvLabel* Label1;
    TKvSpeedButton* KvSpeedButton1;
    TKvWebBrowser* KvWebBrowser1;
    TKvSplitter* KvSplitter3;
    TKvListView* ListViewAttach;
    std::shared_ptr<TImageList> ImageList1;
    TKvMenu* KvMenu1;
    // The items of KvMenu1.
    TKvMenuItem* MenuHtml;
    TKvMenuItem* MenuPlain;
    TKvMenuItem* MenuReply;
    TKvMenuItem* MenuExport;

    // ---- the store and the list
    void BuildAccountTree();
    void ttreemailAccountChange(TObject* sender, TKvTreeNode* node);
    void OpenMailStore(TKvMailConfig& account);
    void FillMailList(const QString& boxName);
    void ClearMailObjects();
    TKvMailPageStore& Store() const { return *store_; }
    TKvMailConfig* OpenAccount() const { return account_; }
    const QString& ListedBox() const { return listedBox_; }
    TKvExpandListItem* UnreadGroup() const { return unreadGroup_; }
    TKvExpandListItem* ReadGroup() const { return readGroup_; }
    // The message of a list row, nullptr for a group row or none.
    static TKvMimeObj* MailOf(TKvListBoxItem* item);
    // The account the selected tree node belongs to.
    TKvMailConfig* SelectedAccount() const;

    // ---- what a receive and the compose window ask of the page
    bool ListsInboxOf(const std::string& address) const override;
    void AddReceivedMail(std::unique_ptr<TKvMimeObj> mail) override;
    void SetReceiving(bool running) override { receiving_ = running; }
    bool Receiving() const { return receiving_; }
    std::vector<std::string> AccountAddresses() const override;
    // Opens the compose window (one at a time, owned by the application, linked to this page) as asked.
    void OpenComposeWindow(const TKvComposeRequest& request);

    // ---- handlers
    void MailSelected(TObject* sender, TKvListBoxItem* item);
    void ReplyMail(TObject* sender);
    void SaveAttachment(TObject* sender);
    void KvToolBar1Buttons0Click(TObject* sender);
    void KvToolBar1Buttons1Click(TObject* sender);
    void KvToolBar1Buttons6Click(TObject* sender);
    void MailListMouseDownInSubItem(TObject* sender, TKvListBoxItem* item, int subItemIndex, const TRect& subRect,
                                    TPoint mousePos, bool& changeSelected);
    void MailListMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void ListViewAttachMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void ListViewAttachDblClick(TObject* sender, int itemIndex);
    void ListViewAttachDrawItem(TObject* sender, TKvListItem* item, TRect rect, bool& defaultDraw);
    void KvSpeedButton1Click(TObject* sender);
    void FrameResize(TObject* sender);

    // ---- drawing
    void DrawColumn(TObject* sender, TCanvas* canvas, TKvExpandListColumn* column, TRect rect, bool& defaultDraw);
    void DrawGroupItem(TObject* sender, TBitmap* buffer, TKvExpandListItem* item, TRect rect, bool selected,
                       bool& defaultDraw);
    void DrawMailItem(TObject* sender, TBitmap* buffer, TKvExpandChildItem* item, TRect rect, bool selected,
                      bool& defaultDraw);

    // The attachment row a right click chose.
    TKvListItem* SelectedAttachment() const { return selectedAttachment_; }
    // The attachment list shows: the strip button's tag is 1.
    bool AttachmentsShown() const;

protected:
    void Timer(unsigned id) override; // ticks the open stores, which write a changed index now and then

private:
    void BuildControls();
    void BuildToolBar();
    void BuildMenu();
    void BuildMailList();
    void BuildAttachmentList();
    void FitMailColumns();
    void ShowMenuItems(std::initializer_list<TKvMenuItem*> shown);
    TKvMimeObj* SelectedMail() const;
    void ShowPreview(TKvMimeObj& mail);
    void ShowAttachments(const TKvMimeObj& mail);
    void HideAttachments();
    void EnableMessageButtons(bool enabled);
    void AddMailRow(TKvMimeObj* mail);
    TKvExpandListItem* Group(bool unread);
    void PaintMailRow(TCanvas& canvas, TKvExpandChildItem* item, const TRect& rect, bool selected);

    std::unique_ptr<TKvMailPageStore> store_;
    TKvMailConfig* account_ = nullptr;
    QString listedBox_;
    TKvExpandListItem* unreadGroup_ = nullptr;
    TKvExpandListItem* readGroup_ = nullptr;
    TKvContentIdMap contentIds_;
    TBitmap scratch_;
    TKvListItem* selectedAttachment_ = nullptr;
    bool receiving_ = false;
    QPointer<TFrmGetMails> receiveDialog_; // the dialog of the last receive, until it is freed
    bool resized_ = false;
    int fittedWidth_ = -1; // the mail list's width its columns were fitted to
};

// Registers the page with the page factory.
void RegisterMailPage();
