/*
 * Builds the one-line HTML of an inserted table from a table attribute object and a cell attribute
 * object. TableAttributes writes the TABLE tag's attributes. CellStyle and CellAttributes make the
 * single TD string that KvTableHtml repeats cols times per row and rows times in the body. Colours
 * go through ColorToHtml and free text through EscapeAttribute. Each class's Assign copies every
 * field from an object of its own class and hands any other source to TPersistent.
 */
#include "KvWebTableAttrs.h"

#include "Exception.h"
#include "KvSkinWebBrowser.h"

namespace {

using KvSkinWebBrowser::EscapeAttribute;

// A colour counts as set when it is neither clNone nor clDefault.
bool IsSet(TColor color) { return color != clNone && color != clDefault; }

// Adds a leading blank and writes the value unchanged; callers escape text values themselves,
// while colour strings are only '#' and hex digits.
QString Quoted(const char* name, const QString& value)
{
    return QLatin1Char(' ') + QLatin1String(name) + QLatin1String("=\"") + value + QLatin1Char('"');
}

// No leading blank, since KvTableHtml already writes "<TABLE ". Border, spacing, padding and width
// are unquoted numbers and always present: the defaults give "border=1 cellSpacing=0 cellPadding=2
// width=75%". Colours appear only when set.
QString TableAttributes(const TKvWebTableAttrs& t)
{
    QString out = QStringLiteral("style=\"BORDER-RIGHT: medium none; BORDER-TOP: medium none; BORDER-LEFT: medium "
                                 "none; BORDER-BOTTOM: medium none; BORDER-COLLAPSE: collapse\" ");
    out += QStringLiteral("border=%1").arg(t.BorderSize);
    out += QStringLiteral(" cellSpacing=%1 cellPadding=%2").arg(t.CellSpacing).arg(t.CellPadding);
    out += QStringLiteral(" width=%1").arg(t.Width) + (t.WidthInPercent ? QStringLiteral("%") : QString());
    if (IsSet(t.BgColor))
        out += Quoted("bgcolor", KvSkinWebBrowser::ColorToHtml(t.BgColor));
    if (IsSet(t.BorderColor))
        out += Quoted("bordercolor", KvSkinWebBrowser::ColorToHtml(t.BorderColor));
    out += HtmlAlignAttribute(t.Align);
    if (!t.Background.isEmpty())
        out += Quoted("BACKGROUND", EscapeAttribute(t.Background));
    return out;
}

// Every attribute starts with its own blank, and width and height are left out at 0. A default
// cell therefore gives an empty string.
QString CellAttributes(const TKvWebTableCellAttrs& c)
{
    QString out;
    if (IsSet(c.BgColor))
        out += Quoted("bgcolor", KvSkinWebBrowser::ColorToHtml(c.BgColor));
    if (IsSet(c.BorderColor))
        out += Quoted("bordercolor", KvSkinWebBrowser::ColorToHtml(c.BorderColor));
    if (c.NoWrap)
        out += QLatin1String(" nowrap");
    out += HtmlAlignAttribute(c.Align) + HtmlVAlignAttribute(c.VAlign);
    if (!c.Background.isEmpty())
        out += Quoted("BACKGROUND", EscapeAttribute(c.Background));
    if (c.Width != 0)
        out += QStringLiteral(" width=%1").arg(c.Width) + (c.WidthInPercent ? QStringLiteral("%") : QString());
    if (c.Height != 0)
        out += QStringLiteral(" height=%1").arg(c.Height) + (c.HeightInPercent ? QStringLiteral("%") : QString());
    if (!c.ObjectClass.isEmpty())
        out += Quoted("CLASS", EscapeAttribute(c.ObjectClass));
    return out;
}

// Every cell's border, in the table's border colour even when that is not set (clNone draws white).
QString CellStyle(const TKvWebTableAttrs& t)
{
    // Answers the quoted style value with a trailing blank, ready to go between "<TD style=" and
    // the cell's attributes.
    const QString c = KvSkinWebBrowser::ColorToHtml(t.BorderColor);
    return QStringLiteral("\"BORDER-RIGHT: %1 1px solid; BORDER-TOP: %1 1px solid; BORDER-LEFT: %1 1px solid; "
                          "BORDER-BOTTOM: %1 1px solid\" ")
        .arg(c);
}

} // namespace

// Only a TKvWebTableAttrs is copied, member by member; any other source goes to the base class.
void TKvWebTableAttrs::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TKvWebTableAttrs*>(&source);
    if (!other)
        return TPersistent::Assign(source);
    *this = *other;
}

// Same rule as the table's Assign, for cell attributes.
void TKvWebTableCellAttrs::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TKvWebTableCellAttrs*>(&source);
    if (!other)
        return TPersistent::Assign(source);
    *this = *other;
}

QString HtmlAlignAttribute(THTMLAlign align)
{
    switch (align) {
    case haLeft: return QStringLiteral(" Align=\"left\"");
    case haRight: return QStringLiteral(" Align=\"right\"");
    case haCenter: return QStringLiteral(" Align=\"center\"");
    default: return {};
    }
}

QString HtmlVAlignAttribute(THTMLVAlign align)
{
    switch (align) {
    case haTop: return QStringLiteral(" VAlign=\"top\"");
    case haMiddle: return QStringLiteral(" VAlign=\"middle\"");
    case haBottom: return QStringLiteral(" VAlign=\"bottom\"");
    case haBaseline: return QStringLiteral(" VAlign=\"baseline\"");
    default: return {};
    }
}

// The cell string and the row string are each built once and repeated. Rows 2 and cols 3 give two
// identical TR elements of three identical TD elements. Rows of 0 or less give an empty TBODY.
QString KvTableHtml(int rows, int cols, const QString& caption, const TKvWebTableAttrs& table,
                    const TKvWebTableCellAttrs& cell)
{
    const QString cellHtml = QLatin1String("<TD style=") + CellStyle(table) + CellAttributes(cell) +
                             QLatin1String("></TD>");
    QString row = QStringLiteral("<TR>");
    for (int c = 0; c < cols; ++c)
        row += cellHtml;
    row += QLatin1String("</TR>");
    QString html = QLatin1String("<TABLE ") + TableAttributes(table) + QLatin1Char('>');
    if (!caption.isEmpty())
        html += QLatin1String("<CAPTION>") + EscapeAttribute(caption) + QLatin1String("</CAPTION>");
    html += QLatin1String("<TBODY>");
    for (int r = 0; r < rows; ++r)
        html += row;
    return html + QLatin1String("</TBODY></TABLE>");
}
