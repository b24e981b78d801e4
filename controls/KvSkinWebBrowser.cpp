#include "KvSkinWebBrowser.h"

#include <QScopeGuard>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "KvEmailCommon.h"
#include "KvMsgDlgs.h"
#include "KvSkinManager.h"

namespace {

// The classic look's thumb sizes of the system scroll bars (SM_CYVTHUMB, SM_CXHTHUMB).
constexpr int kVerticalThumbHeight = 16;
constexpr int kHorizontalThumbWidth = 16;
constexpr int kBarThickness = 16;

// The CSS keyword of an HTML font size 1..7, as the size command renders it.
QString CssFontSizeOfHtmlSize(int size)
{
    static const char* const keywords[] = {"x-small", "small", "medium", "large", "x-large", "xx-large", "xxx-large"};
    return QString::fromLatin1(keywords[std::clamp(size, 1, 7) - 1]);
}

} // namespace

// ---- TKvWebBrowser

TKvWebBrowser::TKvWebBrowser(TComponent* owner) : TKvWebBrowser(owner, {}) {}

TKvWebBrowser::TKvWebBrowser(TComponent* owner, const TKvHostedBrowserClass& browserClass) : TCustomControl(owner)
{
    DoubleBuffered = true;
    browser_ = browserClass ? browserClass(this) : new TEmbeddedWB(this);
    if (browser_->ProfileKind() == wpMailView)
        browser_->SetViewFolder(QString::fromStdString(InternetCacheFolder()));
    browser_->SetHostScrolls(true);
    browser_->OnDocumentComplete = [this](TObject* sender, const QString& url) { DocumentCompleted(sender, url); };
    browser_->OnNavigateComplete2 = [this](TObject* sender, const QString& url) {
        if (Designing())
            return;
        UpdateScrollBars();
        FireEvent(OnNewNavigateComplete2, sender, url);
    };
    browser_->OnCommandStateChange = [this](TObject* sender, int command, bool enable) {
        if (Designing())
            return;
        CopyScrollOffsets();
        UpdateScrollBars();
        FireEvent(OnNewCommandStateChange, sender, command, enable);
    };
    browser_->OnBeforeNavigate2 = [this](TObject* sender, const QString& url, bool& cancel) {
        if (Designing())
            return;
        UpdateScrollBars();
        if (OnNewBeforeNavigate2)
            OnNewBeforeNavigate2(sender, url, cancel);
    };
    browser_->OnProgressChange = [this](TObject* sender, int progress, int progressMax) {
        if (Designing())
            return;
        UpdateScrollBars();
        FireEvent(OnNewProgressChange, sender, progress, progressMax);
    };

    vertBar_ = new TKvLessScrollBar(this);
    vertBar_->SetKind(sbVertical);
    vertBar_->SetWidth(kBarThickness);
    vertBar_->SetAlign(alRight);
    vertBar_->SetVisible(false);
    vertBar_->SetParent(this);
    vertBar_->OnChange = [this](TObject* sender) { ScrollBarChange(sender); };
    horzBar_ = new TKvLessScrollBar(this);
    horzBar_->SetHeight(kBarThickness);
    horzBar_->SetAlign(alBottom);
    horzBar_->SetVisible(false);
    horzBar_->SetParent(this);
    horzBar_->OnChange = [this](TObject* sender) { ScrollBarChange(sender); };
    for (TKvLessScrollBar* bar : {vertBar_, horzBar_}) {
        // A bar's own step is one position, here a pixel: its arrows step as far as a wheel notch scrolls.
        bar->OnDownButtonClick = [this, bar](TObject*) { bar->SetPosition(bar->Position() - MouseScrollValue); };
        bar->OnUpButtonClick = [this, bar](TObject*) { bar->SetPosition(bar->Position() + MouseScrollValue); };
        // A click on the track steps the bar by one position too: it goes on to the rest of the bar's page.
        bar->OnPageUp = [bar](TObject*) { bar->SetPosition(bar->Position() - std::max(bar->PageSize() - 1, 0)); };
        bar->OnPageDown = [bar](TObject*) { bar->SetPosition(bar->Position() + std::max(bar->PageSize() - 1, 0)); };
        bar->installEventFilter(this);
    }

    browser_->SetParent(this);
    browser_->SetAlign(alClient);
    browser_->installEventFilter(this); // the page's wheel comes to the hosted browser
    SetBounds(0, 0, 100, 100);
}

