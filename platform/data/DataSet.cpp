/*
 * Holds the fetched rows in records_, and in view_ the indexes of the rows that pass the filter,
 * in index-field order. cur_ is the current place in view_, -1 when there is none, and record
 * numbers are that place plus one. Moves go through BeginScroll, which fires BeforeScroll and
 * settles a pending edit, and EndScroll, which tells the data sources and fires AfterScroll. Edit
 * and Append fill editValues_, which Post hands to InternalInsert or InternalUpdate before storing
 * it. Each row gets a serial on arrival, so bookmarks find rows that have no rowid.
 */
#include "DataSet.h"

#include "DataSetFilter.h"
#include "DataSource.h"
#include "KvTextRoutines.h"

#include <algorithm>

namespace {

// Returned by reference when no row can be read, so it has to outlive the call.
const SqlValue NullValue;

// The failures a user can meet on a list of rows, in Chinese with the data set's own words after them.
const char* const kClosed =
    "数据列表没有打开，无法进行此操作，请重新选择要显示的数据或重新打开本页后再试"
    "（Cannot perform this operation on a closed dataset）";
const char* const kRecordNotFound = "找不到这条记录，它可能已被删除，请刷新后再试（Record not found）";

// Splits at ';', trims each name and drops the empty ones: "a; ;b;" gives a and b, and an empty
// string gives nothing. The loop runs up to start == size, so the name after the last ';' is read.
std::vector<std::string> SplitFieldNames(const std::string& names)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t end = names.find(';', start);
        if (end == std::string::npos) end = names.size();
        const std::string_view name = kv::TrimBlanks(std::string_view(names).substr(start, end - start));
        if (!name.empty()) result.emplace_back(name);
        start = end + 1;
    }
    return result;
}

// Where a value stands among the kinds in the order of rows: NULL, number, text, blob.
int KindRank(const SqlValue& v)
{
    if (std::holds_alternative<std::monostate>(v)) return 0;
    if (std::holds_alternative<std::int64_t>(v) || std::holds_alternative<double>(v)) return 1;
    if (std::holds_alternative<std::string>(v)) return 2;
    return 3;
}

