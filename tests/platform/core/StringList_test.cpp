// The string list: lines with their objects, look-ups, copies, and when the change events fire.
#include <gtest/gtest.h>

#include "Exception.h"
#include "StringList.h"

namespace {

// Each OnChanging or OnChange call checks that the list itself is the sender and records its name.
// Take returns what was recorded and empties the record, so each step sees only its own events.
class StringList : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.OnChanging = [this](TObject* sender) {
            EXPECT_EQ(sender, &list);
            events.push_back("changing");
        };
        list.OnChange = [this](TObject* sender) {
            EXPECT_EQ(sender, &list);
            events.push_back("change");
        };
    }
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    TStringList list;
    std::vector<std::string> events;
    // One change outside an update bracket fires exactly this pair, with changing first.
    const std::vector<std::string> once{"changing", "change"};
};

TEST_F(StringList, AddingAndInsertingKeepTheOrderAndTheObjects)
{
    TObject a, b;
    EXPECT_EQ(list.Add("one"), 0);
    EXPECT_EQ(list.AddObject("three", &b), 1);
    // Inserting at 1 pushes "three" and its object to index 2. Inserting at 3, which equals Count,
    // appends.
    list.InsertObject(1, "two", &a);
    list.Insert(3, "four");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0], "one");
    EXPECT_EQ(list.Strings(1), "two");
    EXPECT_EQ(list.Objects(1), &a);
    EXPECT_EQ(list.Objects(2), &b);
    EXPECT_EQ(list.Objects(3), nullptr);
    // Deleting index 0 moves every later line down, so b's object goes from index 2 to 1.
    list.Delete(0);
    EXPECT_EQ(list[0], "two");
    EXPECT_EQ(list.IndexOfObject(&b), 1);
}

TEST_F(StringList, EveryChangeFiresChangingThenChange)
{
    list.Add("a");
    EXPECT_EQ(Take(), once);
    list.SetStrings(0, "b");
    EXPECT_EQ(Take(), once);
    list.SetObjects(0, &list);
    EXPECT_EQ(Take(), once);
    list.Delete(0);
    EXPECT_EQ(Take(), once);
    list.Clear();
    EXPECT_TRUE(Take().empty()) << "clearing an empty list";
}

TEST_F(StringList, TheUpdateBracketFiresOnceAtTheLastEnd)
{
    // With nested brackets, only one changing is recorded for both adds by the time the inner
    // EndUpdate returns. The single change follows only when the outer bracket closes.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("a");
    list.Add("b");
    list.EndUpdate();
    EXPECT_EQ(Take(), std::vector<std::string>{"changing"});
    list.EndUpdate();
    EXPECT_EQ(Take(), std::vector<std::string>{"change"});
    list.EndUpdate(); // unbalanced: nothing
    EXPECT_TRUE(Take().empty());
}

TEST_F(StringList, IndexOfIgnoresCaseUnlessAsked)
{
    list.Add("Alpha");
    list.Add("邮件");
    EXPECT_EQ(list.IndexOf("ALPHA"), 0);
    EXPECT_EQ(list.IndexOf("邮件"), 1);
    EXPECT_EQ(list.IndexOf("beta"), -1);
    // CaseSensitive is a plain field, and setting it switches IndexOf to exact comparison.
    list.CaseSensitive = true;
    EXPECT_EQ(list.IndexOf("ALPHA"), -1);
    EXPECT_EQ(list.IndexOf("Alpha"), 0);
}

TEST_F(StringList, AssignCopiesLinesAndObjectsAsOneChange)
{
    TObject o;
    TStringList source;
    source.AddObject("x", &o);
    source.Add("y");
    list.Add("old");
    // This discards the events from the add above, so only Assign's events are checked.
    Take();
    list.Assign(source);
    EXPECT_EQ(Take(), once);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "x");
    EXPECT_EQ(list.Objects(0), &o);
    EXPECT_EQ(list[1], "y");
    // The copy gets the lines, but the fixture's handlers are not carried over.
    TStringList copy(list);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_FALSE(copy.OnChange);
}

TEST_F(StringList, IndexesOutsideTheListRaise)
{
    list.Add("a");
    Take();
    EXPECT_THROW(list.Strings(1), Exception);
    EXPECT_THROW(list.Objects(-1), Exception);
    EXPECT_THROW(list.Delete(1), Exception);
    // Index Count is a valid insertion point (see the next line), but Count + 1 raises and changes
    // nothing.
    EXPECT_THROW(list.Insert(2, "c"), Exception);
    EXPECT_NO_THROW(list.Insert(1, "b"));
    EXPECT_EQ(Take(), once) << "only the insertion that was made";
}

} // namespace
