// The page "飞信": the user signs in with a mobile number and password, sees the buddies in a tree grouped by
// buddy list, and sends a text to the chosen buddy ("私聊", an SMS when the buddy is offline) or to all of them
// ("群发"). Messages and notices appear in the history page "Browser/MsgHistory.htm" through its script functions.
// Closing the page signs out.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "Forms.h"
#include "KvBaseFrame.h"
#include "KvFetion.h"
#include "KvFetionImport.h"
#include "PngImage.h"

class TKvLabel;
class TKvMemo;
class TKvNoteBook;
class TKvNoteBookList;
class TKvPanel;
class TKvPasswordEdit;
class TKvSkinEdit;
class TKvSkinMemo;
class TKvSpeedButton;
class TKvSplitter;
class TKvTreeNode;
class TKvTreeView;
class TKvWebBrowser;

class TFetionFrame : public TKvFrame {
public:
    explicit TFetionFrame(TComponent* owner);
    ~TFetionFrame() override;

    TKvNoteBookList* KvNoteBookList1;
    TKvNoteBook* KvNoteBook1;
    TKvLabel* KvLabel1;
    TKvSkinEdit* KvSkinEdit1;
    TKvLabel* KvLabel2;
    TKvPasswordEdit* KvPasswordEdit1;
    TKvSpeedButton* KvSpeedButton5; // "登录", "登出" while signed in
    TKvLabel* KvLabel7;             // the sign-in's steps
    TKvTreeView* KvTreeView1;
    TKvSplitter* KvSplitter1;
    TKvPanel* KvPanel1; // the chat area
    TKvLabel* KvLabel3;
    TKvWebBrowser* KvWebBrowser1;
    TKvSplitter* KvSplitter2;
    TKvPanel* KvPanel2; // the send area
    TKvSpeedButton* BtnSl; // "私聊"
    TKvSpeedButton* BtnQl; // "群发"
    TKvLabel* KvLabel12;
    TKvMemo* KvMemo1;
    TKvSpeedButton* SendBtn;
    std::unique_ptr<TKvFetion> KvFetion1;

    // The send box's edit, where keys arrive.
    TKvSkinMemo* SendBox() const;

    // ---- the client's events
    void KvFetion1Loging(TKvFetion& sender, const std::string& text);
    void KvFetion1Loged(TKvFetion& sender);
    void KvFetion1LogOut(TKvFetion& sender);
    void KvFetion1Error(TKvFetion& sender, int& code, std::string& text);
    void KvFetion1LogedSeirNum(TKvFetion& sender, const TKvPicture& picture);
    void KvFetion1SetSeriNumRet(TKvFetion& sender, const TKvPicture* picture, bool accepted);
    void KvFetion1RecivedMsg(TKvFetion& sender, const std::string& from, kv::TDateTime date, const std::string& msg);
    void KvFetion1GetSystemMsg(TKvFetion& sender, const std::string& from, kv::TDateTime date,
                               const std::string& contentType, const std::string& msg);
    void KvFetion1SendUnSuccessEvent(TKvFetion& sender, const std::string& toSid, const std::string& msg);
    void KvFetion1FriendAddRequest(TKvFetion& sender, const TRequestContact& request, TFriendRequestHStyle& accept,
                                   std::string& localName, TContactGroup*& group);
    void KvFetion1UserLogetOtherSpace(TKvFetion& sender);
    void KvFetion1ContactChangeEvent(TKvFetion& sender, TKvFetionContact& contact);
    void KvFetion1UnParserPack(TKvFetion& sender, TKvFetionPackage& package);

    // ---- the controls' events
    void KvSpeedButton5Click(TObject* sender);
    void BtnQlClick(TObject* sender);
    void BtnSlClick(TObject* sender);
    void KvTreeView1Change(TObject* sender, TKvTreeNode* node);
    void KvTreeView1DrawNode(TObject* sender, TBitmap& buffer, TKvTreeNode* node, const TRect& itemRect,
                             bool selected, bool& defaultDraw);
    void SendBtnClick(TObject* sender);
    void MemoKeyDown(TObject* sender, unsigned short& key, TShiftState shift);
    void MemoKeyPress(TObject* sender, QChar& key);
    void MemoChange(TObject* sender);