// A total order of values for sorting rows: by kind, then numbers by value and texts and blobs byte by byte.
int CompareForOrder(const SqlValue& a, const SqlValue& b)
{
    const int ka = KindRank(a), kb = KindRank(b);
    if (ka != kb) return ka < kb ? -1 : 1;
    switch (ka) {
    case 1: {
        // Two integers compare exactly; an integer paired with a double compares as a double.
        if (std::holds_alternative<std::int64_t>(a) && std::holds_alternative<std::int64_t>(b)) {
            const std::int64_t x = std::get<std::int64_t>(a), y = std::get<std::int64_t>(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        auto number = [](const SqlValue& v) {
            if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
            return std::get<double>(v);
        };
        const double x = number(a), y = number(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2:
        return std::get<std::string>(a).compare(std::get<std::string>(b));
    case 3:
        return std::get<SqlBlob>(a).bytes.compare(std::get<SqlBlob>(b).bytes);
    default:
        return 0;
    }
}

// "Name", "Name DESC" or "Name ASC".
std::pair<std::string, bool> SplitOrderDirection(const std::string& item)
{
    // Only the last word is checked. "Name desc" gives Name descending, while "Last Name" stays
    // one ascending name because "Name" is neither ASC nor DESC.
    const std::size_t blank = item.find_last_of(" \t");
    if (blank != std::string::npos) {
        const std::string word = item.substr(blank + 1);
        const std::string name(kv::TrimBlanks(std::string_view(item).substr(0, blank)));
        if (!name.empty() && kv::SameTextAscii(word, "DESC")) return {name, true};
        if (!name.empty() && kv::SameTextAscii(word, "ASC")) return {name, false};
    }
    return {item, false};
}

std::unique_ptr<TDataSetFilter> MakeFilter(const std::string& text, const std::vector<TFieldDef>& defs)
{
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return nullptr;
    auto filter = std::make_unique<TDataSetFilter>(text);
    filter->Bind(defs);
    return filter;
}

}  // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    for (TDataSource* source : std::vector<TDataSource*>(sources_)) source->SetDataSet(nullptr);
}

// ---- open, close, refresh ----

void TDataSet::Open()
{
    if (Active()) return;
    std::vector<TFieldDef> defs;
    std::vector<TRecordData> rows;
    // Nothing is changed until the fetch and the filter binding succeed, so a failure there leaves
    // the data set closed.
    InternalFetch(defs, rows);
    std::unique_ptr<TDataSetFilter> filter = BoundFilter(defs);
    state_ = dsBrowse;
    Load(defs, rows, std::move(filter));
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    DataEvent(TDataEvent::ActiveChanged);
    // AfterScroll fires only when there is a current row.
    if (!view_.empty()) Fire(AfterScroll);
}

void TDataSet::Close()
{
    if (!Active()) return;
    // Going inactive first makes EndEditing drop a pending edit without posting it, because
    // EndEditing only moves dsEdit and dsInsert back to browse.
    state_ = dsInactive;
    EndEditing();
    std::vector<TRecordData>().swap(records_);
    std::vector<std::size_t>().swap(view_);
    filter_.reset();
    sortKeys_.clear();
    drawRec_ = 0;
    cur_ = -1;
    bof_ = eof_ = true;
    DataEvent(TDataEvent::ActiveChanged);
    Fire(AfterClose);
}

void TDataSet::Refresh()
{
    CheckActive();
    // A pending edit is posted or cancelled before the bookmark is taken, so the bookmark names
    // the stored row.
    CheckBrowseMode();
    const TBookmark mark = GetBookmark();
    const int oldCur = cur_;
    std::vector<TFieldDef> defs;
    std::vector<TRecordData> rows;
    InternalFetch(defs, rows);
    std::unique_ptr<TDataSetFilter> filter = BoundFilter(defs);
    Load(defs, rows, std::move(filter));
    const int count = RecordCount();
    // Only a rowid is looked for, because Load gives every fetched row a new serial. Without a
    // match the old place is kept within the new count, so place 7 with 5 rows becomes 4.
    const int found = mark.rowid ? FindInView(mark) : -1;
    cur_ = count == 0 ? -1 : (found >= 0 ? found : std::clamp(oldCur, 0, count - 1));
    bof_ = eof_ = count == 0;
    DataEvent(TDataEvent::DataSetChanged);
}

void TDataSet::Load(std::vector<TFieldDef>& defs, std::vector<TRecordData>& rows,
                    std::unique_ptr<TDataSetFilter> filter)
{
    // Fields are rebuilt only when the column definitions change, so TField references taken
    // before a refresh with the same columns stay valid.
    if (defs != defs_) {
        fields_.clear();
        defs_ = std::move(defs);
        for (std::size_t i = 0; i < defs_.size(); ++i)
            fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(i), defs_[i]));
    }
    for (TRecordData& row : rows) row.serial = nextSerial_++;
    records_ = std::move(rows);
    filter_ = std::move(filter);
    drawRec_ = 0;
    EndEditing();
    // Binds leniently: a sort name the new columns lack is left out instead of failing the load.
    BindSortKeys(false);
    RebuildView();
}

std::unique_ptr<TDataSetFilter> TDataSet::BoundFilter(const std::vector<TFieldDef>& defs) const
{
    return filtered_ ? MakeFilter(filterText_, defs) : nullptr;
}

bool TDataSet::Accepts(const TRecordData& row) const { return !filter_ || filter_->Matches(row.values); }

