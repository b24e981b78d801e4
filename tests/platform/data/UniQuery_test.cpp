/*
 * Checks TUniQuery over a TUniConnection opened on a fresh copy of the ready-made database.
 * Parameters come from the SQL lines and are bound with their types. Open reads every row into
 * memory and leaves no statement running; navigation, field conversion, posting, locating,
 * filtering, bookmarks and refreshes then work on those rows. Writes go back through generated
 * statements, and the tests cover what happens when those fail. Scalar and Exec reach the file
 * through the connection directly, so each test checks what was really stored apart from what the
 * data set shows; event order and link notices are logged step by step.
 */
#include "DataSource.h"
#include "KvTestConnection.h"
#include "UniQuery.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using kv::TDateTime;

// Runs run and compares what() of an E it throws with message exactly; no throw is a failure, and
// an exception of another type leaves the test uncaught. E defaults to EDatabaseError, and cases
// whose errors come as Exception or ESQLiteError name them.
template <typename E = EDatabaseError>
void ExpectError(const std::function<void()>& run, const std::string& message)
{
    try {
        run();
        ADD_FAILURE() << "no error; expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(e.what(), message);
    }
}

// A copy of the ready-made database opened the way the data module opens it.
class UniQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::OpenDatabase(db, folder);
    }

    // Each string becomes one line of SQL, so a test can later replace one line by its index
    // through SQL.Set.
    std::unique_ptr<TUniQuery> Query(std::initializer_list<std::string> lines)
    {
        auto query = std::make_unique<TUniQuery>(db);
        for (const std::string& line : lines) query->SQL.Add(line);
        return query;
    }

    // Binds only when parameters are given and returns the first column of the first row as text,
    // or "<no row>" when there is none.
    std::string Scalar(const std::string& sql, const std::vector<SqlValue>& params = {})
    {
        TLiteStatement s(db.Lite(), sql);
        if (!params.empty()) s.BindAll(params);
        return s.Step() ? kvtest::SqlText(s.Column(0)) : "<no row>";
    }

    void Exec(const std::string& sql, const std::vector<SqlValue>& params = {}) { db.ExecuteDirect(sql, params); }

    // The texts of one column over the rows of the data set, current row first moved to the first.
    static std::vector<std::string> Column(TDataSet& q, const std::string& field)
    {
        // Moves to First and walks to Eof, so the current row ends past the last row read.
        std::vector<std::string> texts;
        for (q.First(); !q.Eof(); q.Next()) texts.push_back(q.FieldByName(field).AsString());
        return texts;
    }

    // One insert per name in the given order; tests that sort by DJID rely on that order.
    void AddCompanies(std::initializer_list<const char*> names)
    {
        for (const char* name : names) Exec("insert into KvT1_GDInfo (CompName) values (?)", {std::string(name)});
    }

    kvtest::DatabaseFolder folder;
    TUniConnection db;
};

}  // namespace

TEST_F(UniQueryTest, ParametersAreBoundWithTheirTypes)
{
    TDateTime leapEvening = 0;
    // Parses a leap-day evening, which the date-time case then expects back as the same text.
    ASSERT_TRUE(SqlTextToDateTime("2024-02-29 18:05:09", leapEvening));
    const std::string tricky = "O'Brien \"李\"; drop table Quillmate; --";
    const struct {
        const char* name;
        std::function<void(TParam&)> set;
        const char* type;
        SqlValue value;
    } cases[] = {
        {"text with quotes and Chinese", [&](TParam& p) { p.SetAsString(tricky); }, "text", tricky},
        {"integer", [](TParam& p) { p.SetAsInteger(1234567890123); }, "integer", std::int64_t(1234567890123)},
        {"float", [](TParam& p) { p.SetAsFloat(12.5); }, "real", 12.5},
        {"true", [](TParam& p) { p.SetAsBoolean(true); }, "integer", std::int64_t(1)},
        {"false", [](TParam& p) { p.SetAsBoolean(false); }, "integer", std::int64_t(0)},
        {"date-time", [&](TParam& p) { p.SetAsDateTime(leapEvening); }, "text", std::string("2024-02-29 18:05:09")},
        {"blob", [](TParam& p) { p.SetAsBlob(std::string("\0\x01\xff", 3)); }, "blob", SqlBlob{std::string("\0\x01\xff", 3)}},
        {"NULL", [](TParam& p) { p.Clear(); }, "null", std::monostate{}},
        {"never set", [](TParam&) {}, "null", std::monostate{}},
    };
    // A new query per case, so no value from an earlier case is still bound. :V and :v are one
    // parameter, since names match without regard to case; setting v sets both, letting typeof
    // report the bound type.
    for (const auto& c : cases) {
        auto q = Query({"select typeof(:V) as T, :v as V"});
        c.set(q->ParamByName("v"));
        q->Open();
        EXPECT_EQ(q->FieldByName("t").AsString(), c.type) << c.name;
        EXPECT_EQ(q->FieldByName("v").Value(), c.value) << c.name;
    }

    // Texts are stored as UTF-8 and come back unchanged.
    auto insert = Query({"insert into KvT1_GDInfo (CompName, Remark) values (:name, :remark)"});
    insert->ParamByName("name").SetAsString("深圳市甲公司");
    insert->ParamByName("remark").SetAsString(tricky);
    insert->ExecSQL();
    // The hex of the stored bytes is checked, so the name went in as UTF-8 and not in another
    // encoding.
    EXPECT_EQ(Scalar("select hex(CompName) from KvT1_GDInfo"), "E6B7B1E59CB3E5B882E794B2E585ACE58FB8");
    EXPECT_EQ(Scalar("select Remark from KvT1_GDInfo where CompName = ?", {std::string("深圳市甲公司")}), tricky);
    // Quillmate still has its one row: the drop statement inside the remark was stored as text and
    // never run.
    EXPECT_EQ(Scalar("select count(*) from Quillmate"), "1");
}

