// The data set's drawing row and its in-memory order, on rows held in memory.
#include "DataSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A data set over rows given by the test; writes change nothing.
class TMemoryRows : public TDataSet {
public:
    TMemoryRows(std::vector<TFieldDef> defs, std::vector<std::vector<SqlValue>> rows)
        : defs_(std::move(defs)), rows_(std::move(rows))
    {
    }

protected:
    void InternalFetch(std::vector<TFieldDef>& defs, std::vector<TRecordData>& rows) override
    {
        defs = defs_;
        for (const auto& values : rows_) rows.push_back({values, std::nullopt, 0});
    }
    void InternalInsert(TRecordData&, const std::vector<bool>&) override {}
    void InternalUpdate(const TRecordData&, TRecordData&, const std::vector<bool>&) override {}
    void InternalDelete(const TRecordData&) override {}

private:
    std::vector<TFieldDef> defs_;
    std::vector<std::vector<SqlValue>> rows_;
};

// Counts what a grid would hear.
class TCountingLink : public TDataLink {
public:
    int changed = 0, scrolled = 0, active = 0;

protected:
    void ActiveChanged() override { ++active; }
    void DataSetChanged() override { ++changed; }
    void DataSetScrolled() override { ++scrolled; }
};

const SqlValue Null;

class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source.SetDataSet(&rows);
        link.SetDataSource(&source);
        rows.BeforeScroll = [this](TDataSet&) { ++scrollEvents; };
        rows.AfterScroll = [this](TDataSet&) { ++scrollEvents; };
        rows.Open();
        link.changed = link.scrolled = 0;
        scrollEvents = 0;
    }

    // The names in the data set's order.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int r = 1; r <= rows.RecordCount(); ++r) names.push_back(rows.FieldByName("Name").AsStringAt(r));
        return names;
    }

    TMemoryRows rows{{{"Name", ftString, "T", "Name"}, {"Amount", ftFloat, "T", "Amount"},
                      {"Level", ftInteger, "T", "Level"}},
                     {{std::string("delta"), 4.5, std::int64_t(2)},
                      {std::string("alpha"), 10.0, std::int64_t(1)},
                      {std::string("charlie"), Null, std::int64_t(2)},
                      {std::string("bravo"), 2.25, std::int64_t(1)},
                      {Null, 7.0, std::int64_t(2)}}};
    TDataSource source;
    TCountingLink link;
    int scrollEvents = 0;
};

// ---- the drawing row

TEST_F(DataSetTest, FieldsReadTheDrawingRowWithoutMovingOrEvents)
{
    rows.SetDrawingRecord(4);
    EXPECT_EQ(rows.FieldByName("Name").AsString(), "bravo");
    EXPECT_DOUBLE_EQ(rows.FieldByName("Amount").AsFloat(), 2.25);
    EXPECT_EQ(rows.RecNo(), 1);
    EXPECT_EQ(scrollEvents, 0);
    EXPECT_EQ(link.changed + link.scrolled, 0);
    rows.SetDrawingRecord(0);
    EXPECT_EQ(rows.FieldByName("Name").AsString(), "delta");
}

TEST_F(DataSetTest, DrawingTheRowBeingEditedShowsWhatWasTyped)
{
    rows.SetRecNo(2);
    rows.Edit();
    rows.FieldByName("Name").SetAsString("typed");
    rows.SetDrawingRecord(2);
    EXPECT_EQ(rows.FieldByName("Name").AsString(), "typed");
    rows.SetDrawingRecord(1);
    EXPECT_EQ(rows.FieldByName("Name").AsString(), "delta");
    EXPECT_TRUE(rows.FieldByName("Amount").AsFloat() == 4.5);
}

TEST_F(DataSetTest, DrawingRowsOutsideTheRowsAreRefused)
{
    EXPECT_THROW(rows.SetDrawingRecord(6), EDatabaseError);
    EXPECT_THROW(rows.SetDrawingRecord(-1), EDatabaseError);
    EXPECT_EQ(rows.DrawingRecord(), 0);
}

TEST_F(DataSetTest, ClosingForgetsTheDrawingRow)
{
    rows.SetDrawingRecord(3);
    rows.Close();
    rows.Open();
    EXPECT_EQ(rows.DrawingRecord(), 0);
    EXPECT_EQ(rows.FieldByName("Name").AsString(), "delta");
}

