// The text routines of the browser unit and its table of entity names.
#include "KvSkinWebBrowser.h"

#include <QUrl>
#include <array>
#include <bitset>
#include <iconv.h>
#include <memory>

namespace KvSkinWebBrowser {

namespace {

struct TEntityRow {
    int code;
    const char* name;
};
constexpr TEntityRow kEntityRows[] = {
#include "KvEntityNames.inc"
};

// Name per UTF-16 code unit, null where none. Each row adds one to count, so a code listed twice
// counts twice while only its last name stays.
struct TEntityTable {
    std::array<const char*, 65536> names{};
    int count = 0;
    TEntityTable()
    {
        for (const TEntityRow& row : kEntityRows) {
            names[std::size_t(row.code)] = row.name;
            ++count;
        }
    }
};

// The table is built on the first call only; C++ makes that first construction run once even when
// several threads call together.
TEntityTable& Entities()
{
    static TEntityTable table;
    return table;
}

// Which characters of the basic plane CP936 holds, worked out once.
std::bitset<65536> MakeCp936Table()
{
    // Marks a code unit when it goes to CP936 and back unchanged. If either converter fails to
    // open, the table stays all clear, and EncodeEntities then writes a numeric reference for
    // every non-ASCII character that has no name.
    std::bitset<65536> table;
    iconv_t to = iconv_open("CP936", "UTF-16LE");
    iconv_t from = iconv_open("UTF-16LE", "CP936");
    if (to == iconv_t(-1) || from == iconv_t(-1))
        return table;
    for (unsigned code = 0; code < 65536; ++code) {
        // Lone surrogate halves are no characters and would only fail.
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        // Little-endian pair, as UTF-16LE wants: 0x4E2D gives {0x2D, 0x4E}.
        char in[2] = {char(code & 0xFF), char(code >> 8)};
        char mid[8];
        char back[8];
        char* inPtr = in;
        char* midPtr = mid;
        std::size_t inLeft = 2, midLeft = sizeof mid;
        // Resets the conversion state so that nothing left by the previous code unit carries into
        // this one.
        iconv(to, nullptr, nullptr, nullptr, nullptr);
        if (iconv(to, &inPtr, &inLeft, &midPtr, &midLeft) == std::size_t(-1))
            continue;
        char* midIn = mid;
        std::size_t midUsed = sizeof mid - midLeft;
        char* backPtr = back;
        std::size_t backLeft = sizeof back;
        iconv(from, nullptr, nullptr, nullptr, nullptr);
        if (iconv(from, &midIn, &midUsed, &backPtr, &backLeft) == std::size_t(-1))
            continue;
        // Two bytes that come back equal to the input are required. A character CP936 maps to
        // another on the way back stays clear.
        table[code] = sizeof back - backLeft == 2 && back[0] == in[0] && back[1] == in[1];
    }
    iconv_close(to);
    iconv_close(from);
    return table;
}

const std::bitset<65536>& Cp936()
{
    static const std::bitset<65536> table = MakeCp936Table();
    return table;
}

// Point sizes of the HTML font sizes 1 to 7, at index size - 1.
constexpr int kHtmlFontPoints[] = {8, 10, 12, 14, 18, 24, 36};

} // namespace

// Count grows only when an empty slot gets a name; setting null clears the slot without lowering
// the count.
void SetEntity(char16_t code, const char* name)
{
    TEntityTable& table = Entities();
    if (!table.names[code] && name)
        ++table.count;
    table.names[code] = name;
}

const char* EntityName(char16_t code)
{
    const char* name = Entities().names[code];
    return name ? name : "";
}

int EntityCount() { return Entities().count; }

// 1-based and case-insensitive; 0 when sub is empty or not found.
int PosText(const QString& sub, const QString& text) { return PosTextFrom(sub, text, 1); }

// From is 1-based, and anything below 2 searches from the start. PosFrom("b", "abcb", 3) searches
// from index 2, finds index 3 and answers 4; indexOf's -1 becomes 0.
int PosFrom(const QString& sub, const QString& text, int from)
{
    if (sub.isEmpty())
        return 0;
    return int(text.indexOf(sub, from < 2 ? 0 : from - 1, Qt::CaseSensitive)) + 1;
}

int PosTextFrom(const QString& sub, const QString& text, int from)
{
    if (sub.isEmpty())
        return 0;
    return int(text.indexOf(sub, from < 2 ? 0 : from - 1, Qt::CaseInsensitive)) + 1;
}

// Folds both sides' case first, so only the sign of the locale comparison matters.
int CompareText(const QString& a, const QString& b)
{
    return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
}

bool SameText(const QString& a, const QString& b) { return CompareText(a, b) == 0; }

// The search resumes after each inserted text, so newText is never searched again: replacing "a"
// by "aa" in "aa" gives "aaaa" and ends. Without replaceAll only the first match is replaced.
QString WideReplace(const QString& s, const QString& oldText, const QString& newText, bool ignoreCase,
                    bool replaceAll)
{
    if (oldText.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = s.indexOf(oldText, from, cs);
        if (at < 0)
            break;
        result += s.mid(from, at - from) + newText;
        from = at + oldText.size();
        if (!replaceAll)
            break;
    }
    return result + s.mid(from);
}

std::string LeftStr(const std::string& s, int count) { return count <= 0 ? std::string() : s.substr(0, count); }

std::string RightStr(const std::string& s, int count)
{
    if (count <= 0)
        return {};
    // RightStr("hello", 2) gives "lo"; a count of the size or more gives the whole string.
    return std::size_t(count) >= s.size() ? s : s.substr(s.size() - std::size_t(count));
}

// After a removal the search restarts at the same index, because the rest has moved left:
// "a<!--x-->b" gives "ab". An unclosed "<!--" stops the loop and stays in the text.
QString StripComments(const QString& text)
{
    QString result = text;
    for (qsizetype at = result.indexOf(QLatin1String("<!--")); at >= 0; at = result.indexOf(QLatin1String("<!--"), at)) {
        const qsizetype end = result.indexOf(QLatin1String("-->"), at + 4);
        if (end < 0)
            break;
        result.remove(at, end + 3 - at);
    }
    return result;
}

bool IsAnsiChar(char16_t c) { return Cp936().test(c); }

// Checks run in a fixed order. CR or CR LF becomes CR LF, while a lone LF stays. A character with
// an entity name is written by name, even an ASCII one. Other ASCII and CP936 characters stay.
// Anything else becomes a decimal reference, with a surrogate pair as one code point: U+1F600
// gives "&#128512;".
void EncodeEntities(QString& text)
{
    QString out;
    // Leaves room for some growth from entities and references.
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            out += QLatin1String("\r\n");
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (const char* name = Entities().names[c]) {
            out += QLatin1Char('&') + QLatin1String(name) + QLatin1Char(';');
            continue;
        }
        if (c < 128 || IsAnsiChar(c)) {
            out += QChar(c);
            continue;
        }
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++i).unicode());
        out += QStringLiteral("&#%1;").arg(unsigned(code));
    }
    text = out;
}

