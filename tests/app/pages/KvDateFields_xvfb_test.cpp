// The date fields of the contact dialog, the follow-up and feedback pages, the queries page and the accounts page on
// a real X server without a window manager (the test's own Xvfb), typed into and their buttons clicked with xdotool
// as a user does: a button that reads a field showing a day that does not exist, or a date partly typed, tells it
// once in the program's error box and does nothing else; a date the field shows is the date stored or queried. The
// test starts its Xvfb and runs the cases of this program again under it.
#include "KvPagesTest.h"
#include "KvXvfbCases.h"

#include <QPointer>
#include <cstdlib>

#include "FrameFeedBack.h"
#include "FrameGd.h"
#include "FrameGdQuery.h"
#include "FrameRenM.h"
#include "FrameZW.h"
#include "FrmAddModContact.h"
#include "KvCheckBox.h"
#include "KvSkinCalendar.h"
#include "KvSkinPageControl.h"
#include "KvXdo.h"
#include "UniQuery.h"

namespace {

using Table = std::vector<std::vector<std::string>>;

TEST(PagesXvfb, TheDateFieldsUnderARealXServer)
{
    kvtest::RunUnderItsOwnXvfb("XvfbChild/*", "date-fields-xvfb");
}

// What the user does to a field that holds 2026-01-31 (typed first): keys (xdotool's names), then digits.
struct TextCase {
    const char* name;
    const char* keys;
    const char* digits;
    const char* shown;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

const TextCase kNoDates[] = {
    {"ADayThatIsNone", "Home", "20260230", "2026-02-30"},
    {"TheDayDeleted", "End BackSpace BackSpace", "", "2026-01-  "},
};

const char* const kHeld = "2026-01-31";

std::string CaseName(const TextCase& c) { return c.name; }

QString Told(const TextCase& c)
{
    return QStringLiteral("“") + QString::fromLatin1(c.shown) + QStringLiteral("”不是有效的日期");
}

// Mouse and keys through the X server; message boxes answered with a click on their OK.
class DateFieldsOnX : public kvtest::PagesTest {
protected:
    void SetUp() override
    {
        KV_ONLY_IN_XVFB_CHILD();
        PagesTest::SetUp();
        // Off every window, and away from where the case before left it.
        x.MoveMouse(kAside.x(), kAside.y());
    }
    void TearDown() override
    {
        if (kvtest::InXvfbChild())
            PagesTest::TearDown();
    }

    template <class Page>
    Page* OpenOnX(const QString& caption)
    {
        Page* page = Open<Page>(caption);
        EXPECT_TRUE(kvtest::PaintPending(window));
        return page;
    }

    void ClickAt(TControl* control, const TPoint& client)
    {
        const TPoint at = control->ClientToScreen(client);
        // xdotool's move to where the pointer is already waits for a move that never comes: it steps aside first.
        if (at == pointer_)
            x.MoveMouse(at.x() + 1, at.y() + 1);
        x.Click(at.x(), at.y());
        pointer_ = at;
    }
    void ClickCentre(TControl* control) { ClickAt(control, TPoint(control->Width() / 2, control->Height() / 2)); }
    static TPoint CentreOf(const TRect& r) { return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }
    void ClickToolButton(TKvToolBar* bar, int index) { ClickAt(bar, CentreOf(bar->Buttons().GetItem(index)->ButtonRect)); }
    // The contact dialog drawn, then its "更多信息" tab clicked until the birthday shows.
    void ShowMoreInfo(TFrmAddContact* f)
    {
        ASSERT_TRUE(kvtest::PaintPending(f));
        ClickAt(f->KvSkinPageControl1, CentreOf(f->KvSkinPageControl1->Tabs().Items(1)->HitRect));
        ASSERT_TRUE(kvtest::WaitFor([f] { return f->KvDateEdit1->Showing(); }));
    }

