// Inside Glyphkey: the Wubi table and the two look-ups behind the exports. Hidden from the library's users.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace KvImeCode {

// Flag bits of ConvertToPinyin.
constexpr int kPyWholeSyllables = 1;  // else first letters
constexpr int kPyMarkUnknown = 2;     // "?" for a character without reading
constexpr int kPyKeepSingleBytes = 4; // else only ASCII letters and digits

constexpr int kMaxLength = 2147483647;

// The Wubi code table: lines of 2 GBK bytes followed by the code, split at CR, LF or CR LF.
class TKvWbCodeTable {
public:
    explicit TKvWbCodeTable(std::string_view text);

    // The code of the first line that starts with the 2-byte key, trimmed of bytes up to 20 hex; empty if none.
    std::string FindCode(unsigned char lead, unsigned char trail) const;
    std::size_t LineCount() const { return lines_.size(); }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    std::vector<int> firstLine_;  // by key (lead * 256 + trail): index of the first matching line, -1 for none
};

// A resource carried inside the library, by type and name (matched without regard to case); empty when missing.
std::string_view FindResource(std::string_view type, std::string_view name);

// The table loaded from the "WbRootCode" resource when the library was loaded.
const TKvWbCodeTable& WbTable();

std::string FindWbCode(unsigned char lead, unsigned char trail);
// Wubi codes of a GBK text (initials or whole codes followed by a blank), cut to maxLength bytes.
std::string WbCodes(const TKvWbCodeTable& table, std::string_view text, bool firstLetters, int maxLength);
std::string ConvertToPinyin(std::string_view text, int flags, int maxLength);

}  // namespace KvImeCode
