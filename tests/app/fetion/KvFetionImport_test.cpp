// The import of Fetion buddies as contacts through the contacts page's grid menu item "从飞信导入", by both of its
// ways with the same rows: the import dialog with its own client when the page bar lists no page "飞信" (driven by
// real keys and clicks), and the buddy tree of the signed-in Fetion page listed there. The contacts tree stands on
// "QQ", so the contacts query is filtered.
#include <QElapsedTimer>

#include "DataSet.h"
#include "FrameFetion.h"
#include "FrameRenM.h"
#include "FrmMain.h"
#include "KvComponent.h"
#include "KvCurFuncLibsForms.h"
#include "KvStdSkinControl.h"
#include "KvEdits.h"
#include "KvFetionImport.h"
#include "KvFetionTest.h"
#include "KvFrameBar.h"
#include "KvFrmImportFromFetion.h"
#include "KvFrmSetSeriNum.h"
#include "KvLabel.h"
#include "KvNoteBook.h"
#include "KvOutLookBar.h"
#include "KvPageClasses.h"
#include "KvProgressBar.h"
#include "KvSkinWebBrowser.h"
#include "KvSpeedButton.h"
#include "KvToolBar.h"
#include "KvTreeView.h"
#include "SysUtils.h"

namespace {

using namespace kvtest;

// A contact row as the test reads it back.
struct Row {
    std::string name;
    std::string fetion;
    std::string mobile;
    // Read back from RelationLevel as an integer; every new buddy in the expectations below gets
    // 4, while seeded rows keep 1, 2 and 5.
    std::int64_t level = 0;
    std::string qq;
    std::string birth; // "" for NULL
    // The defaulted comparison checks all six fields in order, which lets EXPECT_EQ compare whole
    // vectors of rows.
    bool operator==(const Row&) const = default;
};

// Lets gtest print a mismatching Row as its six fields instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << "{" << r.name << ", " << r.fetion << ", " << r.mobile << ", " << r.level << ", " << r.qq << ", "
               << r.birth << "}";
}

