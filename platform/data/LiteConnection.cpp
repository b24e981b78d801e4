#include "LiteConnection.h"

#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Process-wide state of the provider, guarded by the engine lock.
struct EngineState {
    // The lock guards loadedName, handle and users; Connect, Disconnect and the static queries
    // take it.
    std::mutex lock;
    // This default name holds until a connection names another ClientLibrary while no connection
    // is open.
    std::string loadedName = "libsqlite3.so";
    void* handle = nullptr;
    // The table is value-initialised, so all entry points are null until LoadLibrary fills it;
    // UnloadLibrary resets it the same way.
    TSQLiteApi api{};
    // Connected TLiteConnection objects; the library is swapped only while this is zero.
    int users = 0;
};

EngineState& Engine()
{
    // A function-local static is built on first use, and C++ makes that first initialisation
    // thread-safe.
    static EngineState state;
    return state;
}

template <typename Fn>
bool BindEntry(void* handle, const char* name, Fn& target)
{
    // dlsym returns void*; the result is cast to the exact function-pointer type of the table
    // slot.
    target = reinterpret_cast<Fn>(dlsym(handle, name));
    return target != nullptr;
}

bool BindEntryPoints(void* h, TSQLiteApi& a)
{
    // && stops at the first missing symbol, so a library lacking any one of these, the key and
    // rekey functions included, is rejected as a whole.
    return BindEntry(h, "sqlite3_open_v2", a.open_v2) && BindEntry(h, "sqlite3_close", a.close) &&
           BindEntry(h, "sqlite3_errmsg", a.errmsg) && BindEntry(h, "sqlite3_errcode", a.errcode) &&
           BindEntry(h, "sqlite3_extended_errcode", a.extended_errcode) &&
           BindEntry(h, "sqlite3_prepare_v2", a.prepare_v2) && BindEntry(h, "sqlite3_step", a.step) &&
           BindEntry(h, "sqlite3_reset", a.reset) && BindEntry(h, "sqlite3_finalize", a.finalize) &&
           BindEntry(h, "sqlite3_clear_bindings", a.clear_bindings) &&
           BindEntry(h, "sqlite3_busy_timeout", a.busy_timeout) && BindEntry(h, "sqlite3_key", a.key) &&
           BindEntry(h, "sqlite3_rekey", a.rekey) &&
           BindEntry(h, "sqlite3_bind_parameter_count", a.bind_parameter_count) &&
           BindEntry(h, "sqlite3_bind_parameter_index", a.bind_parameter_index) &&
           BindEntry(h, "sqlite3_bind_parameter_name", a.bind_parameter_name) &&
           BindEntry(h, "sqlite3_bind_null", a.bind_null) && BindEntry(h, "sqlite3_bind_int64", a.bind_int64) &&
           BindEntry(h, "sqlite3_bind_double", a.bind_double) && BindEntry(h, "sqlite3_bind_text", a.bind_text) &&
           BindEntry(h, "sqlite3_bind_blob", a.bind_blob) && BindEntry(h, "sqlite3_column_count", a.column_count) &&
           BindEntry(h, "sqlite3_column_name", a.column_name) &&
           BindEntry(h, "sqlite3_column_decltype", a.column_decltype) &&
           BindEntry(h, "sqlite3_column_type", a.column_type) &&
           BindEntry(h, "sqlite3_column_int64", a.column_int64) &&
           BindEntry(h, "sqlite3_column_double", a.column_double) &&
           BindEntry(h, "sqlite3_column_text", a.column_text) && BindEntry(h, "sqlite3_column_blob", a.column_blob) &&
           BindEntry(h, "sqlite3_column_bytes", a.column_bytes) &&
           BindEntry(h, "sqlite3_column_table_name", a.column_table_name) &&
           BindEntry(h, "sqlite3_column_origin_name", a.column_origin_name) &&
           BindEntry(h, "sqlite3_last_insert_rowid", a.last_insert_rowid) &&
           BindEntry(h, "sqlite3_changes", a.changes) && BindEntry(h, "sqlite3_libversion", a.libversion) &&
           BindEntry(h, "sqlite3_get_autocommit", a.get_autocommit) &&
           BindEntry(h, "sqlite3_progress_handler", a.progress_handler) && BindEntry(h, "sqlite3_limit", a.limit);
}

