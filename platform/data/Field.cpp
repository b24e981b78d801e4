/*
 * Converts a data set's stored SQL values to and from the typed views a field offers, and parses
 * and writes the "YYYY-MM-DD HH:MM:SS" text that date-times are stored as. Reads go through the
 * data set's current-row value and convert it by the value's variant type; a text that does not
 * read as the asked kind throws. Writes convert by the field's declared kind (TFieldType) and end
 * in Store, which hands the converted value to the data set. FieldTypeOfDeclaration maps a
 * column's declared type to that kind, and CompareSqlValues orders values for filters and Locate.
 */
#include "Field.h"

#include "DataSet.h"
#include "KvTextRoutines.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

std::string Trimmed(const std::string& s) { return std::string(kv::TrimBlanks(s)); }

// The refusal of a text that is not a value of the kind named ("整数值", "日期时间", ...).
Exception NotValid(const std::string& text, const char* kind) { return Exception("“" + text + "”不是有效的" + kind); }

std::optional<std::int64_t> ParseInteger(const std::string& text)
{
    std::string t = Trimmed(text);
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    // std::from_chars accepts a leading '-' but not a '+', so the '+' is stepped over by hand.
    if (begin < end && *begin == '+') ++begin;
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole trimmed text must be read, so "12abc" fails; begin == end catches "" and a lone
    // "+"; a value too large for int64 comes back as result_out_of_range and also fails.
    if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
    return value;
}

