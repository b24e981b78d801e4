/*
 * Gives indexed access to a document's tables, a table's cells and a cell's content.
 * TKvTableCollection gathers the document's table nodes, GetTable rebinds its single TKvWebTable,
 * and that table's GetCell rebinds its single TKvWebTabelCell, which copies the cell's markup into
 * a private document. The shared document pointers handed along keep the documents behind the raw
 * node pointers alive.
 */
#include "KvHtmlElement.h"

#include "KvTextRoutines.h"

TKvWebElementCollection::TKvWebElementCollection(std::shared_ptr<THtmlDocument> document, std::vector<THtmlNode*> items)
    : document_(std::move(document)), items_(std::move(items))
{
}

THtmlNode* TKvWebElementCollection::GetItem(int index) const
{
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

TKvWebElementCollection TKvWebElementCollection::Tags(std::string_view tag) const
{
    std::vector<THtmlNode*> found;
    for (THtmlNode* item : items_)
        if (item->IsTag(tag)) found.push_back(item);
    return TKvWebElementCollection(document_, std::move(found));
}

TKvWebTabelCell::TKvWebTabelCell(THtmlNode* cell, std::shared_ptr<THtmlDocument> owner)
    : document_(THtmlDocument::Empty())
{
    SetCell(cell, std::move(owner));
}

void TKvWebTabelCell::SetCell(THtmlNode* cell, std::shared_ptr<THtmlDocument> owner)
{
    // Skips the rebuild for the same non-null cell; for none it skips only when Elements is
    // already unbound, as after construction, so a repeated SetCell(nullptr) does nothing.
    if (cell == cell_ && (cell || !Elements.IsBound())) return;
    cell_ = cell;
    owner_ = cell ? std::move(owner) : nullptr;
    // A new empty document on every rebind keeps the previous cell's content out of the body.
    document_ = THtmlDocument::Empty();
    if (!cell) {
        Elements = TKvWebElementCollection();
        return;
    }
    document_->Body()->SetInnerHtml(cell->InnerHtml());
    Elements = TKvWebElementCollection(document_, document_->All());
}

TKvWebTable::TKvWebTable() : cell_(std::make_unique<TKvWebTabelCell>()) {}

void TKvWebTable::SetTable(THtmlNode* table, std::shared_ptr<THtmlDocument> owner)
{
    table_ = table;
    owner_ = table ? std::move(owner) : nullptr;
}

int TKvWebTable::GetRowCount() const { return static_cast<int>(TableRows(table_).size()); }

std::string TKvWebTable::GetText() const { return table_ ? table_->InnerText() : std::string(); }

THtmlNode* TKvWebTable::Row(int row) const
{
    if (!table_ || row < 0) return nullptr;
    std::vector<THtmlNode*> rows = TableRows(table_);
    return static_cast<std::size_t>(row) < rows.size() ? rows[static_cast<std::size_t>(row)] : nullptr;
}

THtmlNode* TKvWebTable::Cell(THtmlNode* row, int col)
{
    if (!row || col < 0) return nullptr;
    std::vector<THtmlNode*> cells = RowCells(row);
    return static_cast<std::size_t>(col) < cells.size() ? cells[static_cast<std::size_t>(col)] : nullptr;
}

std::string TKvWebTable::GetCellText(int col, int row) const
{
    // Row yields none for a missing row and Cell treats none as missing, so row 5 of a 3-row table
    // gives an empty string.
    THtmlNode* cell = Cell(Row(row), col);
    return cell ? std::string(kv::TrimBlanks(cell->InnerText())) : std::string();
}

TKvWebTabelCell* TKvWebTable::GetCell(int col, int row)
{
    THtmlNode* rowNode = Row(row);
    if (!rowNode) return nullptr;
    // Cell may be none, as for col 4 in a 2-cell row; the wrapper is then unbound but is still
    // returned.
    cell_->SetCell(Cell(rowNode, col), owner_);
    return cell_.get();
}

TKvTableCollection::TKvTableCollection(std::shared_ptr<THtmlDocument> document)
    : table_(std::make_unique<TKvWebTable>())
{
    SetDocument(std::move(document));
}

void TKvTableCollection::SetDocument(std::shared_ptr<THtmlDocument> document)
{
    document_ = std::move(document);
    tables_.clear();
    if (!document_) return;
    TKvWebElementCollection tables = TKvWebElementCollection(document_, document_->All()).Tags("table");
    tables_.assign(tables.begin(), tables.end());
}

TKvWebTable* TKvTableCollection::GetTable(int index)
{
    if (index < 0 || index >= GetCount()) return nullptr;
    // Every call rebinds the same wrapper, so a pointer taken for table 0 shows table 1 after
    // GetTable(1).
    table_->SetTable(tables_[static_cast<std::size_t>(index)], document_);
    return table_.get();
}