    // A click into the field's text, then the keys and digits; true once the field shows the text.
    bool TypeInto(TKvDateEdit* field, const char* keys, const char* digits, const QString& shown)
    {
        ClickAt(field->Edit(), TPoint(3, field->Edit()->Height() / 2));
        if (!kvtest::WaitFor([field] { return field->Edit()->Focused(); }))
            return false;
        x.Key(keys);
        if (*digits)
            x.Type(digits);
        return kvtest::WaitFor([field, shown] { return field->Edit()->EditText() == shown; });
    }
    // The field holds 2026-01-31, then shows what the case types.
    void TypeCase(TKvDateEdit* field, const TextCase& c)
    {
        ASSERT_TRUE(TypeInto(field, "Home", "20260131", kHeld));
        ASSERT_TRUE(TypeInto(field, c.keys, c.digits, QString::fromLatin1(c.shown)));
        ASSERT_EQ(Ymd(field->GetDate()), kHeld);
    }
    void TypeDate(TKvDateEdit* field, const char* digits, const char* shown)
    {
        ASSERT_TRUE(TypeInto(field, "Home", digits, QString::fromLatin1(shown)));
    }

    // The message box that comes next is answered with a click on its OK; ShotName, when given, keeps the screen
    // first.
    void AnswerBox(kvtest::ModalScript& script, const std::string& shotName = {})
    {
        script.On<TMsgForm>([this, shotName](TMsgForm* box) {
            QPointer<TMsgForm> guard(box);
            ASSERT_TRUE(kvtest::PaintPending(box));
            if (!shotName.empty()) {
                EXPECT_TRUE(x.Screenshot(kvtest::BinaryDir() + "/test-output/" + shotName + ".png"));
            }
            TKvSpeedButton* ok = box->Button(mbOK);
            ASSERT_NE(ok, nullptr);
            ClickCentre(ok);
            ASSERT_TRUE(kvtest::WaitFor([guard] { return !guard || guard->ModalResult() != mrNone; }));
        });
    }

    static QString Ymd(kv::TDateTime value) { return kv::FormatDateTime(QStringLiteral("yyyy-mm-dd"), value); }