// Called with the engine lock held.
void UnloadLibrary(EngineState& e)
{
    if (e.handle) dlclose(e.handle);
    e.handle = nullptr;
    e.api = TSQLiteApi{};
}

// What a user reads when the engine library is missing or unusable, the provider's own words after it.
Exception LibraryNotLoaded(const std::string& file)
{
    return Exception("无法加载数据库引擎，程序文件缺失或已损坏，请重新安装本程序（Cannot load client DLL: " + file +
                     "）");
}

// Called with the engine lock held.
void LoadLibrary(EngineState& e)
{
    // RTLD_NOW resolves every symbol at load time, so a broken library fails here instead of at a
    // later call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = dlopen(e.loadedName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw LibraryNotLoaded(e.loadedName);
    // Binding goes into a local table first, so a failed bind leaves the shared state untouched.
    TSQLiteApi api{};
    if (!BindEntryPoints(handle, api)) {
        dlclose(handle);
        throw LibraryNotLoaded(e.loadedName);
    }
    e.handle = handle;
    e.api = api;
}

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// What a user reads for the engine's result code: what happened to the file, that the operation was not done, and
// what the user can do about it.
std::string ChineseText(int errorCode)
{
    // Extended result codes carry the primary code in the low byte: SQLITE_IOERR_READ (266) & 0xFF
    // gives 10, SQLITE_IOERR, so it gets the I/O text.
    switch (errorCode & 0xFF) {
    case SQLITE_CANTOPEN:
        return "无法打开数据库文件：文件不存在、没有读写权限或磁盘已满，请检查该文件和磁盘后再试";
    case SQLITE_PERM:
        return "没有权限读写数据库文件，操作未完成，请检查该文件的读写权限后再试";
    case SQLITE_READONLY:
        return "数据库文件是只读的或没有写入权限，数据未能保存，请检查该文件的读写权限后再试";
    case SQLITE_IOERR:
        return "读写数据库文件时出错，操作未完成，请检查磁盘是否已满或已损坏后再试";
    case SQLITE_FULL:
        return "磁盘已满或数据库文件已达到大小上限，操作未完成，请腾出磁盘空间后再试";
    case SQLITE_NOMEM:
        return "内存不足，数据库操作未完成，请关闭其他程序后再试";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "数据库文件正被其他程序使用，操作未完成，请关闭使用它的其他程序或稍后再试";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "数据库文件已损坏，或不是本程序的数据库，操作未完成，"
               "请退出程序，用备份的数据库文件替换它后重新启动";
    case SQLITE_CONSTRAINT:
        return "数据不完整或与已有的记录冲突，操作未完成";
    case SQLITE_INTERRUPT:
        return "数据库操作用时过长，已被中止";
    case SQLITE_TOOBIG:
        return "数据太大，数据库无法处理";
    default:
        return "数据库操作失败";
    }
}

}  // namespace

// The message is the user text followed by the engine's own detail in full-width parentheses.
ESQLiteError::ESQLiteError(int errorCode, const std::string& detail)
    : Exception(ChineseText(errorCode) + "（" + detail + "）"), errorCode_(errorCode), detail_(detail)
{
}

ESQLiteError::TKind ESQLiteError::Kind() const
{
    // This uses the same low-byte grouping as ChineseText; constraint, corruption, interrupt and
    // any unlisted code all count as FileDamaged.
    switch (errorCode_ & 0xFF) {
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
        return FileNotUsable;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FileInUse;
    default:
        return FileDamaged;
    }
}

// ---- TLiteStatement ----

TLiteStatement::TLiteStatement(TLiteConnection& connection, const std::string& sql) : connection_(connection)
{
    const TSQLiteApi& api = TLiteConnection::Api();
    // Length -1 reads the SQL up to its NUL; a null tail pointer means only the first statement in
    // the text is compiled.
    int rc = api.prepare_v2(connection.Handle(), sql.c_str(), -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // RaiseSQLiteError always throws, so stmt_ stays null for the destructor and the check
        // below is reached only on success.
        stmt_ = nullptr;
        connection.RaiseSQLiteError(rc);
    }
    // prepare_v2 can succeed without a statement, for example on empty or comment-only SQL; that
    // case is refused here.
    if (!stmt_) throw Exception("Could not prepare SQL statement");
}

