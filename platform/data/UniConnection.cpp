/*
 * Opens the SQLite provider from the component's settings. Open does nothing when already
 * connected, refuses any provider but SQLite, then copies the ClientLibrary and USEUnicode
 * options, Database and Password into the provider connection and connects it.
 */
#include "UniConnection.h"

#include <algorithm>
#include <cctype>

namespace {
bool SameText(const std::string& a, const std::string& b)
{
    // Equal length first, then byte by byte ignoring ASCII case; bytes go to tolower as unsigned,
    // as it requires.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

std::string TUniConnection::Option(const std::string& name) const
{
    for (const std::string& option : SpecificOptions) {
        auto eq = option.find('=');
        // The first entry whose part before '=' matches wins; entries without '=' are skipped, and
        // no match gives an empty value.
        if (eq != std::string::npos && SameText(option.substr(0, eq), name)) return option.substr(eq + 1);
    }
    return {};
}

void TUniConnection::Open()
{
    if (lite_.Connected()) return;
    if (!SameText(ProviderName, "SQLite")) throw Exception("Provider \"" + ProviderName + "\" is not supported");
    lite_.ClientLibrary = Option("ClientLibrary");
    // Only the value True, in any case, turns Unicode on; a missing option gives an empty value
    // and so turns it off.
    lite_.UseUnicode = SameText(Option("USEUnicode"), "True");
    lite_.Database = Database;
    lite_.Password = Password;
    lite_.Connect();
}

void TUniConnection::Close() { lite_.Disconnect(); }
