// The contacts page over a keyed copy of the ready-made database with six contacts: the tree's filters, the contact
// dialog driven by real keys and clicks (add, edit, the birthday, the search codes), deleting, and the page rendered.
#include "KvPagesTest.h"

#include <filesystem>

#include "FrameRenM.h"
#include "FrmAddModContact.h"
#include "KvComponent.h"
#include "KvEdits.h"
#include "KvSkinCalendar.h"
#include "KvSkinCombobox.h"
#include "KvSkinPageControl.h"
#include "KvSpeedButton.h"
#include "KvStdSkinControl.h"
#include "KvTreeView.h"

namespace {

using kvtest::ChooseItem;
using kvtest::Click;
using kvtest::TypeInto;
using Names = std::vector<std::string>;

// Fixture for the contacts page: SetUp stores six contacts and only then opens the page, so its
// query starts with all six. The helpers read the grid through the query's records and click tree
// nodes, grid rows and dialog tabs with the mouse. Each helper asserts that its click took effect,
// so a test stops at the first step that failed.
class ContactsPage : public kvtest::PagesTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because Exec and Open, used below, come from it.
        PagesTest::SetUp();
        // Name, Fetion, MSN, QQ (nullptr for NULL), relation level.
        Contact("张三", "12345678", nullptr, nullptr, 0);
        // The levels 0, 1, 3, 4, 4 and 6 leave two level nodes with nobody: the filter table
        // expects 紧密 and 认识 to list no one.
        Contact("李四", nullptr, "li@msn.example", nullptr, 1);
        Contact("王五", nullptr, nullptr, "10001", 3);
        Contact("赵六", nullptr, nullptr, nullptr, 4);
        Contact("钱七", "87654321", "qian@msn.example", "20002", 4);
        // Empty strings here, unlike the nullptr of 赵六, store empty text. The filter table still
        // puts both contacts under 其他, so the channel filter treats empty and NULL alike.
        Contact("孙八", "", "", "", 6);
        // Tests that change rows after this point call Refresh, because the query read its rows
        // here.
        page = Open<TFrameRenMai>(QStringLiteral("人脉管理"));
    }

    void Contact(const char* name, const char* fetion, const char* msn, const char* qq, int level)
    {
        // A nullptr becomes a default SqlValue, which the SetUp comment calls NULL. Any other
        // pointer, even one to an empty string, becomes text.
        auto text = [](const char* value) { return value ? SqlValue(std::string(value)) : SqlValue(); };
        // Sex is always 0, so only the add and edit tests give a contact a different sex.
        Exec("insert into KVT0_Contact (ContactName, FetionContact, MSNContact, QQContact, RelationLevel, Sex) "
             "values (?, ?, ?, ?, ?, 0)",
             {std::string(name), text(fetion), text(msn), text(qq), std::int64_t(level)});
    }

    // The names the grid lists now, in its order.
    Names Listed() const
    {
        // The names are read by record number, 1 to RecordCount. The result therefore follows the
        // dataset's current filter and order, not the table.
        Names names;
        TUniQuery& q = *page->QueryContact;
        for (int rec = 1; rec <= q.RecordCount(); ++rec)
            names.push_back(q.FieldByName("ContactName").AsStringAt(rec));
        return names;
    }

    TKvTreeNode* Node(const QString& parent, const QString& text) const
    {
        // Only visible nodes are searched, and the first match wins. A parent is needed for names
        // such as 其他, which sits under both 通信方式 and 关系级别. An empty parent matches any node.
        for (TKvTreeNode* node : page->KvTreeView1->VisibleNodes())
            if (node->Text() == text && (parent.isEmpty() || (node->Parent() && node->Parent()->Text() == parent)))
                return node;
        return nullptr;
    }
    void ClickNode(TKvTreeNode* node)
    {
        // A missing node fails the test here instead of crashing on a null ItemRect.
        ASSERT_NE(node, nullptr);
        const TRect r = node->ItemRect;
        // The click lands 40 pixels into the item, at its vertical middle. Selection then happens
        // through the tree's own mouse handling, and the assertion proves it did.
        kvtest::MouseClick(page->KvTreeView1, TPoint(r.Left + 40, (r.Top + r.Bottom) / 2));
        ASSERT_EQ(page->KvTreeView1->Selected(), node);
    }
    void ClickRow(const std::string& name)
    {
        const Names names = Listed();
        const auto at = std::find(names.begin(), names.end(), name);
        ASSERT_NE(at, names.end());
        TDBGridEh* grid = page->KvDbGrid1->GetGrid();
        // Grid rows count from 1 for records. The name's position in Listed plus one picks the
        // row, so 李四 at index 1 is clicked in row 2.
        const TRect cell = grid->CellRect(0, int(at - names.begin()) + 1);
        // An empty cell means the row is not shown, and clicking there would hit nothing.
        ASSERT_FALSE(cell.IsEmpty());
        kvtest::MouseClick(grid, TPoint(cell.Left + 5, cell.Top + 3));
        // The query's current record must follow the click, since the edit and delete buttons act
        // on that record.
        ASSERT_EQ(page->QueryContact->FieldByName("ContactName").AsString(), name);
    }

    static void ShowPage(TFrmAddContact* form, int index)
    {
        TKvSkinPageControl* pages = form->KvSkinPageControl1;
        // The click lands in the middle of the tab's hit rectangle. Index 1 is the page that holds
        // the job, web address, addresses, remark and birthday edits.
        const TRect r = pages->Tabs().Items(index)->HitRect;
        kvtest::MouseClick(pages, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        ASSERT_EQ(pages->ActivePageIndex(), index);
    }
    TFrameRenMai* page = nullptr;
};