TKvWebBrowser::~TKvWebBrowser()
{
    // The bars and the browser report to this control; they go first.
    BeginDestruction();
}

void TKvWebBrowser::Navigate(const QString& url) { browser_->Navigate(url); }

void TKvWebBrowser::Refresh() { browser_->Refresh(); }

void TKvWebBrowser::SetShowFrame(bool value)
{
    if (value == showFrame_)
        return;
    showFrame_ = value;
    Realign();
    InvalidateFrame();
}

void TKvWebBrowser::SetUseSkin(bool value)
{
    if (value == useSkin_)
        return;
    useSkin_ = value;
    InvalidateFrame();
}

void TKvWebBrowser::SetFrameColor(TColor value)
{
    if (value == frameColor_)
        return;
    frameColor_ = value;
    if (!useSkin_)
        InvalidateFrame();
}

void TKvWebBrowser::InvalidateFrame()
{
    const int w = Width(), h = Height();
    InvalidateRect(Rect(0, 0, 4, h));
    InvalidateRect(Rect(4, h - 3, w - 1, h));
    InvalidateRect(Rect(4, 0, w, 4));
    InvalidateRect(Rect(w - 2, 4, w, h));
}

void TKvWebBrowser::AdjustClientRect(TRect& rect)
{
    TCustomControl::AdjustClientRect(rect);
    if (showFrame_)
        rect = rect.Inflate(-1, -1);
}

void TKvWebBrowser::Paint()
{
    if (!showFrame_)
        return;
    TCanvas& canvas = Canvas();
    canvas.Brush.Color = SkinManagers ? SkinManagers->GetFrameColor() : clBlack;
    canvas.Brush.Style = bsSolid;
    canvas.FrameRect(Rect(0, 0, Width(), Height()));
}

void TKvWebBrowser::Loaded()
{
    TCustomControl::Loaded();
    UpdateScrollBars();
}

void TKvWebBrowser::Resize()
{
    TCustomControl::Resize();
    UpdateScrollBars();
}

bool TKvWebBrowser::DoMouseWheel(TShiftState shift, int wheelDelta, const TPoint& mousePos)
{
    if (!ClientRect().Contains(ScreenToClient(mousePos)))
        return false;
    // With Shift the wheel scrolls sideways.
    WheelStep(shift & ssShift ? horzBar_ : vertBar_, wheelDelta);
    return true;
}

void TKvWebBrowser::WheelStep(TKvLessScrollBar* bar, int wheelDelta)
{
    if (wheelDelta < 0)
        bar->SetPosition(bar->Position() + MouseScrollValue);
    else if (wheelDelta > 0)
        bar->SetPosition(bar->Position() - MouseScrollValue);
}

// A tilt of the wheel, over the page or a bar, scrolls sideways; the controls' wheel handling takes the wheel's
// turns alone.
bool TKvWebBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || Designing())
        return TCustomControl::eventFilter(watched, event);
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint angle = wheel->angleDelta();
    if (std::abs(angle.x()) <= std::abs(angle.y()) ||
        !ClientRect().Contains(ScreenToClient(wheel->globalPosition().toPoint())))
        return TCustomControl::eventFilter(watched, event);
    WheelStep(horzBar_, angle.x());
    return true;
}

void TKvWebBrowser::DocumentCompleted(TObject* sender, const QString& url)
{
    if (Designing())
        return;
    UpdateScrollBars();
    FireEvent(OnNewDocumentComplete, sender, url);
}

void TKvWebBrowser::CopyScrollOffsets()
{
    TWebDocument* document = browser_->Document();
    if (!document)
        return;
    try {
        const TWebScrollMetrics m = document->ScrollMetrics();
        const int top = m.scrollTop != 0 ? m.scrollTop : m.bodyScrollTop;
        const int left = m.scrollLeft != 0 ? m.scrollLeft : m.bodyScrollLeft;
        vertBar_->SetParams(vertBar_->Min(), vertBar_->Max(), top, vertBar_->PageSize());
        horzBar_->SetParams(horzBar_->Min(), horzBar_->Max(), left, horzBar_->PageSize());
    } catch (const EWebScriptError&) {
        // A page that does not answer keeps the bars where they are.
    }
}

