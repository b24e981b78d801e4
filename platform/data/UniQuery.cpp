/*
 * Runs the query's text against the SQLite provider and writes edited rows back. The text lives in
 * TSQLLines, and every change reaches SQLChanged through onChange_; SQLChanged closes the query
 * and renews TParams from the ":name" parameters that ParamNamesOf finds outside literals and
 * comments. InternalFetch reads every row and then asks ResolveUpdateTable for the table to write
 * and the field holding its integer key. InternalInsert, InternalUpdate and InternalDelete build
 * parameterised statements on that table's rowid. When a row's rowid is not known, RowIdOf first
 * finds it by the values the row was read with.
 */
#include "UniQuery.h"

#include "KvTextRoutines.h"

#include <cctype>

namespace {

// Bytes from 0x80 up count as name characters, so a name may hold multi-byte UTF-8 characters.
bool ParamNameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

// Table and column names come from the schema only; quoted so that any name the schema holds is safe.
std::string QuoteName(const std::string& name)
{
    // Each double quote inside is doubled: a"b becomes "a""b".
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Position just past the end of the literal, comment or bracketed name that starts at i, or i when none does.
std::size_t SkipQuoted(const std::string& sql, std::size_t i)
{
    const char c = sql[i];
    const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
    // A line comment ends after its line break, or at the end of the text when it has none.
    if (c == '-' && next == '-') {
        std::size_t end = sql.find('\n', i);
        return end == std::string::npos ? sql.size() : end + 1;
    }
    if (c == '/' && next == '*') {
        // An unclosed block comment runs to the end of the text.
        std::size_t end = sql.find("*/", i + 2);
        return end == std::string::npos ? sql.size() : end + 2;
    }
    // Only the four quoting characters open a quoted span; for a bracket the closer is ']'.
    char close = c == '[' ? ']' : c;
    if (c != '\'' && c != '"' && c != '`' && c != '[') return i;
    for (std::size_t j = i + 1; j < sql.size(); ++j) {
        if (sql[j] != close) continue;
        // Two closing quotes in a row, as in 'it''s', stay inside the literal; a bracketed name
        // has no such doubling and ends at its first ']'.
        if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
            ++j;  // a doubled quote stands for itself
            continue;
        }
        return j + 1;
    }
    // An unclosed literal or name runs to the end of the text, so no parameter is found after it.
    return sql.size();
}

// The ":name" parameters of a text in order of first appearance, outside literals and comments.
std::vector<std::string> ParamNamesOf(const std::string& sql)
{
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < sql.size()) {
        std::size_t skipped = SkipQuoted(sql, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        // A ':' counts only when a name character follows it, so a lone ':' is stepped over.
        if (sql[i] == ':' && i + 1 < sql.size() && ParamNameChar(static_cast<unsigned char>(sql[i + 1]))) {
            std::size_t start = ++i;
            while (i < sql.size() && ParamNameChar(static_cast<unsigned char>(sql[i]))) ++i;
            std::string name = sql.substr(start, i - start);
            bool known = false;
            // Repeats are dropped ignoring ASCII case, keeping the first spelling: ":Id or :ID"
            // gives the single name Id.
            for (const std::string& n : names) known = known || kv::SameTextAscii(n, name);
            if (!known) names.push_back(name);
            continue;
        }
        ++i;
    }
    return names;
}

// Anything but text, NULL included, gives an empty string.
std::string TextOf(const SqlValue& value)
{
    if (auto s = std::get_if<std::string>(&value)) return *s;
    return {};
}

}  // namespace

// ---- TSQLLines ----

void TSQLLines::Changed()
{
    // The hook is set by the owning TUniQuery; without one a change notifies nobody.
    if (onChange_) onChange_();
}

void TSQLLines::Clear()
{
    lines_.clear();
    Changed();
}

void TSQLLines::Add(const std::string& line)
{
    lines_.push_back(line);
    Changed();
}

void TSQLLines::SetText(const std::string& text)
{
    lines_.clear();
    std::size_t start = 0;
    // A '\r' before each break is dropped, so "a\r\nb" gives a and b; a final break adds no empty
    // line, and an empty text gives no lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(line);
        start = end + 1;
    }
    Changed();
}

std::string TSQLLines::Text() const
{
    // Lines are joined with '\n' alone, so text set with CRLF breaks comes back with LF.
    std::string text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines_[i];
    }
    return text;
}

