// Stands in for the database pack's connection component: provider name, specific options, open and direct execution.
#pragma once

#include "LiteConnection.h"

#include <string>
#include <vector>

class TUniConnection {
public:
    std::string ProviderName;                  // only "SQLite" is known
    std::vector<std::string> SpecificOptions;  // "ClientLibrary=<file>", "USEUnicode=True"
    std::string Database;
    std::string Password;

    void Open();   // raises the provider's errors; nothing happens when already open
    void Close();
    bool Connected() const { return lite_.Connected(); }

    bool ExecuteDirect(const std::string& sql) { return Lite().ExecuteDirect(sql); }
    bool ExecuteDirect(const std::string& sql, const std::vector<SqlValue>& params)
    {
        return Lite().ExecuteDirect(sql, params);
    }

    // The provider's connection, for queries and direct calls.
    TLiteConnection& Lite() { return lite_; }

private:
    std::string Option(const std::string& name) const;
    TLiteConnection lite_;
};
