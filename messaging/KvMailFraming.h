// Where the header blocks of a received message end and where its close delimiters stand, as mail readers find
// them. GMime skips a line that is no header field and reads on to the blank line; readers end the header block at
// that line, and the rest is body. GMime takes "--b-->" for text; a close delimiter matches by its beginning
// (RFC 2046), and what follows it is epilogue.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KvMailFraming {

// Whether the line (without its line end) can stand in a header block: a field (a name of printable characters
// other than ':' followed by ':', blanks allowed before it as in the obsolete syntax), a continuation (it begins
// with a blank) or an mbox "From " line.
bool IsHeaderLine(std::string_view line);

// The message with its top header block as readers read it: lines that continue no field before the first one are
// dropped, and an empty line goes before the first line that cannot stand in a header block. Nothing when the
// block needs no change.
std::optional<std::string> FrameTopHeaders(std::string_view bytes);

// The message with the header block of every part that follows an open delimiter of one of the boundaries framed
// the same way, and every line that goes on after a close delimiter ("--boundary--") cut there. Nothing when no
// change is needed.
std::optional<std::string> FrameParts(std::string_view bytes, const std::vector<std::string>& boundaries);

}  // namespace KvMailFraming
