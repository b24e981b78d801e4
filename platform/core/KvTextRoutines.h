// The small text scanners that units of every subsystem repeat (mail engines, skin routines, common routines of the
// pages). Byte strings, 1-based positions as the callers count them; one function per distinct edge rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// Position of the first sub in text at or after offset; 0 when either is empty, offset is below 1, or the rest of
// the text from offset is shorter than sub.
std::size_t PosFrom(std::string_view sub, std::string_view text, std::size_t offset);

// The text between the first start marker and the first end marker after it. Empty when the start marker is absent
// or empty, or no end marker follows (an empty end marker never follows).
std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker);

// As TextBetween, except that an empty end marker takes the rest of the text after the start marker.
std::string TextBetweenOrRest(std::string_view text, std::string_view startMarker, std::string_view endMarker);

// Only when both marker and terminator occur in the text: the bytes after the first marker up to, not including,
// the next occurrence of the terminator's first byte; the rest of the text when that byte does not follow.
std::string TextAfter(std::string_view text, std::string_view marker, std::string_view terminator);

// Copy of source with the first (or every) occurrence of pattern replaced. Matches never overlap; the scan goes
// on after the matched text. ignoreCase matches ASCII letters regardless of case. An empty pattern returns source.
std::string ReplaceText(std::string_view source, std::string_view pattern, std::string_view replacement,
                        bool ignoreCase, bool replaceAll);

enum : unsigned { kReplaceAll = 1, kReplaceIgnoreCase = 2 };
// ReplaceText driven by a flag set: bit 0 = replace all, bit 1 = ignore case.
std::string ReplaceTextFlags(std::string_view source, std::string_view pattern, std::string_view replacement,
                             unsigned flags);

// The index-th field (1-based) of text split at every occurrence of separator (ASCII letters of the separator match
// regardless of case). Empty fields count. Empty when index is below 1 or beyond the last field. An empty
// separator leaves the whole text as the one field.
std::string GetToken(std::string_view text, std::size_t index, std::string_view separator);

// Each byte as two upper-case hexadecimal digits, high nibble first.
std::string BytesToHex(std::string_view bytes);

// ASCII-only helpers the scanners above share with their callers.
bool SameTextAscii(std::string_view a, std::string_view b);
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);
// Removes bytes up to and including blank (control characters and space) from both ends, as the class library's
// Trim does.
std::string_view TrimBlanks(std::string_view text);

}  // namespace kv
