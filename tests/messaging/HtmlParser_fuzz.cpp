// libFuzzer target: any bytes as an HTML page; loading, reading every table cell by cell, the text, making it a
// safe preview and saving it must not crash.
#include "KvHtmlParser.h"
#include "KvMailPreview.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string html(reinterpret_cast<const char*>(data), size);
    TKvHtmlParser parser;
    parser.LoadFromString(html);
    for (int i = 0; i < parser.Tables.GetCount(); ++i) {
        TKvWebTable* table = parser.Tables.GetTable(i);
        table->GetText();
        int rows = table->GetRowCount();
        for (int row = 0; row < rows && row < 50; ++row) {
            for (int col = 0; col < 4; ++col) {
                table->GetCellText(col, row);
                if (TKvWebTabelCell* cell = table->GetCell(col, row)) cell->Elements.Tags("a").GetCount();
            }
        }
    }
    if (THtmlNode* body = parser.Document().Body()) body->InnerText();
    std::string saved = parser.SaveToString();
    KvMailPreview::MakePreviewSafe(parser.Document());
    TKvHtmlParser again;
    again.LoadFromString(saved);
    again.SaveToString();
    return 0;
}