// Returns the active modal widget only when it is a TFrmImportFetion and visible, and null
// otherwise, so step conditions can poll it repeatedly until the import dialog has actually
// appeared.
TFrmImportFetion* ShownImportDialog()
{
    auto* dialog = dynamic_cast<TFrmImportFetion*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// A window laid out as the main window's client area: the pages over their page bar, the contacts page listed.
class ContactsImport : public FetionTestBase {
protected:
    // The three seeded rows are the baseline every test counts from: 3 rows when nothing is
    // imported, 3 + 4 = 7 after the default account's import.
    void SetUp() override
    {
        FetionTestBase::SetUp();
        RegisterFetionPage();
        // The only seeded row with a QQContact, so with the tree on "QQ" the filtered query shows
        // exactly this one row.
        Seed("Old Zhang", "100000001", "13700000000", 1, "12345"); // known, shown under "QQ"
        Seed("Li Stored", "100000002", "13900000002", 2, "");      // known, hides its number
        // Has no Fetion number, so no buddy can match it; it stays as seeded at level 5.
        Seed("Nobody", "", "", 5, "");
        form = MakeForm(Bounds(20, 20, 820, 560));
        form->SetCaption(QStringLiteral("Quillmate"));
        bar = new TKvFrameBar(form.get());
        bar->SetHeight(24);
        // Docked at the bottom with a height of 24, so the pages fill the space above it.
        bar->SetAlign(alBottom);
        bar->SetParent(form.get());
        contacts = new TFrameRenMai(form.get());
        contacts->SetParent(form.get());
        contacts->SetCaption(QStringLiteral("人脉管理"));
        // Listing the contacts page in the bar is what the bar's CellOf, IndexOfFrame and
        // ActiveIndex work on later.
        contacts->SetFrameBar(bar);
        form->Show();
        // The form must be exposed before mouse clicks are sent to its children.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kvtest::WaitLimitMs()));
    }
    void TearDown() override
    {
        // QPointer::data() is null once a page has been freed elsewhere, and deleting null does
        // nothing, so a page freed during the test is not freed twice.
        delete fetion.data();
        delete contacts.data();
        form.reset();
        // Pending events are processed after the form goes and before the peer is destroyed, so
        // queued work from the freed pages runs while the peer still exists.
        Pump(50);
        peer.reset();
        FetionTestBase::TearDown();
    }

    void Seed(const std::string& name, const std::string& fetionNo, const std::string& mobile, int level,
              const std::string& qq)
    {
        // Each call inserts one row through named parameters, with Remark set to 'kept' and Birth
        // left NULL.
        TUniQuery insert(KvDModule->DbConnection);
        insert.SQL.SetText("insert into KVT0_Contact (ContactName, FetionContact, MobilePhone, RelationLevel, "
                           "QQContact, Remark) values (:n, :f, :m, :l, :q, 'kept')");
        insert.ParamByName("n").SetAsString(name);
        insert.ParamByName("f").SetAsString(fetionNo);
        insert.ParamByName("m").SetAsString(mobile);
        insert.ParamByName("l").SetAsInteger(level);
        insert.ParamByName("q").SetAsString(qq);
        insert.ExecSQL();
    }

    std::vector<Row> Rows()
    {
        // Ordered by ContactNo, so the three seeded rows come first and imported rows follow in
        // the order the import wrote them.
        TUniQuery read(KvDModule->DbConnection);
        read.SQL.SetText("select ContactName, FetionContact, MobilePhone, RelationLevel, QQContact, Birth, Remark "
                         "from KVT0_Contact order by ContactNo");
        read.Open();
        std::vector<Row> rows;
        for (read.First(); !read.Eof(); read.Next()) {
            // A NULL Birth becomes "", any other value is formatted as yyyy-mm-dd, e.g.
            // 1985-05-04.
            TField& birth = read.FieldByName("Birth");
            rows.push_back({read.FieldByName("ContactName").AsString(), read.FieldByName("FetionContact").AsString(),
                            read.FieldByName("MobilePhone").AsString(), read.FieldByName("RelationLevel").AsInteger(),
                            read.FieldByName("QQContact").AsString(),
                            birth.IsNull() ? "" : kv::FormatDateTime(QStringLiteral("yyyy-mm-dd"), birth.AsDateTime())
                                                      .toStdString()});
        }
        return rows;
    }

    // The contacts tree's node under "通信方式", clicked.
    void ChooseChannel(const QString& channel)
    {
        TKvTreeNode* node = nullptr;
        // The loop keeps the last visible node with that text, and only nodes whose parent is
        // "通信方式" count.
        for (TKvTreeNode* n : contacts->KvTreeView1->VisibleNodes())
            if (n->Text() == channel && n->Parent() && n->Parent()->Text() == QStringLiteral("通信方式"))
                node = n;
        ASSERT_NE(node, nullptr);
        const TRect r = node->ItemRect;
        // Clicks 40 pixels right of the node rect's left edge at its vertical middle; a rect from
        // Top 100 to Bottom 120 gives y = 110.
        MouseClick(contacts->KvTreeView1, TPoint(r.Left + 40, (r.Top + r.Bottom) / 2));
        // The selection check confirms that the click reached the node rather than empty space.
        ASSERT_EQ(contacts->KvTreeView1->Selected(), node);
    }

    // The grid menu opened with the right button on the grid, and its last item clicked.
    void ClickImportItem()
    {
        TDBGridEh* grid = contacts->KvDbGrid1->GetGrid();
        // A right click 40 pixels in and 20 pixels above the grid's bottom edge opens the page's
        // menu; RootWindow is non-null only while that popup is open.
        MouseClick(grid, TPoint(40, grid->Height() - 20), Qt::RightButton);
        TKvMenuPopWindow* menu = contacts->KvMenu1->RootWindow();
        ASSERT_NE(menu, nullptr);
        // The import item is taken as the menu's last item, and its caption and enabled state are
        // checked before it is used.
        TKvMenuItem* item = contacts->KvMenu1->Items()->GetItem(contacts->KvMenu1->Items()->GetCount() - 1);
        ASSERT_EQ(item->Caption(), QStringLiteral("从飞信导入"));
        ASSERT_TRUE(item->Enabled());
        const TPoint at(item->ItemRect.Left + 10, (item->ItemRect.Top + item->ItemRect.Bottom) / 2);
        // The pointer moves onto the item first, as a real pointer would, then clicks at the same
        // point.
        MouseMove(menu, at);
        // For the dialog way this click returns only after the modal dialog has closed, which is
        // why callers arrange their Steps before calling it.
        MouseClick(menu, at);
    }

    // The Fetion page listed in the page bar and signed in by keys and clicks; the contacts page in front again.
    void OpenSignedInFetionPage()
    {
        // The page is owned by the form; its caption "飞信" is the text it is found by.
        fetion = new TFetionFrame(form.get());
        fetion->SetParent(form.get());
        fetion->SetCaption(QStringLiteral("飞信"));
        fetion->SetFrameBar(bar);
        // Connects the page's client to the test peer before any sign-in request is made.
        UseService(*fetion->KvFetion1, *peer);
        // The history page first, as a user's sign-in comes after it.
        ASSERT_TRUE(WaitFor([this] { return fetion->KvWebBrowser1->Browser()->ReadyState() == READYSTATE_COMPLETE; }));
        Click(fetion->KvSkinEdit1);
        Type(fetion->KvSkinEdit1, QString::fromStdString(peer->Account().mobileNo));
        Click(fetion->KvPasswordEdit1);
        Type(fetion->KvPasswordEdit1, QString::fromStdString(peer->Account().password));
        // The sign-in finishes inside this click, so LogedIn is already true on the next line.
        Click(fetion->KvSpeedButton5);
        ASSERT_TRUE(fetion->KvFetion1->LogedIn());
        // Clicks the middle of the contacts page's cell in the bar; a cell spanning x 0..100 and y
        // 536..560 gives (50, 548).
        const TRect cell = bar->CellOf(bar->IndexOfFrame(contacts));
        ASSERT_FALSE(cell.IsEmpty());
        MouseClick(bar, TPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
        ASSERT_EQ(bar->ActiveIndex(), bar->IndexOfFrame(contacts));
    }

    // The dialog's way: number and password typed, "登录" clicked; the count and bar as they stood while the
    // import ran; "完成" clicked once it shows.
    void ImportByDialog()
    {
        // A QPointer becomes null when the dialog is freed, which the final check relies on.
        QPointer<TFrmImportFetion> dialog;
        QTimer watch;
        watch.setInterval(1);
        // Every millisecond the watcher looks at the dialog; the first time its label starts with
        // "共" it records the caption, the bar's maximum and its visibility. The empty countLabel
        // check makes this a one-time snapshot, taken before the label changes to the finished
        // text.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (dialog && countLabel.isEmpty() && dialog->KvLabel3->Caption().startsWith(QStringLiteral("共"))) {
                countLabel = dialog->KvLabel3->Caption();
                barMax = dialog->KvProgressBar1->Max();
                barShown = dialog->KvProgressBar1->Visible();
            }
        });
        watch.start();
        Steps steps;
        // Steps run in order, each when its condition first holds while the modal dialog's loop is
        // running.
        steps.When([] { return ShownImportDialog() != nullptr; },
                   [&] {
                       dialog = ShownImportDialog();
                       // The dialog must have been given the contacts page as its Page.
                       EXPECT_EQ(dialog->Page, contacts.data());
                       UseService(*dialog->KvFetion1, *peer);
                       Click(dialog->KvSkinEdit1);
                       Type(dialog->KvSkinEdit1, QString::fromStdString(peer->Account().mobileNo));
                       Click(dialog->KvPasswordEdit1);
                       Type(dialog->KvPasswordEdit1, QString::fromStdString(peer->Account().password));
                       // The sign-in runs in the click: the click comes once this step is done.
                       QTimer::singleShot(0, dialog, [d = dialog] { Click(d->KvSpeedButton1); });
                   })
            .When([&] { return dialog && dialog->KvSpeedButton3->Visible(); },
                  [&] {
                      doneLabel = dialog->KvLabel3->Caption();
                      Click(dialog->KvSpeedButton3); // "完成"
                  });
        ClickImportItem();
        // Done is true only if every step ran, so a dialog that never reached the finished state
        // fails here.
        EXPECT_TRUE(steps.Done());
        EXPECT_TRUE(dialog.isNull()) << "the dialog is freed once it closes";
    }

    // Each test creates the peer before any page connects to it; TearDown resets it last.
    std::unique_ptr<FetionPeer> peer;
    std::unique_ptr<TForm> form;
    TKvFrameBar* bar = nullptr;
    QPointer<TFrameRenMai> contacts;
    QPointer<TFetionFrame> fetion;
    // Filled by ImportByDialog's watcher and steps; they stay empty for the page way.
    QString countLabel, doneLabel;
    int barMax = 0;
    bool barShown = false;
};

