// Indexed access to a document's elements and tables: the element collection, the table collection, one table's
// cells, and one cell's content as a document of its own. The table and cell wrappers are shared: asking for
// another table (or cell) re-binds the same wrapper.
#pragma once

#include "KvHtmlDocument.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TKvWebElementCollection {
public:
    TKvWebElementCollection() = default;  // bound to nothing
    TKvWebElementCollection(std::shared_ptr<THtmlDocument> document, std::vector<THtmlNode*> items);

    bool IsBound() const { return document_ != nullptr; }
    int GetCount() const { return static_cast<int>(items_.size()); }
    // None when the index is outside the collection.
    THtmlNode* GetItem(int index) const;
    // The elements with that tag name (without regard to case), in collection order.
    TKvWebElementCollection Tags(std::string_view tag) const;

    std::vector<THtmlNode*>::const_iterator begin() const { return items_.begin(); }
    std::vector<THtmlNode*>::const_iterator end() const { return items_.end(); }

private:
    std::shared_ptr<THtmlDocument> document_;  // keeps the elements alive
    std::vector<THtmlNode*> items_;
};

// A select element; the document wrappers create one and nothing reads it.
class TKvWebCombobox {
public:
    THtmlNode* Select = nullptr;
};

class TKvWebTabelCell {
public:
    explicit TKvWebTabelCell(THtmlNode* cell = nullptr, std::shared_ptr<THtmlDocument> owner = nullptr);

    // Copies the cell's inner HTML into the private document's body; nothing happens when it is the cell already
    // bound. None empties the private body and unbinds Elements.
    void SetCell(THtmlNode* cell, std::shared_ptr<THtmlDocument> owner);
    THtmlNode* GetCell() const { return cell_; }

    THtmlDocument& Document() { return *document_; }
    TKvWebElementCollection Elements;  // the private document's elements

private:
    THtmlNode* cell_ = nullptr;
    std::shared_ptr<THtmlDocument> owner_;  // keeps the bound cell alive while it is compared
    std::shared_ptr<THtmlDocument> document_;
    TKvWebCombobox combobox_;
};

class TKvWebTable {
public:
    TKvWebTable();

    void SetTable(THtmlNode* table, std::shared_ptr<THtmlDocument> owner);
    THtmlNode* GetTable() const { return table_; }

    int GetRowCount() const;
    // The inner text of the whole table, untrimmed.
    std::string GetText() const;
    // The inner text of cell col of row row (0-based), trimmed; empty when the table, the row or the cell is missing.
    std::string GetCellText(int col, int row) const;
    // The shared cell wrapper bound to that cell (bound to nothing when the row has no such cell); none when the
    // table or the row is missing.
    TKvWebTabelCell* GetCell(int col, int row);

private:
    THtmlNode* Row(int row) const;
    static THtmlNode* Cell(THtmlNode* row, int col);

    THtmlNode* table_ = nullptr;
    std::shared_ptr<THtmlDocument> owner_;
    std::unique_ptr<TKvWebTabelCell> cell_;
};

class TKvTableCollection {
public:
    explicit TKvTableCollection(std::shared_ptr<THtmlDocument> document = nullptr);

    // Keeps the document and takes its table elements (nested tables too) in document order.
    void SetDocument(std::shared_ptr<THtmlDocument> document);
    int GetCount() const { return static_cast<int>(tables_.size()); }
    // The shared table wrapper bound to table index (0-based, document order), or none.
    TKvWebTable* GetTable(int index);

private:
    std::shared_ptr<THtmlDocument> document_;
    std::vector<THtmlNode*> tables_;
    std::unique_ptr<TKvWebTable> table_;
};
