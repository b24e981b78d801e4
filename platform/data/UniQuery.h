// Stands in for the database pack's query: SQL text in lines with named parameters (":name"), every row read into
// a data set, and rows written back as parameterised INSERT, UPDATE and DELETE on the table's row identity.
#pragma once

#include "DataSet.h"
#include "UniConnection.h"

#include <functional>
#include <string>
#include <vector>

// The statement text as the pages keep it: one entry per line, such as a select line and a condition line
// ("where 1=1") that a page replaces. Every change closes the query and renews its parameters.
class TSQLLines {
public:
    void Clear();
    void Add(const std::string& line);
    void SetText(const std::string& text);  // split at line breaks
    std::string Text() const;               // the lines joined with line breaks
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int index) const;
    void Set(int index, const std::string& line);

private:
    friend class TUniQuery;
    void Changed();

    std::vector<std::string> lines_;
    std::function<void()> onChange_;
};

// A named parameter of the text; its value is bound with its type when the statement runs, NULL until set.
class TParam {
public:
    explicit TParam(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    const SqlValue& Value() const { return value_; }
    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }

    void SetValue(const SqlValue& value) { value_ = value; }
    void SetAsString(const std::string& value) { value_ = value; }
    void SetAsInteger(std::int64_t value) { value_ = value; }
    void SetAsFloat(double value) { value_ = value; }
    void SetAsBoolean(bool value) { value_ = std::int64_t(value ? 1 : 0); }
    void SetAsDateTime(kv::TDateTime value) { value_ = DateTimeToSqlText(value); }
    void SetAsBlob(const std::string& bytes) { value_ = SqlBlob{bytes}; }
    void Clear() { value_ = std::monostate{}; }

private:
    std::string name_;
    SqlValue value_;
};

// The parameters in the order the text names them first; names are matched without regard to case.
class TParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TParam& Items(int index);
    TParam* FindParam(const std::string& name);
    TParam& ParamByName(const std::string& name);

private:
    friend class TUniQuery;
    // The parameters of a new text; values of names that stay are kept.
    void Renew(const std::vector<std::string>& names);

    std::vector<TParam> items_;
};

enum TStatementType { stInsert, stUpdate, stDelete };

class TUniQuery : public TDataSet {
public:
    explicit TUniQuery(TUniConnection& connection);
    ~TUniQuery() override;

    TUniConnection& Connection() const { return connection_; }
    TSQLLines SQL;
    TParams& Params() { return params_; }
    TParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }

    // Runs the text with its parameters for its effect; no rows are kept.
    void ExecSQL();

    // Runs before each INSERT, UPDATE or DELETE that Post and Delete send.
    std::function<void(TDataSet& dataSet, TStatementType type)> BeforeUpdateExecute;

protected:
    void InternalFetch(std::vector<TFieldDef>& defs, std::vector<TRecordData>& rows) override;
    void InternalInsert(TRecordData& row, const std::vector<bool>& modified) override;
    void InternalUpdate(const TRecordData& old, TRecordData& row, const std::vector<bool>& modified) override;
    void InternalDelete(const TRecordData& row) override;

private:
    // The table that Post and Delete write: the table of the first column that has one.
    struct TUpdateTable {
        std::string name;
        std::vector<std::size_t> fields;  // the fields that are columns of it, one per column
        int keyField = -1;                // the field holding its INTEGER PRIMARY KEY (the row identity)
    };

    TLiteConnection& Lite();
    void SQLChanged();
    void BindParams(TLiteStatement& statement);
    TUpdateTable ResolveUpdateTable(const std::vector<TFieldDef>& defs);
    void RequireUpdateTable() const;
    std::vector<std::size_t> ModifiedColumns(const std::vector<bool>& modified) const;
    std::int64_t RowIdOf(const TRecordData& row, const std::string& failure);
    void RunWrite(TStatementType type, const std::string& sql, const std::vector<SqlValue>& values);
    void Reread(TRecordData& row);

    TUniConnection& connection_;
    TParams params_;
    TUpdateTable target_;
};
