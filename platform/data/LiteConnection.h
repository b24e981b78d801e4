// Stands in for the database pack's SQLite provider: the engine library loaded by file name, the keyed open,
// direct execution of one statement, and the engine's errors.
#pragma once

#include "Exception.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// An error of the engine: its result code and its last error message. The message a user reads says in Chinese
// what happened to the data file and what the user can do, with the engine's English text after it in brackets.
class ESQLiteError : public Exception {
public:
    ESQLiteError(int errorCode, const std::string& detail);
    int ErrorCode() const { return errorCode_; }
    // The engine's own English text.
    const std::string& Detail() const { return detail_; }

    // What the code says of the file: it cannot be opened or written (missing, no right, disk full), another
    // process holds it, or anything else (not a database, damaged, a statement it makes fail or run too long).
    enum TKind { FileNotUsable, FileInUse, FileDamaged };
    TKind Kind() const;

private:
    int errorCode_;
    std::string detail_;
};

struct SqlBlob {
    std::string bytes;
    bool operator==(const SqlBlob&) const = default;
};
// A value crossing into or out of SQL: NULL, integer, floating point, text (UTF-8) or blob.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, SqlBlob>;

// The engine's entry points, bound by name when the library is loaded.
struct TSQLiteApi {
    int (*open_v2)(const char*, sqlite3**, int, const char*);
    int (*close)(sqlite3*);
    const char* (*errmsg)(sqlite3*);
    int (*errcode)(sqlite3*);
    int (*extended_errcode)(sqlite3*);
    int (*prepare_v2)(sqlite3*, const char*, int, sqlite3_stmt**, const char**);
    int (*step)(sqlite3_stmt*);
    int (*reset)(sqlite3_stmt*);
    int (*finalize)(sqlite3_stmt*);
    int (*clear_bindings)(sqlite3_stmt*);
    int (*busy_timeout)(sqlite3*, int);
    int (*key)(sqlite3*, const void*, int);
    int (*rekey)(sqlite3*, const void*, int);
    int (*bind_parameter_count)(sqlite3_stmt*);
    int (*bind_parameter_index)(sqlite3_stmt*, const char*);
    const char* (*bind_parameter_name)(sqlite3_stmt*, int);
    int (*bind_null)(sqlite3_stmt*, int);
    int (*bind_int64)(sqlite3_stmt*, int, std::int64_t);
    int (*bind_double)(sqlite3_stmt*, int, double);
    int (*bind_text)(sqlite3_stmt*, int, const char*, int, void (*)(void*));
    int (*bind_blob)(sqlite3_stmt*, int, const void*, int, void (*)(void*));
    int (*column_count)(sqlite3_stmt*);
    const char* (*column_name)(sqlite3_stmt*, int);
    const char* (*column_decltype)(sqlite3_stmt*, int);
    int (*column_type)(sqlite3_stmt*, int);
    std::int64_t (*column_int64)(sqlite3_stmt*, int);
    double (*column_double)(sqlite3_stmt*, int);
    const unsigned char* (*column_text)(sqlite3_stmt*, int);
    const void* (*column_blob)(sqlite3_stmt*, int);
    int (*column_bytes)(sqlite3_stmt*, int);
    const char* (*column_table_name)(sqlite3_stmt*, int);
    const char* (*column_origin_name)(sqlite3_stmt*, int);
    std::int64_t (*last_insert_rowid)(sqlite3*);
    int (*changes)(sqlite3*);
    const char* (*libversion)();
    int (*get_autocommit)(sqlite3*);
    void (*progress_handler)(sqlite3*, int, int (*)(void*), void*);
    int (*limit)(sqlite3*, int, int);
};

class TLiteConnection;

// One prepared statement, finalized when the object goes. Values are bound by position (1-based) or by name.
class TLiteStatement {
public:
    TLiteStatement(TLiteConnection& connection, const std::string& sql);
    ~TLiteStatement();
    TLiteStatement(const TLiteStatement&) = delete;
    TLiteStatement& operator=(const TLiteStatement&) = delete;

    void Bind(int index, const SqlValue& value);
    void Bind(const std::string& name, const SqlValue& value);  // name with its ':' ; unknown names are an error
    void BindAll(const std::vector<SqlValue>& values);          // positions 1..n
    int ParameterCount() const;
    std::string ParameterName(int index) const;

    // Steps once: true while a row is ready, false when done; engine errors raise ESQLiteError.
    bool Step();
    void Reset();

    int ColumnCount() const;
    std::string ColumnName(int index) const;
    std::string ColumnDeclType(int index) const;  // empty for expressions
    std::string ColumnTable(int index) const;     // empty for expressions
    std::string ColumnOrigin(int index) const;    // empty for expressions
    SqlValue Column(int index) const;

    sqlite3_stmt* Handle() const { return stmt_; }

private:
    TLiteConnection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
};

class TLiteConnection {
public:
    TLiteConnection() = default;
    ~TLiteConnection();
    TLiteConnection(const TLiteConnection&) = delete;
    TLiteConnection& operator=(const TLiteConnection&) = delete;

    std::string ClientLibrary;  // full file name of the engine library
    std::string Database;       // full file name of an existing database; it is never created
    std::string Password;       // the key; never shown
    bool UseUnicode = true;

    // Opens the database read-write, keyed when Password is set, in the cipher settings of SQLCipher 3 that the
    // database files have always been written in. A missing file raises "数据库文件不存在：" and its name; an engine
    // library that cannot be loaded says so in Chinese, "Cannot load client DLL: " and its name in brackets.
    void Connect();
    void Disconnect();
    bool Connected() const { return db_ != nullptr; }

    // Bounds of the work and the values of the statements run while they are set, for statements over a file
    // that may have been planted (views, values): past `steps` thousands of the engine's instructions, counted
    // over every statement from the setting on, a statement fails as interrupted; a text or blob longer than
    // `maxLength` bytes fails as too big. Set before Connect, they bound the keyed open too. ClearBounds lifts them.
    void SetBounds(std::int64_t steps, int maxLength);
    void ClearBounds();

    bool ExecuteDirect(const std::string& sql);
    // The same with bound values in place of the statement's parameters, by position.
    bool ExecuteDirect(const std::string& sql, const std::vector<SqlValue>& params);
    bool CheckSQL(const std::string& sql, std::string& error);
    bool ChangeKey(const std::string& newKey);
    [[noreturn]] void RaiseSQLiteError(int errorCode);

    std::int64_t LastInsertRowId() const;
    int Changes() const;
    sqlite3* Handle() const { return db_; }
    bool UTF8() const { return utf8_; }

    // The bound entry points; valid while a connection is open.
    static const TSQLiteApi& Api();
    // Process-wide state of the provider, for diagnostics and tests.
    static int UsersCount();
    static std::string LoadedLibraryName();

private:
    void RequireOpen() const;
    void RunPragma(const std::string& sql);
    void ApplyBounds();
    static int CountStep(void* connection);

    sqlite3* db_ = nullptr;
    bool utf8_ = false;
    std::int64_t boundSteps_ = 0;  // 0: no bounds
    int boundLength_ = 0;
    int savedLength_ = -1;         // the engine's length limit before the bounds
    std::int64_t stepsTaken_ = 0;
};
