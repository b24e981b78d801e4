// A connection on a test's copy of the ready-made database, opened as the data module opens it, and what a query on
// the engine's connection reads as texts. Link kvplatform_data.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "KvTestDatabase.h"
#include "UniConnection.h"

namespace kvtest {

// Opens the connection on the folder's database with the folder's engine and the build's key.
inline void OpenDatabase(TUniConnection& db, const DatabaseFolder& folder)
{
    db.ProviderName = "SQLite";
    db.SpecificOptions = {"ClientLibrary=" + folder.Engine(), "USEUnicode=True"};
    db.Database = folder.Database();
    db.Password = DatabaseKey();
    db.Open();
}

// Connects the engine's own connection (another program's, beside the data module's) to the folder's database,
// under the build's key unless another is given.
inline void ConnectDirect(TLiteConnection& c, const DatabaseFolder& folder, const std::string& key = DatabaseKey())
{
    c.ClientLibrary = folder.Engine();
    c.Database = folder.Database();
    c.Password = key;
    c.Connect();
}

// A value as text: texts and whole numbers as they are, reals by std::to_string, blobs by their bytes, NULL as
// "<null>".
inline std::string SqlText(const SqlValue& v)
{
    if (auto s = std::get_if<std::string>(&v))
        return *s;
    if (auto i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (auto d = std::get_if<double>(&v))
        return std::to_string(*d);
    if (auto b = std::get_if<SqlBlob>(&v))
        return b->bytes;
    return "<null>";
}

// Every row a query reads, each value as SqlText.
inline std::vector<std::vector<std::string>> QueryRows(TLiteConnection& c, const std::string& sql)
{
    std::vector<std::vector<std::string>> rows;
    TLiteStatement s(c, sql);
    while (s.Step()) {
        std::vector<std::string> row;
        for (int i = 0; i < s.ColumnCount(); ++i)
            row.push_back(SqlText(s.Column(i)));
        rows.push_back(row);
    }
    return rows;
}

}  // namespace kvtest
