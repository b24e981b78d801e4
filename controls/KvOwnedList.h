// The ordered lists of owned entries the list controls keep (items, child items, columns, tabs): an entry looked up
// by index or address, taken in at an index, and the entries freed the last first.
#pragma once

#include <memory>
#include <utility>
#include <vector>

template <class T>
using TKvOwnedList = std::vector<std::unique_ptr<T>>;

// The entry at Index, nullptr outside the list.
template <class T>
T* OwnedAt(const TKvOwnedList<T>& list, int index)
{
    return index >= 0 && index < int(list.size()) ? list[size_t(index)].get() : nullptr;
}

// The index of the entry, -1 when the list does not hold it.
template <class T>
int OwnedIndexOf(const TKvOwnedList<T>& list, const T* entry)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == entry)
            return int(i);
    return -1;
}

// Takes the entry in at Index (an index outside the list puts it at the end); gives back where it went.
template <class T>
int InsertOwned(TKvOwnedList<T>& list, std::unique_ptr<T> entry, int index)
{
    if (index < 0 || index > int(list.size()))
        index = int(list.size());
    list.insert(list.begin() + index, std::move(entry));
    return index;
}

// Frees the entries the last first; each goes while those before it are still in the list.
template <class T>
void FreeLastFirst(TKvOwnedList<T>& list)
{
    while (!list.empty())
        list.pop_back();
}