// The test parameter: which of the menu item's two ways the import takes.
enum class Way { Dialog, Page };

class FetionImport : public ContactsImport, public ::testing::WithParamInterface<Way> {
protected:
    // The import by the way of the case, with the contacts tree on "QQ".
    void Import(FetionAccount account = FetionTestAccount())
    {
        // The account is moved into the peer, so a test's changed buddy list is what the pages
        // will read.
        peer = std::make_unique<FetionPeer>(std::move(account));
        // The page way signs in before the tree is touched, then brings the contacts page back to
        // the front; the dialog way signs in inside the dialog after the menu click.
        if (GetParam() == Way::Page)
            OpenSignedInFetionPage();
        // With "QQ" chosen the page's query is filtered, which the first test checks is still on
        // after the import.
        ChooseChannel(QStringLiteral("QQ"));
        if (GetParam() == Way::Dialog)
            ImportByDialog();
        else
            ClickImportItem();
    }
};

TEST_P(FetionImport, BuddiesBecomeContactsKnownOnesUpdatedWhateverTheFilter)
{
    Import();
    // Three seeded rows followed by four new ones: 3 + 4 = 7. Old Zhang takes the buddy's name and
    // mobile but keeps level 1 and QQ 12345.
    const std::vector<Row> expected = {
        {"老张", "100000001", "13800000001", 1, "12345", ""},  // known under "QQ": updated, level kept
        {"Li Stored", "100000002", "13900000002", 2, "", ""}, // no local name, hidden number: both kept
        {"Nobody", "", "", 5, "", ""},
        // 100000004 has neither local name nor nickname: skipped.
        {"王五", "100000005", "13800000005", 4, "", ""},
        {"赵六", "100000006", "13800000006", 4, "", ""},
        {"qian", "100000007", "13800000007", 4, "", ""},
        {"小三", "100000003", "13800000003", 4, "", "1985-05-04"}, // ungrouped: its birthday
    };
    EXPECT_EQ(Rows(), expected);
    // The page's query holds the rows at once; its filter is back on, and the known buddy shows once under it.
    TUniQuery& query = *contacts->QueryContact;
    // The import leaves the page's query filtered on "QQ", so it still shows one row.
    EXPECT_TRUE(query.Filtered());
    // Only the updated 老张 row has a QQ number, hence one record.
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.FieldByName("ContactName").AsString(), "老张");
    ChooseChannel(QStringLiteral("飞信"));
    // Under "飞信" the six rows with a Fetion number show, which is all seven rows except Nobody.
    EXPECT_EQ(query.RecordCount(), 6);
    if (GetParam() == Way::Dialog) {
        // The count and the bar maximum are 7, the number of buddies on the account including the
        // one that is skipped, not the four rows added.
        EXPECT_EQ(countLabel, QStringLiteral("共7条记录"));
        EXPECT_EQ(barMax, 7);
        EXPECT_TRUE(barShown);
        EXPECT_EQ(doneLabel, QStringLiteral("导入完成"));
    }
}

