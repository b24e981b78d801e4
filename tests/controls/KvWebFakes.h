// A browser without the engine for the controls' tests: a document that answers from tables and logs what it is
// asked, an editing browser and hosts that show it, and a recorder of the addresses that open outside.
#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <map>

#include "KvHtmlEditor.h"

class TFakeWebDocument : public TWebDocument {
public:
    // ---- what it answers
    bool hasBody = true;
    QString readyState = QStringLiteral("complete");
    TWebScrollMetrics scroll;
    std::map<QString, QVariant> values; // by lower-case command name
    std::map<QString, bool> enabled;
    std::map<QString, bool> states;
    std::map<unsigned, unsigned> status;
    bool blockFormatsFail = false;
    QStringList blockFormats;
    QString selectionType = QStringLiteral("None");
    QString selectionTag = QStringLiteral("P");
    QString selectionHtml;
    QString selectionText;
    QString controlHtml;
    QString documentHtml = QStringLiteral("<html><head></head><body></body></html>");
    int documentHtmlReads = -1; // how often the document's HTML is given before the page stops answering; -1: always
    std::map<QString, QString> bodyAttributes;
    std::map<QString, int> elementCounts;
    bool findAnswer = false;
    bool pasteFails = false; // the page's script fails to paste (the page answers, and the rest reads)
    // ---- what it was asked, one line a call
    QStringList calls;

    int Count(const QString& call) const { return int(calls.count(call)); }

    bool HasBody() override { return hasBody; }
    QString ReadyState() override { return readyState; }
    QString Title() override { return QStringLiteral("t"); }
    TWebScrollMetrics ScrollMetrics() override { return scroll; }
    void ScrollTo(int x, int y) override { calls << QStringLiteral("ScrollTo %1 %2").arg(x).arg(y); }
    bool ExecCommand(const QString& name, bool, const QVariant& value) override
    {
        calls << QStringLiteral("ExecCommand %1 %2").arg(name, value.toString()).trimmed();
        return true;
    }
    bool QueryCommandEnabled(const QString& name) override { return Lookup(enabled, name); }
    bool QueryCommandState(const QString& name) override { return Lookup(states, name); }
    QVariant QueryCommandValue(const QString& name) override
    {
        const auto it = values.find(name.toLower());
        return it == values.end() ? QVariant() : it->second;
    }
    unsigned QueryStatus(unsigned command) override
    {
        const auto it = status.find(command);
        return it == status.end() ? 0 : it->second;
    }
    bool Exec(unsigned command, const QVariant& in, QVariant* out) override
    {
        calls << QStringLiteral("Exec %1 %2").arg(command).arg(in.toString()).trimmed();
        if (command == IDM_GETBLOCKFMTS) {
            if (blockFormatsFail)
                return false;
            if (out)
                *out = blockFormats;
        }
        return true;
    }
    QString SelectionType() override { return selectionType; }
    QString SelectionTagName() override { return selectionTag; }
    QString SelectionHtml() override { return selectionHtml; }
    QString SelectionText() override { return selectionText; }
    void PasteHtml(const QString& html) override
    {
        if (pasteFails)
            throw EWebScriptError("网页脚本出错，操作未完成（paste）");
        calls << QStringLiteral("PasteHtml ") + html;
    }
    QString ControlOuterHtml() override { return controlHtml; }
    void SetControlOuterHtml(const QString& html) override { calls << QStringLiteral("SetControlOuterHtml ") + html; }
    int CaretPosition() override { return 0; }
    void SelectRange(int start, int length) override { calls << QStringLiteral("SelectRange %1 %2").arg(start).arg(length); }
    bool IsWholeDocumentSelected() override { return false; }
    QString EnclosingTag(const QStringList&) override { return QStringLiteral("BODY"); }
    void UnwrapEnclosing(const QString& tag) override { calls << QStringLiteral("UnwrapEnclosing ") + tag; }
    bool Find(const QString& text, bool matchCase, bool wholeWord, bool backwards) override
    {
        calls << QStringLiteral("Find %1 %2 %3 %4").arg(text).arg(matchCase).arg(wholeWord).arg(backwards);
        return findAnswer;
    }
    QString BodyText() override { return QStringLiteral("text"); }
    QString BodyInnerHtml() override { return {}; }
    void SetBodyInnerHtml(const QString& html) override { calls << QStringLiteral("SetBodyInnerHtml ") + html; }
    QString BodyAttribute(const QString& name) override { return bodyAttributes[name]; }
    void SetBodyAttribute(const QString& name, const QString& value) override
    {
        calls << QStringLiteral("SetBodyAttribute %1 %2").arg(name, value);
        bodyAttributes[name] = value;
    }
    void SetBodyStyle(const QString& property, const QString& value) override
    {
        calls << QStringLiteral("SetBodyStyle %1 %2").arg(property, value);
    }
    void SetBgColor(const QString& color) override { calls << QStringLiteral("SetBgColor ") + color; }
    QString DocumentElementHtml() override
    {
        if (documentHtmlReads == 0)
            throw EWebScriptError("网页已意外关闭，操作未完成");
        if (documentHtmlReads > 0)
            --documentHtmlReads;
        return documentHtml;
    }
    int ElementCount(const QString& tag) override { return elementCounts[tag]; }
    void MoveElementIntoHead(const QString& tag) override { calls << QStringLiteral("MoveElementIntoHead ") + tag; }
    void Write(const QString& html) override { calls << QStringLiteral("Write ") + html; }
    bool DesignMode() override { return false; }
    int designModeRefusals = 0; // how often the design mode is refused as by a page without our helpers yet
    void SetDesignMode(bool on) override
    {
        if (designModeRefusals > 0) {
            --designModeRefusals;
            throw EWebScriptError("网页尚未准备好，操作未完成");
        }
        calls << QStringLiteral("SetDesignMode %1").arg(on);
    }
    bool IsDirty() override { return false; }

private:
    static bool Lookup(const std::map<QString, bool>& table, const QString& name)
    {
        const auto it = table.find(name.toLower());
        return it != table.end() && it->second;
    }
};

