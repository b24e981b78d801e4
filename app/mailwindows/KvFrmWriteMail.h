// TFrmWriteMail: the compose window. The user writes a mail in the HTML editor or a plain memo, adds attachments, a
// background picture and background music, saves and loads drafts, and sends: the window builds the MIME message,
// and a TSendThread drives the window's SMTP client while the progress dialog shows the transfer. One window at a
// time (FrmWriteMail), owned by the application, shown modeless; it frees itself when closed.
#pragma once

#include "FrmBase2.h"
#include "KvMailBuilder.h"

#include <QPointer>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class TKvHtmlEditor;
class TKvLabel;
class TKvListItem;
class TKvListView;
class TKvMailConfig;
class TKvMailFrameLink;
class TKvMemo;
class TKvMenu;
class TKvMenuBar;
class TKvPanel;
class TKvSkinCombobox;
class TKvSkinEdit;
class TKvSplitter;
class TKvStatusBar;
class TKvToolBar;
class TKvToolButton;
class TFrmGetMails;
class TMainMenu;
class TMenuItem;
class TMusicPlayer;
class TSendThread;
struct TSendWatch;

namespace kv {
class TKvSmtpSend;
class TThread;
}  // namespace kv

class TFrmWriteMail : public TFormBase2 {
public:
    explicit TFrmWriteMail(TComponent* owner);
    ~TFrmWriteMail() override;

    // The program folder the pictures and the window icon are read from; empty: the data module's, else the
    // running program's.
    static QString ProgramFolder;
    // A file of the program folder.
    static QString ProgramFile(const QString& name);

    // ---- set by the opener
    TKvMailConfig* Account = nullptr;     // the account the mail goes out through
    TKvMailFrameLink* MailPage = nullptr; // the mail page that opened the window, if one did

    // ---- controls
    TMainMenu* MainMenu1;
    TKvMenuBar* KvMenuBar1;
    TKvToolBar* KvToolBar1;
    TKvPanel* KvPanel2;
    TKvLabel* KvLabel1; // "发件人："
    TKvLabel* KvLabel2; // "收件人："
    TKvLabel* KvLabel3; // "抄    送："
    TKvLabel* KvLabel4; // "主    题："
    TKvSkinCombobox* KvSkinCombobox1;
    TKvSkinEdit* EdtSEndTo;
    TKvSkinEdit* EdtCs;
    TKvSkinEdit* EdtSubject;
    TKvPanel* KvPanel3;
    TKvToolBar* KvToolBar2;
    TKvSkinCombobox* CmbFont;
    TKvSkinCombobox* CmbFontSize;
    TKvHtmlEditor* KvHtmlEditor1;
    TKvMemo* KvMemo1;
    TKvListView* ListViewAttach;
    TKvSplitter* KvSplitter1;
    TKvMenu* KvMenu1;
    TKvStatusBar* KvStatusBar1;
    std::unique_ptr<TMusicPlayer> MusicPlayer; // plays the background music (the hidden browser of the design)

    // The menu item of that name ("N..."), or nullptr.
    TMenuItem* MenuItem(const QString& name) const;
    // The format bar's button of that Name ("Blob", ...), or nullptr.
    TKvToolButton* FormatButton(const QString& name) const;
    TKvToolButton* FormatButton(int index) const;

    // ---- handlers
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void KvToolBar1Buttons0Click(TObject* sender);
    bool CheckRecipients();
    bool BuildMessage();
    void SendDone(kv::TThread* thread);
    void LoadDraft();
    void SaveDraft();
    void SaveBodyAsText();
    void UpdateEditorState(TObject* sender);
    void AddAttach();
    void AddAttachFile(const QString& path);
    void SetBackBmp();
    void ClearBackground();
    void SetBgMusic();
    void ClearBgMusic();
    void InsertPicClick();
    void SwitchToHtml();
    void SwitchToText();
    void FormatButtonClick(int index);
    // The body takes the keys: the editor, or the memo.
    void FocusBody();

    // ---- state
    bool HtmlShown() const;
    bool Sending() const { return sending_; }
    bool LogedIn() const { return logedIn_->load(); }
    const TKvBuiltMessage& Message() const { return message_; }
    std::int64_t MessageSize() const { return message_.Size; }
    const std::vector<std::string>& ToList() const { return to_; }
    const std::vector<std::string>& CcList() const { return cc_; }
    const QString& BgFile() const { return bgFile_; }
    const QString& BgMusicFile() const { return bgMusicFile_; }
    std::vector<QString> AttachmentPaths() const;
    TFrmGetMails* ProgressDialog() const;
    kv::TKvSmtpSend* SmtpClient() const { return smtp_.get(); }
    bool ThreadRunning() const { return sendThread_ != nullptr; }

private:
    void BuildControls();
    void BuildHeader();
    void BuildEditorPanel();
    void BuildFormatBar();
    void BuildMenu();
    TMenuItem* AddMenuItem(TMenuItem* parent, const char* name, const QString& caption, TNotifyEvent onClick = {});
    void LoadToolIcons();
    void FillFontList();
    void CmbFontChange(TObject* sender);
    void CmbFontSizeChange(TObject* sender);
    void FillBlockFormats();
    // The memo in place of the editor, its text left as it is.
    void ShowPlainBody();
    void EditCommand(const QString& command);
    void StartSend();
    void PlayMusic(const QString& file);
    void ShowAttachments();
    void DrawAttachment(TObject* sender, TKvListItem* item, TRect rect, bool& defaultDraw);
    bool AbortAndWaitForSend();
    // The editor's page as HTML, and its text when asked; false when the page is not there yet or cannot be read,
    // told in the error box with the words of what was refused.
    bool ReadEditorPage(QString& html, QString* text, const QString& refused);
    TKvMailDraft Draft() const;

    TKvBuiltMessage message_;
    std::vector<std::string> to_, cc_;
    std::unique_ptr<kv::TKvSmtpSend> smtp_;
    std::shared_ptr<std::atomic<bool>> logedIn_;
    std::shared_ptr<TSendWatch> watch_;
    TSendThread* sendThread_ = nullptr; // frees itself; null once it ended
    QPointer<TFrmGetMails> progress_;
    QString bgFile_;
    QString bgMusicFile_;
    bool sending_ = false;
    bool updating_ = false;
    bool blockFormatsFilled_ = false;
    bool closing_ = false;
};

// The one compose window, or nullptr.
extern TFrmWriteMail* FrmWriteMail;