TLiteStatement::~TLiteStatement()
{
    if (stmt_) TLiteConnection::Api().finalize(stmt_);
}

void TLiteStatement::Bind(int index, const SqlValue& value)
{
    const TSQLiteApi& api = TLiteConnection::Api();
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        rc = api.bind_null(stmt_, index);
    } else if (auto i = std::get_if<std::int64_t>(&value)) {
        rc = api.bind_int64(stmt_, index, *i);
    } else if (auto d = std::get_if<double>(&value)) {
        rc = api.bind_double(stmt_, index, *d);
    } else if (auto s = std::get_if<std::string>(&value)) {
        // SQLITE_TRANSIENT makes the engine copy the bytes, so the SqlValue may die right after
        // Bind; sizes are narrowed to int for the API.
        rc = api.bind_text(stmt_, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else if (auto b = std::get_if<SqlBlob>(&value)) {
        rc = api.bind_blob(stmt_, index, b->bytes.data(), static_cast<int>(b->bytes.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) connection_.RaiseSQLiteError(rc);
}

void TLiteStatement::Bind(const std::string& name, const SqlValue& value)
{
    // The name must carry its prefix as written in the SQL, such as ":id"; the engine returns 0
    // for an unknown name.
    int index = TLiteConnection::Api().bind_parameter_index(stmt_, name.c_str());
    if (index == 0) throw Exception("Parameter '" + name + "' not found");
    Bind(index, value);
}

void TLiteStatement::BindAll(const std::vector<SqlValue>& values)
{
    // The value count must equal the statement's parameter count exactly; values bind to positions
    // 1..n in order.
    if (static_cast<int>(values.size()) != ParameterCount())
        throw Exception("Wrong number of parameters: " + std::to_string(values.size()) + " given, " +
                        std::to_string(ParameterCount()) + " expected");
    for (std::size_t i = 0; i < values.size(); ++i) Bind(static_cast<int>(i + 1), values[i]);
}

int TLiteStatement::ParameterCount() const { return TLiteConnection::Api().bind_parameter_count(stmt_); }

std::string TLiteStatement::ParameterName(int index) const
{
    return Text(TLiteConnection::Api().bind_parameter_name(stmt_, index));
}

bool TLiteStatement::Step()
{
    // SQLITE_ROW means a row is ready and SQLITE_DONE means the statement has finished; every
    // other code throws, so control never reaches the function's end.
    int rc = TLiteConnection::Api().step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    connection_.RaiseSQLiteError(rc);
}

void TLiteStatement::Reset()
{
    // Reset's return code is ignored, and bound values stay in place because clear_bindings is a
    // separate call.
    TLiteConnection::Api().reset(stmt_);
}

int TLiteStatement::ColumnCount() const { return TLiteConnection::Api().column_count(stmt_); }
std::string TLiteStatement::ColumnName(int index) const { return Text(TLiteConnection::Api().column_name(stmt_, index)); }
std::string TLiteStatement::ColumnDeclType(int index) const
{
    return Text(TLiteConnection::Api().column_decltype(stmt_, index));
}
std::string TLiteStatement::ColumnTable(int index) const
{
    return Text(TLiteConnection::Api().column_table_name(stmt_, index));
}
std::string TLiteStatement::ColumnOrigin(int index) const
{
    return Text(TLiteConnection::Api().column_origin_name(stmt_, index));
}

SqlValue TLiteStatement::Column(int index) const
{
    const TSQLiteApi& api = TLiteConnection::Api();
    // The storage type is asked for first, so each value is read with its matching accessor and
    // not converted by the engine.
    switch (api.column_type(stmt_, index)) {
    case SQLITE_INTEGER:
        return api.column_int64(stmt_, index);
    case SQLITE_FLOAT:
        return api.column_double(stmt_, index);
    case SQLITE_TEXT: {
        const unsigned char* p = api.column_text(stmt_, index);
        // column_bytes is called after column_text so that it reports the length of that text; the
        // length is used because the text may contain NUL bytes.
        int n = api.column_bytes(stmt_, index);
        return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    }
    case SQLITE_BLOB: {
        const void* p = api.column_blob(stmt_, index);
        int n = api.column_bytes(stmt_, index);
        // A zero-length blob can come back as a null pointer, which is read as an empty byte
        // string.
        return SqlBlob{p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string()};
    }
    default:
        // SQLITE_NULL becomes std::monostate.
        return std::monostate{};
    }
}

// ---- TLiteConnection ----

TLiteConnection::~TLiteConnection()
{
    Disconnect();
}

// No lock is taken: the table changes only in Connect, and only while no connection is open.
const TSQLiteApi& TLiteConnection::Api() { return Engine().api; }

int TLiteConnection::UsersCount()
{
    std::lock_guard guard(Engine().lock);
    return Engine().users;
}

std::string TLiteConnection::LoadedLibraryName()
{
    std::lock_guard guard(Engine().lock);
    return Engine().loadedName;
}

void TLiteConnection::Connect()
{
    // A second Connect on an open connection does nothing and adds no user.
    if (db_) return;
    EngineState& e = Engine();
    {
        std::lock_guard guard(e.lock);
        // A different library name is accepted only while no connection is open: the old library
        // is unloaded and the new name is loaded below.
        if (!ClientLibrary.empty() && ClientLibrary != e.loadedName) {
            if (e.users > 0) throw Exception("Connection ClientLibrary differs from already active connections");
            UnloadLibrary(e);
            e.loadedName = ClientLibrary;
        }
        // The user is counted under the same lock as the load, so no other Connect can unload the
        // library before this one is open.
        ++e.users;
        // The first connection loads the library; later ones reuse the handle.
        if (!e.handle) {
            try {
                LoadLibrary(e);
            } catch (...) {
                --e.users;  // a failed load leaves no user behind
                throw;
            }
        }
    }

    sqlite3* db = nullptr;
    try {
        // Without the create flag: a missing file must stay missing, not become an empty database.
        int rc = e.api.open_v2(Database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // open_v2 may hand back a handle even when it fails; keeping it lets the catch block close
        // it.
        db_ = db;
        // A missing file is told apart from other open failures, but only when access() confirms
        // ENOENT; any other cause goes to RaiseSQLiteError.
        if (rc == SQLITE_CANTOPEN && access(Database.c_str(), F_OK) != 0 && errno == ENOENT)
            throw Exception("数据库文件不存在：" + Database);
        if (rc != SQLITE_OK) RaiseSQLiteError(rc);
        ApplyBounds();
        // Lets a locked file be retried for up to 5 milliseconds before SQLITE_BUSY is returned.
        e.api.busy_timeout(db_, 5);
        if (!Password.empty()) {
            if (e.api.key(db_, Password.data(), static_cast<int>(Password.size())) != SQLITE_OK)
                throw Exception("密码错误");
            RunPragma("PRAGMA cipher_compatibility = 3;");
        }
        RunPragma("PRAGMA SYNCHRONOUS=NORMAL;");
        // utf8_ is recorded only once every step has succeeded.
        utf8_ = UseUnicode;
    } catch (...) {
        // The rollback closes the handle, forgets any saved length and returns the user count,
        // leaving the connection as it was before Connect.
        if (db) e.api.close(db);
        db_ = nullptr;
        savedLength_ = -1;
        std::lock_guard guard(e.lock);
        --e.users;
        throw;
    }
}

// The engine calls it every thousand instructions; a non-zero answer interrupts the statement.
constexpr int kInstructionsPerStep = 1000;

int TLiteConnection::CountStep(void* connection)
{
    auto* self = static_cast<TLiteConnection*>(connection);
    // This counts callbacks, not instructions. With boundSteps_ 5 the sixth callback (about 6000
    // instructions) returns 1 and the statement is interrupted with SQLITE_INTERRUPT. The count is
    // reset only in SetBounds, so it adds up across statements.
    return ++self->stepsTaken_ > self->boundSteps_ ? 1 : 0;
}

void TLiteConnection::SetBounds(std::int64_t steps, int maxLength)
{
    boundSteps_ = steps;
    boundLength_ = maxLength;
    stepsTaken_ = 0;
    // Without an open handle the bounds are only remembered; Connect applies them after opening.
    if (db_) ApplyBounds();
}

void TLiteConnection::ApplyBounds()
{
    // A step bound of zero or less means no bounds, and the length limit is then not applied
    // either.
    if (boundSteps_ <= 0) return;
    const TSQLiteApi& api = Api();
    api.progress_handler(db_, kInstructionsPerStep, &TLiteConnection::CountStep, this);
    // sqlite3_limit returns the previous limit. It is saved only the first time, so ClearBounds
    // restores the value from before any bound, not an intermediate one.
    const int previous = api.limit(db_, SQLITE_LIMIT_LENGTH, boundLength_);
    if (savedLength_ < 0) savedLength_ = previous;
}

void TLiteConnection::ClearBounds()
{
    if (db_ && boundSteps_ > 0) {
        Api().progress_handler(db_, 0, nullptr, nullptr);
        if (savedLength_ >= 0) Api().limit(db_, SQLITE_LIMIT_LENGTH, savedLength_);
    }
    boundSteps_ = 0;
    boundLength_ = 0;
    // -1 marks that no original length limit is saved.
    savedLength_ = -1;
}

void TLiteConnection::RunPragma(const std::string& sql)
{
    TLiteStatement pragma(*this, sql);
    while (pragma.Step()) {
    }
}

void TLiteConnection::Disconnect()
{
    if (!db_) return;
    EngineState& e = Engine();
    // The handle is closed before the lock is taken; the lock covers only the shared user count.
    e.api.close(db_);
    db_ = nullptr;
    savedLength_ = -1;
    std::lock_guard guard(e.lock);
    --e.users;
}

void TLiteConnection::RequireOpen() const
{
    if (!db_) throw Exception("未指定任何数据库");
}

bool TLiteConnection::ExecuteDirect(const std::string& sql) { return ExecuteDirect(sql, {}); }

bool TLiteConnection::ExecuteDirect(const std::string& sql, const std::vector<SqlValue>& params)
{
    RequireOpen();
    // Texts are UTF-8 in memory and in the file, so no conversion is needed for the Unicode option.
    TLiteStatement stmt(*this, sql);
    // A statement without parameters and with no values skips binding; otherwise BindAll enforces
    // the exact count.
    if (!params.empty() || stmt.ParameterCount() > 0) stmt.BindAll(params);
    // Only one step runs: success needs SQLITE_DONE at once, and any other code goes to
    // RaiseSQLiteError.
    int rc = Api().step(stmt.Handle());
    if (rc != SQLITE_DONE) RaiseSQLiteError(rc);
    return true;
}

bool TLiteConnection::CheckSQL(const std::string& sql, std::string& error)
{
    if (!db_) {
        error = "未指定任何数据库";
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = Api().prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    // The message is read before finalize, while it still describes this prepare.
    if (rc != SQLITE_OK) error = Text(Api().errmsg(db_));
    if (stmt) Api().finalize(stmt);
    return rc == SQLITE_OK;
}

bool TLiteConnection::ChangeKey(const std::string& newKey)
{
    RequireOpen();
    // Failure shows as false rather than as an exception.
    return Api().rekey(db_, newKey.data(), static_cast<int>(newKey.size())) == SQLITE_OK;
}

void TLiteConnection::RaiseSQLiteError(int errorCode)
{
    // Without a handle there is no engine message, so the detail is just the numeric code.
    std::string message = db_ ? Text(Api().errmsg(db_)) : std::string("SQLite error ") + std::to_string(errorCode);
    throw ESQLiteError(errorCode, message);
}

std::int64_t TLiteConnection::LastInsertRowId() const
{
    // RequireOpen throws when there is no database, so these counters are never asked of a null
    // handle.
    RequireOpen();
    return Api().last_insert_rowid(db_);
}

int TLiteConnection::Changes() const
{
    RequireOpen();
    return Api().changes(db_);
}