    kvtest::XDisplay x{std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""};

private:
    static constexpr TPoint kAside{1000, 750};
    TPoint pointer_ = kAside; // where the pointer was left
};

// ---- the contact dialog's birthday and its "确定"

class ContactBirthday : public DateFieldsOnX, public ::testing::WithParamInterface<TextCase> {};

constexpr int kAddContactButton = 2; // "添加" of the contacts page's tool bar

TEST_P(ContactBirthday, OkTellsTheTextOnceAndKeepsTheDialogOpen)
{
    const TextCase& c = GetParam();
    auto* page = OpenOnX<TFrameRenMai>(QStringLiteral("人脉管理"));
    kvtest::ModalScript script;
    QPointer<TFrmAddContact> dialog;
    bool stepDone = false;
    script.On<TFrmAddContact>([&](TFrmAddContact* f) {
        dialog = f;
        ASSERT_NO_FATAL_FAILURE(ShowMoreInfo(f));
        TypeCase(f->KvDateEdit1, c);
        ClickCentre(f->KvSpeedButton1);
        ASSERT_TRUE(kvtest::WaitFor([&] { return !script.boxTexts.empty(); }));
        ASSERT_TRUE(kvtest::PassPostedEvents());
        EXPECT_EQ(script.boxTexts, std::vector<QString>{Told(c)});
        EXPECT_EQ(script.boxCaptions, std::vector<QString>{QStringLiteral("错误")});
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->ModalResult(), mrNone) << "the dialog stays open";
        EXPECT_EQ(f->KvDateEdit1->Edit()->EditText(), kHeld);
        EXPECT_EQ(Rows("select count(*) from KVT0_Contact")[0][0], "0");
        // Mended, the date shown is stored.
        TypeDate(f->KvDateEdit1, "19850228", "1985-02-28");
        ClickCentre(f->KvSpeedButton1);
        ASSERT_TRUE(kvtest::WaitFor([f] { return f->ModalResult() == mrOk; }));
        stepDone = true;
    });
    AnswerBox(script, "date-fields-contact-told-" + CaseName(c));
    script.Run([&] {
        ClickToolButton(page->KvToolBar1, kAddContactButton);
        kvtest::WaitFor([&] { return stepDone && !dialog; });
    });
    EXPECT_EQ(Rows("select Birth from KVT0_Contact"), (Table{{"1985-02-28 00:00:00"}}));
}

INSTANTIATE_TEST_SUITE_P(XvfbChild, ContactBirthday, ::testing::ValuesIn(kNoDates),
                         [](const auto& info) { return CaseName(info.param); });

// ---- the keys after the calendar, and Esc

// How the calendar that a click on the field's button dropped is closed: Esc, or a click on the 20th.
struct CalendarClosing {
    const char* name;
    bool pickDay;
};
void PrintTo(const CalendarClosing& c, std::ostream* os) { *os << c.name; }

const CalendarClosing kClosings[] = {{"Esc", false}, {"PickedDay", true}};

class CalendarKeys : public DateFieldsOnX {
protected:
    // Drops the field's calendar with a click on its button and closes it the case's way.
    void DropAndClose(TKvDateEdit* field, const CalendarClosing& how)
    {
        TKvSkinCalendar* calendar = field->Calendar();
        ClickAt(field, CentreOf(field->ButtonRect()));
        ASSERT_TRUE(kvtest::WaitFor([calendar] {
            return calendar->Visible() && calendar->windowHandle() && calendar->windowHandle()->isExposed();
        }));
        if (how.pickDay) {
            TPoint day;
            for (int row = 1; row <= 6; ++row)
                for (int column = 0; column < 7; ++column)
                    if (calendar->Cell(row, column).Day == 20)
                        day = CentreOf(calendar->CellRect(row, column));
            ClickAt(calendar, day);
        } else {
            x.Key("Escape");
        }
        ASSERT_TRUE(kvtest::WaitFor([calendar] { return !calendar->Visible(); }));
    }
    // Home and a date typed with the X server's keys, as after a click into the text; true once the field shows it.
    bool TypeAfterCalendar(TKvDateEdit* field)
    {
        x.Key("Home");
        x.Type("19850228");
        return kvtest::WaitFor([field] { return field->Edit()->EditText() == QStringLiteral("1985-02-28"); });
    }
};

// The contact dialog: Esc while the calendar is down closes the calendar alone; the digits typed next go to the
// text; Esc with the caret in the text then closes the dialog, as from 职位.
class ContactBirthdayKeys : public CalendarKeys, public ::testing::WithParamInterface<CalendarClosing> {};

TEST_P(ContactBirthdayKeys, AfterTheCalendarTheDigitsGoToTheTextAndEscClosesTheDialog)
{
    const CalendarClosing& how = GetParam();
    auto* page = OpenOnX<TFrameRenMai>(QStringLiteral("人脉管理"));
    kvtest::ModalScript script;
    QPointer<TFrmAddContact> dialog;
    bool stepDone = false;
    script.On<TFrmAddContact>([&](TFrmAddContact* f) {
        dialog = f;
        ASSERT_NO_FATAL_FAILURE(ShowMoreInfo(f));
        DropAndClose(f->KvDateEdit1, how);
        ASSERT_TRUE(kvtest::PassPostedEvents());
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->ModalResult(), mrNone) << "the calendar closed, not the dialog";
        EXPECT_TRUE(TypeAfterCalendar(f->KvDateEdit1)) << f->KvDateEdit1->Edit()->EditText().toStdString();
        ASSERT_TRUE(kvtest::PaintPending(f));
        EXPECT_TRUE(x.Screenshot(kvtest::BinaryDir() + "/test-output/date-fields-contact-typed-after-" + how.name +
                                 ".png"));
        x.Key("Escape");
        EXPECT_TRUE(kvtest::WaitFor([f] { return f->ModalResult() == mrCancel; })) << "Esc in the text";
        stepDone = true;
    });
    script.Run([&] {
        ClickToolButton(page->KvToolBar1, kAddContactButton);
        kvtest::WaitFor([&] { return stepDone && !dialog; });
    });
    EXPECT_TRUE(stepDone);
    EXPECT_EQ(Rows("select count(*) from KVT0_Contact")[0][0], "0") << "cancelled";
}

INSTANTIATE_TEST_SUITE_P(XvfbChild, ContactBirthdayKeys, ::testing::ValuesIn(kClosings),
                         [](const auto& info) { return std::string(info.param.name); });

// The date fields of the pages take the keys after their calendar as well.
struct PageField {
    const char* name;
    int which; // 0 follow-ups, 1 feedback, 2 the queries' start, 3 the queries' end, 4 accounts
};
void PrintTo(const PageField& p, std::ostream* os) { *os << p.name; }

