// The skinned browser controls: TKvWebBrowser, a framed host of the browser with skinned scroll bars and the
// browser's events under new names, and TKVEmWeb, the browser with an edit mode, a default page, a default font,
// key filtering and navigation rules. Also the unit's text routines and the table of HTML 4.01 entity names.
#pragma once

#include <QString>
#include <QTimer>
#include <functional>
#include <string>

#include "EmbeddedWB.h"
#include "ExtCtrls.h"
#include "KvLessScrollBar.h"

namespace KvSkinWebBrowser {

// ---- the entity table: the 252 named characters of HTML 4.01, by UTF-16 code point
void SetEntity(char16_t code, const char* name);
// The entity name of a character ("" when it has none).
const char* EntityName(char16_t code);
int EntityCount();

// ---- text routines; positions are 1-based, 0 when absent
int PosText(const QString& sub, const QString& text);                   // without regard to case
int PosFrom(const QString& sub, const QString& text, int from);         // a start below 2 searches from the start
int PosTextFrom(const QString& sub, const QString& text, int from);
int CompareText(const QString& a, const QString& b);                    // the locale's order, without case
bool SameText(const QString& a, const QString& b);
QString WideReplace(const QString& s, const QString& oldText, const QString& newText, bool ignoreCase,
                    bool replaceAll);
std::string LeftStr(const std::string& s, int count);
std::string RightStr(const std::string& s, int count);
// Deletes each "<!--" with the text up to and including the next "-->".
QString StripComments(const QString& text);
// The character survives the trip into the system code page (CP936) and back.
bool IsAnsiChar(char16_t c);
// Entities for text: named characters by name, characters outside CP936 by number (a pair of surrogates as the
// one character it is); a lone CR becomes CR LF.
void EncodeEntities(QString& text);
// The text with &, <, > and " as entities, to stand in a quoted attribute value (or as element text).
QString EscapeAttribute(const QString& value);
// "#" and red, green, blue as two upper-case hex digits each; clNone gives white.
QString ColorToHtml(TColor color);
// Addresses: whether the address goes over the network; a file address as its local path, any other losing a
// leading Base (the editor's own address, which counts as "about:blank"), "about:blank" or "about:".
bool IsLocalUrl(const QString& url);
QString UrlToPath(const QString& url, const QString& base = QStringLiteral("about:blank"));
QString MakeRelativeUrl(const QString& url, const QString& base = QStringLiteral("about:blank"));
// A style text with each property name in lower case; the values stay.
QString GetStyleText(const QString& style);
// Font sizes: HTML sizes 1..7 are 8, 10, 12, 14, 18, 24 and 36 points; points go to the nearest size, a tie
// going up.
int HtmlFontSizeOfPoints(int points);
int PointsOfHtmlFontSize(int size);

} // namespace KvSkinWebBrowser

// The hosted browser a control makes; a subclass chooses it before the base constructor runs.
using TKvHostedBrowserClass = std::function<TEmbeddedWB*(TComponent* owner)>;

class TKvWebBrowser : public TCustomControl {
public:
    explicit TKvWebBrowser(TComponent* owner);
    ~TKvWebBrowser() override;

    TEmbeddedWB* Browser() const { return browser_; }
    TKvLessScrollBar* VertScrollBar() const { return vertBar_; }
    TKvLessScrollBar* HorzScrollBar() const { return horzBar_; }

    void Navigate(const QString& url);
    void Refresh();

    bool ShowFrame() const { return showFrame_; }
    void SetShowFrame(bool value);
    bool UseSkin() const { return useSkin_; }
    void SetUseSkin(bool value);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    int MouseScrollValue = 30; // pixels per wheel notch and per step of a bar's arrow

    // Fits the bars to the document: range, page and whether they show.
    void UpdateScrollBars();
    void InvalidateFrame();

    TWebProgressChange OnNewProgressChange;
    TWebUrlEvent OnNewNavigateComplete2;
    TWebBeforeNavigate2 OnNewBeforeNavigate2;
    TWebCommandStateChange OnNewCommandStateChange;
    TWebUrlEvent OnNewDocumentComplete;

protected:
    TKvWebBrowser(TComponent* owner, const TKvHostedBrowserClass& browserClass);
    // The hosted browser's document-complete.
    virtual void DocumentCompleted(TObject* sender, const QString& url);
    void ScrollBarChange(TObject* sender);