TEST_F(UniQueryTest, ParametersFollowTheText)
{
    // Only Name, djid and NAME lie outside quotes and comments; NAME is a second use of Name, so
    // two parameters result, in the order they first appear.
    auto q = Query({"select * from KvT1_GDInfo where CompName = :Name and Remark <> ':notOne' -- :comment",
                    "and DJID > :djid /* :neither */ and Contact <> \":nor\" and Yb <> :NAME"});
    ASSERT_EQ(q->Params().Count(), 2);
    EXPECT_EQ(q->Params().Items(0).Name(), "Name");
    EXPECT_EQ(q->Params().Items(1).Name(), "djid");
    EXPECT_EQ(&q->ParamByName("name"), &q->Params().Items(0)) << "names are matched without regard to case";
    EXPECT_EQ(q->Params().FindParam("comment"), nullptr);

    q->ParamByName("Name").SetAsString("甲");
    // Replacing a line parses the text again: Name stays with its value, djid is gone and other is
    // new and NULL.
    q->SQL.Set(1, "and DJID <> :other");
    ASSERT_EQ(q->Params().Count(), 2);
    EXPECT_EQ(q->ParamByName("NAME").Value(), SqlValue(std::string("甲"))) << "a name that stays keeps its value";
    EXPECT_TRUE(q->ParamByName("other").IsNull());
    ExpectError([&] { q->ParamByName("djid"); }, "Parameter 'djid' not found");

    // A bare ? is not taken as a parameter, so Open fails naming it and the query stays closed.
    auto positional = Query({"select * from KvT1_GDInfo where DJID = ?"});
    ExpectError([&] { positional->Open(); }, "Parameter '?' not found");
    EXPECT_FALSE(positional->Active());
}

TEST_F(UniQueryTest, OpenReadsEveryRowAndLeavesNoStatementOpen)
{
    AddCompanies({"甲", "乙", "丙"});
    auto q = Query({"select * from KvT1_GDInfo"});
    q->Open();
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->RecordCount(), 3);
    // A compaction right after opening needs every statement of the connection finished.
    EXPECT_TRUE(db.ExecuteDirect("VACUUM"));
    q->Edit();
    q->FieldByName("CompName").SetAsString("甲乙");
    q->Post();
    EXPECT_TRUE(db.ExecuteDirect("VACUUM"));
    q->Delete();
    q->Refresh();
    EXPECT_TRUE(db.ExecuteDirect("VACUUM"));
    EXPECT_EQ(Column(*q, "CompName"), (std::vector<std::string>{"乙", "丙"}));

    auto insert = Query({"insert into KvT1_GDInfo (CompName) values ('丁')"});
    // A text that returns no rows is refused by Open before it runs, as the count of 0 shows.
    ExpectError([&] { insert->Open(); }, "SQL statement doesn't return rows");
    EXPECT_EQ(Scalar("select count(*) from KvT1_GDInfo where CompName = '丁'"), "0") << "and not run either";
    EXPECT_TRUE(db.ExecuteDirect("VACUUM"));

    // Close drops the rows read, and Refresh on a closed query throws.
    q->Close();
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(q->RecordCount(), 0);
    EXPECT_THROW(q->Refresh(), EDatabaseError);
}

TEST_F(UniQueryTest, ConditionLineIsReplaced)
{
    for (const char* qh : {"44-440300", "44-440100", "11-110000"})
        Exec("insert into KvT1_SjSC (CompName, QH) values (?, ?)", {std::string("公司") + qh, std::string(qh)});
    // The second line is the condition line that the cases replace.
    auto q = Query({"select * from KvT1_SjSC", "where 1=1"});
    int closes = 0;
    q->AfterClose = [&](TDataSet&) { ++closes; };
    q->Open();
    EXPECT_EQ(q->RecordCount(), 3);

    const struct {
        const char* line;
        const char* qh;
        std::vector<std::string> rows;
    } cases[] = {
        {"where QH like :QH", "44-%", {"44-440300", "44-440100"}},
        {"where QH=:QH", "44-440300", {"44-440300"}},
        {"where QH=:QH", "44", {}},
        {"where 1=1", nullptr, {"44-440300", "44-440100", "11-110000"}},
    };
    // Each SQL.Set on the open query closes it, firing AfterClose, so four cases make four closes.
    // The like pattern matches both 44- regions, while = with "44" matches none.
    for (const auto& c : cases) {
        q->SQL.Set(1, c.line);
        EXPECT_FALSE(q->Active()) << "a new text closes the query";
        // The where 1=1 case has no QH parameter, so it sets none.
        if (c.qh) q->ParamByName("QH").SetAsString(c.qh);
        q->Open();
        EXPECT_EQ(Column(*q, "QH"), c.rows) << c.line;
    }
    EXPECT_EQ(closes, 4);
    EXPECT_EQ(q->SQL.Text(), "select * from KvT1_SjSC\nwhere 1=1");
    // Only two lines exist, so setting a third throws.
    EXPECT_THROW(q->SQL.Set(2, "order by QH"), EDatabaseError);
}

TEST_F(UniQueryTest, NavigationMovesTheCurrentRow)
{
    AddCompanies({"甲", "乙", "丙"});
    auto q = Query({"select * from KvT1_GDInfo order by DJID"});
    q->Open();
    auto name = [&] { return q->FieldByName("CompName").AsString(); };
    const struct {
        const char* step;
        std::function<void()> move;
        int recNo;
        bool bof, eof;
        const char* name;
    } steps[] = {
        {"open", [] {}, 1, true, false, "甲"},
        {"next", [&] { q->Next(); }, 2, false, false, "乙"},
        {"next", [&] { q->Next(); }, 3, false, false, "丙"},
        {"next past the end", [&] { q->Next(); }, 3, false, true, "丙"},
        {"prior", [&] { q->Prior(); }, 2, false, false, "乙"},
        {"first", [&] { q->First(); }, 1, true, false, "甲"},
        {"prior before the start", [&] { q->Prior(); }, 1, true, false, "甲"},
        {"last", [&] { q->Last(); }, 3, false, true, "丙"},
        {"record number", [&] { q->SetRecNo(2); }, 2, false, false, "乙"},
        {"move by", [&] { EXPECT_EQ(q->MoveBy(-5), -1); }, 1, true, false, "甲"},
        {"record number past the end", [&] { q->SetRecNo(9); }, 3, false, false, "丙"},
    };
    // The steps show that Bof is true on the first row and Eof only after a Next past the end or a
    // Last; SetRecNo(9) stops on row 3 with Eof false. MoveBy(-5) from row 2 returns -1, the
    // distance actually moved.
    for (const auto& s : steps) {
        s.move();
        EXPECT_EQ(q->RecNo(), s.recNo) << s.step;
        EXPECT_EQ(q->Bof(), s.bof) << s.step;
        EXPECT_EQ(q->Eof(), s.eof) << s.step;
        EXPECT_EQ(name(), s.name) << s.step;
    }

    // With no rows, RecNo is 0 and Bof and Eof are both true; moves do nothing, and fields read as
    // NULL, giving "" and 0.
    auto empty = Query({"select * from KvT1_GDInfo where 1=0"});
    empty->Open();
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_TRUE(empty->Bof());
    EXPECT_TRUE(empty->Eof());
    EXPECT_EQ(empty->RecNo(), 0);
    empty->Next();
    empty->Last();
    EXPECT_EQ(empty->RecNo(), 0);
    EXPECT_TRUE(empty->FieldByName("CompName").IsNull());
    EXPECT_EQ(empty->FieldByName("CompName").AsString(), "");
    EXPECT_EQ(empty->FieldByName("DJID").AsInteger(), 0);
}

