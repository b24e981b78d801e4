// The contact model: groups and the contact list, their look-ups, and who owns what.
#include "KvFetionContact.h"

#include <gtest/gtest.h>

namespace {

TEST(FetionContact, NewContactDefaults)
{
    TKvFetionContact c;
    EXPECT_EQ(c.Group, nullptr);
    EXPECT_EQ(c.OwnerList, nullptr);
    EXPECT_EQ(c.Owner, nullptr);
    EXPECT_EQ(c.TreeNode, nullptr);
    EXPECT_EQ(c.DeviceType, "PC");
    EXPECT_FALSE(c.BirthdayValid);
    EXPECT_EQ(c.State, Kv_On);
    EXPECT_FALSE(c.OnLine);
    EXPECT_TRUE(c.MobileNo.empty() && c.Sid.empty() && c.Uri.empty() && c.NickName.empty());
}

// AddContact appends, so indexes follow the order of adding. Index -1 and index GetCount() both
// give nullptr rather than failing. A contact added through a group points back at that group but
// at no list, because this group has no OwnerList.
TEST(FetionContact, GroupAddsInOrderAndGivesNullOutsideItsRange)
{
    TContactGroup g;
    EXPECT_EQ(g.OwnerList, nullptr);
    TKvFetionContact* a = g.AddContact("sip:1@f");
    TKvFetionContact* b = g.AddContact("sip:2@f");
    EXPECT_EQ(g.GetCount(), 2);
    EXPECT_EQ(g.GetContact(0), a);
    EXPECT_EQ(g.GetContact(1), b);
    EXPECT_EQ(g.GetContact(-1), nullptr);
    EXPECT_EQ(g.GetContact(2), nullptr);
    EXPECT_EQ(a->Uri, "sip:1@f");
    EXPECT_EQ(a->Group, &g);
    EXPECT_EQ(a->OwnerList, nullptr);
    g.Clear();
    EXPECT_EQ(g.GetCount(), 0);
}

// FindBySid compares without regard to case and returns the first match by index. For the key
// "ABC", "AbC" at index 0 wins over "abc" at index 1.
TEST(FetionContact, GroupFindsBySidIgnoringCase)
{
    TContactGroup g;
    g.AddContact("sip:a@f")->Sid = "AbC";
    TKvFetionContact* second = g.AddContact("sip:b@f");
    second->Sid = "abc";
    EXPECT_EQ(g.FindBySid("ABC"), g.GetContact(0));
    EXPECT_EQ(g.FindBySid("none"), nullptr);
}

// Groups keep the order in which they were added, whatever their Id. The group with Id 1 sits at
// index 1, and FindGroupById(2) finds nothing although two groups exist.
TEST(FetionContact, ListKeepsGroupsAndUngroupedContacts)
{
    TContactList list;
    TContactGroup* friends = list.AddGroup("朋友");
    TContactGroup* work = list.AddGroup("同事");
    friends->Id = 3;
    work->Id = 1;
    EXPECT_EQ(friends->OwnerList, &list);
    EXPECT_EQ(list.GetGroupCount(), 2);
    EXPECT_EQ(list.GetGroup(1), work);
    EXPECT_EQ(list.GetGroup(2), nullptr);
    EXPECT_EQ(list.GetGroup(-1), nullptr);
    EXPECT_EQ(list.FindGroupById(1), work);
    EXPECT_EQ(list.FindGroupById(2), nullptr);

    // A contact added to the list itself points at the list, has no group and is counted apart
    // from the groups' contacts.
    TKvFetionContact* loose = list.AddContact("sip:9@f");
    EXPECT_EQ(loose->OwnerList, &list);
    EXPECT_EQ(loose->Group, nullptr);
    EXPECT_EQ(list.GetContactCount(), 1);
    EXPECT_EQ(list.GetContact(0), loose);
    EXPECT_EQ(list.GetContact(1), nullptr);
}

// The g2 contact is added first, yet FindBySid returns the g1 one, so groups are searched by
// index, not by when their contacts came.
TEST(FetionContact, ListFindsUngroupedFirstThenGroupsInOrder)
{
    TContactList list;
    TContactGroup* g1 = list.AddGroup("a");
    TContactGroup* g2 = list.AddGroup("b");
    g2->AddContact("sip:7@f")->Sid = "7";
    g1->AddContact("sip:7@f")->Sid = "7";
    EXPECT_EQ(list.FindBySid("7"), g1->GetContact(0));
    // Once an ungrouped contact with the same Sid exists, it wins over both grouped ones.
    TKvFetionContact* loose = list.AddContact("sip:7@f");
    loose->Sid = "7";
    EXPECT_EQ(list.FindBySid("7"), loose);
    EXPECT_EQ(list.FindBySid("8"), nullptr);
}

TEST(FetionContact, ClearFreesEverything)
{
    TContactList list;
    list.AddGroup("a")->AddContact("sip:1@f");
    list.AddGroup("b");
    list.AddContact("sip:2@f");
    list.Clear();
    EXPECT_EQ(list.GetGroupCount(), 0);
    EXPECT_EQ(list.GetContactCount(), 0);
    // After Clear, even a search for an empty Sid finds nothing.
    EXPECT_EQ(list.FindBySid(""), nullptr);
}

}  // namespace