// ---- the tree

struct FilterRow {
    // The test name, which PrintTo also shows.
    const char* name;
    // The parent node's text; an empty parent lets Node take any parent.
    const char* parent; // UTF-8; "" for any
    const char* node;
    // The names expected, in the grid's order.
    Names listed;
};
void PrintTo(const FilterRow& row, std::ostream* os) { *os << row.name; }

class ContactsTree : public ContactsPage, public ::testing::WithParamInterface<FilterRow> {};

TEST_P(ContactsTree, ANodeListsItsContacts)
{
    // Another node first, so that every row proves a change.
    ClickNode(Node(QStringLiteral("关系级别"), QStringLiteral("认识")));
    // The click on 认识 above lists nobody. Every row, even one expecting everyone, therefore shows
    // that this second click changed the list.
    ClickNode(Node(QString::fromUtf8(GetParam().parent), QString::fromUtf8(GetParam().node)));
    EXPECT_EQ(Listed(), GetParam().listed);
}

// Insertion order, which is also the grid's order when the page opens.
const Names kEveryone{"张三", "李四", "王五", "赵六", "钱七", "孙八"};

// Each case is named after its row's name.
INSTANTIATE_TEST_SUITE_P(
    Filters, ContactsTree,
    ::testing::Values(FilterRow{"All", "", "全部", kEveryone}, FilterRow{"Channels", "", "通信方式", kEveryone},
                      FilterRow{"Levels", "", "关系级别", kEveryone},
                      FilterRow{"Fetion", "通信方式", "飞信", {"张三", "钱七"}},
                      FilterRow{"Msn", "通信方式", "MSN", {"李四", "钱七"}},
                      FilterRow{"QqHoldsTheQqOnlyContact", "通信方式", "QQ", {"王五", "钱七"}},
                      FilterRow{"OtherHasTheThreeColumnsEmpty", "通信方式", "其他", {"赵六", "孙八"}},
                      FilterRow{"Kin", "关系级别", "亲属", {"张三"}},
                      FilterRow{"VeryImportant", "关系级别", "很重要", {"李四"}},
                      FilterRow{"Close", "关系级别", "紧密", {}}, FilterRow{"Important", "关系级别", "重要", {"王五"}},
                      FilterRow{"Ordinary", "关系级别", "一般", {"赵六", "钱七"}},
                      FilterRow{"Acquainted", "关系级别", "认识", {}},
                      FilterRow{"OtherLevel", "关系级别", "其他", {"孙八"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactsPage, OpensWithEveryContactAndTheTreeAsBuilt)
{
    EXPECT_EQ(Listed(), kEveryone);
    EXPECT_EQ(page->KvTreeView1->Selected()->Text(), QStringLiteral("全部"));
    // 14 nodes: 全部, the two group nodes, four channels and seven levels (3 + 4 + 7).
    EXPECT_EQ(page->KvTreeView1->VisibleNodes().size(), 14u);
    EXPECT_EQ(page->KvTreeView1->Width(), 127);
    EXPECT_EQ(page->KvToolBar1->Height(), 32);
    EXPECT_EQ(page->FrameClient->Caption(), QStringLiteral("人脉管理"));
    kvtest::RenderToPng(window, "contacts-page");
}

TEST_F(ContactsPage, TheTitleShowsRmBmpOfTheProgramFolderWhenItIsThere)
{
    // The page is deleted and opened again after the copy, so the new page looks for the picture
    // anew in the database folder.
    EXPECT_EQ(page->FrameClient->Glyph().Graphic(), nullptr) << "no IconRes/RM.bmp in the test's folder";
    delete page;
    std::filesystem::create_directories(db.File("IconRes"));
    std::filesystem::copy_file(kvtest::ProgramDir() + "/IconRes/RM.bmp", db.File("IconRes/RM.bmp"));
    page = Open<TFrameRenMai>(QStringLiteral("人脉管理"));
    EXPECT_EQ(page->FrameClient->Glyph().Width(), 16);
    const QImage shot = kvtest::RenderToPng(window, "contacts-page-title");
    const QPoint title = page->FrameClient->Title()->mapTo(window, QPoint(0, 0));
    // The scan covers the title strip's leftmost 24 columns. It counts pixels whose green beats
    // blue by more than 40, and more than 4 such pixels show the picture was drawn.
    int picture = 0;
    for (int y = 0; y < page->FrameClient->Title()->Height(); ++y)
        for (int x = 0; x < 24; ++x) {
            const QRgb p = shot.pixel(title.x() + x, title.y() + y);
            picture += qGreen(p) > qBlue(p) + 40; // the picture's green figure on the blue strip
        }
    EXPECT_GT(picture, 4);
}

TEST_F(ContactsPage, TheFilterIsTheDataSetsOwnOnTheRowsRead)
{
    // This contact is stored after the page read its rows. Its absence from the QQ list below
    // shows the node only sets the dataset's filter and runs no new query.
    Exec("insert into KVT0_Contact (ContactName, QQContact) values ('后来者', '30003')");
    ClickNode(Node(QStringLiteral("通信方式"), QStringLiteral("QQ")));
    EXPECT_EQ(page->QueryContact->Filter(), "QQContact <> ''");
    EXPECT_TRUE(page->QueryContact->Filtered());
    EXPECT_EQ(Listed(), (Names{"王五", "钱七"})) << "no new query";
}

// ---- the dialog

TEST_F(ContactsPage, AddingWritesEveryColumnWithTheCombosAsIndexes)
{
    // On registers what to do when the add dialog appears, and Run performs the click that opens
    // it. Tool button 2 opens the dialog in add mode.
    kvtest::ModalScript script;
    script.On<TFrmAddContact>([](TFrmAddContact* f) {
        EXPECT_EQ(f->Caption(), QStringLiteral("添加联系人"));
        EXPECT_EQ(f->CombLevel->GetItemIndex(), 4) << "一般 by default";
        EXPECT_EQ(QApplication::focusWidget(), f->EdtContact->EditorWidget());
        // The name holds both kinds of quote, and the remark ends in one, to show such text is
        // stored unchanged.
        TypeInto(f->EdtContact, QStringLiteral("欧阳 \"O'Neil\""));
        TypeInto(f->EdtPym, "oy");
        TypeInto(f->EdtWbm, "qb");
        ChooseItem(f->CombSex, 1);
        TypeInto(f->EdtMobile, "13900000001");
        TypeInto(f->EdtFamilyPhone, "010-1");
        TypeInto(f->EdtMail, "oy@example.com");
        TypeInto(f->EdtOfficePhone, "010-2");
        TypeInto(f->EdtMsn, "oy@msn.example");
        TypeInto(f->EdtQQ, "30003");
        TypeInto(f->EdtFetion, "55555");
        TypeInto(f->EdtCompany, QStringLiteral("欧阳公司"));
        ShowPage(f, 1);
        TypeInto(f->edtJobPositon, QStringLiteral("经理"));
        TypeInto(f->EdtUrl, "http://oy.example");
        TypeInto(f->EdtCompAddr, QStringLiteral("北京"));
        TypeInto(f->EdtOtherAddr, QStringLiteral("上海"));
        // The remark is a memo inside a wrapper. It is clicked first so that the keys typed at the
        // form reach it.
        kvtest::MouseClick(f->MemRemark->Memo(), TPoint(10, 10));
        kvtest::Type(f, QStringLiteral("备注'"));
        kvtest::RenderToPng(f, "contact-dialog-more");
        Click(f->KvSpeedButton1);
    });
    script.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, 2); });
    // Only a row beyond the six seeded contacts matches ContactNo > 6. Both combos are stored as
    // item indexes: sex 1 and the default level 4. The untouched birthday stays NULL.
    const auto rows = Rows(
        "select ContactName, Pym, Wbm, Sex, MobilePhone, FamilyPhone, Email, OfficePhone, MSNContact, QQContact, "
        "FetionContact, RelationLevel, Name, Jobposition, Website, Address, ContactAddress, Remark, Birth "
        "from KVT0_Contact where ContactNo > 6");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"欧阳 \"O'Neil\"", "oy", "qb", "1",
                                                 "13900000001", "010-1", "oy@example.com", "010-2", "oy@msn.example",
                                                 "30003", "55555", "4", "欧阳公司", "经理", "http://oy.example",
                                                 "北京", "上海", "备注'", "<null>"}));
    EXPECT_EQ(page->QueryContact->FieldByName("ContactName").AsString(), "欧阳 \"O'Neil\"") << "current after add";
}