TEST_F(UniQueryTest, FieldsAreFoundWithoutCaseAndReadByKind)
{
    Exec("insert into KVT1_ZW (Source, ZwDate, Je, GiveToComp) values ('销售', '2024-03-01 09:30:00', 12.5, 1)");
    auto q = Query({"select * from KVT1_ZW"});
    q->Open();
    // The declared column types decide each field's DataType, and FieldByName returns the same
    // field object whatever case the name is given in.
    EXPECT_EQ(q->FieldCount(), 6);
    EXPECT_EQ(&q->FieldByName("source"), &q->FieldByName("SOURCE"));
    EXPECT_EQ(q->FieldByName("source").FieldName(), "Source");
    EXPECT_EQ(q->FieldByName("Source").AsString(), "销售");
    EXPECT_EQ(q->FieldByName("ZWDATE").DataType(), ftDateTime);
    EXPECT_EQ(q->FieldByName("ZwDate").AsString(), "2024-03-01 09:30:00");
    // 2024-03-01 is day 45352, and 09:30 adds 9.5 hours as a fraction of a day, 9.5 / 24.
    EXPECT_DOUBLE_EQ(q->FieldByName("ZwDate").AsDateTime(), 45352 + 9.5 / 24);
    EXPECT_EQ(q->FieldByName("je").DataType(), ftFloat);
    EXPECT_EQ(q->FieldByName("JE").AsFloat(), 12.5);
    EXPECT_EQ(q->FieldByName("Je").AsString(), "12.5");
    EXPECT_EQ(q->FieldByName("Je").AsInteger(), 12) << "halves round to even";
    EXPECT_EQ(q->FieldByName("GiveToComp").DataType(), ftBoolean);
    EXPECT_TRUE(q->FieldByName("GiveToComp").AsBoolean());
    EXPECT_EQ(q->FieldByName("GiveToComp").AsString(), "True");
    EXPECT_GT(q->FieldByName("ID").AsInteger(), 0);
    EXPECT_TRUE(q->FieldByName("Descript").IsNull());
    EXPECT_EQ(q->FieldByName("Descript").AsString(), "");
    EXPECT_EQ(q->FieldByName("Descript").AsFloat(), 0);
    EXPECT_EQ(q->FieldByName("Source").Origin(), "Source");
    EXPECT_EQ(q->Fields(1).FieldName(), "Source");
    EXPECT_EQ(q->FindField("nothing"), nullptr);
    ExpectError([&] { q->FieldByName("nothing"); }, "Field 'nothing' not found");
    // A text that is not a number throws Exception with a Chinese message naming the value.
    ExpectError<Exception>([&] { q->FieldByName("Source").AsInteger(); }, "“销售”不是有效的整数值");
}

TEST_F(UniQueryTest, SettersConvertToTheFieldsKind)
{
    Exec("insert into KVT1_ZW (Source, Je) values ('x', 1)");
    auto q = Query({"select * from KVT1_ZW"});
    q->Open();
    TDateTime when = 0;
    ASSERT_TRUE(SqlTextToDateTime("2024-02-29 18:00:00", when));
    q->Edit();
    // Each setter converts to the column's kind: 42 into the text column is stored as "42", and
    // "true" into the boolean column as 1.
    q->FieldByName("Source").SetAsInteger(42);
    q->FieldByName("ZwDate").SetAsDateTime(when);
    q->FieldByName("Descript").SetAsFloat(0.1);
    q->FieldByName("GiveToComp").SetAsString("true");
    // A comma and a currency sign make no number and the 30th of February no date, so both throw
    // Exception; a boolean into a date field throws EDatabaseError instead.
    EXPECT_THROW(q->FieldByName("Je").SetAsString("12,5元"), Exception);
    EXPECT_THROW(q->FieldByName("ZwDate").SetAsString("2024-02-30"), Exception);
    EXPECT_THROW(q->FieldByName("ZwDate").SetAsBoolean(true), EDatabaseError);
    q->FieldByName("Je").SetAsString("  ");
    EXPECT_TRUE(q->FieldByName("Je").IsNull()) << "an empty text makes a number NULL";
    q->Post();
    EXPECT_EQ(Scalar("select Source || '|' || ZwDate || '|' || Descript || '|' || GiveToComp || '|' || "
                     "typeof(Je) from KVT1_ZW"),
              "42|2024-02-29 18:00:00|0.1|1|null");

    q->Edit();
    // A loose date text is stored in the full zero-padded form, and the text "7.25" given to the
    // float column is stored as a real.
    q->FieldByName("ZwDate").SetAsString("2024-3-1 8:00");
    q->FieldByName("Je").SetValue(std::string("7.25"));
    q->FieldByName("GiveToComp").SetAsBoolean(false);
    q->Post();
    EXPECT_EQ(Scalar("select ZwDate || '|' || Je || '|' || typeof(Je) || '|' || GiveToComp from KVT1_ZW"),
              "2024-03-01 08:00:00|7.25|real|0");
}