// The editing browser over the fake document; navigations are only written down.
class TFakeEmWeb : public TKVEmWeb {
public:
    explicit TFakeEmWeb(TComponent* owner) : TKVEmWeb(owner) {}

    TFakeWebDocument document;
    bool hasDocument = true;
    QStringList navigations;

    // How the page answers whether it answers: at once (ready, or not ready yet), or not at all (a page whose
    // process is stopped), and the questions it was asked.
    bool answers = true;
    TWebPageState answer = wpsReady;
    int probes = 0;

    TWebDocument* Document() override { return hasDocument ? &document : nullptr; }
    // The page reports the start and the end of a load.
    void StartLoad() { LoadStarted(); }
    void FinishLoad() { LoadFinished(true); }
    // The page's process ends.
    void EndProcess() { PageGone(); }
    // The page pushes its state, as a page with our helpers does after every change.
    void PushState() { StateArrived({}); }
    // The page answers the question that is out.
    void Answer(TWebPageState state) { PageAnswered(state); }

protected:
    void StartNavigation(const QString& url) override { navigations << url; }
    void ReloadPage() override { navigations << QStringLiteral("(reload)"); }
    void SendProbe() override
    {
        ++probes;
        if (answers)
            PageAnswered(answer);
    }
};

// The plain browser over the fake document; loads it is asked to start are written down.
class TFakeEmbeddedWB : public TEmbeddedWB {
public:
    explicit TFakeEmbeddedWB(TComponent* owner) : TEmbeddedWB(owner) {}
    TFakeWebDocument document;
    QStringList navigations; // "(reload)" for a reload
    TWebDocument* Document() override { return &document; }
    // The page reports a load: its start, its progress and its end (of the page at Url, or of the one asked for).
    void StartLoad() { LoadStarted(); }
    void Progress(int percent) { LoadProgress(percent); }
    void FinishLoad(const QString& url = QString()) { LoadFinished(true, QUrl(url)); }

protected:
    void StartNavigation(const QString& url) override { navigations << url; }
    void ReloadPage() override { navigations << QStringLiteral("(reload)"); }
};

class TFakeWebBrowser : public TKvWebBrowser {
public:
    explicit TFakeWebBrowser(TComponent* owner)
        : TKvWebBrowser(owner, [](TComponent* o) -> TEmbeddedWB* { return new TFakeEmbeddedWB(o); })
    {
    }
    TFakeWebDocument& Fake() { return static_cast<TFakeEmbeddedWB*>(Browser())->document; }
};

class TFakeHtmlEditor : public TKvHtmlEditor {
public:
    explicit TFakeHtmlEditor(TComponent* owner)
        : TKvHtmlEditor(owner, [](TComponent* o) -> TEmbeddedWB* { return new TFakeEmWeb(o); })
    {
    }
    TFakeEmWeb* Fake() { return static_cast<TFakeEmWeb*>(Browser()); }
    TFakeWebDocument& Doc() { return Fake()->document; }
    using TKvHtmlEditor::IsState;
};

// Receives the addresses handed to the system's opener while it lives.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    TUrlRecorder()
    {
        for (const char* scheme : {"http", "https", "ftp", "mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    ~TUrlRecorder() override
    {
        for (const char* scheme : {"http", "https", "ftp", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList opened;

public slots:
    void Open(const QUrl& url) { opened << url.toString(); }
};