void TKvWebBrowser::UpdateScrollBars()
{
    // While a page loads, the page it replaces may answer no script call: the bars wait for the new page, whose
    // navigate-complete and document-complete update them.
    if (browser_ && browser_->ReadyState() == READYSTATE_LOADING)
        return;
    TWebDocument* document = browser_ ? browser_->Document() : nullptr;
    TWebScrollMetrics m;
    try {
        if (!document || !document->HasBody()) {
            vertBar_->Hide();
            horzBar_->Hide();
            return;
        }
        m = document->ScrollMetrics();
    } catch (const EWebScriptError&) {
        return;
    }
    // A document element without width leaves the scrolling to the body.
    const int vertMax = m.clientWidth < 1 ? m.bodyScrollHeight : m.scrollHeight;
    const int horzMax = m.clientWidth < 1 ? m.bodyScrollWidth : m.scrollWidth;
    int vertPage = Height();
    if (horzMax >= 1 && horzMax != Width() && horzMax > Width() - kHorizontalThumbWidth)
        vertPage -= kVerticalThumbHeight;
    vertBar_->SetParams(0, vertMax, vertBar_->Position(), vertPage);
    const int horzPage = ClientWidth() - 10;
    horzBar_->SetParams(0, horzMax, horzBar_->Position(), horzPage);

    vertBar_->SetVisible(!(vertPage >= vertMax || vertBar_->PageSize() < 1 || vertMax < 1 || vertMax == Height()));
    const bool wasShown = horzBar_->Visible();
    const bool showHorz = horzPage < horzMax && horzBar_->PageSize() < horzMax && horzMax > 0 && Width() < horzMax;
    horzBar_->SetVisible(showHorz);
    if (showHorz && !wasShown)
        horzBar_->BringToFront();
}

void TKvWebBrowser::ScrollBarChange(TObject*)
{
    if (TWebDocument* document = browser_->Document())
        document->ScrollTo(horzBar_->Position(), vertBar_->Position());
}

// ---- TKVEmWeb

TKVEmWeb::TKVEmWeb(TComponent* owner) : TEmbeddedWB(owner)
{
    SetProfileKind(wpEditor);
    readyStateTimer_ = new TTimer(this);
    readyStateTimer_->SetEnabled(false);
    readyStateTimer_->SetInterval(kReadyStateInterval);
    readyStateTimer_->SetOnTimer([this](TObject* sender) { ReadyStateTimer(sender); });
    loadWatch_ = new QTimer(this);
    loadWatch_->setSingleShot(true);
}

TKVEmWeb::~TKVEmWeb() = default;

bool TKVEmWeb::DoSetNewDefaultPage(const QString& page)
{
    return !OnSetNewDefaultPage || OnSetNewDefaultPage(this, page);
}

void TKVEmWeb::SetDefaultPage(const QString& page)
{
    if (page == defaultPage_ || !DoSetNewDefaultPage(page))
        return;
    defaultPage_ = page.isEmpty() ? QStringLiteral("about:blank") : page;
    // What is typed before the page can be edited goes in once it can.
    if (editMode_)
        HoldKeys();
    else
        DropHeldKeys();
    toldNotAnswering_ = false;
    toldGone_ = false;
    awaitingDefault_ = true;
    loadWatch_->start(ScriptTimeout);
    Navigate(defaultPage_);
    readyStateTimer_->SetEnabled(true);
    loaded_ = false;
}

void TKVEmWeb::SetEditMode(bool value)
{
    if (value == editMode_)
        return;
    editMode_ = value;
    defaultPage_.clear();
    SetDefaultPage(QStringLiteral("about:blank"));
}

TWebPageState TKVEmWeb::EditorState() const
{
    const TWebPageState state = PageState();
    if (state == wpsGone || state == wpsNotAnswering)
        return state;
    return loaded_ ? wpsReady : wpsNotReady;
}

void TKVEmWeb::ReadyStateTimer(TObject*)
{
    if (PageState() == wpsGone) {
        PageLost(wpsGone);
        return;
    }
    // A page still loading is asked only once its load has taken a call's time-out: the page it replaces may
    // answer no question meanwhile.
    if (!Document() && loadWatch_->isActive())
        return;
    AskToSetUp();
}