void TDataSet::RebuildView()
{
    view_.clear();
    view_.reserve(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (Accepts(records_[i])) view_.push_back(i);
    SortView();
}

void TDataSet::SortView()
{
    if (sortKeys_.empty()) return;
    // The first key's values are gathered once; equal rows keep their order through their place in the view.
    struct Entry {
        const SqlValue* first;
        std::size_t record;
        std::size_t place;
    };
    std::vector<Entry> entries;
    entries.reserve(view_.size());
    const std::size_t firstField = sortKeys_.front().field;
    for (std::size_t i = 0; i < view_.size(); ++i)
        entries.push_back({&records_[view_[i]].values[firstField], view_[i], i});
    const bool firstDescending = sortKeys_.front().descending;
    std::sort(entries.begin(), entries.end(), [this, firstDescending](const Entry& a, const Entry& b) {
        int c = CompareForOrder(*a.first, *b.first);
        if (c != 0) return firstDescending ? c > 0 : c < 0;
        for (std::size_t k = 1; k < sortKeys_.size(); ++k) {
            const std::size_t field = sortKeys_[k].field;
            c = CompareForOrder(records_[a.record].values[field], records_[b.record].values[field]);
            if (c != 0) return sortKeys_[k].descending ? c > 0 : c < 0;
        }
        return a.place < b.place;
    });
    for (std::size_t i = 0; i < entries.size(); ++i) view_[i] = entries[i].record;
}

// Strict: a name the fields do not have is an error; otherwise it is left out.
void TDataSet::BindSortKeys(bool strict)
{
    std::vector<TSortKey> keys;
    for (const std::string& item : SplitFieldNames(indexFieldNames_)) {
        // Named members rather than a structured binding: the lambda below captures the name, which clang 14
        // (the fuzz build's compiler) does not allow of a binding.
        const std::pair<std::string, bool> order = SplitOrderDirection(item);
        const std::string& name = order.first;
        const bool descending = order.second;
        // Names match fields without regard to ASCII case, and each key stores the field's index.
        const auto found = std::find_if(fields_.begin(), fields_.end(), [&name](const std::unique_ptr<TField>& f) {
            return kv::SameTextAscii(f->FieldName(), name);
        });
        if (found != fields_.end()) keys.push_back({static_cast<std::size_t>((*found)->Index()), descending});
        else if (strict) throw EDatabaseError("Field '" + name + "' not found");
    }
    // sortKeys_ changes only after every name is bound, so a throw leaves the old keys in place.
    sortKeys_ = std::move(keys);
}

void TDataSet::SetIndexFieldNames(const std::string& names)
{
    const std::string previous = indexFieldNames_;
    indexFieldNames_ = names;
    // While the data set is closed the names are only stored; Open binds them through Load and
    // leaves unknown ones out.
    if (!Active()) return;
    try {
        BindSortKeys(true);
    } catch (...) {
        // Restores the old names and their keys before rethrowing, so names and keys agree.
        indexFieldNames_ = previous;
        BindSortKeys(false);
        throw;
    }
    // The edit is settled first because posting may drop the current row from the view and
    // cancelling may remove an appended one. The current record index is read only after that.
    CheckBrowseMode();
    const bool hadCurrent = cur_ >= 0;
    const std::size_t current = hadCurrent ? view_[static_cast<std::size_t>(cur_)] : 0;
    RebuildView();
    // cur_ follows the same record to its new place. No scroll events fire here, only
    // DataSetChanged.
    if (hadCurrent) cur_ = static_cast<int>(std::find(view_.begin(), view_.end(), current) - view_.begin());
    DataEvent(TDataEvent::DataSetChanged);
}

void TDataSet::RemoveRecord(std::size_t recordIndex)
{
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(recordIndex));
    // Record indexes above the removed one shift down by one, so view_ keeps naming the same rows:
    // view [4, 2, 0] with record 2 removed becomes [3, 0]. cur_ keeps its place, or moves to the
    // last place.
    std::erase(view_, recordIndex);
    for (std::size_t& index : view_)
        if (index > recordIndex) --index;
    const int count = RecordCount();
    cur_ = count == 0 ? -1 : std::min(cur_, count - 1);
    bof_ = eof_ = count == 0;
}

void TDataSet::CheckActive() const
{
    if (!Active()) throw EDatabaseError(kClosed);
}

// ---- fields ----

TField& TDataSet::Fields(int index)
{
    CheckActive();
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError("Field index out of range: " + std::to_string(index));
    return *fields_[static_cast<std::size_t>(index)];
}

TField* TDataSet::FindField(const std::string& name)
{
    CheckActive();
    for (auto& field : fields_)
        if (kv::SameTextAscii(field->FieldName(), name)) return field.get();
    return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name)
{
    if (TField* field = FindField(name)) return *field;
    throw EDatabaseError("Field '" + name + "' not found");
}

const SqlValue& TDataSet::FieldValue(int index) const
{
    CheckActive();
    const auto i = static_cast<std::size_t>(index);
    // A drawing record set by SetDrawingRecord comes first, then the edit buffer, then the current
    // row. A drawing record beyond the rows gives NullValue.
    if (drawRec_ > 0) return drawRec_ <= RecordCount() ? RecordValue(drawRec_, index) : NullValue;
    if (Editing()) return editValues_[i];
    if (cur_ < 0) return NullValue;
    return records_[view_[static_cast<std::size_t>(cur_)]].values[i];
}