    void Loaded() override;
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
    void Resize() override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, const TPoint& mousePos) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Designing() const { return ComponentState() & csDesigning; }
    void CopyScrollOffsets();
    // One wheel notch on a bar: MouseScrollValue pixels towards its end for a negative delta, towards its start
    // for a positive one.
    void WheelStep(TKvLessScrollBar* bar, int wheelDelta);

    TEmbeddedWB* browser_ = nullptr;
    TKvLessScrollBar* vertBar_ = nullptr;
    TKvLessScrollBar* horzBar_ = nullptr;
    bool showFrame_ = true;
    bool useSkin_ = true;
    TColor frameColor_ = clNone;
};

// Asks whether a new default page may be taken.
using TKvOnSetNewDefaultPage = std::function<bool(TObject* sender, const QString& page)>;
using TKvInnerEvent = std::function<void(TObject* sender, const QString& text)>;
// The words of the box that tells of a page that does not answer, or whose process ended; a handler may put the
// window's own in their place (none: nothing is told).
using TKvPageLostEvent = std::function<void(TObject* sender, TWebPageState state, QString& text)>;

class TKVEmWeb : public TEmbeddedWB {
public:
    explicit TKVEmWeb(TComponent* owner);
    ~TKVEmWeb() override;

    const QString& DefaultPage() const { return defaultPage_; }
    void SetDefaultPage(const QString& page);
    bool EditMode() const { return editMode_; }
    void SetEditMode(bool value);
    bool IsLoaded() const { return loaded_; } // the default page reached its complete ready state
    // The page as the editor sees it: not ready until the default page is set up (what is typed meanwhile waits
    // for it), ready, not answering, or gone.
    TWebPageState EditorState() const;
    bool FontUnity = false;                   // fonts apply to the whole document

    // The font the editor applies; setting it applies it.
    const TFont& EditorFont() const { return font_; }
    void SetEditorFont(const TFont& font);
    // The font at the selection, read from the document.
    const TFont& ReadFont();
    // Sets the font on the page; First, when given, is done once the font's reads are done, before its commands.
    void ApplyFont(const std::function<void()>& first = {});

    void InsertHtml(const QString& html);
    void PasteHtml(const QString& html) { InsertHtml(html); }
    QString GetBodyText();
    QString GetSelectionHtml();
    int GetSelectionLength();
    int GetCaretPosition();
    void SelectRange(int start, int length);
    void SetCaret(int position) { SelectRange(position, 0); }

    bool TranslateKey(TWebKeyMessage& message) override;

    TKvOnSetNewDefaultPage OnSetNewDefaultPage;
    TKvInnerEvent OnInnerText;
    TKvInnerEvent OnInnerHtml;
    TKvPageLostEvent OnPageLost;

    static constexpr int kReadyStateInterval = 500; // ms

protected:
    virtual bool DoSetNewDefaultPage(const QString& page);
    virtual void TopDocumentComplete(TWebEventArgs& args);
    virtual void DoInnerHtml(const QString& html);
    virtual void DoInnerText(const QString& text);
    virtual void ApplyDefaultFont();

    void InvokeEvent(int dispatchId, TWebEventArgs& args) override;
    void PageStateChanged() override;

private:
    void BeforeNavigate2(TWebEventArgs& args, bool& passOn);
    void ReadyStateTimer(TObject* sender);
    // Asks the page, without waiting, whether it answers; once it does, the shown document is set up and the
    // default page found complete.
    void AskToSetUp();
    void SetUpAnswering(TWebPageState state);
    // The shown document in the editor's mode with the editor's font.
    void SetUpPage(TWebDocument& document);
    // The page does not answer, or its process ended: the poll ends and the user hears of each once (of a page that
    // does not answer again once it answered meanwhile).
    void PageLost(TWebPageState state);
    // What was typed before the page was ready goes in once it is; a page that cannot be asked yet keeps it.
    void PlaceTypedText();
    // What was typed cannot go into the page: the user is told, with the text.
    void TellTypedTextLost();

    QString defaultPage_;
    TFont font_;
    bool editMode_ = false;
    bool loaded_ = false;
    bool readingFont_ = false;
    bool defaultFontApplied_ = false;
    bool setUpPending_ = false; // the shown document still waits for its mode and font
    bool awaitingDefault_ = false; // the default page is asked for and not yet found complete
    bool asking_ = false;          // a question whether the page answers is out
    bool toldNotAnswering_ = false; // the user heard that the page does not answer
    bool toldGone_ = false;         // the user heard that the page's process ended
    TTimer* readyStateTimer_ = nullptr;
    QTimer* loadWatch_ = nullptr;  // the default page has been loading for a call's time-out
};