void TKVEmWeb::AskToSetUp()
{
    if (asking_ || Busy())
        return; // asked again on the next tick
    asking_ = true;
    QPointer<TKVEmWeb> self(this);
    ProbePage([self](TWebPageState state) {
        if (self)
            self->SetUpAnswering(state);
    });
}

void TKVEmWeb::SetUpAnswering(TWebPageState state)
{
    asking_ = false;
    if (state == wpsNotAnswering || state == wpsGone) {
        PageLost(state);
        return;
    }
    TWebDocument* document = Document();
    if (!document) {
        // Alive and still loading: its completion asks again.
        if (awaitingDefault_)
            loadWatch_->start(ScriptTimeout);
        return;
    }
    if (state == wpsNotReady) {
        readyStateTimer_->SetEnabled(true); // asked again on the next tick
        return;
    }
    try {
        if (setUpPending_)
            SetUpPage(*document);
        if (awaitingDefault_) {
            if (document->ReadyState() != QLatin1String("complete"))
                return;
            ApplyDefaultFont();
            awaitingDefault_ = false;
            loaded_ = true;
        }
        // Keys typed meanwhile reach the page on another way than the set-up's commands: it takes these first.
        document->Flush();
    } catch (const EWebScriptError&) {
        if (PageState() == wpsNotAnswering || PageState() == wpsGone)
            PageLost(PageState());
        else
            readyStateTimer_->SetEnabled(true); // asked again on the next tick
        return;
    }
    readyStateTimer_->SetEnabled(false);
    if (loaded_)
        PlaceTypedText();
}

void TKVEmWeb::PlaceTypedText()
{
    if (!HoldingKeys())
        return;
    switch (LetKeysGo()) {
    case tpPlaced:
        return;
    case tpRefused:
        TellTypedTextLost();
        return;
    case tpNotNow:
        // A page that does not answer is asked again once it does; one that answers is asked on the next tick.
        if (PageState() != wpsNotAnswering && PageState() != wpsGone)
            readyStateTimer_->SetEnabled(true);
        return;
    }
}

void TKVEmWeb::TellTypedTextLost()
{
    const QString typed = HeldText();
    DropHeldKeys();
    if (typed.trimmed().isEmpty())
        return;
    // The text is in the box, which copies it with Ctrl+C: what was typed is not lost with the page.
    QTimer::singleShot(0, this, [this, typed] {
        MessageBoxOwned(GetParentForm(this), QStringLiteral("刚才输入的以下文字未能放入正文：\n\n") + typed,
                        QStringLiteral("错误"), mtError, {mbOK});
    });
}

void TKVEmWeb::PageLost(TWebPageState state)
{
    readyStateTimer_->SetEnabled(false);
    loadWatch_->stop();
    if (state == wpsGone)
        TellTypedTextLost();
    bool& told = state == wpsGone ? toldGone_ : toldNotAnswering_;
    if (told || !editMode_)
        return;
    told = true;
    // Shown once the engine's report is done with, over the editor's window, in the words that fit what the window
    // shows then; a page that answers again by then needs no word.
    QTimer::singleShot(0, this, [this, state] {
        if (state == wpsNotAnswering && PageState() != wpsNotAnswering)
            return;
        // A page whose process ended stays as it is: a send or a save refuses it, and nothing empty replaces what
        // the user wrote.
        QString text =
            state == wpsNotAnswering
                ? QStringLiteral("编辑器的网页没有响应，正文暂时无法编辑。请稍候再试；如果一直没有响应，请关闭本窗口后重新打开。")
                : QStringLiteral("编辑器的网页已意外关闭，正文已无法编辑。请关闭本窗口后重新打开。");
        if (OnPageLost)
            OnPageLost(this, state, text);
        if (!text.isEmpty())
            MessageBoxOwned(GetParentForm(this), text, QStringLiteral("错误"), mtError, {mbOK});
    });
}

void TKVEmWeb::PageStateChanged()
{
    switch (PageState()) {
    case wpsGone:
    case wpsNotAnswering:
        PageLost(PageState());
        break;
    case wpsReady:
        // A page that stops answering again is told again.
        toldNotAnswering_ = false;
        // A page that answers again is set up now, if it still waits for that (a page still loading is set up as it
        // completes).
        if ((awaitingDefault_ || setUpPending_ || HoldingKeys()) && !readyStateTimer_->Enabled() && Document()) {
            readyStateTimer_->SetEnabled(true);
            AskToSetUp();
        }
        break;
    default:
        break;
    }
}