const std::string& TSQLLines::operator[](int index) const
{
    // Reading a line raises no change notice; Set below does.
    if (index < 0 || index >= Count()) throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
    return lines_[static_cast<std::size_t>(index)];
}

void TSQLLines::Set(int index, const std::string& line)
{
    if (index < 0 || index >= Count()) throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
    lines_[static_cast<std::size_t>(index)] = line;
    Changed();
}

// ---- TParams ----

TParam& TParams::Items(int index)
{
    if (index < 0 || index >= Count()) throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

TParam* TParams::FindParam(const std::string& name)
{
    // The first parameter whose name matches ignoring ASCII case; null when none does.
    for (TParam& param : items_)
        if (kv::SameTextAscii(param.Name(), name)) return &param;
    return nullptr;
}

TParam& TParams::ParamByName(const std::string& name)
{
    if (TParam* param = FindParam(name)) return *param;
    throw EDatabaseError("Parameter '" + name + "' not found");
}

void TParams::Renew(const std::vector<std::string>& names)
{
    // The new list follows the new text's order. Values are copied from items_ before it is
    // replaced, so a name in both texts keeps its value, a new name starts as NULL and a dropped
    // name is lost.
    std::vector<TParam> renewed;
    for (const std::string& name : names) {
        renewed.emplace_back(name);
        if (TParam* old = FindParam(name)) renewed.back().SetValue(old->Value());
    }
    items_ = std::move(renewed);
}

// ---- TUniQuery ----

TUniQuery::TUniQuery(TUniConnection& connection) : connection_(connection)
{
    // Every change of SQL reaches SQLChanged through this hook.
    SQL.onChange_ = [this] { SQLChanged(); };
}

// The hook is cleared so that no change of the lines calls back into a query being destroyed.
TUniQuery::~TUniQuery() { SQL.onChange_ = nullptr; }

void TUniQuery::SQLChanged()
{
    // The open rows belong to the old text, so the query is closed before the parameters follow
    // the new text.
    Close();
    params_.Renew(ParamNamesOf(SQL.Text()));
}

TLiteConnection& TUniQuery::Lite()
{
    // The connection opens on first use, and its errors pass to the caller.
    if (!connection_.Connected()) connection_.Open();
    return connection_.Lite();
}

void TUniQuery::BindParams(TLiteStatement& statement)
{
    // The engine's own parameter list drives the binding, not the names ParamNamesOf found; each
    // parameter must be ':name' with a matching TParam.
    const int count = statement.ParameterCount();
    for (int i = 1; i <= count; ++i) {
        const std::string name = statement.ParameterName(i);
        TParam* param = name.size() > 1 && name[0] == ':' ? params_.FindParam(name.substr(1)) : nullptr;
        // A parameter without a name is reported as '?'; names starting with another sign fail
        // too, as they lack the ':'.
        if (!param) throw EDatabaseError("Parameter '" + (name.empty() ? "?" : name) + "' not found");
        statement.Bind(i, param->Value());
    }
}

void TUniQuery::ExecSQL()
{
    // The statement is stepped to its end for its effect and finalized when it leaves scope; any
    // rows it returns are dropped.
    TLiteStatement statement(Lite(), SQL.Text());
    BindParams(statement);
    while (statement.Step()) {
    }
}

void TUniQuery::InternalFetch(std::vector<TFieldDef>& defs, std::vector<TRecordData>& rows)
{
    TLiteConnection& lite = Lite();
    {
        TLiteStatement statement(lite, SQL.Text());
        BindParams(statement);
        const int count = statement.ColumnCount();
        // A text that returns no columns, such as an UPDATE, is refused before any step, so it is
        // prepared but never run.
        if (count == 0) throw EDatabaseError("SQL statement doesn't return rows");
        for (int i = 0; i < count; ++i)
            defs.push_back({statement.ColumnName(i), FieldTypeOfDeclaration(statement.ColumnDeclType(i)),
                            statement.ColumnTable(i), statement.ColumnOrigin(i)});
        while (statement.Step()) {
            TRecordData row;
            row.values.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) row.values.push_back(statement.Column(i));
            rows.push_back(std::move(row));
        }
    }  // the statement is finalized here: nothing stays open on the connection
    target_ = ResolveUpdateTable(defs);
    if (target_.keyField < 0) return;
    // A row whose key field holds an integer takes it as its rowid; the other rows keep none and
    // are found later by their values in RowIdOf.
    for (TRecordData& row : rows)
        if (auto id = std::get_if<std::int64_t>(&row.values[static_cast<std::size_t>(target_.keyField)]))
            row.rowid = *id;
}