TEST_F(UniQueryTest, AppendPostReadsTheAssignedKeyBack)
{
    auto q = Query({"select * from KvT1_GDInfo"});
    q->Open();
    q->Append();
    EXPECT_EQ(q->State(), dsInsert);
    q->FieldByName("CompName").SetAsString("甲公司");
    q->FieldByName("Contact").SetAsString("李");
    // Post inserts and reads the assigned DJID back into the row; the next append gets first + 1
    // and becomes row 2.
    q->Post();
    EXPECT_EQ(q->State(), dsBrowse);
    const std::int64_t first = q->FieldByName("DJID").AsInteger();
    EXPECT_EQ(std::to_string(first), Scalar("select DJID from KvT1_GDInfo where CompName = '甲公司'"));
    q->Append();
    q->FieldByName("CompName").SetAsString("乙公司");
    q->Post();
    EXPECT_EQ(q->FieldByName("DJID").AsInteger(), first + 1);
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_TRUE(q->FieldByName("Remark").IsNull());

    // Columns not set take the table's defaults, and the row shows them after Post.
    auto contacts = Query({"select *, case Sex when 0 then '男' when 1 then '女' else '男' end as Sex_1 "
                           "from KVT0_Contact",
                           "where 1=1"});
    contacts->Open();
    contacts->Append();
    contacts->FieldByName("ContactName").SetAsString("王");
    contacts->Post();
    // Defaults for Sex, RelationLevel and ContactNo show in the row right after Post; Sex_1 is
    // checked only after Refresh reads the row again.
    EXPECT_EQ(contacts->FieldByName("Sex").AsInteger(), 2);
    EXPECT_EQ(contacts->FieldByName("RelationLevel").AsInteger(), 4);
    EXPECT_EQ(contacts->FieldByName("ContactNo").AsString(), Scalar("select ContactNo from KVT0_Contact"));
    contacts->Refresh();
    EXPECT_EQ(contacts->FieldByName("Sex_1").AsString(), "男");

    // A row of nothing but defaults.
    auto accounts = Query({"select * from KVT1_ZW"});
    accounts->Open();
    accounts->Append();
    // Append then Post with nothing set still inserts one row, filled with the table's defaults.
    accounts->Post();
    EXPECT_EQ(Scalar("select count(*) from KVT1_ZW where Source is null and GiveToComp = 0"), "1");
    EXPECT_EQ(accounts->FieldByName("GiveToComp").AsBoolean(), false);
}

TEST_F(UniQueryTest, EditPostChangesThatRowOnly)
{
    AddCompanies({"甲", "乙", "丙"});
    auto q = Query({"select * from KvT1_GDInfo"});
    q->Open();
    ASSERT_TRUE(q->Locate("CompName", {std::string("乙")}));
    q->Edit();
    EXPECT_EQ(q->State(), dsEdit);
    // The single quote in the remark is stored as typed; only the located row changes, and it
    // stays current.
    q->FieldByName("Remark").SetAsString("重要客户'");
    EXPECT_TRUE(q->Modified());
    q->Post();
    EXPECT_FALSE(q->Modified());
    EXPECT_EQ(Scalar("select group_concat(CompName || '=' || ifnull(Remark, '-'), ',') from KvT1_GDInfo"),
              "甲=-,乙=重要客户',丙=-");
    EXPECT_EQ(q->RecNo(), 2);

    // A post with nothing changed writes nothing.
    int writes = 0;
    // Counts statements about to run; an Edit and Post with nothing changed runs none.
    q->BeforeUpdateExecute = [&](TDataSet&, TStatementType) { ++writes; };
    q->Edit();
    q->Post();
    EXPECT_EQ(writes, 0);
}

TEST_F(UniQueryTest, DeleteRemovesTheRowAndTheNextBecomesCurrent)
{
    AddCompanies({"甲", "乙", "丙"});
    auto q = Query({"select * from KvT1_GDInfo"});
    q->Open();
    q->SetRecNo(2);
    // After row 2 goes, the row after it becomes current; when the last row goes, the new last row
    // is current; after all three, Delete throws for an empty data set.
    q->Delete();
    EXPECT_EQ(q->FieldByName("CompName").AsString(), "丙");
    EXPECT_EQ(q->RecordCount(), 2);
    q->Delete();
    EXPECT_EQ(q->FieldByName("CompName").AsString(), "甲") << "the last row gone, the new last is current";
    q->Delete();
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_EQ(Scalar("select count(*) from KvT1_GDInfo"), "0");
    ExpectError([&] { q->Delete(); }, "Cannot perform this operation on an empty dataset");
}

TEST_F(UniQueryTest, CancelDropsAnAppendAndRestoresAnEdit)
{
    AddCompanies({"甲"});
    auto q = Query({"select * from KvT1_GDInfo"});
    q->Open();
    // An appended row counts in RecordCount before Post; Cancel removes it and returns to the row
    // that was current.
    q->Append();
    q->FieldByName("CompName").SetAsString("乙");
    EXPECT_EQ(q->RecordCount(), 2);
    q->Cancel();
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("CompName").AsString(), "甲");

    q->Edit();
    q->FieldByName("CompName").SetAsString("丙");
    EXPECT_EQ(q->FieldByName("CompName").AsString(), "丙");
    q->Cancel();
    EXPECT_EQ(q->FieldByName("CompName").AsString(), "甲");
    EXPECT_EQ(Scalar("select group_concat(CompName) from KvT1_GDInfo"), "甲");

    q->Append();
    q->Delete();  // deleting a row not yet posted drops it
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(Scalar("select count(*) from KvT1_GDInfo"), "1");
}

// KvT1_GDInfoMx needs DJID, so a Post without it fails with the engine's constraint text. The data
// set stays in insert mode with every typed value kept and nothing written, and after setting DJID
// the same Post succeeds.
TEST_F(UniQueryTest, FailedPostKeepsEverythingTyped)
{
    auto q = Query({"select * from KvT1_GDInfoMx"});
    q->Open();
    q->Append();
    q->FieldByName("InfoDes").SetAsString("电话跟进");
    q->FieldByName("GDHour").SetAsInteger(9);
    try {
        q->Post();
        FAIL() << "DJID is required";
    } catch (const ESQLiteError& e) {
        EXPECT_STREQ(e.what(), "数据不完整或与已有的记录冲突，操作未完成（NOT NULL constraint failed: KvT1_GDInfoMx.DJID）");
    }
    EXPECT_EQ(q->State(), dsInsert);
    EXPECT_TRUE(q->Modified());
    EXPECT_EQ(q->FieldByName("InfoDes").AsString(), "电话跟进");
    EXPECT_EQ(q->FieldByName("GDHour").AsInteger(), 9);
    EXPECT_EQ(Scalar("select count(*) from KvT1_GDInfoMx"), "0");
    q->FieldByName("DJID").SetAsInteger(7);
    q->Post();
    EXPECT_EQ(Scalar("select DJID || InfoDes || GDHour from KvT1_GDInfoMx"), "7电话跟进9");

    q->Edit();
    q->FieldByName("InfoDes").SetAsString("上门拜访");
    // Clearing DJID in an edit fails the same way; Next tries to post first, fails again, and does
    // not move.
    q->FieldByName("DJID").Clear();
    EXPECT_THROW(q->Post(), ESQLiteError);
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName("InfoDes").AsString(), "上门拜访");
    EXPECT_THROW(q->Next(), ESQLiteError) << "moving on posts the change, which fails again";
    EXPECT_EQ(q->State(), dsEdit);
    q->FieldByName("DJID").SetAsInteger(8);
    q->Post();
    EXPECT_EQ(Scalar("select DJID || InfoDes from KvT1_GDInfoMx"), "8上门拜访");
}