QString EscapeAttribute(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// System colours are resolved to RGB first; hex is upper case, so pure red gives "#FF0000".
QString ColorToHtml(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QStringLiteral("#%1%2%3")
        .arg(GetRValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(rgb), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(rgb), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Anything but http, https and ftp counts as local, including a relative path with no scheme.
bool IsLocalUrl(const QString& url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp");
}

// Three tries, in order: the base, a file: URL as a local path keeping its fragment, then the
// about: prefixes. "about:blank" is tried before "about:", so "about:blank#top" gives "#top".
QString UrlToPath(const QString& url, const QString& base)
{
    // The base itself (the editor's own address stands for "about:blank"), with an anchor or a query after it.
    if (!base.isEmpty() && url.startsWith(base, Qt::CaseInsensitive)) {
        const QString rest = url.mid(base.size());
        if (rest.isEmpty() || rest.startsWith(QLatin1Char('#')) || rest.startsWith(QLatin1Char('?')))
            return rest;
    }
    if (url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl file(url);
        const QString path = file.toLocalFile();
        if (!path.isEmpty())
            return path + (file.hasFragment() ? QLatin1Char('#') + file.fragment() : QString());
    }
    for (const QLatin1String prefix : {QLatin1String("about:blank"), QLatin1String("about:")})
        if (url.startsWith(prefix, Qt::CaseInsensitive))
            return url.mid(prefix.size());
    return url;
}

QString MakeRelativeUrl(const QString& url, const QString& base)
{
    // The base is always a blank page, whose path is empty: the target's path stays as it is.
    return UrlToPath(url, base);
}

// Lowercases property names outside quotes and leaves values alone. Depth keeps ':' and ';' inside
// parentheses, as in url(a:b), from switching. "COLOR: Red; Font-Size:12PX" gives "color: Red;
// font-size:12PX".
QString GetStyleText(const QString& style)
{
    QString result;
    result.reserve(style.size());
    bool inName = true;
    QChar quote;
    int depth = 0;
    for (const QChar c : style) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            depth = depth > 0 ? depth - 1 : 0;
        } else if (c == QLatin1Char(':') && depth == 0) {
            inName = false;
        } else if (c == QLatin1Char(';') && depth == 0) {
            inName = true;
        }
        result += inName && quote.isNull() ? c.toLower() : c;
    }
    return result;
}

// Walks up the sizes while the distance does not grow, so a tie goes to the larger size. With 11
// points, size 2 is 1 away, size 3 is also 1 away and is kept, size 4 is 3 away and stops the
// walk, and the answer is 3.
int HtmlFontSizeOfPoints(int points)
{
    int best = 1;
    for (int size = 1; size <= 7; ++size) {
        const int distance = std::abs(kHtmlFontPoints[size - 1] - points);
        const int bestDistance = std::abs(kHtmlFontPoints[best - 1] - points);
        if (distance <= bestDistance)
            best = size;
        else
            break;
    }
    return best;
}

// 0 for a size outside 1 to 7.
int PointsOfHtmlFontSize(int size)
{
    if (size < 1 || size > 7)
        return 0;
    return kHtmlFontPoints[size - 1];
}

} // namespace KvSkinWebBrowser