// ---- the in-memory order

struct OrderCase {
    const char* name;
    const char* index;
    std::vector<std::string> names;
};

class DataSetOrders : public DataSetTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DataSetOrders, SortTheRows)
{
    rows.SetIndexFieldNames(GetParam().index);
    EXPECT_EQ(Names(), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    DataSetTest, DataSetOrders,
    ::testing::Values(
        OrderCase{"TextAscendingNullFirst", "Name", {"", "alpha", "bravo", "charlie", "delta"}},
        OrderCase{"TextDescending", "name desc", {"delta", "charlie", "bravo", "alpha", ""}},
        OrderCase{"AscendingSpelledOut", "Name ASC", {"", "alpha", "bravo", "charlie", "delta"}},
        OrderCase{"NumbersByValueNullFirst", "Amount", {"charlie", "bravo", "delta", "", "alpha"}},
        // Equal keys keep the statement's order.
        OrderCase{"TiesKeepTheirOrder", "Level", {"alpha", "bravo", "delta", "charlie", ""}},
        OrderCase{"SecondKeyBreaksTies", "Level DESC;Name", {"", "charlie", "delta", "alpha", "bravo"}},
        OrderCase{"EmptyIsTheStatementsOrder", "", {"delta", "alpha", "charlie", "bravo", ""}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(DataSetTest, SortingKeepsTheCurrentRowAndTellsTheLinksOnce)
{
    rows.SetRecNo(3);  // charlie
    scrollEvents = 0;
    link.changed = link.scrolled = 0;
    rows.SetIndexFieldNames("Name");
    EXPECT_EQ(rows.FieldByName("Name").AsString(), "charlie");
    EXPECT_EQ(rows.RecNo(), 4);
    EXPECT_EQ(link.changed, 1);
    EXPECT_EQ(link.scrolled, 0);
    EXPECT_EQ(scrollEvents, 0);
}

TEST_F(DataSetTest, NumbersComeBeforeTexts)
{
    TMemoryRows mixed({{"V", ftUnknown, "", ""}},
                      {{std::string("10")}, {std::int64_t(3)}, {Null}, {2.5}, {SqlBlob{"b"}}, {std::string("1")}});
    mixed.Open();
    mixed.SetIndexFieldNames("V");
    std::vector<std::string> texts;
    for (int r = 1; r <= mixed.RecordCount(); ++r) texts.push_back(mixed.Fields(0).AsStringAt(r));
    EXPECT_EQ(texts, (std::vector<std::string>{"", "2.5", "3", "1", "10", "b"}));
}

TEST_F(DataSetTest, SortingSettlesAPendingChangeFirst)
{
    rows.SetRecNo(2);
    rows.Edit();
    rows.FieldByName("Name").SetAsString("zulu");
    rows.SetIndexFieldNames("Name");
    EXPECT_EQ(rows.State(), dsBrowse);
    EXPECT_EQ(Names().back(), "zulu");
    EXPECT_EQ(rows.FieldByName("Name").AsString(), "zulu");
}

TEST_F(DataSetTest, TheOrderHoldsAcrossFilterRefreshAndReopen)
{
    rows.SetIndexFieldNames("Name DESC");
    rows.SetFilter("Level=2");
    rows.SetFiltered(true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"delta", "charlie", ""}));
    rows.Refresh();
    EXPECT_EQ(Names(), (std::vector<std::string>{"delta", "charlie", ""}));
    rows.SetFiltered(false);
    rows.Close();
    rows.Open();
    EXPECT_EQ(Names(), (std::vector<std::string>{"delta", "charlie", "bravo", "alpha", ""}));
}

TEST_F(DataSetTest, AnUnknownFieldIsRefusedWhileOpenAndLeftOutAtTheNextOpen)
{
    rows.SetIndexFieldNames("Name");
    EXPECT_THROW(rows.SetIndexFieldNames("Missing"), EDatabaseError);
    EXPECT_EQ(rows.IndexFieldNames(), "Name");
    EXPECT_EQ(Names().front(), "");

    rows.Close();
    rows.SetIndexFieldNames("Missing;Amount DESC");
    rows.Open();
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "", "delta", "bravo", "charlie"}));
}

}  // namespace
