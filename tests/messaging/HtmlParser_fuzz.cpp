// libFuzzer target: any bytes as an HTML page; loading, reading every table cell by cell, the text, making it a
// safe preview and saving it must not crash; the tree stays within the parser's depth, and the saved preview,
// read again, holds nothing that runs. Its dictionary (html_parser_fuzzer.dict) nests and mixes tags.
#include "KvHtmlParser.h"
#include "KvMailPreview.h"
#include "KvTextRoutines.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

std::size_t TreeDepth(const THtmlDocument& document)
{
    std::size_t deepest = 0;
    std::vector<std::pair<const THtmlNode*, std::size_t>> stack{{document.Root(), 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto& child : node->Children()) stack.emplace_back(child.get(), depth + 1);
    }
    return deepest;
}

bool IsLive(const THtmlNode& element)
{
    static const char* const removed[] = {"script", "noscript", "template", "iframe", "object", "embed", "svg", "math"};
    for (const char* name : removed)
        if (element.LocalName() == name) return true;
    for (const auto& [name, value] : element.Attributes()) {
        if (kv::LowerAscii(name).rfind("on", 0) == 0) return true;
        std::string compact;
        for (char c : value)
            if (static_cast<unsigned char>(c) > ' ') compact += c;
        if (kv::LowerAscii(compact).rfind("javascript:", 0) == 0) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string html(reinterpret_cast<const char*>(data), size);
    TKvHtmlParser parser;
    parser.LoadFromString(html);
    if (TreeDepth(parser.Document()) > 512) std::abort();
    for (int i = 0; i < parser.Tables.GetCount() && i < 20; ++i) {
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
    std::string preview = parser.SaveToString();
    TKvHtmlParser again;
    again.LoadFromString(preview);
    for (THtmlNode* element : again.Document().All())
        if (IsLive(*element)) std::abort();
    again.LoadFromString(saved);
    again.SaveToString();
    return 0;
}