TEST_F(ContactsPage, EditingFillsEveryControlAndKeepsAnUnsetBirthdayNull)
{
    // Every column of 李四 is filled so that each dialog control can be checked. Refresh makes the
    // open query see the update.
    Exec("update KVT0_Contact set Pym='ls', Wbm='sl', Sex=1, MobilePhone='m', FamilyPhone='f', Email='e@x.cn', "
         "OfficePhone='o', Name='公司', Jobposition='职', Website='w', Address='a', ContactAddress='c', "
         "Remark='r' where ContactName='李四'");
    page->QueryContact->Refresh();
    ClickRow("李四");
    kvtest::ModalScript script;
    script.On<TFrmAddContact>([](TFrmAddContact* f) {
        EXPECT_EQ(f->Caption(), QStringLiteral("修改信息"));
        const std::vector<std::pair<TKvSkinEdit*, QString>> expected = {
            {f->EdtContact, QStringLiteral("李四")}, {f->EdtPym, "ls"}, {f->EdtWbm, "sl"},
            {f->EdtMobile, "m"}, {f->EdtFamilyPhone, "f"}, {f->EdtMail, "e@x.cn"}, {f->EdtOfficePhone, "o"},
            {f->EdtMsn, "li@msn.example"}, {f->EdtQQ, ""}, {f->EdtFetion, ""},
            {f->EdtCompany, QStringLiteral("公司")}, {f->edtJobPositon, QStringLiteral("职")}, {f->EdtUrl, "w"},
            {f->EdtCompAddr, "a"}, {f->EdtOtherAddr, "c"}};
        for (const auto& [edit, text] : expected)
            EXPECT_EQ(edit->Text(), text) << edit->Name().toStdString();
        EXPECT_EQ(f->MemRemark->Memo()->Text(), "r");
        EXPECT_EQ(f->CombSex->GetItemIndex(), 1);
        // RelationLevel 1 shows as item 1. The NULL QQ and Fetion columns show as empty edits
        // above.
        EXPECT_EQ(f->CombLevel->GetItemIndex(), 1);
        EXPECT_FALSE(f->BirthChanged());
        // The typed text is added to the edit's existing "m", so the stored phone becomes "m9".
        TypeInto(f->EdtMobile, "9");
        Click(f->KvSpeedButton1);
    });
    script.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, TFrameRenMai::kEditButton); });
    // BirthChanged was false, so saving leaves Birth NULL rather than writing the edit's date.
    EXPECT_EQ(Rows("select MobilePhone, Birth, Sex, RelationLevel from KVT0_Contact where ContactName='李四'"),
              (std::vector<std::vector<std::string>>{{"m9", "<null>", "1", "1"}}));
}

