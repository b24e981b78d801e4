// Builds the ready-made keyed database from the committed schema and seed SQL, in SQLCipher 3's cipher settings.
// Usage: kv_mkdb <out.db> <key-file> <initial-password-file> <sql-file>...
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Reads the whole file in binary mode and throws if it cannot be opened.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Keeps the text up to the first CR or LF, so "abc\r\n" gives "abc"; a file with no line break is
// returned whole.
std::string FirstLine(const std::string& path)
{
    std::string text = ReadAll(path);
    auto end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

// Accepts SQLITE_DONE as well as SQLITE_OK so the same check covers both exec calls and the result
// of sqlite3_step.
void Check(sqlite3* db, int rc, const std::string& what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

void Build(const std::string& out, const std::string& key, const std::string& password, char** sqlFiles, int count)
{
    sqlite3* db = nullptr;
    Check(db, sqlite3_open(out.c_str(), &db), "open");
    try {
        Check(db, sqlite3_key(db, key.data(), static_cast<int>(key.size())), "key");
        // The program opens every database in SQLCipher 3's settings, the ones its files have always had.
        Check(db, sqlite3_exec(db, "PRAGMA cipher_compatibility = 3", nullptr, nullptr, nullptr), "cipher settings");
        // The SQL files and the password row share one transaction; any throw before COMMIT leaves
        // it uncommitted when the handle is closed.
        Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
        for (int i = 0; i < count; ++i) {
            char* error = nullptr;
            // Each file runs as one multi-statement script; the error names the file and falls
            // back to "?" when SQLite gives no message.
            if (sqlite3_exec(db, ReadAll(sqlFiles[i]).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
                std::string message = std::string(sqlFiles[i]) + ": " + (error ? error : "?");
                sqlite3_free(error);
                throw std::runtime_error(message);
            }
        }
        sqlite3_stmt* stmt = nullptr;
        Check(db, sqlite3_prepare_v2(db, "INSERT INTO Quillmate (PassWord) VALUES (?)", -1, &stmt, nullptr), "prepare");
        sqlite3_bind_text(stmt, 1, password.data(), static_cast<int>(password.size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        // The step result is kept before finalizing, then checked; a successful insert returns
        // SQLITE_DONE.
        Check(db, rc, "insert password");
        Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::cerr << "usage: kv_mkdb <out.db> <key-file> <initial-password-file> <sql-file>...\n";
        return 2;
    }
    const std::string out = argv[1];
    // Building into a ".tmp" file and renaming it means the output path only ever receives a
    // finished database.
    const std::string tmp = out + ".tmp";
    try {
        std::filesystem::remove(tmp);
        // The remaining arguments are the SQL files in order, so argc 6 passes two.
        Build(tmp, FirstLine(argv[2]), FirstLine(argv[3]), argv + 4, argc - 4);
        std::filesystem::rename(tmp, out);
    } catch (const std::exception& e) {
        std::filesystem::remove(tmp);
        std::cerr << "kv_mkdb: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