void TDataSet::SetFieldValue(TField& field, SqlValue value)
{
    CheckActive();
    if (!Editing()) throw EDatabaseError("Dataset not in edit or insert mode");
    const auto i = static_cast<std::size_t>(field.Index());
    editValues_[i] = std::move(value);
    // modifiedFields_ tells InternalInsert and InternalUpdate which columns were set.
    modifiedFields_[i] = true;
    modified_ = true;
    DataEvent(TDataEvent::RecordChanged, &field);
}

const SqlValue& TDataSet::RecordValue(int recNo, int fieldIndex) const
{
    CheckActive();
    if (recNo < 1 || recNo > RecordCount() || fieldIndex < 0 || fieldIndex >= FieldCount())
        throw EDatabaseError("Record " + std::to_string(recNo) + ", field " + std::to_string(fieldIndex) +
                             " out of range");
    if (Editing() && recNo - 1 == cur_) return editValues_[static_cast<std::size_t>(fieldIndex)];
    return records_[view_[static_cast<std::size_t>(recNo - 1)]].values[static_cast<std::size_t>(fieldIndex)];
}

void TDataSet::SetDrawingRecord(int recNo)
{
    if (recNo != 0) {
        CheckActive();
        if (recNo < 1 || recNo > RecordCount())
            throw EDatabaseError("Record " + std::to_string(recNo) + " out of range");
    }
    drawRec_ = recNo;
}

// ---- navigation ----

void TDataSet::CheckBrowseMode()
{
    if (!Editing()) return;
    // An edit with no change is cancelled, which removes a blank appended row.
    if (modified_) Post();
    else Cancel();
}

bool TDataSet::BeginScroll()
{
    // A BeforeScroll handler may close the data set, and false tells the caller to stop. The post
    // or cancel that follows may change the view, so callers check it again.
    Fire(BeforeScroll);
    if (!Active()) return false;
    CheckBrowseMode();
    return true;
}

void TDataSet::EndScroll()
{
    DataEvent(TDataEvent::DataSetScrolled);
    Fire(AfterScroll);
}

void TDataSet::First()
{
    CheckActive();
    if (!BeginScroll()) return;
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    EndScroll();
}

void TDataSet::Last()
{
    CheckActive();
    if (!BeginScroll()) return;
    cur_ = RecordCount() - 1;
    eof_ = true;
    bof_ = view_.empty();
    EndScroll();
}

int TDataSet::MoveBy(int distance)
{
    CheckActive();
    if (!BeginScroll()) return 0;
    // These checks come after BeginScroll, so BeforeScroll has fired even when nothing moves, and
    // AfterScroll then does not fire.
    if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_) || view_.empty()) return 0;
    bof_ = eof_ = false;
    // long long keeps cur_ + distance from overflowing. With 5 rows at place 2, MoveBy(10) aims at
    // 12, stops at 4 with eof_ set and returns 2.
    long long target = static_cast<long long>(cur_) + distance;
    if (target >= RecordCount()) {
        target = RecordCount() - 1;
        eof_ = true;
    }
    if (target < 0) {
        target = 0;
        bof_ = true;
    }
    const int moved = static_cast<int>(target) - cur_;
    cur_ = static_cast<int>(target);
    EndScroll();
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    if (view_.empty()) return;
    // Staying on the same row outside editing is no move and fires nothing. While editing, the
    // scroll still runs so that the edit is posted or cancelled.
    if (std::clamp(recNo, 1, RecordCount()) - 1 == cur_ && !Editing()) return;
    // Checked again because cancelling an appended row may have emptied the view.
    if (!BeginScroll() || view_.empty()) return;
    cur_ = std::clamp(recNo, 1, RecordCount()) - 1;
    bof_ = eof_ = false;
    EndScroll();
}

int TDataSet::FindInView(const TBookmark& bookmark) const
{
    if (bookmark.Empty()) return -1;
    for (std::size_t v = 0; v < view_.size(); ++v) {
        // A bookmark with a rowid matches by rowid and one without matches by serial; the row
        // being inserted is never matched.
        if (state_ == dsInsert && static_cast<int>(v) == cur_) continue;
        const TRecordData& row = records_[view_[v]];
        if (bookmark.rowid ? row.rowid == bookmark.rowid : row.serial == bookmark.serial) return static_cast<int>(v);
    }
    return -1;
}