// A remark of 10,000 characters, filled while its page of the dialog is hidden, shows a vertical bar and no
// horizontal one when that page is shown.
TEST_F(ContactsPage, ALongRemarkScrollsDownwardsWhenItsPageIsShown)
{
    QString remark;
    // Numbered sentences are appended until the text holds at least 10,000 characters. It is then
    // cut to exactly 10,000.
    while (remark.size() < 10000)
        remark += QStringLiteral("客户备注，第%1行的说明。").arg(remark.size());
    Exec("update KVT0_Contact set Remark=? where ContactName='李四'", {remark.left(10000).toStdString()});
    page->QueryContact->Refresh();
    ClickRow("李四");
    kvtest::ModalScript script;
    script.On<TFrmAddContact>([](TFrmAddContact* f) {
        ShowPage(f, 1);
        EXPECT_EQ(f->MemRemark->Memo()->Text().size(), 10000);
        // The dialog opens on its first page, so the memo is first laid out once ShowPage has run.
        EXPECT_TRUE(kvtest::WaitFor([f] { return f->MemRemark->VScrollBar()->Visible(); }));
        // Posted events are run before the horizontal bar is checked, so a late relayout cannot
        // show it afterwards.
        ASSERT_TRUE(kvtest::PassPostedEvents());
        EXPECT_FALSE(f->MemRemark->HScrollBar()->Visible()) << "a wrapped text has nothing to scroll sideways";
        kvtest::RenderToPng(f, "contact-dialog-long-remark");
        // The second speed button cancels, so the long remark is not written back.
        Click(f->KvSpeedButton2);
    });
    script.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, TFrameRenMai::kEditButton); });
}