TEST_P(FetionImport, HiddenNumberOfANewBuddyIsWrittenAsNotDisclosed)
{
    FetionAccount account = FetionTestAccount();
    // The list replaces the default buddies, so the import adds one row: 3 + 1 = 4.
    account.buddies = {{"sip:100000008@fetion.com.cn;p=108", "新人", "2", "xin", "", ""}};
    Import(account);
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    // The buddy's empty mobile field is written as "未公开", and the new row at index 3 gets level 4.
    EXPECT_EQ(rows[3], (Row{"新人", "100000008", "未公开", 4, "", ""}));
}

TEST_P(FetionImport, BirthdayOnlyWhenValidAndReadableAndTheImportGoesOn)
{
    FetionAccount account = FetionTestAccount();
    // Three ungrouped buddies and one grouped one; 3 seeded + 4 new = 7 rows.
    account.buddies = {
        {"sip:100000011@fetion.com.cn;p=111", "甲", "", "a", "13800000011", ""},
        {"sip:100000012@fetion.com.cn;p=112", "乙", "", "b", "13800000012", ""},
        {"sip:100000013@fetion.com.cn;p=113", "丙", "", "c", "13800000013", ""},
        {"sip:100000014@fetion.com.cn;p=114", "丁", "2", "d", "13800000014", ""},
    };
    // A valid and readable date: this is the only row that gets a Birth.
    account.buddies[0].birthDate = "1979-12-31";
    account.buddies[1].birthDate = "1979-13-45"; // no date: no Birth, the row is still written
    account.buddies[2].birthDate = "1980-06-01";
    // A readable date whose validity flag is false still leaves Birth NULL.
    account.buddies[2].birthdayValid = false;
    account.buddies[3].birthDate = "1981-01-01"; // grouped: no Birth
    Import(account);
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 7u);
    // The grouped buddy is written first at index 3, then the ungrouped ones in list order.
    EXPECT_EQ(rows[3], (Row{"丁", "100000014", "13800000014", 4, "", ""}));
    EXPECT_EQ(rows[4], (Row{"甲", "100000011", "13800000011", 4, "", "1979-12-31"}));
    EXPECT_EQ(rows[5], (Row{"乙", "100000012", "13800000012", 4, "", ""}));
    EXPECT_EQ(rows[6], (Row{"丙", "100000013", "13800000013", 4, "", ""}));
}