std::optional<double> ParseFloat(const std::string& text)
{
    std::string t = Trimmed(text);
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    if (begin < end && *begin == '+') ++begin;
    double value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // from_chars accepts "inf" and "nan"; isfinite turns them away so that only real numbers pass.
    if (ec != std::errc() || ptr != end || begin == end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Fifteen significant digits and '.' whatever the locale, as the class library writes a float.
std::string FloatText(double value)
{
    char buffer[64];
    // With 15 significant digits 0.1 + 0.2 prints as "0.3" rather than "0.30000000000000004"; if
    // the conversion fails the text is empty.
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

// Halves go to the even neighbour, as the class library rounds.
std::int64_t RoundHalfEven(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

bool IsNumber(const SqlValue& v)
{
    return std::holds_alternative<std::int64_t>(v) || std::holds_alternative<double>(v);
}

double NumberOf(const SqlValue& v)
{
    // An integer is widened to double so that mixed int/float comparisons and reads share one
    // path.
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    return std::get<double>(v);
}

const std::string* BytesOf(const SqlValue& v)
{
    // Text and blob both give their bytes, so callers treat a blob like a text when parsing or
    // comparing.
    if (auto s = std::get_if<std::string>(&v)) return s;
    if (auto b = std::get_if<SqlBlob>(&v)) return &b->bytes;
    return nullptr;
}

// Reads up to maxDigits digits (at least one) into value.
bool Digits(const std::string& s, std::size_t& pos, int maxDigits, int& value)
{
    int count = 0;
    value = 0;
    // maxDigits caps the read: on "20245" with a limit of 4, value becomes 2024 and pos stops at
    // 4.
    while (pos < s.size() && count < maxDigits && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++count;
    }
    return count > 0;
}

bool Expect(const std::string& s, std::size_t& pos, char c)
{
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

// ---- date-time texts ----

std::string DateTimeToSqlText(kv::TDateTime value)
{
    const kv::TDateTimeParts p = kv::DecodeDateTime(value);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buffer;
}

bool SqlTextToDateTime(const std::string& text, kv::TDateTime& value)
{
    const std::string s = Trimmed(text);
    std::size_t pos = 0;
    kv::TDateTimeParts p;
    // pos != 4 demands exactly four year digits, so "24-01-02" fails; month and day may have one
    // or two digits, so "2024-1-5" is accepted.
    if (!Digits(s, pos, 4, p.year) || pos != 4 || !Expect(s, pos, '-') || !Digits(s, pos, 2, p.month) ||
        !Expect(s, pos, '-') || !Digits(s, pos, 2, p.day))
        return false;
    // A date without a time part stands for midnight.
    p.hour = p.minute = p.second = p.msec = 0;
    if (pos < s.size()) {
        if (s[pos] != ' ' && s[pos] != 'T') return false;
        ++pos;
        if (!Digits(s, pos, 2, p.hour) || !Expect(s, pos, ':') || !Digits(s, pos, 2, p.minute)) return false;
        // Seconds are optional ("2024-01-02 10:30" passes), but anything after the minutes must
        // start with ':' and two digits.
        if (pos < s.size() && !(Expect(s, pos, ':') && Digits(s, pos, 2, p.second))) return false;
        if (pos < s.size() && Expect(s, pos, '.')) {
            const std::size_t start = pos;
            if (!Digits(s, pos, 3, p.msec)) return false;
            // This scales the fraction to milliseconds: ".5" reads 5 and becomes 500, and ".05"
            // reads 5 and becomes 50; digits past the third are skipped by the loop below.
            for (std::size_t digits = pos - start; digits < 3; ++digits) p.msec *= 10;
            while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
        }
        // Any trailing character other than the fraction digits makes the whole text invalid.
        if (pos != s.size()) return false;
    }
    // The parts are only syntactically checked here; whether they form a real date is left to
    // kv::TryEncodeDateTime.
    return kv::TryEncodeDateTime(p, value);
}

// ---- field kinds ----

TFieldType FieldTypeOfDeclaration(const std::string& declaredType)
{
    // Matching is by substring on the lowercased declaration.
    const std::string t = kv::LowerAscii(declaredType);
    auto has = [&t](const char* part) { return t.find(part) != std::string::npos; };
    // The tests run in order and the first match wins. "DATETIME" hits "date" before anything
    // else, "BIGINT" gives ftInteger, "VARCHAR" ftString and "DECIMAL" ftFloat. Because "int" is
    // tested before "char", a declaration containing both reads as ftInteger.
    if (t.empty()) return ftUnknown;
    if (has("bool")) return ftBoolean;
    if (has("date") || has("time")) return ftDateTime;
    if (has("int")) return ftInteger;
    if (has("char") || has("clob") || has("text")) return ftString;
    if (has("blob")) return ftBlob;
    if (has("real") || has("floa") || has("doub") || has("num") || has("dec")) return ftFloat;
    return ftUnknown;
}

std::optional<int> CompareSqlValues(const SqlValue& a, const SqlValue& b)
{
    const bool aNull = std::holds_alternative<std::monostate>(a);
    const bool bNull = std::holds_alternative<std::monostate>(b);
    // Two NULLs are equal (0); exactly one NULL gives no order.
    if (aNull || bNull) return aNull && bNull ? std::optional<int>(0) : std::nullopt;

    // A number compares as a number with a text that reads as one.
    auto numberOf = [](const SqlValue& v, bool otherIsNumber) -> std::optional<double> {
        if (IsNumber(v)) return NumberOf(v);
        // A text is read as a number only when the other side is a number: "10" against 9 gives 1,
        // while "10" against "9" falls through to the byte compare and gives -1.
        if (otherIsNumber && BytesOf(v)) return ParseFloat(*BytesOf(v));
        return std::nullopt;
    };
    const std::optional<double> x = numberOf(a, IsNumber(b));
    const std::optional<double> y = numberOf(b, IsNumber(a));
    if (x.has_value() && y.has_value()) {
        const double dx = x.value(), dy = y.value();
        return dx < dy ? -1 : (dx > dy ? 1 : 0);
    }

    // This is reached when at least one side is not numeric. A number is then written with
    // FloatText and compared byte by byte, so 5 against "abc" compares "5" with "abc".
    auto text = [](const SqlValue& v) {
        if (const std::string* s = BytesOf(v)) return *s;
        // NULLs have already returned, so a value without bytes here is a number.
        return FloatText(NumberOf(v));
    };
    int c = text(a).compare(text(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- TField ----

SqlValue TField::Value() const { return dataSet_.FieldValue(index_); }

bool TField::IsNull() const { return std::holds_alternative<std::monostate>(dataSet_.FieldValue(index_)); }

std::string TField::TextOf(const SqlValue& v) const
{
    if (const std::string* s = BytesOf(v)) return *s;
    if (!IsNumber(v)) return {};
    // Only numbers in a boolean field turn into "True"/"False"; a text stored in that field is
    // shown as stored.
    if (def_.DataType == ftBoolean) return NumberOf(v) != 0 ? "True" : "False";
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    return FloatText(std::get<double>(v));
}

std::string TField::AsString() const { return TextOf(dataSet_.FieldValue(index_)); }

std::string TField::AsStringAt(int recNo) const { return TextOf(dataSet_.RecordValue(recNo, index_)); }

std::int64_t TField::AsInteger() const
{
    const SqlValue& v = dataSet_.FieldValue(index_);
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    // A float is rounded half-to-even, so 2.5 reads as 2.
    if (auto d = std::get_if<double>(&v)) return RoundHalfEven(*d);
    if (const std::string* s = BytesOf(v)) {
        // The text must be a whole integer: "3.0" fails ParseInteger and throws.
        if (auto i = ParseInteger(*s)) return *i;
        throw NotValid(*s, "整数值");
    }
    // NULL reads as 0.
    return 0;
}

double TField::AsFloat() const
{
    const SqlValue& v = dataSet_.FieldValue(index_);
    if (IsNumber(v)) return NumberOf(v);
    if (const std::string* s = BytesOf(v)) {
        if (auto d = ParseFloat(*s)) return *d;
        throw NotValid(*s, "浮点数值");
    }
    return 0;
}

bool TField::AsBoolean() const
{
    const SqlValue& v = dataSet_.FieldValue(index_);
    if (IsNumber(v)) return NumberOf(v) != 0;
    if (const std::string* s = BytesOf(v)) {
        const std::string t = kv::LowerAscii(Trimmed(*s));
        if (t == "true") return true;
        if (t == "false") return false;
        // After "true"/"false", any number counts, so "0.0" is false and "2" is true; "yes"
        // throws.
        if (auto d = ParseFloat(t)) return *d != 0;
        throw NotValid(*s, "布尔值");
    }
    return false;
}

kv::TDateTime TField::AsDateTime() const
{
    const SqlValue& v = dataSet_.FieldValue(index_);
    // A stored number is taken as the TDateTime value itself, without conversion.
    if (IsNumber(v)) return NumberOf(v);
    if (const std::string* s = BytesOf(v)) {
        kv::TDateTime value = 0;
        if (SqlTextToDateTime(*s, value)) return value;
        throw NotValid(*s, "日期时间");
    }
    return 0;
}

void TField::Store(SqlValue value) { dataSet_.SetFieldValue(*this, std::move(value)); }

void TField::InvalidConversion(const char* kind) const
{
    // InvalidConversion is [[noreturn]]: it always throws, so setters that call it store nothing.
    throw EDatabaseError("Field '" + def_.Name + "' cannot be set as " + kind);
}

void TField::Clear() { Store(std::monostate{}); }

void TField::SetValue(const SqlValue& value)
{
    // Each variant goes to the typed setter, which converts it to the field's kind. A blob is
    // stored raw only in blob and unknown fields; elsewhere its bytes are parsed as text.
    if (std::holds_alternative<std::monostate>(value)) Clear();
    else if (auto i = std::get_if<std::int64_t>(&value)) SetAsInteger(*i);
    else if (auto d = std::get_if<double>(&value)) SetAsFloat(*d);
    else if (auto s = std::get_if<std::string>(&value)) SetAsString(*s);
    else if (def_.DataType == ftBlob || def_.DataType == ftUnknown) Store(value);
    else SetAsString(std::get<SqlBlob>(value).bytes);
}

void TField::SetAsString(const std::string& value)
{
    // Text, unknown and blob fields keep the value byte for byte, blanks included; the blank test
    // matters only for the typed kinds below.
    const bool blank = Trimmed(value).empty();
    switch (def_.DataType) {
    case ftString:
    case ftUnknown:
        return Store(value);
    case ftBlob:
        return Store(SqlBlob{value});
    default:
        break;
    }
    // Numbers, truth values and dates: an empty text is NULL, anything else must read as the field's kind.
    if (blank) return Clear();
    switch (def_.DataType) {
    case ftInteger:
        if (auto i = ParseInteger(value)) return Store(*i);
        throw NotValid(value, "整数值");
    case ftFloat:
        if (auto d = ParseFloat(value)) return Store(*d);
        throw NotValid(value, "浮点数值");
    case ftBoolean: {
        const std::string t = kv::LowerAscii(Trimmed(value));
        // Case and surrounding blanks are ignored, so " TRUE " stores 1.
        if (t == "true" || t == "false") return Store(std::int64_t(t == "true"));
        if (auto d = ParseFloat(t)) return Store(std::int64_t(*d != 0));
        throw NotValid(value, "布尔值");
    }
    // Only ftDateTime reaches this branch; the other kinds have been handled above.
    default: {
        kv::TDateTime when = 0;
        // The text is normalised before storing: "2024-01-02T10:30" is stored as "2024-01-02
        // 10:30:00", and milliseconds are dropped because DateTimeToSqlText does not write them.
        if (SqlTextToDateTime(value, when)) return Store(DateTimeToSqlText(when));
        throw NotValid(value, "日期时间");
    }
    }
}

void TField::SetAsInteger(std::int64_t value)
{
    switch (def_.DataType) {
    case ftString:
        return Store(std::to_string(value));
    case ftBlob:
        return Store(SqlBlob{std::to_string(value)});
    case ftFloat:
        return Store(static_cast<double>(value));
    case ftBoolean:
        return Store(std::int64_t(value != 0));
    case ftDateTime:
        // The integer is taken as a TDateTime value and stored as date-time text.
        return Store(DateTimeToSqlText(static_cast<kv::TDateTime>(value)));
    // ftInteger and ftUnknown keep the integer as it is.
    default:
        return Store(value);
    }
}

void TField::SetAsFloat(double value)
{
    switch (def_.DataType) {
    case ftString:
        return Store(FloatText(value));
    case ftBlob:
        return Store(SqlBlob{FloatText(value)});
    case ftInteger:
        // The same half-to-even rounding as AsInteger: 2.5 is stored as 2.
        return Store(RoundHalfEven(value));
    case ftBoolean:
        return Store(std::int64_t(value != 0));
    case ftDateTime:
        return Store(DateTimeToSqlText(value));
    default:
        return Store(value);
    }
}

void TField::SetAsBoolean(bool value)
{
    // Numeric and unknown kinds store 0 or 1; date-time and blob fields refuse a truth value.
    switch (def_.DataType) {
    case ftString:
        return Store(std::string(value ? "True" : "False"));
    case ftDateTime:
    case ftBlob:
        InvalidConversion("Boolean");
    default:
        return Store(std::int64_t(value));
    }
}

void TField::SetAsDateTime(kv::TDateTime value)
{
    // A float field stores the raw TDateTime number; string, date-time and unknown fields store
    // the SQL date-time text; integer, boolean and blob fields refuse.
    switch (def_.DataType) {
    case ftFloat:
        return Store(value);
    case ftInteger:
    case ftBoolean:
    case ftBlob:
        InvalidConversion("a date and time");
    default:
        return Store(DateTimeToSqlText(value));
    }
}
