// The HTML editor's own writer of its document: the tree of the html element written element by element, block
// elements indented on lines of their own, " />" closings, editing-time attributes and the editor's stamps left
// out, local file addresses as paths, and entities from the HTML 4.01 table.
#pragma once

#include <QString>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "KvHtmlDocument.h"

// A node the writer cannot write.
class EKvSerializeError : public std::runtime_error {
public:
    explicit EKvSerializeError(const std::string& message) : std::runtime_error(message) {}
};

class TKvHtmlSerializer {
public:
    // BaseAddress is the document's own address, written as if it were "about:blank".
    explicit TKvHtmlSerializer(const QString& baseAddress = QStringLiteral("about:blank"));

    // The html element written at depth 0; "ERROR" when the document has not exactly one html element or one of
    // its nodes cannot be written.
    QString SerializeDocument(const THtmlDocument& document);
    // One node and all its descendants; throws EKvSerializeError for a node that is no element, text or comment.
    QString SerializeElement(const THtmlNode& node, int depth);

private:
    // A text node between its siblings (none at the ends of its parent).
    QString Text(const THtmlNode& node, const THtmlNode* before, const THtmlNode* after);
    static QString Comment(const THtmlNode& node);
    QString Attributes(const THtmlNode& element, const QString& tag, int& written) const;
    QString AttributeValue(const QString& tag, const QString& name, QString value, bool& write) const;

    QString base_;
    std::unordered_set<const THtmlNode*> written_;
};

// The writer's form of an HTML text (parsed as a browser parses it).
QString KvSerializeHtml(std::string_view html, const QString& baseAddress = QStringLiteral("about:blank"));
