// The import of Fetion buddies as contacts, by both ways in with the same rows: the import dialog with its own
// client (driven by real keys and clicks), and the buddy tree of a signed-in Fetion page. The contacts query is
// filtered as the contacts tree's "QQ" node filters it.
#include <QElapsedTimer>

#include "DataSet.h"
#include "FrameFetion.h"
#include "KvEdits.h"
#include "KvFetionImport.h"
#include "KvFetionTest.h"
#include "KvFrmImportFromFetion.h"
#include "KvFrmSetSeriNum.h"
#include "KvNoteBook.h"
#include "KvLabel.h"
#include "KvProgressBar.h"
#include "KvSkinWebBrowser.h"
#include "KvSpeedButton.h"
#include "SysUtils.h"

namespace {

using namespace kvtest;

// A contact row as the test reads it back.
struct Row {
    // A contact row as Rows reads it, one field per compared column; Remark is left out, so the
    // seeded 'kept' remark is never compared.
    std::string name;
    std::string fetion;
    std::string mobile;
    std::int64_t level = 0;
    std::string qq;
    std::string birth; // "" for NULL
    // The defaulted equality compares all six fields, so a vector comparison fails on any
    // difference, including a level or a birth date.
    bool operator==(const Row&) const = default;
};

// Lets gtest print a Row field by field in failure messages; argument-dependent lookup finds it
// because it sits in the same namespace as Row.
std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << "{" << r.name << ", " << r.fetion << ", " << r.mobile << ", " << r.level << ", " << r.qq << ", "
               << r.birth << "}";
}

// Each parameterized test below runs once through the dialog and once through the signed-in page.
enum class Way { Dialog, Page };

class FetionImport : public FetionTestBase, public ::testing::WithParamInterface<Way> {
protected:
    void SetUp() override
    {
        FetionTestBase::SetUp();
        // Rows reads back in ContactNo order, so these three seeded rows come first and imported
        // buddies follow. Only the first has a non-empty QQContact, so it alone passes the filter
        // set below.
        Seed("Old Zhang", "100000001", "13700000000", 1, "12345"); // known, shown under "QQ"
        Seed("Li Stored", "100000002", "13900000002", 2, "");      // known, hides its number
        Seed("Nobody", "", "", 5, "");
        // This filtered query is the one the import writes through; the tests then check that it
        // is still filtered and shows one record.
        contacts = ContactQuery();
        contacts->SetFilter("QQContact <> ''");
        contacts->SetFiltered(true);
    }
    // Releases in dependency order: the query before the base tears down the connection, the frame
    // before its form, the peer last. In the dialog way page and form were never set, so those
    // steps do nothing; a QPointer reads null once its frame is destroyed, and deleting null does
    // nothing.
    void TearDown() override
    {
        contacts.reset();
        delete page.data();
        form.reset();
        Pump(50);
        peer.reset();
        FetionTestBase::TearDown();
    }

    void Seed(const std::string& name, const std::string& fetion, const std::string& mobile, int level,
              const std::string& qq)
    {
        // Binds every value as a parameter and inserts no Birth, so seeded rows read back with an
        // empty birth.
        TUniQuery insert(KvDModule->DbConnection);
        insert.SQL.SetText("insert into KVT0_Contact (ContactName, FetionContact, MobilePhone, RelationLevel, "
                           "QQContact, Remark) values (:n, :f, :m, :l, :q, 'kept')");
        insert.ParamByName("n").SetAsString(name);
        insert.ParamByName("f").SetAsString(fetion);
        insert.ParamByName("m").SetAsString(mobile);
        insert.ParamByName("l").SetAsInteger(level);
        insert.ParamByName("q").SetAsString(qq);
        insert.ExecSQL();
    }

    // Uses its own unfiltered query, so rows hidden by the test's filter are read too.
    std::vector<Row> Rows()
    {
        TUniQuery read(KvDModule->DbConnection);
        read.SQL.SetText("select ContactName, FetionContact, MobilePhone, RelationLevel, QQContact, Birth, Remark "
                         "from KVT0_Contact order by ContactNo");
        read.Open();
        std::vector<Row> rows;
        for (read.First(); !read.Eof(); read.Next()) {
            TField& birth = read.FieldByName("Birth");
            // A NULL Birth becomes "", anything else the yyyy-mm-dd text, e.g. 1985-05-04.
            rows.push_back({read.FieldByName("ContactName").AsString(), read.FieldByName("FetionContact").AsString(),
                            read.FieldByName("MobilePhone").AsString(), read.FieldByName("RelationLevel").AsInteger(),
                            read.FieldByName("QQContact").AsString(),
                            birth.IsNull() ? "" : kv::FormatDateTime(QStringLiteral("yyyy-mm-dd"), birth.AsDateTime())
                                                      .toStdString()});
        }
        return rows;
    }

