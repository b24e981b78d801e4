// Routines that several pages and windows share.
#pragma once

#include <string>

namespace KvCurFuncLibs {
// Pinyin and Wubi initials of a text through the input-code library (UTF-8 in and out).
std::string GetPyInitials(const std::string& text);
std::string GetWbInitials(const std::string& text);
}  // namespace KvCurFuncLibs
