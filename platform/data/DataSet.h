// Stands in for the data-set framework's data set: every row read into memory, a current row, the browse, edit
// and insert states, navigation, Locate, a row filter, an in-memory order, bookmarks and the events the pages hook.
// A subclass reads the rows and writes them back.
#pragma once

#include "Field.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TDataSetFilter;
class TDataSource;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// A row as the data set keeps it; rowid is its identity in its table when known.
struct TRecordData {
    std::vector<SqlValue> values;
    std::optional<std::int64_t> rowid;
    std::uint64_t serial = 0;  // unique within the data set, 0 for none
};

// Marks a row: by its row identity when known (so the mark holds across Refresh), else by the row itself.
struct TBookmark {
    std::optional<std::int64_t> rowid;
    std::uint64_t serial = 0;
    bool Empty() const { return !rowid && serial == 0; }
};

// What the data set tells the data sources (and through them the grid) about itself.
enum class TDataEvent { ActiveChanged, DataSetChanged, DataSetScrolled, RecordChanged, EditingChanged };

class TDataSet {
public:
    using TDataSetNotifyEvent = std::function<void(TDataSet& dataSet)>;

    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    void Open();
    // Pending changes are dropped, as when the page closes its query.
    void Close();
    // Reads the rows again; a pending change is posted first (or dropped when nothing was changed). The current
    // row stays current when it is still there.
    void Refresh();
    bool Active() const { return state_ != dsInactive; }
    TDataSetState State() const { return state_; }

    // Navigation. A pending change is settled before the row moves: BeforeScroll runs first, so a page can ask
    // whether to save it; then a changed row is posted and an unchanged one dropped.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecNo() const { return cur_ + 1; }  // 1-based; 0 when there is no row
    void SetRecNo(int recNo);
    int RecordCount() const { return static_cast<int>(view_.size()); }
    bool IsEmpty() const { return view_.empty(); }

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index);
    TField& FieldByName(const std::string& name);  // without regard to case
    TField* FindField(const std::string& name);

    void Append();
    // Edit on an empty data set appends, as the framework does.
    void Edit();
    // A failed write leaves the row in edit or insert state with every value as set, and passes the error on.
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return modified_; }

    // Moves to the first row whose fields (names separated by ';') equal the values; false, without moving, when
    // there is none.
    bool Locate(const std::string& keyFields, const std::vector<SqlValue>& keyValues);

    // The row filter on the rows already read: "RelationLevel=3", "QQContact <> ''", conditions joined with and/or.
    // A NULL text compares as the empty text.
    void SetFilter(const std::string& text);
    const std::string& Filter() const { return filterText_; }
    void SetFiltered(bool filtered);
    bool Filtered() const { return filtered_; }

    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark) const;

    // The data sources hear nothing until the matching EnableControls, which tells them everything changed.
    void DisableControls() { ++disableCount_; }
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // A value of any row (1-based), as the grid draws rows other than the current one.
    const SqlValue& RecordValue(int recNo, int fieldIndex) const;

    // The row a grid is drawing (1-based; 0 for none). While it is set, field reads give that row: nothing moves
    // and no event fires, so a draw handler reads the row it draws.
    void SetDrawingRecord(int recNo);
    int DrawingRecord() const { return drawRec_; }

    // The order of the rows in memory: field names separated by ';', each optionally followed by " DESC" (or
    // " ASC"); empty for the statement's order. NULLs come first, then numbers, texts (byte by byte) and blobs;
    // rows that compare equal keep their order. A pending change is settled first and the current row stays
    // current. Names the rows do not have are left out when the data set is opened again.
    void SetIndexFieldNames(const std::string& names);
    const std::string& IndexFieldNames() const { return indexFieldNames_; }

    TDataSetNotifyEvent BeforeScroll;
    TDataSetNotifyEvent AfterScroll;
    TDataSetNotifyEvent AfterClose;
    TDataSetNotifyEvent AfterPost;

protected:
    TDataSet();

    // Reads every row afresh, with the definitions of the fields.
    virtual void InternalFetch(std::vector<TFieldDef>& defs, std::vector<TRecordData>& rows) = 0;
    // Writes the row; may set its row identity and values the database assigned.
    virtual void InternalInsert(TRecordData& row, const std::vector<bool>& modified) = 0;
    virtual void InternalUpdate(const TRecordData& old, TRecordData& row, const std::vector<bool>& modified) = 0;
    virtual void InternalDelete(const TRecordData& row) = 0;

    const std::vector<TFieldDef>& FieldDefs() const { return defs_; }

private:
    friend class TField;
    friend class TDataSource;

    const SqlValue& FieldValue(int index) const;
    void SetFieldValue(TField& field, SqlValue value);

    void CheckActive() const;
    bool Editing() const { return state_ == dsEdit || state_ == dsInsert; }
    TRecordData& CurrentRecord() { return records_[view_[static_cast<std::size_t>(cur_)]]; }
    void Load(std::vector<TFieldDef>& defs, std::vector<TRecordData>& rows, std::unique_ptr<TDataSetFilter> filter);
    std::unique_ptr<TDataSetFilter> BoundFilter(const std::vector<TFieldDef>& defs) const;
    bool Accepts(const TRecordData& row) const;
    void RebuildView();
    void SortView();
    void BindSortKeys(bool strict);
    void ShowFiltered(std::unique_ptr<TDataSetFilter> filter);
    void RemoveRecord(std::size_t recordIndex);
    int FindInView(const TBookmark& bookmark) const;
    void EndEditing();

    void CheckBrowseMode();
    bool BeginScroll();
    void EndScroll();
    void DataEvent(TDataEvent event, TField* field = nullptr);
    void Fire(const TDataSetNotifyEvent& event);

    TDataSetState state_ = dsInactive;
    std::vector<TFieldDef> defs_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<TRecordData> records_;    // every row read, in the statement's order
    std::vector<std::size_t> view_;       // the rows that pass the filter, as indexes into records_
    int cur_ = -1;                        // index into view_; -1 when there is no row
    bool bof_ = true;
    bool eof_ = true;
    std::vector<SqlValue> editValues_;    // the current row's values while editing
    std::vector<bool> modifiedFields_;
    bool modified_ = false;
    std::uint64_t nextSerial_ = 1;

    std::string filterText_;
    bool filtered_ = false;
    std::unique_ptr<TDataSetFilter> filter_;  // bound to the fields while active

    struct TSortKey {
        std::size_t field;
        bool descending;
    };
    std::string indexFieldNames_;
    std::vector<TSortKey> sortKeys_;      // bound to the fields while active
    int drawRec_ = 0;

    int disableCount_ = 0;
    std::vector<TDataSource*> sources_;
};