TEST_F(ContactsPage, AStoredBirthdayIsShownAndKeptAndAChangedOneIsStored)
{
    // A leap day, which has to survive the trip into the date edit and back.
    Exec("update KVT0_Contact set Birth='1980-02-29 00:00:00' where ContactName='王五'");
    page->QueryContact->Refresh();
    ClickRow("王五");
    kvtest::ModalScript keep;
    keep.On<TFrmAddContact>([](TFrmAddContact* f) {
        EXPECT_EQ(kv::FormatDateTime(QStringLiteral("yyyy-mm-dd"), f->KvDateEdit1->GetDate()),
                  QStringLiteral("1980-02-29"));
        Click(f->KvSpeedButton1);
    });
    keep.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, TFrameRenMai::kEditButton); });
    // Pressing OK without touching the date keeps the stored value, time included.
    EXPECT_EQ(Rows("select Birth from KVT0_Contact where ContactName='王五'")[0][0], "1980-02-29 00:00:00");

    kvtest::ModalScript change;
    change.On<TFrmAddContact>([](TFrmAddContact* f) {
        ShowPage(f, 1);
        TMaskEdit* edit = f->KvDateEdit1->Edit();
        // The click lands at the edit's left edge and Home moves to the first position. The eight
        // digits then fill the mask from its start, and the row ends with 1980-03-01 00:00:00.
        kvtest::MouseClick(edit, TPoint(2, edit->Height() / 2));
        kvtest::Key(f, Qt::Key_Home);
        kvtest::Type(f, "19800301");
        EXPECT_TRUE(f->BirthChanged());
        Click(f->KvSpeedButton1);
    });
    change.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, TFrameRenMai::kEditButton); });
    EXPECT_EQ(Rows("select Birth from KVT0_Contact where ContactName='王五'")[0][0], "1980-03-01 00:00:00");
}