void TKVEmWeb::SetUpPage(TWebDocument& document)
{
    // The font's reads go before the design mode is sent: a command makes the state the page pushed stale, and a
    // read after it would wait for the page.
    ApplyFont([&] { document.SetDesignMode(editMode_); });
    setUpPending_ = false;
}

void TKVEmWeb::ApplyDefaultFont()
{
    if (defaultFontApplied_)
        return;
    TFont font = font_;
    font.Name = QStringLiteral("宋体");
    font.SetSize(9);
    SetEditorFont(font);
    if (TWebDocument* document = Document(); document && document->HasBody()) {
        // The commands above have no selection to work on in the empty page, and a caret's pending style goes with
        // the first click. The body's own font holds wherever the caret goes and is stored with the document; text
        // with a font of its own keeps it.
        document->SetBodyStyle(QStringLiteral("fontFamily"), font.Name);
        document->SetBodyStyle(QStringLiteral("fontSize"),
                               CssFontSizeOfHtmlSize(KvSkinWebBrowser::HtmlFontSizeOfPoints(font.Size())));
        document->SetBodyStyle(QStringLiteral("wordWrap"), QStringLiteral("normal"));
        // The engine tells the font size only at a caret: a page nobody has typed into gets the one a click gives.
        if (document->BodyText().trimmed().isEmpty())
            document->SelectRange(0, 0);
        defaultFontApplied_ = true;
        // The tool bars show the font once the page is ready, not when the page next reports its state.
        FireEvent(OnUpdateUI, this);
    }
}

void TKVEmWeb::SetEditorFont(const TFont& font)
{
    font_ = font;
    ApplyFont();
}

const TFont& TKVEmWeb::ReadFont()
{
    TWebDocument* document = Document();
    if (!document || !document->HasBody())
        return font_;
    readingFont_ = true;
    auto done = qScopeGuard([this] { readingFont_ = false; });
    const QVariant name = document->QueryCommandValue(QStringLiteral("FontName"));
    if (name.userType() == QMetaType::QString)
        font_.Name = name.toString().remove(QLatin1Char('"'));
    const QVariant colour = document->QueryCommandValue(QStringLiteral("ForeColor"));
    if (colour.userType() == QMetaType::Int || colour.userType() == QMetaType::Double ||
        colour.userType() == QMetaType::LongLong)
        font_.Color = TColor(colour.toLongLong());
    const int points = KvSkinWebBrowser::PointsOfHtmlFontSize(
        document->QueryCommandValue(QStringLiteral("FontSize")).toInt());
    if (points > 0)
        font_.SetSize(points);
    return font_;
}

