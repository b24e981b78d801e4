/*
 * Keeps the lines as a vector of text and object pairs and raises Exception for an index out of
 * range. Every change is bracketed by Changing and Changed, which fire OnChanging and OnChange
 * only while no update bracket is open. BeginUpdate fires the OnChanging of the outermost bracket,
 * and the EndUpdate that closes it fires OnChange, so Assign reports a whole copy as one change.
 */
#include "StringList.h"

#include "Exception.h"

// Takes the lines and CaseSensitive; the new list starts with no handlers and no open update
// bracket.
TStringList::TStringList(const TStringList& other) : TPersistent(), CaseSensitive(other.CaseSensitive), items_(other.items_) {}

TStringList& TStringList::operator=(const TStringList& other)
{
    // Assign copies only the lines, so this list keeps its own CaseSensitive and handlers and
    // reports the copy as one change.
    if (this != &other)
        Assign(other);
    return *this;
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

const QString& TStringList::Strings(int index) const
{
    CheckIndex(index);
    return items_[size_t(index)].text;
}

void TStringList::SetStrings(int index, const QString& text)
{
    CheckIndex(index);
    Changing();
    items_[size_t(index)].text = text;
    Changed();
}

TObject* TStringList::Objects(int index) const
{
    CheckIndex(index);
    return items_[size_t(index)].object;
}

void TStringList::SetObjects(int index, TObject* object)
{
    CheckIndex(index);
    Changing();
    items_[size_t(index)].object = object;
    Changed();
}

int TStringList::AddObject(const QString& text, TObject* object)
{
    const int index = Count();
    InsertObject(index, text, object);
    return index;
}

void TStringList::InsertObject(int index, const QString& text, TObject* object)
{
    if (index < 0 || index > Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    Changing();
    items_.insert(items_.begin() + index, Line{text, object});
    Changed();
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringList::Clear()
{
    if (items_.empty())
        return;
    Changing();
    items_.clear();
    Changed();
}

int TStringList::IndexOf(const QString& text) const
{
    // Compares by QString's case sensitivity and returns the first match, scanning from index 0.
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)].text.compare(text, cs) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfObject(const TObject* object) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)].object == object)
            return i;
    return -1;
}

void TStringList::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TStringList*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    if (other == this)
        return;
    BeginUpdate();
    items_ = other->items_;
    EndUpdate();
}

void TStringList::BeginUpdate()
{
    if (updateCount_ == 0)
        Changing();
    ++updateCount_;
}

void TStringList::EndUpdate()
{
    // The count never drops below zero, so an EndUpdate without a BeginUpdate does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0)
        Changed();
}

void TStringList::Changing()
{
    if (updateCount_ == 0)
        FireEvent(OnChanging, this);
}

void TStringList::Changed()
{
    if (updateCount_ == 0)
        FireEvent(OnChange, this);
}