// Each test runs twice; the name generator turns the parameter into the suffix "Dialog" or "Page".
INSTANTIATE_TEST_SUITE_P(BothWays, FetionImport, ::testing::Values(Way::Dialog, Way::Page),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             return std::string(info.param == Way::Dialog ? "Dialog" : "Page");
                         });

// ---- which way the menu item takes

TEST_F(ContactsImport, FetionPageClosedDuringItsSignInIsNoLongerListedSoTheDialogComes)
{
    // The peer has to exist before ImportByDialog connects the dialog's client to it.
    peer = std::make_unique<FetionPeer>(FetionTestAccount());
    fetion = new TFetionFrame(form.get());
    fetion->SetParent(form.get());
    fetion->SetCaption(QStringLiteral("飞信"));
    fetion->SetFrameBar(bar);
    // Clearing the frame bar takes the page out of the bar's list while the page itself still
    // exists, so the menu item opens the dialog.
    fetion->SetFrameBar(nullptr); // as the page's close during a sign-in unlists it
    ImportByDialog();
    EXPECT_EQ(doneLabel, QStringLiteral("导入完成"));
    // A full import through the dialog: 3 seeded + 4 new = 7.
    EXPECT_EQ(Rows().size(), 7u);
}

TEST_F(ContactsImport, FetionPageSignedOutImportsNothing)
{
    peer = std::make_unique<FetionPeer>(FetionTestAccount());
    fetion = new TFetionFrame(form.get());
    fetion->SetParent(form.get());
    fetion->SetCaption(QStringLiteral("飞信"));
    fetion->SetFrameBar(bar);
    // The Fetion page is listed but never signed in; the contacts page is made active before its
    // menu is used.
    bar->SetActiveIndex(bar->IndexOfFrame(contacts));
    ClickImportItem();
    // No dialog opens, because a listed page takes the page way even when it is signed out.
    EXPECT_EQ(ShownImportDialog(), nullptr);
    // Still only the three seeded rows.
    EXPECT_EQ(Rows().size(), 3u);
}