TEST_F(UniQueryTest, RowsChangedElsewhereFailThePostAndKeepTheEdit)
{
    AddCompanies({"甲"});
    auto q = Query({"select * from KvT1_GDInfo"});
    q->Open();
    // The row is deleted behind the data set, so the update finds no row and Post fails with the
    // Chinese message while the edit is kept.
    Exec("delete from KvT1_GDInfo");
    q->Edit();
    q->FieldByName("Remark").SetAsString("备注");
    ExpectError([&] { q->Post(); }, "这条记录已被删除或已在别处修改，修改未能保存");
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->FieldByName("Remark").AsString(), "备注");
    q->Cancel();
    // Delete finds no row either and fails; the row stays in the list.
    ExpectError([&] { q->Delete(); }, "这条记录已被删除或已在别处修改，未能删除");
    EXPECT_EQ(q->RecordCount(), 1);
}

TEST_F(UniQueryTest, RowsWrittenWhileAnotherProgramHoldsTheFileFailInChinese)
{
    AddCompanies({"甲"});
    const struct {
        const char* name;
        std::function<void(TUniQuery&)> run;
    } cases[] = {
        {"insert",
         [](TUniQuery& q) {
             q.Append();
             q.FieldByName("CompName").SetAsString("乙");
             q.Post();
         }},
        {"update",
         [](TUniQuery& q) {
             q.Edit();
             q.FieldByName("Remark").SetAsString("备注");
             q.Post();
         }},
        {"delete", [](TUniQuery& q) { q.Delete(); }},
        {"refresh", [](TUniQuery& q) { q.Refresh(); }},
    };
    // A fresh query per case; holder's exclusive lock lasts until holder is destroyed at the end
    // of the iteration, and Cancel drops any change left pending.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto q = Query({"select * from KvT1_GDInfo"});
        q->Open();
        TLiteConnection holder;
        kvtest::ConnectDirect(holder, folder);
        holder.ExecuteDirect("begin exclusive");
        ExpectError<ESQLiteError>([&] { row.run(*q); },
                                  "数据库文件正被其他程序使用，操作未完成，请关闭使用它的其他程序或稍后再试（database is locked）");
        q->Cancel();
    }
    // Only the original row remains and no Remark was written; ifnull turns the NULL from
    // group_concat into ''.
    EXPECT_EQ(Scalar("select group_concat(CompName) || ifnull(group_concat(Remark), '') from KvT1_GDInfo"), "甲");
}

TEST_F(UniQueryTest, RowsReadWithoutTheirKeyAreFoundByTheirValues)
{
    Exec("insert into KvT1_SjSC (CompName, QH, Status) values ('甲', '44-440300', 0)");
    Exec("insert into KvT1_SjSC (CompName, QH, Status) values ('甲', '44-440300', 0)");
    Exec("insert into KvT1_SjSC (CompName, QH, Remark) values ('乙', null, 'r')");
    // The select leaves out SjNo, so rows are found by the values of the columns read; a NULL in
    // QH must still match its row.
    auto q = Query({"select QH,CompName,PYM,Address,Yb,PhoneNum,Status from KvT1_SjSC"});
    q->Open();
    q->Edit();
    q->FieldByName("PYM").SetAsString("J");
    q->Post();
    // The first two rows are equal in every column read, yet the update changes one of them only.
    EXPECT_EQ(Scalar("select group_concat(ifnull(PYM, '-')) from (select PYM from KvT1_SjSC order by SjNo)"),
              "J,-,-") << "one of two equal rows";
    q->Last();
    q->Delete();  // a NULL region still names the row
    EXPECT_EQ(Scalar("select count(*) from KvT1_SjSC where CompName = '乙'"), "0");

    // A row appended without reading its key back can still be edited afterwards, found by its
    // values.
    q->Append();
    q->FieldByName("CompName").SetAsString("丙");
    q->FieldByName("Status").SetAsInteger(0);
    q->Post();
    q->Edit();
    q->FieldByName("Yb").SetAsString("518000");
    q->Post();
    EXPECT_EQ(Scalar("select Yb from KvT1_SjSC where CompName = '丙'"), "518000");
}

TEST_F(UniQueryTest, RowsWithoutATableCannotBeWritten)
{
    auto q = Query({"select 1 as One, 'x' as Two"});
    q->Open();
    EXPECT_EQ(q->FieldByName("one").AsInteger(), 1);
    q->Edit();
    q->FieldByName("Two").SetAsString("y");
    // With no table behind the rows, Post fails and the data set stays in edit mode.
    ExpectError([&] { q->Post(); }, "Table for updating is not defined");
    EXPECT_EQ(q->State(), dsEdit);

    // Computed columns of a table's query stay out of its statements.
    Exec("insert into KVT0_Contact (ContactName, Sex) values ('张', 1)");
    auto contacts = Query({"select *, case Sex when 1 then '女' else '男' end as Sex_1 from KVT0_Contact"});
    contacts->Open();
    EXPECT_EQ(contacts->FieldByName("Sex_1").AsString(), "女");
    contacts->Edit();
    // Sex_1 is a computed column, so its change stays out of the update while Sex is written.
    contacts->FieldByName("Sex_1").SetAsString("男");
    contacts->FieldByName("Sex").SetAsInteger(0);
    contacts->Post();
    EXPECT_EQ(Scalar("select Sex from KVT0_Contact"), "0");
}

