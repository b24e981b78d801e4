/*
 * Turns client contacts into plain TBuddy values and writes them into a contacts data set. A buddy
 * is matched to an existing row by its FetionContact column; when no row matches, a new row is
 * appended. BuddiesOf copies the whole list up front. ImportBuddies then lifts the filter, quiets
 * the controls and calls ImportBuddy for each buddy. Scope guards cancel an unfinished edit or
 * insert and restore the filter even when an exception passes through.
 */
#include "KvFetionImport.h"

#include <QScopeGuard>

#include "DataSet.h"
#include "KvFetionContact.h"
#include "SysUtils.h"

namespace KvFetionImport {

namespace {

// An empty number counts as hidden, the same as the service's marker text.
bool Hidden(const std::string& mobileNo) { return mobileNo.empty() || mobileNo == kHiddenNumber; }

// The row (1-based) whose column equals the text exactly, 0 when none.
int FindRow(TDataSet& contacts, const std::string& column, const std::string& text)
{
    TField& field = contacts.FieldByName(column);
    for (int row = 1; row <= contacts.RecordCount(); ++row)
        if (!text.empty() && field.AsStringAt(row) == text)
            return row;
    return 0;
}

void WriteBirth(TDataSet& contacts, const TBuddy& buddy)
{
    // A grouped buddy never gets a birth date written. A date that does not parse leaves Birth as
    // it was.
    if (buddy.Grouped || !buddy.BirthdayValid)
        return;
    kv::TDateTime birth = 0;
    if (kv::TryStrToDate(QString::fromStdString(buddy.BirthDate), birth))
        contacts.FieldByName("Birth").SetAsDateTime(birth);
}

} // namespace

TBuddy BuddyOf(const TKvFetionContact& contact)
{
    // The values follow the order of TBuddy's fields. Grouped is true whenever the contact has a
    // group.
    return {contact.Sid,       contact.LocalName,     contact.NickName,       contact.MobileNo,
            contact.BirthDate, contact.BirthdayValid, contact.Group != nullptr};
}

std::vector<TBuddy> BuddiesOf(const TContactList& list)
{
    std::vector<TBuddy> buddies;
    for (int g = 0; g < list.GetGroupCount(); ++g) {
        const TContactGroup* group = list.GetGroup(g);
        for (int i = 0; i < group->GetCount(); ++i)
            buddies.push_back(BuddyOf(*group->GetContact(i)));
    }
    for (int i = 0; i < list.GetContactCount(); ++i)
        buddies.push_back(BuddyOf(*list.GetContact(i)));
    return buddies;
}

TResult ImportBuddy(TDataSet& contacts, const TBuddy& buddy)
{
    if (buddy.LocalName.empty() && buddy.NickName.empty())
        return TResult::Skipped;
    // A row that fails to post is given up: the buddy's values are in the service, nothing typed is lost.
    auto cancel = qScopeGuard([&contacts] {
        if (contacts.State() == dsEdit || contacts.State() == dsInsert)
            contacts.Cancel();
    });
    const int row = FindRow(contacts, "FetionContact", buddy.Sid);
    if (row > 0) {
        contacts.SetRecNo(row);
        contacts.Edit();
        // On an update an empty local name keeps the stored name; the nickname is used only for
        // new rows.
        if (!buddy.LocalName.empty())
            contacts.FieldByName("ContactName").SetAsString(buddy.LocalName);
        if (!Hidden(buddy.MobileNo))
            contacts.FieldByName("MobilePhone").SetAsString(buddy.MobileNo);
        WriteBirth(contacts, buddy);
        contacts.Post();
        // The guard is dismissed only after Post returns. If Post throws, the guard cancels the
        // row and the exception passes on.
        cancel.dismiss();
        return TResult::Updated;
    }
    contacts.Append();
    contacts.FieldByName("ContactName").SetAsString(buddy.LocalName.empty() ? buddy.NickName : buddy.LocalName);
    contacts.FieldByName("FetionContact").SetAsString(buddy.Sid);
    // A new row always gets a number: the marker text when the buddy's number is hidden or empty.
    contacts.FieldByName("MobilePhone").SetAsString(Hidden(buddy.MobileNo) ? kHiddenNumber : buddy.MobileNo);
    contacts.FieldByName("RelationLevel").SetAsInteger(kNewRelationLevel);
    WriteBirth(contacts, buddy);
    contacts.Post();
    cancel.dismiss();
    return TResult::Added;
}

void ImportBuddies(TDataSet& contacts, const std::vector<TBuddy>& buddies, const std::function<void(int index)>& step)
{
    // The contacts tree's filter would hide known buddies: the look-up sees every row.
    const bool filtered = contacts.Filtered();
    contacts.DisableControls();
    // The guard undoes in order: it cancels a pending row, turns the filter back on only if it was
    // on before, and then re-enables the controls.
    auto restore = qScopeGuard([&] {
        if (contacts.State() == dsEdit || contacts.State() == dsInsert)
            contacts.Cancel();
        if (filtered)
            contacts.SetFiltered(true);
        contacts.EnableControls();
    });
    if (filtered)
        contacts.SetFiltered(false);
    // step gets the 0-based index before its buddy is written. ImportBuddy's result is ignored, so
    // skipped buddies still count as steps.
    for (int i = 0; i < int(buddies.size()); ++i) {
        if (step)
            step(i);
        ImportBuddy(contacts, buddies[std::size_t(i)]);
    }
}

} // namespace KvFetionImport