// Whatever frees the dialog while it runs (its owner, the contacts page, going), it is freed once and the page goes on.
TEST_F(ContactsImport, TheDialogFreedWhileItRunsIsFreedOnce)
{
    bool freed = false;
    Steps steps;
    steps.When([] { return ShownImportDialog() != nullptr; },
               [&] {
                   // Deleting the dialog from inside its own modal loop is the case under test;
                   // ClickImportItem must still return.
                   delete ShownImportDialog();
                   freed = true;
               });
    ClickImportItem();
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(freed);
    EXPECT_EQ(ShownImportDialog(), nullptr);
    // The contacts page must survive the dialog's deletion.
    ASSERT_TRUE(contacts);
    EXPECT_EQ(Rows().size(), 3u) << "nothing imported";
}

// ---- the dialog's own rules

class ImportDialog : public ContactsImport {};

TEST_F(ImportDialog, EmptyNumberAsksYesOrNoAndStaysOnItsFirstPage)
{
    // Created without an owner, so the unique_ptr alone frees it.
    std::unique_ptr<TFrmImportFetion> dialog(Create<TFrmImportFetion>(nullptr));
    EXPECT_EQ(dialog->Caption(), QStringLiteral("从飞信导入"));
    TFrmImportFetion* d = dialog.get();
    BoxAnswers boxes;
    // The queued answer No is given to the first message box that appears.
    boxes.Then(mbNo);
    QTimer script;
    bool clicked = false;
    script.setInterval(10);
    QObject::connect(&script, &QTimer::timeout, [&] {
        // The script runs only once the dialog is visible and active, and the clicked flag makes
        // its body run at most once.
        if (clicked || !d->isVisible() || !d->isActiveWindow())
            return;
        clicked = true;
        // The password edit, not the number edit, has focus when the dialog opens.
        EXPECT_TRUE(d->KvPasswordEdit1->Focused());
        RenderToPng(d, QStringLiteral("FetionImportDialog"));
        Click(d->KvSkinEdit1);
        // A number made only of blanks counts as empty and brings up the error box.
        Type(d->KvSkinEdit1, QStringLiteral("  ")); // blanks only
        Click(d->KvSpeedButton1);
        // Answering No leaves the dialog on its first notebook page instead of moving on to the
        // sign-in.
        EXPECT_EQ(d->KvNoteBookList1->ActiveNoteBook(), d->KvNoteBook1);
        Click(d->KvSpeedButton2); // "取消"
    });
    script.start();
    // "取消" ends the modal loop with mrCancel.
    EXPECT_EQ(d->ShowModal(), mrCancel);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("请指定一个有效的手机号码"));
    // The error box offers Yes and No, and the test answered No.
    EXPECT_EQ(boxes.seen[0].buttons, (TMsgDlgButtons{mbYes, mbNo}));
}