TUniQuery::TUpdateTable TUniQuery::ResolveUpdateTable(const std::vector<TFieldDef>& defs)
{
    TUpdateTable table;
    // The target is the table of the first column that has one; expressions are passed over.
    for (const TFieldDef& def : defs) {
        if (def.Table.empty()) continue;
        table.name = def.Table;
        break;
    }
    if (table.name.empty()) return table;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        // Only columns of that table that have an origin column are writable, one field per
        // column. A column read twice keeps its first field, and columns of other joined tables
        // are left out.
        if (!kv::SameTextAscii(defs[i].Table, table.name) || defs[i].Origin.empty()) continue;
        bool seen = false;
        for (std::size_t f : table.fields) seen = seen || kv::SameTextAscii(defs[f].Origin, defs[i].Origin);
        if (!seen) table.fields.push_back(i);
    }

    // A lone INTEGER PRIMARY KEY is the row identity itself.
    TLiteStatement info(Lite(), "PRAGMA table_info(" + QuoteName(table.name) + ")");
    std::string keyName;
    int keyColumns = 0;
    bool integerKey = false;
    while (info.Step()) {
        // table_info rows hold cid, name, type, notnull, dflt_value and pk; pk is the column's
        // place in the primary key, and 0 when the column is not part of it.
        const SqlValue pk = info.Column(5);
        if (!std::holds_alternative<std::int64_t>(pk) || std::get<std::int64_t>(pk) == 0) continue;
        ++keyColumns;
        keyName = TextOf(info.Column(1));
        // Only the declared type INTEGER, in any case, makes a lone key column the rowid; INT or
        // BIGINT do not.
        integerKey = kv::SameTextAscii(TextOf(info.Column(2)), "INTEGER");
    }
    // A key of several columns, or one not declared INTEGER, leaves keyField at -1, and rows are
    // then found by their values.
    if (keyColumns != 1 || !integerKey) return table;
    for (std::size_t f : table.fields)
        if (kv::SameTextAscii(defs[f].Origin, keyName)) table.keyField = static_cast<int>(f);
    return table;
}

void TUniQuery::RequireUpdateTable() const
{
    // A query with no writable column of a table cannot be posted to.
    if (target_.name.empty() || target_.fields.empty()) throw EDatabaseError("Table for updating is not defined");
}

// modified is indexed by field; the result keeps the target's field order and leaves out fields of
// other tables.
std::vector<std::size_t> TUniQuery::ModifiedColumns(const std::vector<bool>& modified) const
{
    std::vector<std::size_t> columns;
    for (std::size_t f : target_.fields)
        if (modified[f]) columns.push_back(f);
    return columns;
}

void TUniQuery::RunWrite(TStatementType type, const std::string& sql, const std::vector<SqlValue>& values)
{
    if (BeforeUpdateExecute) {
        // The handler is copied before the call, so it may reassign BeforeUpdateExecute while it
        // runs.
        auto handler = BeforeUpdateExecute;
        handler(*this, type);
    }
    Lite().ExecuteDirect(sql, values);
}

// A row read without its key is found by the values it was read with.
std::int64_t TUniQuery::RowIdOf(const TRecordData& row, const std::string& failure)
{
    // A rowid known from the fetch or from an earlier write is used as it is.
    if (row.rowid) return *row.rowid;
    const std::vector<TFieldDef>& defs = FieldDefs();
    std::string sql = "select rowid from " + QuoteName(target_.name) + " where ";
    std::vector<SqlValue> values;
    for (std::size_t f : target_.fields) {
        if (!values.empty()) sql += " and ";
        // 'is ?' matches NULL to NULL where '=' would not. A row read as (Ann, NULL) gives select
        // rowid from "t" where "name" is ? and "note" is ? limit 1.
        sql += QuoteName(defs[f].Origin) + " is ?";
        values.push_back(row.values[f]);
    }
    // With several equal rows, limit 1 takes the first one the engine returns.
    TLiteStatement statement(Lite(), sql + " limit 1");
    statement.BindAll(values);
    // No row with those values means the row was deleted or changed since it was read.
    if (!statement.Step()) throw EDatabaseError(failure);
    return std::get<std::int64_t>(statement.Column(0));
}

