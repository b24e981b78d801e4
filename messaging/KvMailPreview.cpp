/*
 * Prepares the HTML page shown for a received message. PlainTextAsHtml wraps escaped text in a
 * page. ShowsSomething scans raw HTML text without parsing it to decide whether the page would
 * show anything. MakePreviewSafe works on the parsed tree: it removes the elements listed in
 * kRemovedElements and any meta carrying http-equiv or charset, with their content. It strips
 * event, srcdoc and script-address attributes, then puts its own charset and policy declarations
 * first in the head.
 */
#include "KvMailPreview.h"

#include "KvTextRoutines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <iterator>

namespace KvMailPreview {

// MakePreviewSafe sets this as the content of the policy meta element it inserts.
const char* const kContentSecurityPolicy =
    "default-src 'none'; img-src file: data: cid:; media-src file: data:; style-src 'unsafe-inline' file:; "
    "font-src file: data:; object-src 'none'; frame-src 'none'; form-action 'none'; base-uri 'none'";

namespace {

// The address with blanks and control characters taken out, as a browser reads it.
std::string CompactAddress(std::string_view value)
{
    std::string out;
    for (char c : value)
        if (static_cast<unsigned char>(c) > ' ') out += c;
    return kv::LowerAscii(out);
}

bool IsScriptAddress(std::string_view value)
{
    static const std::array<std::string_view, 3> schemes = {"javascript:", "vbscript:", "livescript:"};
    if (value.find(':') == std::string_view::npos) return false;  // every scheme ends in one
    std::string address = CompactAddress(value);
    for (std::string_view scheme : schemes)
        if (address.compare(0, scheme.size(), scheme) == 0) return true;
    return false;
}

// Elements that go with all they hold. Besides what runs or reloads by itself: elements whose content a browser
// reads otherwise than the parser did (noscript with scripts on, template contents, SVG and MathML, where the
// writer cannot say which namespace a name was in), and frames and plug-ins.
const std::array<std::string_view, 11> kRemovedElements = {"script", "base",  "noscript", "template", "iframe", "object",
                                                            "embed",  "applet", "svg",     "math",     "frame"};

bool IsRemovedElement(const THtmlNode& element)
{
    const std::string& name = element.LocalName();
    if (std::find(kRemovedElements.begin(), kRemovedElements.end(), name) != kRemovedElements.end()) return true;
    // A meta element is removed only when it carries http-equiv or charset; name/content metas
    // stay.
    if (name != "meta") return false;
    return element.HasAttribute("http-equiv") || element.HasAttribute("charset");
}

void CleanAttributes(THtmlNode& element)
{
    // Names are collected first and removed after the loop, so the attribute list is not changed
    // while it is walked.
    std::vector<std::string> doomed;
    for (const auto& [name, value] : element.Attributes()) {
        // Any attribute whose name starts with "on" in any case, such as "onload" or "ONCLICK", is
        // treated as an event.
        const bool event = name.size() >= 2 && kv::SameTextAscii(std::string_view(name).substr(0, 2), "on");
        // The script-address test applies to the value of every attribute, such as href, src or
        // action.
        if (event || kv::SameTextAscii(name, "srcdoc") || IsScriptAddress(value)) doomed.push_back(name);
    }
    for (const std::string& name : doomed) element.RemoveAttribute(name);
}

THtmlNode* EnsureHead(THtmlDocument& document)
{
    if (THtmlNode* head = document.Head()) return head;
    THtmlNode* html = document.DocumentElement();
    if (!html) html = document.Root()->AppendChild(THtmlNode::NewElement("html"));
    // A missing html element is added under the root, and the head goes in as its first child.
    return html->InsertChild(0, THtmlNode::NewElement("head"));
}

}  // namespace

std::string PlainTextAsHtml(std::string_view text)
{
    // pre-wrap keeps line breaks and runs of spaces, and word-wrap breaks words too long for the
    // line.
    return "<!DOCTYPE html><html><head></head><body><div style=\"white-space: pre-wrap; word-wrap: break-word\">" +
           EscapeHtml(text, false) + "</div></body></html>";
}

bool ShowsSomething(std::string_view html)
{
    auto startsWith = [&](std::size_t at, std::string_view word) {
        // Compares without regard to case and is false when the word would run past the end.
        return at + word.size() <= html.size() && kv::SameTextAscii(html.substr(at, word.size()), word);
    };
    // Past the first occurrence of the lower-case text, ignoring case; the end when there is none.
    auto skipPast = [&](std::size_t at, std::string_view text) {
        auto from = html.begin() + static_cast<std::ptrdiff_t>(std::min(at, html.size()));
        auto found = std::search(from, html.end(), text.begin(), text.end(),
                                 [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
        return found == html.end() ? html.size() : static_cast<std::size_t>(found - html.begin()) + text.size();
    };
    auto isTag = [](const std::string& tag, std::string_view open) {
        // The name must end where `open` ends, so "<img src" matches "<img" but "<header" does not
        // match "<head".
        return tag.compare(0, open.size(), open) == 0 &&
               (tag.size() == open.size() || !std::isalnum(static_cast<unsigned char>(tag[open.size()])));
    };
    static const char* const kPictures[] = {"<img", "<svg", "<image", "<video"};
    static const char* const kHidden[] = {"head", "style", "script", "title"};
    static const char* const kBlanks[] = {"&nbsp;", "&#160;", "&#xa0;"};
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            if (startsWith(i, "<!--")) {
                // An unclosed comment hides everything to the end.
                i = skipPast(i + 4, "-->");
                continue;
            }
            // An unclosed tag runs to the end; i then passes the size and the loop stops.
            const std::size_t end = std::min(html.find('>', i), html.size());
            const std::string tag = kv::LowerAscii(html.substr(i, end - i));
            for (const char* picture : kPictures)
                if (isTag(tag, picture)) return true;
            // A background attribute or a url( anywhere in a tag, as in an inline style, counts as
            // a picture.
            if (tag.find("background=") != std::string::npos || tag.find("url(") != std::string::npos) return true;
            i = end + 1;
            for (const char* hidden : kHidden) {
                if (!isTag(tag, std::string("<") + hidden)) continue;
                // Skips the hidden element's content. Example: in "<title>x</title>y" the scan
                // resumes at "y", which then shows something.
                i = skipPast(i, std::string("</") + hidden);
                i = std::min(html.find('>', std::min(i, html.size())), html.size()) + 1;
            }
            continue;
        }
        if (html[i] == '&') {
            const auto* blank = std::find_if(std::begin(kBlanks), std::end(kBlanks),
                                             [&](const char* entity) { return startsWith(i, entity); });
            // Only these three spellings, in any case, count as blanks; any other entity counts as
            // visible text.
            if (blank == std::end(kBlanks)) return true;
            i += std::strlen(*blank);
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(html[i]))) return true;
        ++i;
    }
    // Only markup, comments, hidden content, whitespace and blank entities were found.
    return false;
}

void MakePreviewSafe(THtmlDocument& document)
{
    // Last first: an element's descendants are done before it goes, so no pointer of the list dangles.
    std::vector<THtmlNode*> elements = document.All();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        THtmlNode* element = *it;
        // Removing an element from its parent takes its whole content with it.
        if (IsRemovedElement(*element))
            element->Parent()->RemoveChild(element);
        else
            CleanAttributes(*element);
    }
    THtmlNode* head = EnsureHead(document);
    auto charset = THtmlNode::NewElement("meta");
    charset->SetAttribute("charset", "utf-8");
    auto policy = THtmlNode::NewElement("meta");
    policy->SetAttribute("http-equiv", "Content-Security-Policy");
    policy->SetAttribute("content", kContentSecurityPolicy);
    head->InsertChild(0, std::move(policy));
    // Inserted at position 0 after the policy, so the charset declaration ends up first in the
    // head.
    head->InsertChild(0, std::move(charset));
}

}  // namespace KvMailPreview