bool TDataSet::Locate(const std::string& keyFields, const std::vector<SqlValue>& keyValues)
{
    CheckActive();
    std::vector<std::size_t> indexes;
    for (const std::string& name : SplitFieldNames(keyFields))
        indexes.push_back(static_cast<std::size_t>(FieldByName(name).Index()));
    if (indexes.empty() || indexes.size() != keyValues.size())
        throw EDatabaseError("Locate needs one value for each of the fields \"" + keyFields + "\"");
    for (std::size_t v = 0; v < view_.size(); ++v) {
        if (state_ == dsInsert && static_cast<int>(v) == cur_) continue;
        const TRecordData& row = records_[view_[v]];
        bool same = true;
        for (std::size_t k = 0; k < indexes.size() && same; ++k)
            same = CompareSqlValues(row.values[indexes[k]], keyValues[k]) == 0;
        if (!same) continue;
        // Goes by serial rather than by place, because BeginScroll inside GotoBookmark may cancel
        // an appended row and shift the places.
        GotoBookmark(TBookmark{std::nullopt, row.serial});
        return true;
    }
    return false;
}

TBookmark TDataSet::GetBookmark() const
{
    if (!Active() || cur_ < 0 || state_ == dsInsert) return {};
    const TRecordData& row = records_[view_[static_cast<std::size_t>(cur_)]];
    return {row.rowid, row.serial};
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const { return Active() && FindInView(bookmark) >= 0; }

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    CheckActive();
    // Checked before BeginScroll so an unknown bookmark fires no BeforeScroll. It is checked again
    // afterwards because the handler or the settled edit may have moved or removed the row.
    if (FindInView(bookmark) < 0) throw EDatabaseError(kRecordNotFound);
    if (!BeginScroll()) return;
    const int index = FindInView(bookmark);
    if (index < 0) throw EDatabaseError(kRecordNotFound);
    cur_ = index;
    bof_ = eof_ = false;
    EndScroll();
}

// ---- filter ----

void TDataSet::SetFilter(const std::string& text)
{
    if (!Active() || !filtered_) {
        TDataSetFilter{text};  // only its syntax until it is used
        filterText_ = text;
        return;
    }
    // The new filter is built and bound before any event, so bad text throws with the old filter
    // still in place. The text is stored only when BeforeScroll did not close the data set.
    std::unique_ptr<TDataSetFilter> filter = MakeFilter(text, defs_);
    if (!BeginScroll()) return;
    filterText_ = text;
    ShowFiltered(std::move(filter));
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == filtered_) return;
    if (!Active()) {
        filtered_ = filtered;
        return;
    }
    // As in SetFilter, the filter is made before BeforeScroll. Turning filtering off passes no
    // filter, so every row shows.
    std::unique_ptr<TDataSetFilter> filter = filtered ? MakeFilter(filterText_, defs_) : nullptr;
    if (!BeginScroll()) return;
    filtered_ = filtered;
    ShowFiltered(std::move(filter));
}

// Called between BeginScroll and EndScroll: the rows that pass, from the first.
void TDataSet::ShowFiltered(std::unique_ptr<TDataSetFilter> filter)
{
    filter_ = std::move(filter);
    RebuildView();
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    DataEvent(TDataEvent::DataSetChanged);
    EndScroll();
}

// ---- editing ----

void TDataSet::EndEditing()
{
    // Leaves dsInactive and dsBrowse as they are; Close relies on that.
    if (state_ == dsEdit || state_ == dsInsert) state_ = dsBrowse;
    editValues_.clear();
    modifiedFields_.clear();
    modified_ = false;
}

void TDataSet::Append()
{
    CheckActive();
    if (!BeginScroll()) return;
    // The blank row is stored in records_ and shown at the end of view_ at once with a fresh
    // serial, whatever the sort order. Post writes it and Cancel removes it.
    TRecordData row;
    row.values.resize(defs_.size());
    row.serial = nextSerial_++;
    records_.push_back(std::move(row));
    view_.push_back(records_.size() - 1);
    cur_ = RecordCount() - 1;
    editValues_.assign(defs_.size(), SqlValue{});
    modifiedFields_.assign(defs_.size(), false);
    modified_ = false;
    state_ = dsInsert;
    bof_ = eof_ = false;
    DataEvent(TDataEvent::EditingChanged);
    DataEvent(TDataEvent::DataSetChanged);
    EndScroll();
}

