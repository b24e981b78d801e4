// A connection on a test's copy of the ready-made database, opened as the data module opens it. Link kvplatform_data.
#pragma once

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

}  // namespace kvtest