    // The import by the way of the case; the dialog's label and bar as they stood once the count was known.
    void Import(FetionAccount account = FetionTestAccount())
    {
        // Both ways need the peer to exist before UseService connects their service object to it.
        peer = std::make_unique<FetionPeer>(std::move(account));
        if (GetParam() == Way::Dialog)
            ImportByDialog();
        else
            ImportByPage();
    }

    void ImportByDialog()
    {
        std::unique_ptr<TFrmImportFetion> dialog(Create<TFrmImportFetion>(nullptr));
        dialog->Contacts = contacts.get();
        UseService(*dialog->KvFetion1, *peer);
        TFrmImportFetion* d = dialog.get();
        // ShowModal blocks, so a 10 ms timer running inside its loop drives the dialog; each
        // branch advances step first so a later tick never repeats an action.
        QTimer script;
        int step = 0;
        script.setInterval(10);
        QObject::connect(&script, &QTimer::timeout, [&] {
            if (step == 0 && d->isVisible()) {
                ++step;
                Click(d->KvSkinEdit1);
                Type(d->KvSkinEdit1, QString::fromStdString(peer->Account().mobileNo));
                Click(d->KvPasswordEdit1);
                Type(d->KvPasswordEdit1, QString::fromStdString(peer->Account().password));
                // The sign-in runs in the click: the click goes once this step is done.
                QTimer::singleShot(0, d, [d] { Click(d->KvSpeedButton1); });
            } else if (step == 1 && d->KvLabel3->Caption().startsWith(QStringLiteral("共"))) {
                // Captures the label and the bar as they stand once the count is shown, since both
                // change before the import ends.
                ++step;
                countLabel = d->KvLabel3->Caption();
                barMax = d->KvProgressBar1->Max();
                barShown = d->KvProgressBar1->Visible();
            } else if (step == 2 && d->KvSpeedButton3->Visible()) {
                // The finish button's appearance marks the end; the caption is read before the
                // click closes the dialog.
                ++step;
                doneLabel = d->KvLabel3->Caption();
                Click(d->KvSpeedButton3); // "完成"
            }
        });
        script.start();
        d->ShowModal();
        // A step of 3 proves all three stages ran before ShowModal returned.
        EXPECT_EQ(step, 3);
    }

    void ImportByPage()
    {
        form = MakeForm(Bounds(20, 20, 700, 480));
        page = new TFetionFrame(form.get());
        page->SetParent(form.get());
        UseService(*page->KvFetion1, *peer);
        form->Show();
        Click(page->KvSkinEdit1);
        // Unlike the dialog, the page signs in within the click, so LogedIn can be checked right
        // after it. An ASSERT in a helper returns only from the helper, so a failed sign-in also
        // shows up as wrong rows in the test.
        Type(page->KvSkinEdit1, QString::fromStdString(peer->Account().mobileNo));
        Click(page->KvPasswordEdit1);
        Type(page->KvPasswordEdit1, QString::fromStdString(peer->Account().password));
        Click(page->KvSpeedButton5);
        ASSERT_TRUE(page->KvFetion1->LogedIn());
        // Imports from the page's buddy tree into the same filtered query the dialog way uses.
        KvFetionImport::ImportBuddies(*contacts, page->TreeBuddies());
    }

    std::unique_ptr<TUniQuery> contacts;
    std::unique_ptr<FetionPeer> peer;
    std::unique_ptr<TForm> form;
    // A QPointer, so TearDown sees null if the frame was already destroyed.
    QPointer<TFetionFrame> page;
    // Set only in the dialog way.
    QString countLabel, doneLabel;
    int barMax = 0;
    bool barShown = false;
};