void TDataSet::Edit()
{
    CheckActive();
    if (Editing()) return;
    // An empty view makes Edit start an insert instead.
    if (view_.empty()) return Append();
    editValues_ = CurrentRecord().values;
    modifiedFields_.assign(defs_.size(), false);
    modified_ = false;
    state_ = dsEdit;
    DataEvent(TDataEvent::EditingChanged);
}

void TDataSet::Post()
{
    CheckActive();
    if (!Editing()) return;
    // The copy keeps the record's rowid and serial and takes the edited values.
    TRecordData row = CurrentRecord();
    row.values = editValues_;
    // The write comes before the stored row changes, so a throw from it leaves the record and the
    // edit buffer as they were, still in edit mode.
    if (state_ == dsInsert) InternalInsert(row, modifiedFields_);
    else InternalUpdate(CurrentRecord(), row, modifiedFields_);
    // A handler of the write may have closed the data set.
    if (!Editing()) return;
    CurrentRecord() = std::move(row);
    EndEditing();
    // A posted row that the filter rejects leaves the view but stays in records_. cur_ keeps its
    // place, which now shows the next row, or moves to the last place.
    if (!Accepts(CurrentRecord())) {
        view_.erase(view_.begin() + cur_);
        const int count = RecordCount();
        cur_ = count == 0 ? -1 : std::min(cur_, count - 1);
        bof_ = eof_ = count == 0;
    }
    DataEvent(TDataEvent::EditingChanged);
    DataEvent(TDataEvent::DataSetChanged);
    Fire(AfterPost);
}

void TDataSet::Cancel()
{
    if (!Editing()) return;
    const bool inserting = state_ == dsInsert;
    // The record index is read before EndEditing. Only an inserted row is removed; an edited one
    // just loses its buffer.
    const std::size_t recordIndex = view_[static_cast<std::size_t>(cur_)];
    EndEditing();
    if (inserting) RemoveRecord(recordIndex);
    DataEvent(TDataEvent::EditingChanged);
    DataEvent(TDataEvent::DataSetChanged);
}

void TDataSet::Delete()
{
    CheckActive();
    if (state_ == dsInsert) return Cancel();
    if (view_.empty()) throw EDatabaseError("Cannot perform this operation on an empty dataset");
    // The checks are repeated after BeforeScroll because its handler may close the data set, start
    // an insert or empty the view.
    Fire(BeforeScroll);
    if (!Active()) return;
    if (state_ == dsInsert) return Cancel();
    if (view_.empty()) throw EDatabaseError("Cannot perform this operation on an empty dataset");
    const std::size_t recordIndex = view_[static_cast<std::size_t>(cur_)];
    // The stored values name the row; a pending change is dropped only once the row is gone.
    InternalDelete(records_[recordIndex]);
    if (!Active()) return;
    const bool wasEditing = Editing();
    EndEditing();
    RemoveRecord(recordIndex);
    if (wasEditing) DataEvent(TDataEvent::EditingChanged);
    DataEvent(TDataEvent::DataSetChanged);
    // Deleting sends DataSetChanged and AfterScroll but not DataSetScrolled.
    Fire(AfterScroll);
}

// ---- data sources and events ----

void TDataSet::EnableControls()
{
    // Only the call that brings the count back to zero sends one DataSetChanged, so sources catch
    // up on what they missed. A call with the count already at zero does nothing.
    if (disableCount_ > 0 && --disableCount_ == 0) DataEvent(TDataEvent::DataSetChanged);
}

void TDataSet::DataEvent(TDataEvent event, TField* field)
{
    if (disableCount_ > 0) return;
    // Walks a copy and skips any source no longer attached, since a Notify may detach others.
    for (TDataSource* source : std::vector<TDataSource*>(sources_))
        if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) source->Notify(event, field);
}

void TDataSet::Fire(const TDataSetNotifyEvent& event)
{
    if (!event) return;
    // The handler may replace the event it runs from.
    TDataSetNotifyEvent handler = event;
    handler(*this);
}
