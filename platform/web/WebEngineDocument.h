// The document of a page shown by QtWebEngine: every operation is one call of our helpers in the page's own world.
// Queries read the state the page last pushed while nothing has changed since; otherwise one call reads it anew.
// Commands go to the page without waiting for its answer (the page pushes its state after each); what reads the
// document, or writes content whose taking its caller needs to know, waits for the answer.
#pragma once

#include <QPointer>
#include <QVariantMap>

#include "WebDocument.h"

class TEmbeddedWB;

class TWebEngineDocument : public TWebDocument {
public:
    explicit TWebEngineDocument(TEmbeddedWB* browser) : browser_(browser) {}

    // The page pushed its state; it is current unless an action of ours came after it (false: not taken).
    bool Take(const QVariantMap& state);
    // Something may have changed the document (input): the next query reads the state anew.
    void Invalidate() { stateValid_ = false; }
    // Another page is coming: what the page before pushed, and its count of our changes, are no longer its.
    void NewPage();
    bool StateValid() const { return stateValid_; }
    bool StateCurrent() override { return stateValid_; }
    // The state the queries answer from, read now when it is not current.
    const TWebDocumentState& State();

    bool HasBody() override;
    QString ReadyState() override;
    QString Title() override;
    TWebScrollMetrics ScrollMetrics() override;
    void ScrollTo(int x, int y) override;

    bool ExecCommand(const QString& name, bool showUI, const QVariant& value) override;
    bool QueryCommandEnabled(const QString& name) override;
    bool QueryCommandState(const QString& name) override;
    QVariant QueryCommandValue(const QString& name) override;
    unsigned QueryStatus(unsigned command) override;
    bool Exec(unsigned command, const QVariant& in, QVariant* out) override;

    QString SelectionType() override;
    QString SelectionTagName() override;
    QString SelectionHtml() override;
    QString SelectionText() override;
    void PasteHtml(const QString& html) override;
    QString ControlOuterHtml() override;
    void SetControlOuterHtml(const QString& html) override;
    int CaretPosition() override;
    void SelectRange(int start, int length) override;
    bool IsWholeDocumentSelected() override;
    QString EnclosingTag(const QStringList& tags) override;
    void UnwrapEnclosing(const QString& tag) override;
    bool Find(const QString& text, bool matchCase, bool wholeWord, bool backwards) override;

    QString BodyText() override;
    QString BodyInnerHtml() override;
    void SetBodyInnerHtml(const QString& html) override;
    QString BodyAttribute(const QString& name) override;
    void SetBodyAttribute(const QString& name, const QString& value) override;
    void SetBodyStyle(const QString& property, const QString& value) override;
    void SetBgColor(const QString& color) override;
    QString DocumentElementHtml() override;
    int ElementCount(const QString& tag) override;
    void MoveElementIntoHead(const QString& tag) override;
    void Write(const QString& html) override;
    bool DesignMode() override;
    void SetDesignMode(bool on) override;
    bool IsDirty() override;
    void Flush() override;
    // What was typed before the page could be edited (TWebTypedText's pieces) goes in at the caret; waits for the
    // page's answer, false when the page cannot edit.
    bool TypeText(const QVariantList& pieces);

private:
    TEmbeddedWB& Browser() const;
    QVariant Query(const QString& function, const QVariantList& arguments = {});
    // A change whose answer is waited for.
    QVariant Act(const QString& function, const QVariantList& arguments = {});
    // A change that goes without waiting.
    void Send(const QString& function, const QVariantList& arguments = {});
    // The page's count of our changes, as a call's answer gave it: those sent while the call waited come after.
    void TakeGeneration(int answered, int sentBefore);
    const TWebCommandState* Command(const QString& name);
    QString FormatBlockName();

    QPointer<TEmbeddedWB> browser_;
    TWebDocumentState state_;
    bool stateValid_ = false;
    int generation_ = 0; // changes of ours the page has seen once it has taken all that went
    int sends_ = 0;      // changes sent without waiting, ever
};

// The state as the page reports it.
TWebDocumentState ParseDocumentState(const QVariantMap& state);