TEST_F(ContactsPage, CancelWritesNothing)
{
    kvtest::ModalScript script;
    script.On<TFrmAddContact>([](TFrmAddContact* f) {
        TypeInto(f->EdtContact, "nobody");
        Click(f->KvSpeedButton2);
    });
    script.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, 2); });
    // The count stays at the six seeded rows after the name was typed and the dialog cancelled.
    EXPECT_EQ(Rows("select count(*) from KVT0_Contact")[0][0], "6");
}

struct CodeRow {
    // The test name, which PrintTo also shows.
    const char* name;
    const char* typed; // UTF-8
    // The two codes expected after the code button is pressed.
    const char* pym;
    const char* wbm;
};
void PrintTo(const CodeRow& row, std::ostream* os) { *os << row.name; }

class ContactCodes : public ContactsPage, public ::testing::WithParamInterface<CodeRow> {};

TEST_P(ContactCodes, CodeButtonFillsTheCodesFromTheName)
{
    kvtest::ModalScript script;
    const CodeRow row = GetParam();
    script.On<TFrmAddContact>([row](TFrmAddContact* f) {
        // Both codes are set to "old" first. A case that expects "old" afterwards therefore shows
        // the button left them alone.
        TypeInto(f->EdtPym, "old");
        TypeInto(f->EdtWbm, "old");
        TypeInto(f->EdtContact, QString::fromUtf8(row.typed));
        // The third speed button fills the codes from the name. The second speed button then
        // cancels, so nothing is stored.
        Click(f->KvSpeedButton3);
        EXPECT_EQ(f->EdtPym->Text(), QString::fromUtf8(row.pym));
        EXPECT_EQ(f->EdtWbm->Text(), QString::fromUtf8(row.wbm));
        Click(f->KvSpeedButton2);
    });
    script.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, 2); });
}

INSTANTIATE_TEST_SUITE_P(Codes, ContactCodes,
                         ::testing::Values(CodeRow{"BlanksChangeNothing", "   ", "old", "old"},
                                           CodeRow{"China", "中国", "zg", "kl"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- deleting, the menu and the double click

TEST_F(ContactsPage, DeleteAsksByNameAndYesDeletes)
{
    // The question names the current record, so the row is clicked first.
    ClickRow("张三");
    kvtest::ModalScript script;
    // The message box is answered Yes, and its text and caption are kept for the checks below.
    script.Box(mbYes);
    script.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, TFrameRenMai::kDeleteButton); });
    ASSERT_EQ(script.boxTexts.size(), 1u);
    EXPECT_EQ(script.boxTexts[0], QStringLiteral("确实要删除 “张三” 吗？"));
    EXPECT_EQ(script.boxCaptions[0], QStringLiteral("询问"));
    EXPECT_EQ(Rows("select count(*) from KVT0_Contact where ContactName='张三'")[0][0], "0");
    // Five names remain, so the grid no longer lists the deleted row.
    EXPECT_EQ(Listed().size(), 5u);
}

TEST_F(ContactsPage, DeleteAnsweredNoKeepsTheContact)
{
    ClickRow("李四");
    kvtest::ModalScript script;
    script.Box(mbNo);
    script.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, TFrameRenMai::kDeleteButton); });
    EXPECT_EQ(Rows("select count(*) from KVT0_Contact")[0][0], "6");
}