TEST_F(ImportDialog, ClosingDuringTheSignInStopsIt)
{
    FetionPeerOptions options;
    // Requests to the "ssi" host get a Silent reply and every other host gets the default reply,
    // so the sign-in hangs on its first step.
    options.http = [](const FetionHttpRequest& r) {
        return r.host == "ssi" ? FetionHttpReply{FetionHttpReply::Silent, {}} : FetionHttpReply{};
    };
    FetionPeer silent(FetionTestAccount(), options);
    std::unique_ptr<TFrmImportFetion> dialog(Create<TFrmImportFetion>(nullptr));
    UseService(*dialog->KvFetion1, silent);
    // The client's time-out is four times the wait limit, so only the close can end the sign-in
    // within the limit checked below.
    dialog->KvFetion1->SetTimeout(4 * WaitLimitMs());
    TFrmImportFetion* d = dialog.get();
    Steps steps;
    steps.When([d] { return d->isVisible(); },
               [&] {
                   d->KvSkinEdit1->SetText(QString::fromStdString(silent.Account().mobileNo));
                   d->KvPasswordEdit1->SetText(QStringLiteral("secret"));
                   QTimer::singleShot(0, d, [d] { Click(d->KvSpeedButton1); });
               })
        .When([&] { return !silent.HttpRequests().empty(); },
              [&] {
                  // During the sign-in the dialog shows its second notebook page.
                  EXPECT_EQ(d->KvNoteBookList1->ActiveNoteBook(), d->KvNoteBook2);
                  RenderToPng(d, QStringLiteral("FetionImportDialogSigningIn"));
                  d->Close(); // the frame's close button
              });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(d->ShowModal(), mrCancel);
    // Elapsed time stays under one wait limit although the time-out is four.
    EXPECT_LT(clock.elapsed(), WaitLimitMs()) << "the close stops the sign-in, whose time-out is far longer";
    EXPECT_TRUE(steps.Done());
    EXPECT_FALSE(d->KvFetion1->LogedIn());
}

TEST_F(ImportDialog, PictureDemandOpensThePictureDialogAboveTheImport)
{
    FetionPeerOptions options;
    // The peer demands a picture code, and "ABCD" is the code it accepts.
    options.pictureCode = "ABCD";
    peer = std::make_unique<FetionPeer>(FetionTestAccount(), options);
    QPointer<TFrmImportFetion> dialog;
    bool pictureShown = false;
    Steps steps;
    steps.When([] { return ShownImportDialog() != nullptr; },
               [&] {
                   dialog = ShownImportDialog();
                   UseService(*dialog->KvFetion1, *peer);
                   dialog->KvSkinEdit1->SetText(QString::fromStdString(peer->Account().mobileNo));
                   dialog->KvPasswordEdit1->SetText(QString::fromStdString(peer->Account().password));
                   QTimer::singleShot(0, dialog, [d = dialog] { Click(d->KvSpeedButton1); });
               })
        .When([] { return FormSetSeriNum && FormSetSeriNum->isVisible(); },
              [&] {
                  pictureShown = true;
                  Click(FormSetSeriNum->KvSkinEdit1);
                  Type(FormSetSeriNum->KvSkinEdit1, QStringLiteral("ABCD"));
                  // Confirming the right code lets the sign-in and import continue to the finished
                  // state.
                  Click(FormSetSeriNum->KvSpeedButton1);
              })
        .When([&] { return dialog && dialog->KvSpeedButton3->Visible(); },
              [&] {
                  doneLabel = dialog->KvLabel3->Caption();
                  Click(dialog->KvSpeedButton3);
              });
    ClickImportItem();
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(pictureShown);
    EXPECT_EQ(doneLabel, QStringLiteral("导入完成"));
    EXPECT_EQ(Rows().size(), 7u) << "four of the seven buddies are new, two known, one has no name";
}

// ---- in the main window

// The program's main window with the pages registered as the program registers them.
class MainWindowImport : public FetionTestBase {
protected:
    void SetUp() override
    {
        FetionTestBase::SetUp();
        // The day tip is turned off in the program configuration before the main window is
        // created.
        dm->ProgConfig()->SetShowDayTip(false);
        RegisterPageClasses();
        RegisterFetionPage();
        // Application owns the main window; TearDown's DestroyComponents frees it together with
        // its pages.
        main = Create<TFormMain>(Application);
        Application->SetMainForm(main);
        main->Show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main, kvtest::WaitLimitMs()));
    }
    void TearDown() override
    {
        Application->DestroyComponents();
        Application->SetMainForm(nullptr);
        // Frame classes registered in SetUp are unregistered, so the next test registers them
        // again.
        KvCurFuncLibs::UnregisterFrameClasses();
        Pump(20);
        peer.reset();
        FetionTestBase::TearDown();
    }
    // Clicks an outlook button after showing its page of the bar.
    void Press(TKvSpeedButton* button)
    {
        ASSERT_TRUE(button->Enabled()) << button->Name().toStdString();
        // An outlook button sits on a page of the outlook bar; that page is made active so the
        // button is shown before it is clicked.
        auto* page = dynamic_cast<TKvOutLookPage*>(button->Parent());
        ASSERT_NE(page, nullptr);
        page->OutLookBar()->SetActivePage(page);
        Pump(10);
        Click(button);
    }
    // The frame in front is the one at the bar's active index.
    TKvFrame* Active() const { return main->KvFrameBar1->GetFrame(main->KvFrameBar1->ActiveIndex()); }

    TFormMain* main = nullptr;
    std::unique_ptr<FetionPeer> peer;
};