TEST_F(UniQueryTest, LocateFindsExactMatches)
{
    // Four rows in DJID order; the fourth has a NULL Contact.
    Exec("insert into KvT1_GDInfo (CompName, Contact) values ('甲', '李'), ('乙', '王'), ('甲', '王'), "
         "('ABC', null)");
    auto q = Query({"select * from KvT1_GDInfo order by DJID"});
    q->Open();
    const struct {
        const char* fields;
        std::vector<SqlValue> values;
        bool found;
        int recNo;
    } cases[] = {
        {"CompName", {std::string("乙")}, true, 2},
        {"CompName", {std::string("甲")}, true, 1},
        {"compname; CONTACT", {std::string("甲"), std::string("王")}, true, 3},
        {"CompName;Contact", {std::string("ABC"), std::monostate{}}, true, 4},
        {"CompName", {std::string("abc")}, false, 4},
        {"CompName", {std::string("甲 ")}, false, 4},
        {"DJID", {std::string(Scalar("select DJID from KvT1_GDInfo where Contact = '王' and CompName = '乙'"))},
         true, 2},
    };
    // A found row becomes current and Locate returns true; a miss returns false and leaves the
    // current row where it was, which is why the last three expect row 4. Field lists take
    // semicolons, spaces and any case; NULL matches NULL. Values match exactly, so case and a
    // trailing space count. Text compared with the integer DJID still finds the row.
    for (const auto& c : cases) {
        EXPECT_EQ(q->Locate(c.fields, c.values), c.found) << c.fields;
        EXPECT_EQ(q->RecNo(), c.recNo) << c.fields;
    }
    // A value count that differs from the field count, or an unknown field, throws.
    EXPECT_THROW(q->Locate("CompName;Contact", {std::string("甲")}), EDatabaseError);
    EXPECT_THROW(q->Locate("Nobody", {std::string("甲")}), EDatabaseError);
}

TEST_F(UniQueryTest, FilterShowsRowsAlreadyRead)
{
    Exec("insert into KVT0_Contact (ContactName, FetionContact, MSNContact, QQContact, RelationLevel) values "
         "('甲', '123', '', '', 0), ('乙', '', '', '555', 3), ('丙', '', 'm@x.cn', '', 6)");
    Exec("insert into KVT0_Contact (ContactName) values ('丁')");  // every channel NULL
    auto q = Query({"select * from KVT0_Contact"});
    q->Open();
    const struct {
        const char* filter;
        std::vector<std::string> names;
    } cases[] = {
        {"", {"甲", "乙", "丙", "丁"}},
        {"RelationLevel=3", {"乙"}},
        {"FetionContact <> ''", {"甲"}},
        {"MSNContact <> ''", {"丙"}},
        {"QQContact <> ''", {"乙"}},
        {"FetionContact = '' and MSNContact = '' and QQContact = '' ", {"丁"}},
        {"RelationLevel=4", {"丁"}},
    };
    // Filters run on rows already in memory. Filtering moves to the first row left. The NULL
    // channels of the last contact compare equal to '', and its RelationLevel default of 4
    // matches.
    q->SetFiltered(true);
    for (const auto& c : cases) {
        q->SetFilter(c.filter);
        EXPECT_EQ(q->RecNo(), c.names.empty() ? 0 : 1) << c.filter;
        EXPECT_EQ(Column(*q, "ContactName"), c.names) << c.filter;
    }

    Exec("insert into KVT0_Contact (ContactName, RelationLevel) values ('戊', 4)");
    q->SetFilter("RelationLevel=4");
    // The new row stays out until Refresh reads the rows again.
    EXPECT_EQ(Column(*q, "ContactName"), (std::vector<std::string>{"丁"})) << "no new reading";
    q->Refresh();
    EXPECT_EQ(Column(*q, "ContactName"), (std::vector<std::string>{"丁", "戊"}));

    // A posted row that leaves the filter leaves the list.
    q->First();
    q->Edit();
    q->FieldByName("RelationLevel").SetAsInteger(1);
    // The edited row no longer matches the filter, so it leaves the list and the remaining row
    // becomes current.
    q->Post();
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("ContactName").AsString(), "戊");

    // A filter that does not parse, or names a field the rows lack, throws and keeps the filter in
    // force.
    EXPECT_THROW(q->SetFilter("RelationLevel = "), EDatabaseError);
    EXPECT_THROW(q->SetFilter("Level = 1"), EDatabaseError);
    EXPECT_EQ(q->Filter(), "RelationLevel=4") << "a bad filter changes nothing";
    q->SetFiltered(false);
    EXPECT_EQ(q->RecordCount(), 5);
    q->SetFiltered(true);
    EXPECT_EQ(q->RecordCount(), 1);
    q->Close();
    q->Open();
    EXPECT_EQ(q->RecordCount(), 1) << "the filter holds across Close and Open";

    auto before = Query({"select * from KVT0_Contact"});
    // Before Open, SetFilter checks only the syntax; an unknown field is caught at Open, which
    // then leaves the query closed.
    EXPECT_THROW(before->SetFilter("QQContact <>"), EDatabaseError);
    before->SetFilter("QQContact <> ''");
    before->SetFiltered(true);
    before->Open();
    EXPECT_EQ(Column(*before, "ContactName"), (std::vector<std::string>{"乙"})) << "set before the query opens";
    before->Close();
    before->SetFilter("Level = 1");
    EXPECT_THROW(before->Open(), EDatabaseError) << "a field the rows do not have";
    EXPECT_FALSE(before->Active());
}

TEST_F(UniQueryTest, BookmarksReturnToTheRowAfterRefresh)
{
    AddCompanies({"甲", "乙"});
    auto q = Query({"select * from KvT1_GDInfo order by CompName desc"});
    q->Open();
    q->Append();
    q->FieldByName("CompName").SetAsString("丙");
    q->Post();
    // The mark is taken on a posted row; it survives a Refresh that reads the rows again and
    // brings the cursor back to that row.
    const TBookmark mark = q->GetBookmark();
    EXPECT_FALSE(mark.Empty());
    q->Refresh();
    q->First();
    EXPECT_TRUE(q->BookmarkValid(mark));
    q->GotoBookmark(mark);
    EXPECT_EQ(q->FieldByName("CompName").AsString(), "丙");

    // A row without its key in the query is marked until the rows are read again.
    auto plain = Query({"select CompName from KvT1_GDInfo order by CompName"});
    plain->Open();
    plain->Last();
    const TBookmark last = plain->GetBookmark();
    plain->First();
    plain->GotoBookmark(last);
    EXPECT_EQ(plain->RecNo(), 3);

    // After the marked row is deleted, the mark is invalid and GotoBookmark throws the Chinese
    // not-found message.
    q->Delete();
    EXPECT_FALSE(q->BookmarkValid(mark));
    ExpectError([&] { q->GotoBookmark(mark); }, "找不到这条记录，它可能已被删除，请刷新后再试（Record not found）");
    q->Append();
    EXPECT_TRUE(q->GetBookmark().Empty()) << "a row not yet posted has no mark";
}