TEST_F(ContactsPage, TheGridMenusDeleteAsksAsTheButtonDoes)
{
    ClickRow("赵六");
    TDBGridEh* grid = page->KvDbGrid1->GetGrid();
    // Row 4 is 赵六, the fourth contact, already made current by ClickRow.
    const TRect cell = grid->CellRect(0, 4);
    kvtest::MouseClick(grid, TPoint(cell.Left + 5, cell.Top + 3), Qt::RightButton);
    TKvMenuPopWindow* menu = page->KvMenu1->RootWindow();
    ASSERT_NE(menu, nullptr);
    std::vector<QString> captions;
    for (int i = 0; i < page->KvMenu1->Items()->GetCount(); ++i)
        captions.push_back(page->KvMenu1->Items()->GetItem(i)->Caption());
    EXPECT_EQ(captions, (std::vector<QString>{QStringLiteral("删除"), QStringLiteral("修改"), "-",
                                              QStringLiteral("导出到excel"), QStringLiteral("从excel导入"),
                                              QStringLiteral("从飞信导入")}));
    // No import is registered here: the item is there but disabled.
    EXPECT_FALSE(page->KvMenu1->Items()->GetItem(5)->Enabled());
    kvtest::ModalScript script;
    script.Box(mbYes);
    const TRect item = page->KvMenu1->Items()->GetItem(0)->ItemRect;
    // Clicking the first item, 删除, asks the same question as the delete button.
    script.Run([&] { kvtest::MouseClick(menu, TPoint(item.Left + 10, (item.Top + item.Bottom) / 2)); });
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("确实要删除 “赵六” 吗？")});
    EXPECT_EQ(Rows("select count(*) from KVT0_Contact where ContactName='赵六'")[0][0], "0");
}

TEST_F(ContactsPage, ADoubleClickOnARowEditsIt)
{
    ClickRow("钱七");
    kvtest::ModalScript script;
    script.On<TFrmAddContact>([](TFrmAddContact* f) {
        EXPECT_EQ(f->Caption(), QStringLiteral("修改信息"));
        EXPECT_EQ(f->EdtContact->Text(), QStringLiteral("钱七"));
        kvtest::RenderToPng(f, "contact-dialog");
        Click(f->KvSpeedButton2);
    });
    TDBGridEh* grid = page->KvDbGrid1->GetGrid();
    // Row 5 is 钱七, the fifth contact.
    const TRect cell = grid->CellRect(0, 5);
    script.Run([&] { kvtest::MouseDoubleClick(grid, TPoint(cell.Left + 5, cell.Top + 3)); });
}

// "修改" with no row to change says so; it never opens the dialog in add mode.
TEST_F(ContactsPage, EditWithNoRowSaysThereIsNothingToChange)
{
    // 认识 lists nobody, so the edit button has no current record.
    ClickNode(Node(QStringLiteral("关系级别"), QStringLiteral("认识")));
    ASSERT_TRUE(Listed().empty());
    kvtest::ModalScript script;
    script.Box(mbOK);
    script.Run([&] { kvtest::ClickToolButton(page->KvToolBar1, TFrameRenMai::kEditButton); });
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("没有任何记录可修改")});
    EXPECT_EQ(script.boxCaptions, std::vector<QString>{QStringLiteral("消息")});
    EXPECT_EQ(Rows("select count(*) from KVT0_Contact")[0][0], "6");
}

TEST_F(ContactsPage, SpreadsheetButtonsChangeNothing)
{
    // Buttons 6 and 7 are pressed in turn; afterwards the table still holds six rows and the grid
    // still lists everyone.
    for (int index : {6, 7})
        kvtest::ClickToolButton(page->KvToolBar1, index);
    EXPECT_EQ(Rows("select count(*) from KVT0_Contact")[0][0], "6");
    EXPECT_EQ(Listed(), kEveryone);
}

} // namespace