// The default account has seven buddies: the two known ones update their rows, keeping level,
// Remark and any number the buddy hides; one without a name is skipped; the other four are added
// at level 4. That gives 3 + 4 = 7 rows, while the dialog reports 7 because it counts buddies, not
// written rows.
TEST_P(FetionImport, BuddiesBecomeContactsKnownOnesUpdatedWhateverTheFilter)
{
    Import();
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
    // The filter is back on, and the known buddy shows once under it.
    EXPECT_TRUE(contacts->Filtered());
    // Once filtered again, only the updated row with a QQ number shows, now under the buddy's
    // name.
    EXPECT_EQ(contacts->RecordCount(), 1);
    EXPECT_EQ(contacts->FieldByName("ContactName").AsString(), "老张");
    if (GetParam() == Way::Dialog) {
        EXPECT_EQ(countLabel, QStringLiteral("共7条记录"));
        EXPECT_EQ(barMax, 7);
        EXPECT_TRUE(barShown);
        EXPECT_EQ(doneLabel, QStringLiteral("导入完成"));
    }
}

TEST_P(FetionImport, HiddenNumberOfANewBuddyIsWrittenAsNotDisclosed)
{
    FetionAccount account = FetionTestAccount();
    account.buddies = {{"sip:100000008@fetion.com.cn;p=108", "新人", "2", "xin", "", ""}};
    Import(account);
    const std::vector<Row> rows = Rows();
    // Three seeded rows plus the one buddy; the new row is at index 3, with the hidden mobile
    // written as placeholder text.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3], (Row{"新人", "100000008", "未公开", 4, "", ""}));
}

TEST_P(FetionImport, BirthdayOnlyWhenValidAndReadableAndTheImportGoesOn)
{
    FetionAccount account = FetionTestAccount();
    account.buddies = {
        {"sip:100000011@fetion.com.cn;p=111", "甲", "", "a", "13800000011", ""},
        {"sip:100000012@fetion.com.cn;p=112", "乙", "", "b", "13800000012", ""},
        {"sip:100000013@fetion.com.cn;p=113", "丙", "", "c", "13800000013", ""},
        {"sip:100000014@fetion.com.cn;p=114", "丁", "2", "d", "13800000014", ""},
    };
    account.buddies[0].birthDate = "1979-12-31";
    account.buddies[1].birthDate = "1979-13-45"; // no date: no Birth, the row is still written
    account.buddies[2].birthDate = "1980-06-01";
    account.buddies[2].birthdayValid = false;
    account.buddies[3].birthDate = "1981-01-01"; // grouped: no Birth
    Import(account);
    const std::vector<Row> rows = Rows();
    // Three seeded rows plus four new ones. The expectations put the grouped buddy first and the
    // ungrouped ones after it in list order. Only the first ungrouped buddy gets a Birth: the
    // second date cannot be parsed, the third is flagged invalid and the grouped one gets none.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[3], (Row{"丁", "100000014", "13800000014", 4, "", ""}));
    EXPECT_EQ(rows[4], (Row{"甲", "100000011", "13800000011", 4, "", "1979-12-31"}));
    EXPECT_EQ(rows[5], (Row{"乙", "100000012", "13800000012", 4, "", ""}));
    EXPECT_EQ(rows[6], (Row{"丙", "100000013", "13800000013", 4, "", ""}));
}

// Names the instances Dialog and Page instead of their indexes.
INSTANTIATE_TEST_SUITE_P(BothWays, FetionImport, ::testing::Values(Way::Dialog, Way::Page),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             return std::string(info.param == Way::Dialog ? "Dialog" : "Page");
                         });

// ---- the dialog's own rules

class ImportDialog : public FetionTestBase {};

TEST_F(ImportDialog, EmptyNumberAsksYesOrNoAndStaysOnItsFirstPage)
{
    std::unique_ptr<TFrmImportFetion> dialog(Create<TFrmImportFetion>(nullptr));
    EXPECT_EQ(dialog->Caption(), QStringLiteral("从飞信导入"));
    TFrmImportFetion* d = dialog.get();
    BoxAnswers boxes;
    // The first message box is answered No.
    boxes.Then(mbNo);
    QTimer script;
    bool clicked = false;
    script.setInterval(10);
    QObject::connect(&script, &QTimer::timeout, [&] {
        // Waits until the dialog is active, so the focus check sees its initial focus on the
        // password edit.
        if (clicked || !d->isVisible() || !d->isActiveWindow())
            return;
        clicked = true;
        EXPECT_TRUE(d->KvPasswordEdit1->Focused());
        RenderToPng(d, QStringLiteral("FetionImportDialog"));
        Click(d->KvSkinEdit1);
        Type(d->KvSkinEdit1, QStringLiteral("  ")); // blanks only
        Click(d->KvSpeedButton1);
        // After the No the dialog stays on its first notebook page and can still be cancelled.
        EXPECT_EQ(d->KvNoteBookList1->ActiveNoteBook(), d->KvNoteBook1);
        Click(d->KvSpeedButton2); // "取消"
    });
    script.start();
    EXPECT_EQ(d->ShowModal(), mrCancel);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("请指定一个有效的手机号码"));
    // One box only, offering Yes and No.
    EXPECT_EQ(boxes.seen[0].buttons, (TMsgDlgButtons{mbYes, mbNo}));
}