const PageField kPageFields[] = {
    {"FollowUps", 0}, {"Feedback", 1}, {"QueryFrom", 2}, {"QueryTo", 3}, {"Accounts", 4},
};

class PageDateKeys : public CalendarKeys,
                     public ::testing::WithParamInterface<std::tuple<PageField, CalendarClosing>> {
protected:
    TKvDateEdit* OpenField(int which)
    {
        if (which <= 1) {
            TFramGdBase* page = which == 0 ? static_cast<TFramGdBase*>(OpenOnX<TFramGD>(QStringLiteral("业务跟随")))
                                           : OpenOnX<TFramFeedBack>(QStringLiteral("客户反馈"));
            ClickToolButton(page->KvToolBar2, TFramGdBase::kAddRecordButton);
            EXPECT_TRUE(kvtest::WaitFor([page] { return page->Adding() && page->KvDateEdit1->Enabled(); }));
            return page->KvDateEdit1;
        }
        if (which <= 3) {
            auto* page = OpenOnX<TFramGdQuery>(QStringLiteral("跟单查询"));
            return which == 2 ? page->KvDateEdit1 : page->KvDateEdit2;
        }
        return OpenOnX<TFramZw>(QStringLiteral("账务管理"))->KvDateEdit1;
    }
};

TEST_P(PageDateKeys, AfterTheCalendarTheDigitsGoToTheText)
{
    const auto& [field, how] = GetParam();
    // A company for the record to be added to.
    Exec("insert into KvT1_GDInfo (CompName) values ('甲公司')");
    Exec("insert into KvT1_FeedBack (CompName) values ('甲公司')");
    TKvDateEdit* edit = OpenField(field.which);
    ASSERT_TRUE(edit->Showing());
    DropAndClose(edit, how);
    EXPECT_TRUE(TypeAfterCalendar(edit)) << edit->Edit()->EditText().toStdString();
    EXPECT_TRUE(edit->Edit()->Focused());
}

