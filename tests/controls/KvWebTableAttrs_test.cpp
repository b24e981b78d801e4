// Tables as the editor inserts them: the exact HTML of the attribute objects.
#include <gtest/gtest.h>

#include "KvWebTableAttrs.h"

namespace {

// The fixed head of every generated table: the element's own borders are set to none and
// collapsed, and the trailing space lets the attribute list follow directly.
const QString kTableStyle = "<TABLE style=\"BORDER-RIGHT: medium none; BORDER-TOP: medium none; BORDER-LEFT: medium "
                            "none; BORDER-BOTTOM: medium none; BORDER-COLLAPSE: collapse\" ";

class TableHtml : public ::testing::Test {
protected:
    // The editors' forms set a black border and no padding or spacing.
    void SetUp() override
    {
        // These differ from the constructed defaults checked below, where CellPadding is 2, so
        // every other test sees padding 0 and spacing 0.
        table.BorderColor = clBlack;
        table.CellPadding = 0;
        table.CellSpacing = 0;
    }
    // Builds only the start of a TD tag, four 1px solid borders in the given colour, and leaves
    // the tag open so tests can append attributes and the closing bracket; with no attributes the
    // result reads "...solid\" ></TD>".
    QString Cell(const QString& colour) const
    {
        return "<TD style=\"BORDER-RIGHT: " + colour + " 1px solid; BORDER-TOP: " + colour +
               " 1px solid; BORDER-LEFT: " + colour + " 1px solid; BORDER-BOTTOM: " + colour + " 1px solid\" ";
    }

    TKvWebTableAttrs table;
    TKvWebTableCellAttrs cell;
};

TEST_F(TableHtml, AttributeObjectsStartAsDesigned)
{
    // Fresh locals rather than the fixture members, because SetUp has already changed the
    // fixture's table.
    const TKvWebTableAttrs t;
    EXPECT_EQ(t.BgColor, clNone);
    EXPECT_EQ(t.BorderColor, clBlack);
    EXPECT_EQ(t.Width, 75);
    EXPECT_TRUE(t.WidthInPercent);
    EXPECT_EQ(t.BorderSize, 1);
    EXPECT_EQ(t.CellSpacing, 0);
    EXPECT_EQ(t.CellPadding, 2);
    const TKvWebTableCellAttrs c;
    EXPECT_EQ(c.BorderColor, clNone);
    EXPECT_EQ(c.Align, haDefault);
    EXPECT_EQ(c.VAlign, haVDefault);
}

TEST_F(TableHtml, FormDefaultsOneByOne)
{
    // clBlack prints as "#000000", and Width 75 with WidthInPercent set prints as "75%".
    EXPECT_EQ(KvTableHtml(1, 1, "", table, cell),
              kTableStyle + "border=1 cellSpacing=0 cellPadding=0 width=75% bordercolor=\"#000000\"><TBODY><TR>" +
                  Cell("#000000") + "></TD></TR></TBODY></TABLE>");
}

TEST_F(TableHtml, CellAlignmentAndNoWrap)
{
    cell.NoWrap = true;
    cell.Align = haCenter;
    cell.VAlign = haMiddle;
    // There are two blanks before nowrap: the trailing one of the style and the one each attribute
    // brings with it.
    EXPECT_TRUE(KvTableHtml(1, 1, "", table, cell).endsWith("1px solid\"  nowrap Align=\"center\" VAlign=\"middle\"></TD>"
                                                            "</TR></TBODY></TABLE>"));
}

TEST_F(TableHtml, NoRowsCaptionNoBorderColourFixedWidth)
{
    table.BorderColor = clNone;
    table.Width = 100;
    table.WidthInPercent = false;
    // Zero rows still give an empty TBODY, and the caption comes before it; the three columns
    // change nothing when there is no row.
    const QString html = KvTableHtml(0, 3, "T", table, cell);
    EXPECT_TRUE(html.endsWith("width=100><CAPTION>T</CAPTION><TBODY></TBODY></TABLE>")) << html.toStdString();
    EXPECT_FALSE(html.contains("bordercolor"));
}

TEST_F(TableHtml, UnsetBorderColourDrawsWhiteCellBorders)
{
    table.BorderColor = clNone;
    // When neither the table nor the cell gives a border colour, the cell style falls back to
    // white.
    EXPECT_TRUE(KvTableHtml(1, 1, "", table, cell).contains(Cell("#FFFFFF")));
}

TEST_F(TableHtml, RowsWithoutColumnsAndEveryAttribute)
{
    table.BgColor = RGB(1, 2, 3);
    table.Align = haRight;
    table.Background = "/p/bg.png";
    cell.BgColor = clWhite;
    cell.BorderColor = clRed;
    cell.Background = "/p/c.png";
    cell.Width = 50;
    cell.WidthInPercent = true;
    cell.Height = 20;
    cell.ObjectClass = "k";
    cell.VAlign = haBaseline;
    // RGB(1, 2, 3) prints as "#010203", two hex digits per channel in red, green, blue order; zero
    // columns leave each row as an empty TR.
    EXPECT_EQ(KvTableHtml(2, 0, "", table, cell),
              kTableStyle + "border=1 cellSpacing=0 cellPadding=0 width=75% bgcolor=\"#010203\" bordercolor=\"#000000\""
                            " Align=\"right\" BACKGROUND=\"/p/bg.png\"><TBODY><TR></TR><TR></TR></TBODY></TABLE>");
    // The cell's style keeps the table's black border, while the cell's own red colour goes only
    // into its bordercolor attribute.
    EXPECT_TRUE(KvTableHtml(1, 1, "", table, cell).contains(
        Cell("#000000") + " bgcolor=\"#FFFFFF\" bordercolor=\"#FF0000\" VAlign=\"baseline\" BACKGROUND=\"/p/c.png\" "
                          "width=50% height=20 CLASS=\"k\"></TD>"));
}

TEST_F(TableHtml, CaptionPicturesAndClassAreEscaped)
{
    table.Background = "a\"><script>x</script>";
    cell.ObjectClass = "c\" onclick=\"y";
    const QString html = KvTableHtml(1, 1, "<b>&</b>", table, cell);
    EXPECT_TRUE(html.contains("BACKGROUND=\"a&quot;&gt;&lt;script&gt;x&lt;/script&gt;\""));
    EXPECT_TRUE(html.contains("CLASS=\"c&quot; onclick=&quot;y\""));
    EXPECT_TRUE(html.contains("<CAPTION>&lt;b&gt;&amp;&lt;/b&gt;</CAPTION>"));
}

} // namespace
