// The accounts page on a test copy of the database, driven by the mouse and keys: saving, handing in, deleting, the
// adding flag, and the red rows of takings not handed in.
#include <gtest/gtest.h>

#include "KvWorkLogTest.h"

#include "DBGridEh.h"
#include "FrameZW.h"
#include "KvCheckBox.h"
#include "KvEdits.h"
#include "KvStdSkinControl.h"
#include "KvToolBar.h"
#include "UniQuery.h"

namespace {

// Tool button indexes as the tests click them; index 3 is not used here.
enum TButton { btAdd = 0, btDelete = 1, btSave = 2, btHandIn = 4, btTakeBack = 5, btHandInAll = 6 };

class AccountsPage : public ::testing::Test {
protected:
    // SetUp stores three takings of 100.5 each, and only the second is handed in (GiveToComp 1).
    // The page is then put on a shown form. The wait for an active window comes before any test
    // sends mouse or key input.
    void SetUp() override
    {
        data = std::make_unique<kvtest::TestDataModule>();
        const char* rows[][3] = {{"客户甲", "2024-01-02 10:00:00", "0"}, {"客户乙", "2024-01-05 09:30:00", "1"},
                                 {"客户丙", "2024-02-11 16:45:00", "0"}};
        for (const auto& row : rows)
            data->Exec("insert into KVT1_ZW(Source, ZwDate, Descript, Je, GiveToComp) values(?, ?, ?, ?, ?)",
                       {std::string(row[0]), std::string(row[1]), std::string("货款"), 100.5,
                        std::int64_t(std::stoi(row[2]))});
        form = kvtest::MakeForm(Bounds(30, 30, 700, 520));
        page = new TFramZw(form.get());
        page->SetParent(form.get());
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
    }
    void TearDown() override
    {
        // The form, and with it the page, goes first. Pending events are pumped, and only then is
        // the data module freed.
        form.reset();
        kvtest::Pump(5);
        data.reset();
    }

    void Click(TButton index) { kvtest::ClickToolButton(page->KvToolBar1, index); }
    // recNo counts from 1 and is used directly as the grid row. The click lands in the middle of
    // the source cell.
    void ClickRow(int recNo)
    {
        const TRect r = page->KvDbGrid1->CellRect(0, recNo);
        ASSERT_FALSE(r.IsEmpty()) << recNo;
        kvtest::MoveAndClick(page->KvDbGrid1, TPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2));
    }
    void TypeSource(const QString& text) { kvtest::TypeInto(page->EdtSource, text); }
    // The column is pasted into the SQL text, so callers may pass an expression such as count(*).
    // The source is bound as a parameter.
    SqlValue Value(const std::string& column, const std::string& source)
    {
        return data->Scalar("select " + column + " from KVT1_ZW where Source=?", {source});
    }
    std::int64_t Rows() { return data->Count("KVT1_ZW"); }
    QImage GridShot(const QString& name) { return kvtest::RenderToPng(page->KvDbGrid1, name); }

    std::unique_ptr<kvtest::TestDataModule> data;
    std::unique_ptr<TForm> form;
    TFramZw* page = nullptr;
};

} // namespace

TEST_F(AccountsPage, OpensOnTheFirstTakingAndRendersItsRedRows)
{
    EXPECT_EQ(page->UniQuery1->RecordCount(), 3);
    EXPECT_EQ(page->EdtSource->Text(), QString::fromUtf8("客户甲"));
    EXPECT_DOUBLE_EQ(page->KvSkinNumEdit1->Value(), 100.5);
    EXPECT_FALSE(page->KvCheckBox1->Checked());
    kvtest::RenderToPng(form.get(), "accounts-page");
    // Two of the three takings are not handed in, so the grid must draw some red.
    EXPECT_GT(kvtest::RedPixels(GridShot("accounts-grid-before")), 0);
}

TEST_F(AccountsPage, BlankSourceIsRefusedAndWritesNothing)
{
    kvtest::BoxAnswerer boxes;
    Click(btAdd);
    TypeSource("   ");
    Click(btSave);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, QString::fromUtf8("消息"));
    EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8("请指定一个有效的款源！"));
    EXPECT_EQ(Rows(), 3);
    // A refused save keeps the page in add mode, so the user can correct the source.
    EXPECT_TRUE(page->Adding());
}

TEST_F(AccountsPage, HandingInAHandedInTakingWritesAndSaysNothing)
{
    ClickRow(2);
    // Row 2 is the handed-in taking, as the ticked box confirms.
    ASSERT_TRUE(page->KvCheckBox1->Checked());
    TypeSource("changed");
    kvtest::BoxAnswerer boxes;
    Click(btHandIn);
    EXPECT_TRUE(boxes.boxes.empty());
    // The typed source is not stored either, so handing in an already handed-in row saves nothing.
    EXPECT_EQ(Value("count(*)", "changed"), SqlValue(std::int64_t(0)));
    // The same click on a taking not handed in saves it.
    ClickRow(1);
    TypeSource("changed");
    // Row 1 is not handed in, so the same click saves the new source with GiveToComp 1.
    Click(btHandIn);
    EXPECT_EQ(Value("GiveToComp", "changed"), SqlValue(std::int64_t(1)));
}

