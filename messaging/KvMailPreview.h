// The preview page of a received message: plain text shown as a page, and the rules that make a mail's HTML safe
// to show. The view shows it with scripts, plug-ins and remote loads off; the page itself also forbids them.
#pragma once

#include "KvHtmlDocument.h"

#include <string>
#include <string_view>

namespace KvMailPreview {

// The policy the preview page declares: pictures, sounds, styles and fonts from local files and inline data
// only; no scripts, frames, plug-ins, form posts or remote loads.
extern const char* const kContentSecurityPolicy;

// A page that shows the text as it is: line breaks kept, angle brackets and ampersands as text.
std::string PlainTextAsHtml(std::string_view text);

// Whether an HTML text shows anything: text other than blanks outside its head, styles and scripts, or a picture.
bool ShowsSomething(std::string_view html);

// Removes what could run or reload on its own (scripts, event attributes, script addresses, refresh and base
// elements, the mail's own charset and policy declarations), frames and plug-ins, and the elements a browser
// could read otherwise than the parser did (noscript, template, SVG, MathML), each with its content; declares UTF-8
// and the policy at the head's start. The page is then written from the cleaned tree.
void MakePreviewSafe(THtmlDocument& document);

}  // namespace KvMailPreview