TEST_F(UniQueryTest, RefreshKeepsTheCurrentRowAndPostsAPendingChange)
{
    AddCompanies({"甲", "乙", "丙"});
    auto q = Query({"select * from KvT1_GDInfo"});
    q->Open();
    q->SetRecNo(2);
    q->Edit();
    q->FieldByName("Remark").SetAsString("已改");
    Exec("insert into KvT1_GDInfo (CompName) values ('丁')");
    int scrolls = 0;
    q->AfterScroll = [&](TDataSet&) { ++scrolls; };
    // Refresh posts the pending edit, reads the four rows again, keeps the current row by its
    // identity and fires no AfterScroll.
    q->Refresh();
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->RecordCount(), 4);
    EXPECT_EQ(q->FieldByName("CompName").AsString(), "乙");
    EXPECT_EQ(q->FieldByName("Remark").AsString(), "已改");
    EXPECT_EQ(scrolls, 0) << "a refresh is no scroll";

    Exec("delete from KvT1_GDInfo where CompName = '乙'");
    // With the current row deleted elsewhere, the position is kept, so the row after it becomes
    // current.
    q->Refresh();
    EXPECT_EQ(q->RecNo(), 2) << "the row gone, the same position";
    EXPECT_EQ(q->FieldByName("CompName").AsString(), "丙");
}

TEST_F(UniQueryTest, EventsComeInTheFrameworksOrder)
{
    AddCompanies({"甲", "乙"});
    auto q = Query({"select * from KvT1_GDInfo"});
    std::vector<std::string> log;
    // Tags an event with the state at the moment it fired.
    auto state = [](TDataSet& d) {
        switch (d.State()) {
        case dsEdit:
            return std::string("(edit)");
        case dsInsert:
            return std::string("(insert)");
        default:
            return std::string();
        }
    };
    q->BeforeScroll = [&](TDataSet& d) { log.push_back("BeforeScroll" + state(d)); };
    q->AfterScroll = [&](TDataSet& d) { log.push_back("AfterScroll" + state(d)); };
    q->AfterClose = [&](TDataSet&) { log.push_back("AfterClose"); };
    q->AfterPost = [&](TDataSet& d) { log.push_back("AfterPost" + state(d)); };
    q->BeforeUpdateExecute = [&](TDataSet&, TStatementType type) {
        log.push_back(type == stInsert ? "Insert" : type == stUpdate ? "Update" : "Delete");
    };
    using Log = std::vector<std::string>;
    const struct {
        const char* step;
        std::function<void()> run;
        Log events;
    } steps[] = {
        {"open", [&] { q->Open(); }, {"AfterScroll"}},
        {"next", [&] { q->Next(); }, {"BeforeScroll", "AfterScroll"}},
        {"next to the end", [&] { q->Next(); }, {"BeforeScroll", "AfterScroll"}},
        {"next at the end", [&] { q->Next(); }, {"BeforeScroll"}},
        {"edit", [&] { q->Edit(); q->FieldByName("Remark").SetAsString("r"); }, {}},
        {"first with a change", [&] { q->First(); }, {"BeforeScroll(edit)", "Update", "AfterPost", "AfterScroll"}},
        {"edit without change, then move", [&] { q->Edit(); q->Next(); }, {"BeforeScroll(edit)", "AfterScroll"}},
        {"append", [&] { q->Append(); }, {"BeforeScroll", "AfterScroll(insert)"}},
        {"post", [&] { q->FieldByName("CompName").SetAsString("丙"); q->Post(); }, {"Insert", "AfterPost"}},
        {"locate", [&] { q->Locate("CompName", {std::string("甲")}); }, {"BeforeScroll", "AfterScroll"}},
        {"locate nothing", [&] { q->Locate("CompName", {std::string("无")}); }, {}},
        {"delete", [&] { q->Delete(); }, {"BeforeScroll", "Delete", "AfterScroll"}},
        {"refresh", [&] { q->Refresh(); }, {}},
        {"filter", [&] { q->SetFiltered(true); }, {"BeforeScroll", "AfterScroll"}},
        {"close", [&] { q->Close(); }, {"AfterClose"}},
        {"close again", [&] { q->Close(); }, {}},
        {"open empty", [&] { q->SQL.Set(0, "select * from KvT1_GDInfo where 1=0"); q->Open(); }, {}},
    };
    // Open fires only AfterScroll, and Next at the end only BeforeScroll. Moving away from a
    // change posts it inside the scroll pair; AfterPost then shows no state, as browse mode is
    // back. A move with no change writes nothing. Append ends in insert state. A failed Locate, a
    // Refresh, a second Close and opening an empty result fire nothing.
    for (const auto& s : steps) {
        log.clear();
        s.run();
        EXPECT_EQ(log, s.events) << s.step;
    }
}

TEST_F(UniQueryTest, BeforeScrollMaySaveOrDropAPendingChange)
{
    for (bool save : {true, false}) {
        Exec("delete from KvT1_GDInfoMx");
        Exec("insert into KvT1_GDInfoMx (DJID, InfoDes) values (1, '旧'), (1, '另')");
        auto q = Query({"select * from KvT1_GDInfoMx"});
        int asked = 0;
        // The handler runs before the move with the change still pending, and may post or cancel
        // it; either way Next goes on to row 2.
        q->BeforeScroll = [&](TDataSet& d) {
            if (d.State() != dsEdit && d.State() != dsInsert) return;
            ++asked;  // "数据未保存，保存吗？"
            if (save) d.Post();
            else d.Cancel();
        };
        q->Open();
        q->Edit();
        q->FieldByName("InfoDes").SetAsString("新");
        q->Next();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(q->RecNo(), 2);
        EXPECT_EQ(Scalar("select InfoDes from KvT1_GDInfoMx order by MxNo limit 1"), save ? "新" : "旧");
    }
}

namespace {

// Logs every notice a link gets; record notices carry the changed field's name.
class RecordingLink : public TDataLink {
public:
    std::vector<std::string> events;

protected:
    void ActiveChanged() override { events.push_back(Active() ? "active" : "inactive"); }
    void DataSetChanged() override { events.push_back("changed"); }
    void DataSetScrolled() override { events.push_back("scrolled"); }
    void RecordChanged(TField* field) override { events.push_back("record " + (field ? field->FieldName() : "")); }
    void EditingChanged() override { events.push_back("editing"); }
};

}  // namespace

