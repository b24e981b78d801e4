/*
 * Keeps the contact model's objects in owning vectors of key and pointer pairs, sharing four
 * helpers between groups and the list: bounds-checked index access, append under a SIP address, a
 * case-ignoring search by Sid, and freeing from the last entry. A group's AddContact sets the
 * contact's Group; the list's AddContact sets OwnerList instead. Both destructors run Clear, so
 * entries go last first.
 */
#include "KvFetionContact.h"

#include "KvTextRoutines.h"

namespace {

template <typename T>
T* At(const std::vector<std::pair<std::string, std::unique_ptr<T>>>& list, int index)
{
    // The size is cast to int so the check stays signed: for three entries, -1 and 3 both give
    // null, and 0 to 2 give the contact.
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<std::size_t>(index)].second.get();
}

// Frees the entries one by one from the last, as the owners free what they hold.
template <typename T>
void ClearFromLast(std::vector<std::pair<std::string, std::unique_ptr<T>>>& list)
{
    while (!list.empty()) list.pop_back();
}

// A new contact with that Uri appended under its SIP address.
TKvFetionContact* Append(std::vector<std::pair<std::string, std::unique_ptr<TKvFetionContact>>>& list,
                         const std::string& uri)
{
    // Nothing checks for an existing address, so adding the same uri twice appends a second
    // contact; the key is stored but the searches here scan the contacts' own fields.
    list.emplace_back(uri, std::make_unique<TKvFetionContact>());
    list.back().second->Uri = uri;
    return list.back().second.get();
}

// The first contact whose Sid equals sid, ignoring case.
TKvFetionContact* FindSid(const std::vector<std::pair<std::string, std::unique_ptr<TKvFetionContact>>>& list,
                          const std::string& sid)
{
    // A linear scan: when several contacts share a Sid, the earliest appended is returned.
    for (const auto& [uri, contact] : list)
        if (kv::SameTextAscii(contact->Sid, sid)) return contact.get();
    return nullptr;
}

}  // namespace

TContactGroup::~TContactGroup() { Clear(); }

TKvFetionContact* TContactGroup::AddContact(const std::string& uri)
{
    TKvFetionContact* contact = Append(contacts_, uri);
    contact->Group = this;
    return contact;
}

TKvFetionContact* TContactGroup::GetContact(int index) const { return At(contacts_, index); }

TKvFetionContact* TContactGroup::FindBySid(const std::string& sid) const { return FindSid(contacts_, sid); }

void TContactGroup::Clear() { ClearFromLast(contacts_); }

TContactList::~TContactList() { Clear(); }

TContactGroup* TContactList::AddGroup(const std::string& name)
{
    auto group = std::make_unique<TContactGroup>();
    group->OwnerList = this;
    group->Name = name;
    groups_.emplace_back(name, std::move(group));
    return groups_.back().second.get();
}

TContactGroup* TContactList::GetGroup(int index) const { return At(groups_, index); }

TContactGroup* TContactList::FindGroupById(int id) const
{
    for (const auto& [name, group] : groups_)
        if (group->Id == id) return group.get();
    return nullptr;
}

TKvFetionContact* TContactList::AddContact(const std::string& uri)
{
    TKvFetionContact* contact = Append(contacts_, uri);
    contact->OwnerList = this;
    return contact;
}

TKvFetionContact* TContactList::GetContact(int index) const { return At(contacts_, index); }

TKvFetionContact* TContactList::FindBySid(const std::string& sid) const
{
    // Ungrouped contacts are searched before any group, so they win when a Sid appears in both.
    if (TKvFetionContact* found = FindSid(contacts_, sid)) return found;
    for (const auto& [name, group] : groups_)
        if (TKvFetionContact* found = group->FindBySid(sid)) return found;
    return nullptr;
}

void TContactList::Clear()
{
    // Each group's destructor clears its own contacts, so this frees grouped contacts too.
    ClearFromLast(groups_);
    ClearFromLast(contacts_);
}