void TKVEmWeb::ApplyFont(const std::function<void()>& first)
{
    TWebDocument* document = Document();
    if (readingFont_ || !document || !document->HasBody()) {
        if (first)
            first();
        return;
    }
    // The styles the selection has are switched off, then the font's own are switched on. Without the font's
    // unity the selection is the caret's as it stands: its styles are read before anything is sent.
    const QString styles[] = {QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Underline")};
    const TFontStyle flags[] = {fsBold, fsItalic, fsUnderline};
    bool on[3] = {};
    const auto readStyles = [&] {
        for (int i = 0; i < 3; ++i)
            on[i] = document->QueryCommandState(styles[i]);
    };
    int caret = 0, length = 0;
    if (FontUnity) {
        caret = GetCaretPosition();
        length = GetSelectionLength();
    } else {
        readStyles();
    }
    if (first)
        first();
    if (FontUnity)
        document->Exec(IDM_SELECTALL);
    document->ExecCommand(QStringLiteral("FontName"), false, font_.Name);
    document->ExecCommand(QStringLiteral("ForeColor"), false, ColorToRGB(font_.Color));
    document->ExecCommand(QStringLiteral("FontSize"), false, KvSkinWebBrowser::HtmlFontSizeOfPoints(font_.Size()));
    if (FontUnity)
        readStyles();
    for (int i = 0; i < 3; ++i)
        if (on[i])
            document->ExecCommand(styles[i]);
    for (int i = 0; i < 3; ++i)
        if (font_.Style & flags[i])
            document->ExecCommand(styles[i]);
    if (FontUnity)
        SelectRange(caret, length);
}

void TKVEmWeb::InsertHtml(const QString& html)
{
    TWebDocument* document = Document();
    if (document && document->HasBody())
        document->PasteHtml(html);
}

QString TKVEmWeb::GetBodyText()
{
    TWebDocument* document = Document();
    return document && document->HasBody() ? document->BodyText() : QString();
}

QString TKVEmWeb::GetSelectionHtml()
{
    TWebDocument* document = Document();
    return document && document->HasBody() ? document->SelectionHtml() : QString();
}

int TKVEmWeb::GetSelectionLength()
{
    TWebDocument* document = Document();
    return document && document->HasBody() ? int(document->SelectionText().size()) : 0;
}

int TKVEmWeb::GetCaretPosition()
{
    TWebDocument* document = Document();
    return document && document->HasBody() ? document->CaretPosition() : 0;
}

void TKVEmWeb::SelectRange(int start, int length)
{
    TWebDocument* document = Document();
    if (document && document->HasBody())
        document->SelectRange(start, length);
}

void TKVEmWeb::DoInnerHtml(const QString& html) { FireEvent(OnInnerHtml, this, html); }

void TKVEmWeb::DoInnerText(const QString& text) { FireEvent(OnInnerText, this, text); }

// ---- events

void TKVEmWeb::BeforeNavigate2(TWebEventArgs& args, bool& passOn)
{
    const QString& url = args.Url;
    passOn = false;
    if (url.isEmpty())
        return;
    if (url.endsWith(QLatin1Char('#'))) {
        args.Cancel = true;
        return;
    }
    passOn = true;
    if (url.compare(defaultPage_, Qt::CaseInsensitive) == 0) {
        args.Cancel = false;
        return;
    }
    // A path is never handed to the system; only web and mail addresses open outside.
    if (url.contains(QLatin1String("\\\\")) || url.contains(QLatin1String(":\\"))) {
        args.Cancel = true;
        return;
    }
    if (OpensOutside(url)) {
        OpenOutside(url);
        args.Cancel = true;
        return;
    }
    args.Cancel = false;
}

void TKVEmWeb::InvokeEvent(int dispatchId, TWebEventArgs& args)
{
    switch (dispatchId) {
    case DISPID_BEFORENAVIGATE2: {
        bool passOn = true;
        BeforeNavigate2(args, passOn);
        if (passOn)
            TEmbeddedWB::InvokeEvent(dispatchId, args);
        return;
    }
    case DISPID_DOCUMENTCOMPLETE:
        if (ComponentState() & csDesigning)
            break;
        if (Document()) {
            // Set up once the page answers; a page that does not is not waited for.
            setUpPending_ = true;
            loadWatch_->stop();
            AskToSetUp();
        }
        TopDocumentComplete(args);
        return;
    case DISPID_DOWNLOADCOMPLETE:
        // Once the default page is in, each further page is shown from its end.
        if (loaded_)
            try {
                if (TWebDocument* document = Document(); document && document->HasBody())
                    document->ScrollTo(0, document->ScrollMetrics().bodyScrollHeight);
            } catch (const EWebScriptError&) {
                // A page that does not answer stays where it is.
            }
        break;
    default:
        break;
    }
    TEmbeddedWB::InvokeEvent(dispatchId, args);
}

void TKVEmWeb::TopDocumentComplete(TWebEventArgs& args)
{
    // Only the top-level document completes here: frames finish inside their page.
    TEmbeddedWB::InvokeEvent(DISPID_DOCUMENTCOMPLETE, args);
}

bool TKVEmWeb::TranslateKey(TWebKeyMessage& message)
{
    switch (message.Message) {
    case WM_KEYDOWN: {
        const unsigned short before = message.Key;
        if (OnKeyDown)
            OnKeyDown(this, message.Key, message.Shift);
        return message.Key == VK_F1 || message.Key == VK_F5 || (before != 0 && message.Key == 0) ||
               (message.Key == VK_BACK && !editMode_);
    }
    case WM_KEYUP:
        if (OnKeyUp)
            OnKeyUp(this, message.Key, message.Shift);
        return false;
    case WM_CHAR:
        if (OnKeyPress)
            OnKeyPress(this, message.Char);
        return message.Char.isNull();
    case WM_HELP:
        return true;
    default:
        return false;
    }
}
