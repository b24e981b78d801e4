// The import of Fetion buddies into the contacts table, one routine for both ways in: the import dialog's own
// client and the buddy tree of the open Fetion page. Buddies are copied before the import starts, so a client that
// signs out meanwhile takes nothing from under it.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TContactList;
class TDataSet;
class TKvFetionContact;

namespace KvFetionImport {

// What the import takes of a buddy.
struct TBuddy {
    std::string Sid;
    std::string LocalName;
    std::string NickName;
    std::string MobileNo; // "未公开" when the buddy hides it
    std::string BirthDate;
    bool BirthdayValid = false;
    bool Grouped = false;
};

// The text the service gives for a number it does not disclose.
inline constexpr const char* kHiddenNumber = "未公开";
// The relation level of a new contact: "一般".
constexpr int kNewRelationLevel = 4;

TBuddy BuddyOf(const TKvFetionContact& contact);
// Every group's buddies in order, then the ungrouped ones.
std::vector<TBuddy> BuddiesOf(const TContactList& list);

enum class TResult { Skipped, Updated, Added };

// Writes one buddy into the contacts (the contacts page's query, its rows all read): a buddy without a local name
// or a nickname is skipped; the row whose FetionContact equals the buddy's Sid, sought on every row read whatever
// the filter, is updated (the name only by a local name, the number unless the buddy hides it); else a row is
// added (the local name or else the nickname, the Sid, the number or "未公开", level 4). An ungrouped buddy whose
// birthday is valid gives Birth, when its date reads as one. Database errors pass on, with the row cancelled.
TResult ImportBuddy(TDataSet& contacts, const TBuddy& buddy);

// Imports the buddies in order with the data set's filter lifted meanwhile and its controls quiet; Step runs before
// each buddy. The filter comes back whatever happens.
void ImportBuddies(TDataSet& contacts, const std::vector<TBuddy>& buddies,
                   const std::function<void(int index)>& step = {});

} // namespace KvFetionImport