TEST_F(AccountsPage, HandInAndTakeBackSaveTheRow)
{
    kvtest::BoxAnswerer boxes;
    Click(btHandIn);
    EXPECT_EQ(Value("GiveToComp", "客户甲"), SqlValue(std::int64_t(1)));
    Click(btTakeBack);
    EXPECT_EQ(Value("GiveToComp", "客户甲"), SqlValue(std::int64_t(0)));
    // Each of the two clicks saves the row and reports success once.
    EXPECT_EQ(boxes.Texts(), QStringList({QString::fromUtf8("保存成功！"), QString::fromUtf8("保存成功！")}));
}

TEST_F(AccountsPage, AfterHandingInAllNoRowIsRed)
{
    Click(btHandInAll);
    EXPECT_EQ(data->Scalar("select count(*) from KVT1_ZW where GiveToComp=0"), SqlValue(std::int64_t(0)));
    // With every row handed in, the grid draws no red pixel at all.
    EXPECT_EQ(kvtest::RedPixels(GridShot("accounts-grid-after")), 0);
    // The editor shows the handed-in row, so saving it keeps it handed in.
    EXPECT_TRUE(page->KvCheckBox1->Checked());
    kvtest::BoxAnswerer boxes;
    Click(btSave);
    EXPECT_EQ(Value("GiveToComp", "客户甲"), SqlValue(std::int64_t(1)));
}

TEST_F(AccountsPage, AddSaveThenEditAnotherRowAddsExactlyOne)
{
    kvtest::BoxAnswerer boxes;
    Click(btAdd);
    TypeSource("new one");
    page->KvSkinNumEdit1->SetValue(12.25);
    // The save ends add mode. The click on row 1 that follows therefore edits that row instead of
    // adding again, so the count stays 4.
    Click(btSave);
    EXPECT_EQ(Rows(), 4);
    EXPECT_FALSE(page->Adding());
    ClickRow(1);
    ASSERT_EQ(page->EdtSource->Text(), QString::fromUtf8("客户甲"));
    TypeSource("renamed");
    Click(btSave);
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(Value("Je", "new one"), SqlValue(12.25));
    EXPECT_EQ(Value("count(*)", "renamed"), SqlValue(std::int64_t(1)));
    EXPECT_EQ(Value("count(*)", "客户甲"), SqlValue(std::int64_t(0)));
    EXPECT_EQ(boxes.Texts(), QStringList({QString::fromUtf8("保存成功！"), QString::fromUtf8("保存成功！")}));
}

TEST_F(AccountsPage, AddScrollSaveEditsTheRowShownAndRaisesNothing)
{
    kvtest::BoxAnswerer boxes;
    Click(btAdd);
    ASSERT_TRUE(page->Adding());
    // Choosing a row while adding leaves add mode. Saving then edits 客户丙 instead of inserting a
    // row.
    ClickRow(3);
    EXPECT_FALSE(page->Adding());
    EXPECT_EQ(page->EdtSource->Text(), QString::fromUtf8("客户丙"));
    TypeSource("scrolled");
    Click(btSave);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Value("count(*)", "scrolled"), SqlValue(std::int64_t(1)));
    EXPECT_EQ(boxes.Texts(), QStringList({QString::fromUtf8("保存成功！")}));
}

TEST_F(AccountsPage, DeleteAsksByTheSourceAndDeletesOnYes)
{
    const QString question = QString::fromUtf8("确实要删除 “客户甲” 的款项吗？");
    {
        // The first answerer says No and is destroyed at the closing brace. The second uses its
        // default answer, and the delete goes through.
        kvtest::BoxAnswerer no([](const kvtest::ShownBox&) { return mbNo; });
        Click(btDelete);
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_EQ(no.boxes[0].text, question);
        EXPECT_EQ(no.boxes[0].caption, QString::fromUtf8("询问"));
    }
    EXPECT_EQ(Rows(), 3);
    kvtest::BoxAnswerer yes;
    Click(btDelete);
    EXPECT_EQ(yes.Texts(), QStringList({question}));
    EXPECT_EQ(Rows(), 2);
    // After the delete, the editor shows the next taking.
    EXPECT_EQ(page->EdtSource->Text(), QString::fromUtf8("客户乙"));
}

TEST_F(AccountsPage, EmptyTable)
{
    data->Exec("delete from KVT1_ZW");
    page->UniQuery1->Refresh();
    kvtest::BoxAnswerer boxes;
    // With no row and no add in progress, saving shows no box and stores nothing.
    Click(btSave); // no row and not adding: nothing at all
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Rows(), 0);
    Click(btDelete);
    EXPECT_EQ(boxes.Texts(), QStringList({QString::fromUtf8("没有信息可删除！")}));
    EXPECT_EQ(boxes.boxes[0].caption, QString::fromUtf8("消息"));
}