void TUniQuery::Reread(TRecordData& row)
{
    const std::vector<TFieldDef>& defs = FieldDefs();
    std::string columns;
    for (std::size_t f : target_.fields) columns += (columns.empty() ? "" : ",") + QuoteName(defs[f].Origin);
    // The stored row is read back by rowid, so defaults, triggers and the engine's conversions
    // show. Fields of other tables keep their values, and a row no longer found keeps what it had.
    TLiteStatement statement(Lite(), "select " + columns + " from " + QuoteName(target_.name) + " where rowid=?");
    // Every caller sets row.rowid before calling.
    statement.Bind(1, *row.rowid);
    if (!statement.Step()) return;
    for (std::size_t i = 0; i < target_.fields.size(); ++i)
        row.values[target_.fields[i]] = statement.Column(static_cast<int>(i));
}

void TUniQuery::InternalInsert(TRecordData& row, const std::vector<bool>& modified)
{
    RequireUpdateTable();
    const std::vector<TFieldDef>& defs = FieldDefs();
    std::string sql = "insert into " + QuoteName(target_.name);
    std::vector<SqlValue> values;
    std::string names, marks;
    // Only modified fields of the table are written. With name and age modified, the text is
    // insert into "t" ("name","age") values (?,?).
    for (std::size_t f : ModifiedColumns(modified)) {
        names += (names.empty() ? "" : ",") + QuoteName(defs[f].Origin);
        marks += marks.empty() ? "?" : ",?";
        values.push_back(row.values[f]);
    }
    // With nothing modified, the row gets the table's defaults.
    sql += values.empty() ? " default values" : " (" + names + ") values (" + marks + ")";
    RunWrite(stInsert, sql, values);
    // The new rowid is read right after the write, before any other statement runs on the
    // connection.
    row.rowid = Lite().LastInsertRowId();
    Reread(row);
}

void TUniQuery::InternalUpdate(const TRecordData& old, TRecordData& row, const std::vector<bool>& modified)
{
    RequireUpdateTable();
    const std::vector<std::size_t> columns = ModifiedColumns(modified);
    // An edit that changed no writable field sends nothing.
    if (columns.empty()) return;
    const std::string failure = "这条记录已被删除或已在别处修改，修改未能保存";
    // The row is found by its values before the edit, as kept in old.
    const std::int64_t rowid = RowIdOf(old, failure);
    const std::vector<TFieldDef>& defs = FieldDefs();
    std::string assignments;
    std::vector<SqlValue> values;
    for (std::size_t f : columns) {
        assignments += (assignments.empty() ? "" : ",") + QuoteName(defs[f].Origin) + "=?";
        values.push_back(row.values[f]);
    }
    // The rowid binds last, to the '?' of the where clause.
    values.emplace_back(std::in_place_type<std::int64_t>, rowid);
    RunWrite(stUpdate, "update " + QuoteName(target_.name) + " set " + assignments + " where rowid=?", values);
    // No changed row means the row went away between finding it and writing it.
    if (Lite().Changes() == 0) throw EDatabaseError(failure);
    row.rowid = rowid;
    const auto key = static_cast<std::size_t>(target_.keyField);
    // Changing the INTEGER PRIMARY KEY moves the rowid: a key 5 set to 9 is updated where rowid=5
    // and read back where rowid=9. A non-integer new value keeps the old rowid.
    if (target_.keyField >= 0 && modified[key]) {
        if (auto id = std::get_if<std::int64_t>(&row.values[key])) row.rowid = *id;
    }
    Reread(row);
}

void TUniQuery::InternalDelete(const TRecordData& row)
{
    RequireUpdateTable();
    const std::string failure = "这条记录已被删除或已在别处修改，未能删除";
    const std::int64_t rowid = RowIdOf(row, failure);
    RunWrite(stDelete, "delete from " + QuoteName(target_.name) + " where rowid=?", {rowid});
    // No deleted row means the row went away after it was found.
    if (Lite().Changes() == 0) throw EDatabaseError(failure);
}