TEST_F(MainWindowImport, FetionButtonsOpenThePageWhoseBuddiesTheContactsPageTakesAndClosingSignsOut)
{
    EXPECT_TRUE(main->BtnFetion->Enabled());
    // The toolbar's third button, at index 2, must be enabled as well.
    EXPECT_TRUE(main->KvToolBar1->Buttons().GetItem(2)->Enabled());
    peer = std::make_unique<FetionPeer>(FetionTestAccount());
    Press(main->BtnFetion);
    // The button opened the Fetion page and put it in front; a QPointer lets the test check that
    // the page is freed later.
    QPointer<TFetionFrame> fetion = dynamic_cast<TFetionFrame*>(Active());
    ASSERT_NE(fetion, nullptr);
    EXPECT_EQ(fetion->Caption(), QStringLiteral("飞信"));
    UseService(*fetion->KvFetion1, *peer);
    ASSERT_TRUE(WaitFor([&] { return fetion->KvWebBrowser1->Browser()->ReadyState() == READYSTATE_COMPLETE; }));
    Click(fetion->KvSkinEdit1);
    Type(fetion->KvSkinEdit1, QString::fromStdString(peer->Account().mobileNo));
    Click(fetion->KvPasswordEdit1);
    Type(fetion->KvPasswordEdit1, QString::fromStdString(peer->Account().password));
    Click(fetion->KvSpeedButton5);
    ASSERT_TRUE(fetion->KvFetion1->LogedIn());

    // The contacts page opened from the outlook bar comes to the front while the Fetion page stays
    // listed and signed in.
    Press(main->KvSpeedButton1);
    auto* contacts = dynamic_cast<TFrameRenMai*>(Active());
    ASSERT_NE(contacts, nullptr);
    TDBGridEh* grid = contacts->KvDbGrid1->GetGrid();
    MouseClick(grid, TPoint(40, grid->Height() - 20), Qt::RightButton);
    TKvMenuPopWindow* menu = contacts->KvMenu1->RootWindow();
    ASSERT_NE(menu, nullptr);
    // In the main window the import item is taken by its index 5, and its caption is checked.
    TKvMenuItem* item = contacts->KvMenu1->Items()->GetItem(5);
    ASSERT_EQ(item->Caption(), QStringLiteral("从飞信导入"));
    const TPoint at(item->ItemRect.Left + 10, (item->ItemRect.Top + item->ItemRect.Bottom) / 2);
    MouseMove(menu, at);
    MouseClick(menu, at);
    EXPECT_EQ(contacts->QueryContact->RecordCount(), 6) << "the seven buddies but the one without a name";
    RenderToPng(main, QStringLiteral("FetionImportedInTheMainWindow"));

    // The main window's close frees its pages (its own close would end the test program's message loops too).
    const std::size_t before = peer->SipcPackets().size();
    TCloseAction action = caHide;
    // Calls the close handler directly with caHide, so the pages are freed without ending the
    // test's event loops.
    main->FormClose(main, action);
    EXPECT_TRUE(fetion.isNull());
    // The sign-out shows up as an "R" packet whose X header is "0", sent after the close.
    EXPECT_TRUE(peer->WaitSipc([](const SipcPacket& p) { return p.Method() == "R" && p.Header("X") == "0"; }, before)
                    .has_value());
    // Finally the page's SIPC connection must be closed.
    peer->WaitSipcClosed();
}

} // namespace