// Handing in or taking back with no row ticks nothing and saves nothing: it says there is nothing to change.
TEST_F(AccountsPage, HandingInOrTakingBackWithNoRowSaysThereIsNothingToChange)
{
    data->Exec("delete from KVT1_ZW");
    page->UniQuery1->Refresh();
    kvtest::BoxAnswerer boxes;
    Click(btHandIn);
    EXPECT_FALSE(page->KvCheckBox1->Checked());
    // The box is ticked by hand so that take back, with no row, is seen to leave it ticked.
    page->KvCheckBox1->SetChecked(true);
    Click(btTakeBack);
    EXPECT_TRUE(page->KvCheckBox1->Checked());
    EXPECT_EQ(boxes.Texts(), QStringList({QString::fromUtf8("没有信息可修改！"), QString::fromUtf8("没有信息可修改！")}));
    EXPECT_EQ(Rows(), 0);
    // While a new taking is being added there is a row: handing in saves it.
    Click(btAdd);
    TypeSource(QStringLiteral("NewOne"));
    // In add mode there is a row to hand in, so this click stores the new taking already handed
    // in.
    Click(btHandIn);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Value("GiveToComp", "NewOne"), SqlValue(std::int64_t(1)));
}

TEST_F(AccountsPage, ClosingTheQueryClearsTheEditor)
{
    // Closing the query without a refresh must still empty the editor's source, amount and box.
    page->UniQuery1->Close();
    EXPECT_TRUE(page->EdtSource->Text().isEmpty());
    EXPECT_EQ(page->KvSkinNumEdit1->Value(), 0);
    EXPECT_FALSE(page->KvCheckBox1->Checked());
}

// Amounts show with the two decimals the amount edit shows: a row's amount cell draws what its source cell draws for
// the text the edit shows once the row is chosen.
TEST_F(AccountsPage, AmountsShowWithTwoDecimalsAsInTheEdit)
{
    // Each amount goes with the text its edit shows. That text is also stored as the row's source,
    // so the source cell draws exactly the expected text.
    const struct {
        double amount;
        const char* shown;
    } rows[] = {{500, "500.00"}, {12345.67, "12345.67"}, {0.5, "0.50"}, {-20.005, "-20.00"}};
    data->Exec("delete from KVT1_ZW");
    for (const auto& row : rows)
        data->Exec("insert into KVT1_ZW(Source, ZwDate, Descript, Je, GiveToComp) values(?, '2024-03-01 00:00:00', '', "
                   "?, 1)",
                   {std::string(row.shown), row.amount});
    page->UniQuery1->Refresh();
    TKvDbGrid* grid = page->KvDbGrid1;
    // Column 2 must be the amount column, otherwise the pixel comparison would check the wrong
    // cells.
    ASSERT_EQ(grid->Columns().Items(2)->FieldName(), "JE");
    const QImage shot = GridShot("accounts-grid-amounts");
    // Grid client coordinates are mapped into the grid widget's own coordinates, which the image
    // uses.
    const QPoint origin = grid->mapFromGlobal(grid->ClientToScreen(TPoint(0, 0)));
    for (int recNo = 1; recNo <= int(std::size(rows)); ++recNo) {
        const QString shown = QString::fromUtf8(rows[recNo - 1].shown);
        SCOPED_TRACE(shown.toStdString());
        const TRect source = grid->CellRect(0, recNo);
        const TRect amount = grid->CellRect(2, recNo);
        ASSERT_FALSE(source.IsEmpty());
        ASSERT_FALSE(amount.IsEmpty());
        // Only the text's width plus 6 pixels is compared, never more than the source cell's
        // width.
        const int textEnd = std::min(source.Width(), QFontMetrics(grid->Font().ToQFont()).horizontalAdvance(shown) + 6);
        int differing = 0;
        for (int y = 0; y < source.Height(); ++y)
            for (int x = 0; x < textEnd; ++x) {
                const QRgb a = shot.pixel(origin + QPoint(source.Left + x, source.Top + y));
                const QRgb b = shot.pixel(origin + QPoint(amount.Left + x, amount.Top + y));
                // A pixel counts as different when any channel differs by more than 1.
                differing += std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
                             std::abs(qBlue(a) - qBlue(b)) > 1;
            }
        EXPECT_EQ(differing, 0);
    }
    // Rows are chosen from the last to the first, so each check follows a real change of row.
    for (int recNo = int(std::size(rows)); recNo >= 1; --recNo) {
        ClickRow(recNo);
        EXPECT_EQ(page->KvSkinNumEdit1->Text().toStdString(), rows[recNo - 1].shown);
    }
}
