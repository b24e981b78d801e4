// Stands in for the data-set framework's fields: typed access to one column of a data set's current row.
#pragma once

#include "DateTime.h"
#include "Exception.h"
#include "LiteConnection.h"

#include <cstdint>
#include <optional>
#include <string>

class TDataSet;

// An error of the data-set layer (a closed data set, a field not found, a row not in edit mode, ...).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// Date-time values live in the database as the text "YYYY-MM-DD HH:MM:SS".
std::string DateTimeToSqlText(kv::TDateTime value);
// Reads "YYYY-MM-DD", optionally followed by a blank or 'T' and "HH:MM" or "HH:MM:SS" (milliseconds after a '.'
// are kept); false when the text is no valid date.
bool SqlTextToDateTime(const std::string& text, kv::TDateTime& value);

// The kind of a field, from the column's declared type; ftUnknown for expressions, which keep what they read.
enum TFieldType { ftUnknown, ftString, ftInteger, ftFloat, ftBoolean, ftDateTime, ftBlob };

TFieldType FieldTypeOfDeclaration(const std::string& declaredType);

struct TFieldDef {
    std::string Name;    // as the statement names the column
    TFieldType DataType = ftUnknown;
    std::string Table;   // the table the column comes from; empty for expressions
    std::string Origin;  // the column's name in that table
    bool operator==(const TFieldDef&) const = default;
};

// One column of the data set. Reading gives the current row's value (NULL reads as "", 0, false); writing needs
// the data set in edit or insert mode and converts the value to the field's kind.
class TField {
public:
    TField(TDataSet& dataSet, int index, const TFieldDef& def) : dataSet_(dataSet), index_(index), def_(def) {}
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const std::string& FieldName() const { return def_.Name; }
    TFieldType DataType() const { return def_.DataType; }
    const std::string& Origin() const { return def_.Origin; }
    int Index() const { return index_; }
    TDataSet& DataSet() const { return dataSet_; }

    SqlValue Value() const;
    bool IsNull() const;
    std::string AsString() const;
    std::int64_t AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    kv::TDateTime AsDateTime() const;
    // The text of this field in another row (1-based, in the data set's order), for a grid.
    std::string AsStringAt(int recNo) const;

    void SetValue(const SqlValue& value);
    void SetAsString(const std::string& value);
    void SetAsInteger(std::int64_t value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(kv::TDateTime value);
    void Clear();

private:
    std::string TextOf(const SqlValue& value) const;
    void Store(SqlValue value);
    [[noreturn]] void InvalidConversion(const char* kind) const;

    TDataSet& dataSet_;
    int index_;
    TFieldDef def_;
};

// Order of two values as filters and Locate compare them: numbers by value (a text that is a number counts as
// one), texts byte by byte; two NULLs are equal. No answer when only one side is NULL.
std::optional<int> CompareSqlValues(const SqlValue& a, const SqlValue& b);