INSTANTIATE_TEST_SUITE_P(XvfbChild, PageDateKeys,
                         ::testing::Combine(::testing::ValuesIn(kPageFields), ::testing::ValuesIn(kClosings)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// ---- the follow-up and feedback records' "保存提交"

struct RecordPage {
    const char* name;
    bool feedback;       // the feedback page, else the follow-ups page
    const char* records; // the records' date and company, as stored
};
void PrintTo(const RecordPage& p, std::ostream* os) { *os << p.name; }

const RecordPage kRecordPages[] = {
    {"FollowUps", false, "select DJRq, DJID from KvT1_GDInfoMx"},
    {"Feedback", true, "select FeedBackDate, ID from KvT1_FeedBackMx"},
};

class RecordDate : public DateFieldsOnX,
                   public ::testing::WithParamInterface<std::tuple<RecordPage, TextCase>> {
protected:
    void SetUp() override
    {
        DateFieldsOnX::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec("insert into KvT1_GDInfo (CompName) values ('甲公司')");
        Exec("insert into KvT1_FeedBack (CompName) values ('甲公司')");
    }
    TFramGdBase* OpenPage(const RecordPage& kind)
    {
        if (kind.feedback)
            return OpenOnX<TFramFeedBack>(QStringLiteral("客户反馈"));
        return OpenOnX<TFramGD>(QStringLiteral("业务跟随"));
    }
};

TEST_P(RecordDate, SaveTellsTheTextOnceAndWritesNothing)
{
    const auto& [kind, c] = GetParam();
    TFramGdBase* page = OpenPage(kind);
    ClickToolButton(page->KvToolBar2, TFramGdBase::kAddRecordButton);
    ASSERT_TRUE(kvtest::WaitFor([page] { return page->Adding() && page->KvDateEdit1->Enabled(); }));
    TypeCase(page->KvDateEdit1, c);

    kvtest::ModalScript script;
    AnswerBox(script);
    script.Run([&] {
        ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton);
        kvtest::WaitFor([&] { return !script.boxTexts.empty(); });
    });
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(script.boxTexts, std::vector<QString>{Told(c)});
    EXPECT_EQ(script.boxCaptions, std::vector<QString>{QStringLiteral("错误")});
    EXPECT_TRUE(Rows(kind.records).empty()) << "nothing written";
    EXPECT_EQ(page->RecordQuery().State(), dsBrowse);
    EXPECT_TRUE(page->Adding());
    EXPECT_TRUE(page->KvDateEdit1->Enabled());
    EXPECT_EQ(page->KvDateEdit1->Edit()->EditText(), kHeld);

    // Mended, the date shown is saved.
    TypeDate(page->KvDateEdit1, "20260228", "2026-02-28");
    ClickToolButton(page->KvToolBar2, TFramGdBase::kSaveButton);
    ASSERT_TRUE(kvtest::WaitFor([page] { return !page->Adding(); }));
    EXPECT_EQ(Rows(kind.records), (Table{{"2026-02-28 00:00:00", "1"}}));
}

INSTANTIATE_TEST_SUITE_P(XvfbChild, RecordDate,
                         ::testing::Combine(::testing::ValuesIn(kRecordPages), ::testing::ValuesIn(kNoDates)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    CaseName(std::get<1>(info.param));
                         });

// ---- the queries page's range and its "查询"

class QueryRange : public DateFieldsOnX, public ::testing::WithParamInterface<std::tuple<int, TextCase>> {
protected:
    void SetUp() override
    {
        DateFieldsOnX::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec("insert into KvT1_GDInfo (CompName) values ('甲公司'), ('乙公司')");
        Exec("insert into KvT1_GDInfoMx (DJID, DJRq, GDHour, InfoDes, GDResult) values "
             "(1, '2024-03-05 10:00:00', 9, '五日', ''), (2, '2024-03-20 10:00:00', 9, '二十日', '')");
    }
    // The range of the last query run.
    static std::vector<std::string> Range(TFramGdQuery* page)
    {
        return {Text(page->UniQuery1->ParamByName("FromDate").Value()),
                Text(page->UniQuery1->ParamByName("ToDate").Value())};
    }
    static std::vector<std::string> Companies(TFramGdQuery* page)
    {
        std::vector<std::string> names;
        TUniQuery& q = *page->UniQuery1;
        if (q.Active())
            for (int rec = 1; rec <= q.RecordCount(); ++rec)
                names.push_back(q.FieldByName("CompName").AsStringAt(rec));
        return names;
    }
};

TEST_P(QueryRange, QueryTellsTheTextOnceAndRunsNothing)
{
    const auto& [end, c] = GetParam();
    auto* page = OpenOnX<TFramGdQuery>(QStringLiteral("跟单查询"));
    TKvDateEdit* fields[] = {page->KvDateEdit1, page->KvDateEdit2};
    TypeDate(page->KvDateEdit1, "20240301", "2024-03-01");
    TypeDate(page->KvDateEdit2, "20240331", "2024-03-31");
    ClickCentre(page->KvSpeedButton1);
    ASSERT_TRUE(kvtest::WaitFor([&] { return page->UniQuery1->Active(); }));
    ASSERT_EQ(Companies(page), (std::vector<std::string>{"甲公司", "乙公司"}));

    TypeCase(fields[end], c);
    kvtest::ModalScript script;
    AnswerBox(script);
    script.Run([&] {
        ClickCentre(page->KvSpeedButton1);
        kvtest::WaitFor([&] { return !script.boxTexts.empty(); });
    });
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(script.boxTexts, std::vector<QString>{Told(c)});
    EXPECT_EQ(script.boxCaptions, std::vector<QString>{QStringLiteral("错误")});
    EXPECT_EQ(Range(page), (std::vector<std::string>{"2024-03-01", "2024-03-31 23:59:59"})) << "no query ran";
    EXPECT_EQ(Companies(page), (std::vector<std::string>{"甲公司", "乙公司"})) << "the last results stay";
    EXPECT_EQ(fields[end]->Edit()->EditText(), kHeld);

    // Mended, the dates shown are the range queried.
    TypeDate(fields[end], "20240310", "2024-03-10");
    ClickCentre(page->KvSpeedButton1);
    const std::vector<std::string> range =
        end == 0 ? std::vector<std::string>{"2024-03-10", "2024-03-31 23:59:59"}
                 : std::vector<std::string>{"2024-03-01", "2024-03-10 23:59:59"};
    ASSERT_TRUE(kvtest::WaitFor([&] { return page->UniQuery1->Active() && Range(page) == range; }));
    EXPECT_EQ(Companies(page), std::vector<std::string>{end == 0 ? "乙公司" : "甲公司"});
}

INSTANTIATE_TEST_SUITE_P(XvfbChild, QueryRange,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::ValuesIn(kNoDates)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == 0 ? "From" : "To") + "_" +
                                    CaseName(std::get<1>(info.param));
                         });