TEST_F(UniQueryTest, LinksHearOfChangesUnlessControlsAreDisabled)
{
    AddCompanies({"甲", "乙", "丙"});
    auto q = Query({"select * from KvT1_GDInfo"});
    TDataSource source;
    RecordingLink link;
    link.SetDataSource(&source);
    source.SetDataSet(q.get());
    EXPECT_EQ(link.DataSet(), q.get());

    using Log = std::vector<std::string>;
    const struct {
        const char* step;
        std::function<void()> run;
        Log events;
    } steps[] = {
        {"open", [&] { q->Open(); }, {"active"}},
        {"next", [&] { q->Next(); }, {"scrolled"}},
        {"edit", [&] { q->Edit(); }, {"editing"}},
        {"set", [&] { q->FieldByName("Remark").SetAsString("x"); }, {"record Remark"}},
        {"post", [&] { q->Post(); }, {"editing", "changed"}},
        {"append", [&] { q->Append(); }, {"editing", "changed", "scrolled"}},
        {"cancel", [&] { q->Cancel(); }, {"editing", "changed"}},
        {"held back",
         [&] {
             q->DisableControls();
             q->DisableControls();
             q->First();
             q->Last();
             q->EnableControls();
             q->Delete();
         },
         {}},
        {"let go", [&] { q->EnableControls(); }, {"changed"}},
        {"enable once more", [&] { q->EnableControls(); }, {}},
        {"close", [&] { q->Close(); }, {"inactive"}},
    };
    // Edit and each field set send their own notice. Post and Cancel report the edit ending and
    // the rows changing, and Append also scrolls. DisableControls nests: two calls need two
    // EnableControls. The First, Last and Delete in between send nothing, and the final Enable
    // sends one changed; an extra Enable sends nothing.
    for (const auto& s : steps) {
        link.events.clear();
        s.run();
        EXPECT_EQ(link.events, s.events) << s.step;
    }
    EXPECT_EQ(Scalar("select count(*) from KvT1_GDInfo"), "2") << "controls disabled, the data set still works";

    // Destroying the query detaches it from the source, and the link then sees no data set.
    q.reset();
    EXPECT_EQ(source.DataSet(), nullptr) << "a data set that goes leaves its sources";
    EXPECT_EQ(link.DataSet(), nullptr);
}

TEST_F(UniQueryTest, GridReadsOtherRowsWithoutMoving)
{
    AddCompanies({"甲", "乙", "丙"});
    auto q = Query({"select DJID, CompName from KvT1_GDInfo order by DJID"});
    q->Open();
    q->SetRecNo(2);
    q->Edit();
    q->FieldByName("CompName").SetAsString("乙改");
    TField& name = q->FieldByName("CompName");
    // AsStringAt reads any row by number without moving; row 2 shows the edit buffer, and a number
    // past the last row throws.
    EXPECT_EQ(name.AsStringAt(1), "甲");
    EXPECT_EQ(name.AsStringAt(2), "乙改") << "the row being edited shows what was typed";
    EXPECT_EQ(name.AsStringAt(3), "丙");
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_THROW(name.AsStringAt(4), EDatabaseError);
}

TEST_F(UniQueryTest, ClosedDataSetsAndBrowseModeRefuseWrites)
{
    AddCompanies({"甲"});
    auto q = Query({"select * from KvT1_GDInfo"});
    // Every step on a closed query throws the same Chinese message with the framework's text in
    // brackets.
    for (const auto& step : std::vector<std::function<void()>>{
             [&] { q->FieldByName("CompName"); }, [&] { q->Next(); }, [&] { q->Append(); }, [&] { q->Edit(); }})
        ExpectError(step, "数据列表没有打开，无法进行此操作，请重新选择要显示的数据或重新打开本页后再试"
                          "（Cannot perform this operation on a closed dataset）");
    q->Open();
    // Setting a field in browse mode throws, while Post and Cancel in browse mode do nothing.
    ExpectError([&] { q->FieldByName("CompName").SetAsString("乙"); }, "Dataset not in edit or insert mode");
    q->Post();    // nothing to post
    q->Cancel();  // nothing to cancel
    EXPECT_EQ(Scalar("select CompName from KvT1_GDInfo"), "甲");

    auto empty = Query({"select * from KvT1_GDInfo where 1=0"});
    empty->Open();
    // With no row to edit, Edit appends one instead.
    empty->Edit();
    EXPECT_EQ(empty->State(), dsInsert) << "editing an empty data set appends";
}

TEST_F(UniQueryTest, ExecSQLRunsWithBoundParameters)
{
    Exec("insert into KvT1_GDInfoMx (DJID, InfoDes) values (1, 'a'), (2, 'b'), (1, 'c')");
    auto q = Query({"delete from KvT1_GDInfoMx where DJID=:DJID"});
    q->ParamByName("DJID").SetAsInteger(1);
    q->ExecSQL();
    EXPECT_EQ(Scalar("select group_concat(InfoDes) from KvT1_GDInfoMx"), "b");
    // SetText splits the text at \r\n into two lines and parses the parameters again.
    q->SQL.SetText("update KvT1_GDInfoMx set InfoDes = :d\r\nwhere DJID = :DJID");
    EXPECT_EQ(q->SQL.Count(), 2);
    q->ParamByName("d").SetAsString("已完成");
    // The column's integer affinity turns the bound text into a number before comparing.
    q->ParamByName("DJID").SetAsString("2");  // text against an integer column still matches
    q->ExecSQL();
    EXPECT_EQ(Scalar("select InfoDes from KvT1_GDInfoMx"), "已完成");
}

TEST_F(UniQueryTest, BlobColumnsKeepTheirBytes)
{
    // Built with an explicit length so the NUL byte and the bytes after it stay in the string; the
    // test expects 30 stored bytes.
    const std::string message("MIME-Version: 1.0\r\n\0\x01\xfe\xff 日志", 30);
    auto q = Query({"select * from KvT1_WorkLog", "where 1=1"});
    q->Open();
    q->Append();
    q->FieldByName("RecordDate").SetAsString("2024-05-01 00:00:00");
    q->FieldByName("subject").SetAsString("周报");
    q->FieldByName("Context").SetAsString(message);
    q->Post();
    // Setting the text on the Context field stored it as a blob of all 30 bytes; after a reopen it
    // reads as ftBlob with the same bytes.
    EXPECT_EQ(Scalar("select typeof(Context) || length(Context) from KvT1_WorkLog"), "blob30");
    q->Close();
    q->Open();
    EXPECT_EQ(q->FieldByName("Context").DataType(), ftBlob);
    EXPECT_EQ(q->FieldByName("Context").AsString(), message);
    EXPECT_EQ(q->FieldByName("Subject").AsString(), "周报");
}
