// The attributes of a table the HTML editor inserts (one object for the table, one for every cell) and the HTML of
// such a table.
#pragma once

#include <QString>

#include "Classes.h"
#include "Graphics.h"

enum THTMLAlign { haDefault, haLeft, haRight, haCenter };
enum THTMLVAlign { haVDefault, haTop, haMiddle, haBottom, haBaseline };

class TKvWebTableAttrs : public TPersistent {
public:
    QString Background; // a file name
    TColor BgColor = clNone;
    TColor BorderColor = clBlack;
    unsigned short Width = 75;
    THTMLAlign Align = haDefault;
    bool WidthInPercent = true;
    unsigned char BorderSize = 1;
    unsigned char CellSpacing = 0;
    unsigned char CellPadding = 2;

    void Assign(const TPersistent& source) override;
};

class TKvWebTableCellAttrs : public TPersistent {
public:
    QString Background; // a file name
    QString ObjectClass;
    TColor BgColor = clNone;
    TColor BorderColor = clNone;
    unsigned short Width = 0;
    unsigned short Height = 0;
    THTMLAlign Align = haDefault;
    THTMLVAlign VAlign = haVDefault;
    bool NoWrap = false;
    bool WidthInPercent = false;
    bool HeightInPercent = false;

    void Assign(const TPersistent& source) override;
};

// The alignment attributes: a blank, "Align=" or "VAlign=" and the value in double quotes; "" for the defaults.
QString HtmlAlignAttribute(THTMLAlign align);
QString HtmlVAlignAttribute(THTMLVAlign align);
// The table's HTML on one line: Rows rows of Cols cells, every cell with a one-pixel border in the table's border
// colour, and the caption when there is one. Caption, picture names and the class are escaped.
QString KvTableHtml(int rows, int cols, const QString& caption, const TKvWebTableAttrs& table,
                    const TKvWebTableCellAttrs& cell);