TEST_F(ImportDialog, ClosingDuringTheSignInStopsIt)
{
    FetionPeerOptions options;
    // Requests to the "ssi" host get a Silent reply and the rest get the default one, so the
    // sign-in hangs.
    options.http = [](const FetionHttpRequest& r) {
        return r.host == "ssi" ? FetionHttpReply{FetionHttpReply::Silent, {}} : FetionHttpReply{};
    };
    FetionPeer peer(FetionTestAccount(), options);
    std::unique_ptr<TFrmImportFetion> dialog(Create<TFrmImportFetion>(nullptr));
    UseService(*dialog->KvFetion1, peer);
    // With a 20000 ms timeout and a 15000 ms limit below, the modal can only return in time if
    // closing stops the sign-in rather than waiting it out.
    dialog->KvFetion1->SetTimeout(20000);
    TFrmImportFetion* d = dialog.get();
    QTimer script;
    int step = 0;
    script.setInterval(10);
    QObject::connect(&script, &QTimer::timeout, [&] {
        if (step == 0 && d->isVisible()) {
            ++step;
            d->KvSkinEdit1->SetText(QString::fromStdString(peer.Account().mobileNo));
            d->KvPasswordEdit1->SetText(QStringLiteral("secret"));
            QTimer::singleShot(0, d, [d] { Click(d->KvSpeedButton1); });
        } else if (step == 1 && !peer.HttpRequests().empty()) {
            // The peer has seen a request, so the sign-in is under way, with the second notebook
            // page showing.
            ++step;
            EXPECT_EQ(d->KvNoteBookList1->ActiveNoteBook(), d->KvNoteBook2);
            RenderToPng(d, QStringLiteral("FetionImportDialogSigningIn"));
            d->Close(); // the frame's close button
        }
    });
    script.start();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(d->ShowModal(), mrCancel);
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(step, 2);
    EXPECT_FALSE(d->KvFetion1->LogedIn());
}

TEST_F(ImportDialog, PictureDemandOpensThePictureDialogAboveTheImport)
{
    FetionPeerOptions options;
    // With a picture code set, the peer makes the sign-in demand one, and FormSetSeriNum appears
    // above the import dialog.
    options.pictureCode = "ABCD";
    FetionPeer peer(FetionTestAccount(), options);
    std::unique_ptr<TFrmImportFetion> dialog(Create<TFrmImportFetion>(nullptr));
    auto contacts = ContactQuery();
    dialog->Contacts = contacts.get();
    UseService(*dialog->KvFetion1, peer);
    TFrmImportFetion* d = dialog.get();
    QTimer script;
    int step = 0;
    script.setInterval(10);
    QObject::connect(&script, &QTimer::timeout, [&] {
        if (step == 0 && d->isVisible()) {
            ++step;
            d->KvSkinEdit1->SetText(QString::fromStdString(peer.Account().mobileNo));
            d->KvPasswordEdit1->SetText(QString::fromStdString(peer.Account().password));
            QTimer::singleShot(0, d, [d] { Click(d->KvSpeedButton1); });
        } else if (step == 1 && FormSetSeriNum && FormSetSeriNum->isVisible()) {
            // The code typed matches the peer's pictureCode, so the sign-in and import go on.
            ++step;
            Click(FormSetSeriNum->KvSkinEdit1);
            Type(FormSetSeriNum->KvSkinEdit1, QStringLiteral("ABCD"));
            Click(FormSetSeriNum->KvSpeedButton1);
        } else if (step == 2 && d->KvSpeedButton3->Visible()) {
            ++step;
            Click(d->KvSpeedButton3);
        }
    });
    script.start();
    d->ShowModal();
    EXPECT_EQ(step, 3);
    EXPECT_EQ(d->KvLabel3->Caption(), QStringLiteral("导入完成"));
    // This fixture seeds nothing, so all six rows come from the import.
    EXPECT_EQ(ContactQuery()->RecordCount(), 6) << "six of the seven buddies have a name";
}

} // namespace