    void SendMessage();
    // The sign-out state of the controls: chat disabled, sign-in enabled, the tree emptied.
    void ResetSignInControls();

    // The page's script calls.
    void AppendMsg(const QString& name, const QString& time, bool own, const QString& text);
    void AppendSysNotify(const QString& text);
    // A value as a script's string literal: CR LF, CR and LF become "<br>", and the text is written as a JSON
    // string (quotes, backslashes, control characters and the line and paragraph separators escaped).
    static QString ScriptText(const QString& text);

    // The contact a node stands for, or nullptr for a group node and for a node not of this tree.
    TKvFetionContact* ContactOf(const TKvTreeNode* node) const;
    // The buddies the tree shows, for the contacts page's import: every child of every top node, in order.
    std::vector<KvFetionImport::TBuddy> TreeBuddies() const;
    // The contact's node when it is one of this tree's.
    TKvTreeNode* NodeOf(const TKvFetionContact& contact) const;
    bool SigningIn() const { return signingIn_; }

    // The most GBK bytes the send box holds.
    static constexpr std::size_t kSendBoxBytes = 170;
    // Where the history page and the buddy tree's pictures are found: the program folder.
    static QString ProgramFolder();

private:
    // The pictures beside the program, read once when the page is made; a missing one is left out of the drawing.
    struct TPictures {
        TBitmap face;
        TBitmap faceGrey;
        TBitmap smallFace; // 20 x 20, 24-bit
        TBitmap smallFaceGrey;
        TPngImage busy;
        TPngImage out;
        TPngImage expand;
        bool hasFace = false;
    };
    // What outlives the page when it is freed under a running call of its client (a sign-in, a send): the client,
    // until the outermost call has returned.
    struct TCallLife {
        bool pageGone = false;
        int depth = 0;
        std::unique_ptr<TKvFetion> orphan;
    };

    void LoadPictures();
    void BuildControls();
    void BuildSignInStrip();
    void BuildChatArea();
    void LayoutSignInStrip();
    void LayoutSendArea();
    void BindClient();
    void BuildTree();
    void ClearTree();
    bool InTree(const TKvTreeNode* node) const;
    void EnableChat(bool enabled);
    void ShowSendMode();
    void SignIn();
    // Runs a call of the client that pumps the message loop; a close of the page or of the main window meanwhile
    // stops the client and comes once the outermost call has returned.
    void InClientCall(const std::function<void(TKvFetion&)>& call);
    void AfterClientCalls();
    void HookMainCloseQuery();
    void RestoreMainCloseQuery();
    void ClosePage(TObject* sender, bool closeClick);
    void LimitPaste(TMessage& message);
    void SignOutAtClose();
    void ReleaseClient();
    void DrawContact(TCanvas& canvas, const TKvTreeNode& node, const TKvFetionContact& contact, const TRect& r,
                     bool selected);
    void DrawGroup(TCanvas& canvas, const TKvTreeNode& node, const TRect& r);
    QString NameOf(const std::string& uri) const;

    std::unique_ptr<TPictures> pictures_;
    std::shared_ptr<TCallLife> life_;
    bool destroying_ = false;
    bool enterSent_ = false;
    bool signingIn_ = false;
    bool closeAfterCalls_ = false;     // the page was closed while a call of the client ran
    bool closeMainAfterCalls_ = false; // so was the main window
    TWndMethod memoWindowProc_;
    QPointer<TCustomForm> hookedMain_;  // the main window whose close waits for the client's calls
    TCloseQueryEvent mainCloseQuery_;   // its own close query, put back after them
};

// Registers the page with the page factory, and the import of buddies with the contacts page.
void RegisterFetionPage();