// ---- the accounts page's "提交修改", "上缴本账务" and "取消上缴"

struct AccountsButton {
    const char* name;
    int index;       // in the tool bar
    int row;         // the taking clicked first (1-based)
    const char* was; // its GiveToComp before
    const char* becomes;
};
void PrintTo(const AccountsButton& b, std::ostream* os) { *os << b.name; }

const AccountsButton kAccountsButtons[] = {
    {"Save", 2, 1, "0", "0"},
    {"HandIn", 4, 1, "0", "1"},
    {"TakeBack", 5, 2, "1", "0"},
};

class AccountsDate : public DateFieldsOnX,
                     public ::testing::WithParamInterface<std::tuple<AccountsButton, TextCase>> {
protected:
    void SetUp() override
    {
        DateFieldsOnX::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec("insert into KVT1_ZW (Source, ZwDate, Descript, Je, GiveToComp) values "
             "('客户甲', '2024-01-02 10:00:00', '货款', 100.5, 0), ('客户乙', '2024-01-05 09:30:00', '货款', 80, 1)");
    }
    Table Taking(const std::string& source)
    {
        return Rows("select ZwDate, GiveToComp from KVT1_ZW where Source=?", {source});
    }
};

TEST_P(AccountsDate, TheButtonTellsTheTextOnceAndChangesNothing)
{
    const auto& [button, c] = GetParam();
    auto* page = OpenOnX<TFramZw>(QStringLiteral("账务管理"));
    const std::string source = button.row == 1 ? "客户甲" : "客户乙";
    const TRect cell = page->KvDbGrid1->CellRect(0, button.row);
    ClickAt(page->KvDbGrid1, TPoint(cell.Left + 5, (cell.Top + cell.Bottom) / 2));
    ASSERT_TRUE(kvtest::WaitFor([&] { return page->EdtSource->Text() == QString::fromStdString(source); }));
    const Table before = Taking(source);
    ASSERT_EQ(before[0][1], button.was);
    const bool checked = page->KvCheckBox1->Checked();
    TypeCase(page->KvDateEdit1, c);

    kvtest::ModalScript script;
    AnswerBox(script);
    script.Run([&] {
        ClickToolButton(page->KvToolBar1, button.index);
        kvtest::WaitFor([&] { return !script.boxTexts.empty(); });
    });
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(script.boxTexts, std::vector<QString>{Told(c)});
    EXPECT_EQ(script.boxCaptions, std::vector<QString>{QStringLiteral("错误")});
    EXPECT_EQ(Taking(source), before) << "nothing written";
    EXPECT_EQ(page->UniQuery1->State(), dsBrowse);
    EXPECT_EQ(page->KvCheckBox1->Checked(), checked);
    EXPECT_EQ(page->KvDateEdit1->Edit()->EditText(), kHeld);

    // Mended, the date shown is saved.
    TypeDate(page->KvDateEdit1, "20260228", "2026-02-28");
    kvtest::ModalScript saved;
    AnswerBox(saved);
    saved.Run([&] {
        ClickToolButton(page->KvToolBar1, button.index);
        kvtest::WaitFor([&] { return !saved.boxTexts.empty(); });
    });
    EXPECT_EQ(saved.boxTexts, std::vector<QString>{QStringLiteral("保存成功！")});
    EXPECT_EQ(Taking(source), (Table{{"2026-02-28 00:00:00", button.becomes}}));
}

INSTANTIATE_TEST_SUITE_P(XvfbChild, AccountsDate,
                         ::testing::Combine(::testing::ValuesIn(kAccountsButtons), ::testing::ValuesIn(kNoDates)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    CaseName(std::get<1>(info.param));
                         });

} // namespace
