// The date edit: its mask and text rules after the format settings, typing with the window system's own keys (the
// eight digits of a date over any date held), the drop-down calendar picked with the mouse, the today button, and a
// typed date that does not exist or is partly typed, told in the program's error box when the field is left or its
// date is read.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include "KvMsgDlgs.h"
#include "KvSkinCalendar.h"
#include "KvSpeedButton.h"

// Texts in failure messages as they read.
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

kv::TDateTime Day(int y, int m, int d) { return KvCalendarUse::EncodeDate(y, m, d); }

QString Ymd(kv::TDateTime value) { return kv::FormatDateTime(QStringLiteral("yyyy-mm-dd"), value); }

TPoint Center(const TRect& r) { return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

// Format settings for one case; the pinned ones come back after it.
class PinnedFormat : public ::testing::Test {
protected:
    void SetUp() override { kv::FormatSettings = kv::TFormatSettings::ChineseDefaults(); }
    void TearDown() override { kv::FormatSettings = kv::TFormatSettings::ChineseDefaults(); }
};

// ---- the mask

struct MaskCase {
    const char* name;
    const char* format;
    char16_t separator;
    const char* mask;
};

class DateEditMask : public PinnedFormat, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(DateEditMask, TheMaskFollowsTheShortDateFormat)
{
    kv::FormatSettings.ShortDateFormat = QString::fromLatin1(GetParam().format);
    kv::FormatSettings.DateSeparator = QChar(GetParam().separator);
    EXPECT_EQ(TKvDateEdit::BuildEditMask(), QString::fromLatin1(GetParam().mask));
}

INSTANTIATE_TEST_SUITE_P(Formats, DateEditMask,
                         ::testing::Values(MaskCase{"Pinned", "yyyy-MM-dd", u'-', "!0000/99/99;1; "},
                                           MaskCase{"SlashesUnpadded", "yyyy/M/d", u'/', "!0000/99/99;1; "},
                                           MaskCase{"TwoDigitYear", "yy-M-d", u'-', "!00/99/99;1; "},
                                           MaskCase{"DayFirst", "dd.MM.yyyy", u'.', "!99/99/0000;1; "}),
                         [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

// ---- the text rules

struct TextCase {
    const char* name;
    const char* text;
    bool acceptable;
};

class DateEditText : public PinnedFormat, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DateEditText, ACandidateIsAcceptableWhenItCanStillBecomeADate)
{
    EXPECT_EQ(TKvDateEdit::IsAcceptableText(QString::fromUtf8(GetParam().text)), GetParam().acceptable);
}

INSTANTIATE_TEST_SUITE_P(
    Candidates, DateEditText,
    ::testing::Values(TextCase{"AllBlank", "    -  -  ", true}, TextCase{"YearBegun", "2   -  -  ", true},
                      TextCase{"MonthFirstDigitOne", "2024-1 -10", true},
                      TextCase{"MonthFirstDigitTwo", "2024-2 -10", false},
                      TextCase{"MonthFirstDigitZero", "2024-0 -10", true},
                      TextCase{"MonthSecondPlaceFirst", "2024- 5-10", true},
                      TextCase{"MonthThirteen", "2024-13-10", false}, TextCase{"MonthZeroZero", "2024-00-10", false},
                      TextCase{"DayFirstDigitThree", "2024-01-3 ", true},
                      TextCase{"DayFirstDigitFour", "2024-01-4 ", false},
                      TextCase{"DayThirtyTwo", "2024-01-32", false}, TextCase{"DayThirtyOne", "2024-02-31", true},
                      TextCase{"YearZero", "0000-01-01", true}, TextCase{"ALetter", "2024-0a-10", false},
                      TextCase{"ASeparatorOverADigit", "2024-0--10", false},
                      TextCase{"TwoParts", "202401-10", false}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

struct CompleteCase {
    const char* name;
    const char* text;
    bool complete;
};

class DateEditComplete : public PinnedFormat, public ::testing::WithParamInterface<CompleteCase> {};

TEST_P(DateEditComplete, ATextIsCompleteWhenFilledAndWithinBounds)
{
    EXPECT_EQ(TKvDateEdit::IsCompleteDate(QString::fromUtf8(GetParam().text)), GetParam().complete);
}

INSTANTIATE_TEST_SUITE_P(Texts, DateEditComplete,
                         ::testing::Values(CompleteCase{"ADay", "2024-03-15", true},
                                           CompleteCase{"ABlank", "2024-03-1 ", false},
                                           CompleteCase{"ImpossibleButInBounds", "2023-02-30", true},
                                           CompleteCase{"MonthThirteen", "2024-13-01", false},
                                           CompleteCase{"YearZeroWithFourDigits", "0000-01-01", false}),
                         [](const ::testing::TestParamInfo<CompleteCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PinnedFormat, MonthNamesAreReadWithoutRegardToCase)
{
    EXPECT_EQ(TKvDateEdit::MonthFromName(QStringLiteral("三月")), 3);
    EXPECT_EQ(TKvDateEdit::MonthFromName(QStringLiteral("12月")), 12);
    EXPECT_EQ(TKvDateEdit::MonthFromName(QStringLiteral("nothing")), 1);
    kv::FormatSettings.LongMonthNames[4] = QStringLiteral("May");
    EXPECT_EQ(TKvDateEdit::MonthFromName(QStringLiteral("MAY")), 5);
}

// ---- the control

// A date edit on a form at 2024-02-10, its inner edit focused.
class DateEdit : public PinnedFormat {
protected:
    // The calendar dropped with a click on the button, as a user does, and on the screen.
    void DropCalendar()
    {
        const TPoint button = Center(edit->ButtonRect());
        kvtest::MouseMove(edit, button);
        kvtest::MouseClick(edit, button);
        ASSERT_TRUE(edit->Calendar()->Visible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(edit->Calendar()->windowHandle(), kvtest::WaitLimitMs()));
    }
    // A text field beside the date edit, to take the focus from it.
    TEdit* AddField()
    {
        auto* field = new TEdit(form.get());
        field->SetBounds(160, 20, 100, 22);
        field->SetParent(form.get());
        return field;
    }
    void SetUp() override
    {
        PinnedFormat::SetUp();
        form = kvtest::MakeForm(Bounds(80, 80, 300, 120));
        edit = new TKvDateEdit(form.get());
        edit->SetBounds(20, 20, 120, 22);
        edit->SetParent(form.get());
        edit->SetDate(Day(2024, 2, 10));
        edit->OnDateChange = [this](TObject*) { changes.push_back(Ymd(edit->GetDate())); };
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        kvtest::MouseMove(form.get(), TPoint(280, 100));
        edit->Edit()->SetFocus();
        ASSERT_TRUE(kvtest::WaitFor([this] { return edit->Edit()->Focused(); }));
        // Any message box that comes up is noted and answered with Enter, so none is left open.
        boxWatch.setInterval(5);
        QObject::connect(&boxWatch, &QTimer::timeout, [this] {
            auto* box = dynamic_cast<TMsgForm*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == answered)
                return;
            answered = box;
            boxes.push_back(box->Caption() + u'|' + (box->Message() ? box->Message()->Caption() : QString()));
            kvtest::RenderToPng(box, "dateedit-error-box");
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        });
        boxWatch.start();
    }
    void TearDown() override
    {
        boxWatch.stop();
        form.reset();
        kvtest::Pump(5);
        PinnedFormat::TearDown();
    }

    QWindow* Window() const { return form->windowHandle(); }
    // Home, then the characters, as a user types them into the focused field.
    void TypeFromHome(const QString& keys)
    {
        QTest::keyClick(Window(), Qt::Key_Home);
        for (QChar c : keys)
            QTest::keyClick(Window(), c.toLatin1());
    }

    QString Text() const { return edit->Edit()->Text(); }
    // Puts the text in and the caret at Position, then types the characters with the window system's keys.
    void TypeAt(const QString& text, int position, const QString& keys)
    {
        edit->Edit()->SetText(text);
        edit->Edit()->SetSelStart(position);
        changes.clear();
        for (QChar c : keys)
            QTest::keyClick(form->windowHandle(), c.toLatin1());
    }

    std::unique_ptr<TForm> form;
    TKvDateEdit* edit = nullptr;
    std::vector<QString> changes;
    QTimer boxWatch;
    QPointer<TMsgForm> answered;
    std::vector<QString> boxes; // caption|text of each box answered
};

TEST_F(DateEdit, TheFieldShowsTheDateAndLaysOutItsParts)
{
    EXPECT_EQ(Text(), QStringLiteral("2024-02-10"));
    EXPECT_EQ(edit->Edit()->EditMask(), QStringLiteral("!0000/99/99;1; "));
    EXPECT_EQ(edit->ButtonRect(), Rect(98, 2, 118, 20));
    const TRect text = edit->TextRect();
    EXPECT_EQ(text.Left, 4);
    EXPECT_EQ(text.Right, 97);
    EXPECT_EQ(text.Top, (22 - text.Height()) / 2);
    EXPECT_EQ(edit->TitleH(), 36);
    EXPECT_EQ(edit->TitleFont().Size(), 9);
    EXPECT_TRUE(edit->ShowCnTitleDate());
    EXPECT_FALSE(edit->Calendar()->DateCellHint().Active());
    EXPECT_TRUE(edit->Calendar()->IsPopup());
}

struct TypingCase {
    const char* name;
    const char* start;
    int position;
    const char* keys;
    const char* text;
};

class DateEditTyping : public DateEdit, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(DateEditTyping, KeysPassOnlyWhereTheTextCanStillBecomeADate)
{
    const TypingCase& c = GetParam();
    TypeAt(QString::fromLatin1(c.start), c.position, QString::fromLatin1(c.keys));
    EXPECT_EQ(Text(), QString::fromLatin1(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DateEditTyping,
    ::testing::Values(TypingCase{"MonthOne", "2024-  -10", 5, "1", "2024-1 -10"},
                      TypingCase{"MonthTwoRefused", "2024-  -10", 5, "2", "2024-  -10"},
                      TypingCase{"MonthThirteenRefused", "2024-  -10", 5, "13", "2024-1 -10"},
                      TypingCase{"DayThree", "2024-01-  ", 8, "3", "2024-01-3 "},
                      TypingCase{"DayFourRefused", "2024-01-  ", 8, "4", "2024-01-  "},
                      TypingCase{"DayThirtyTwoRefused", "2024-01-  ", 8, "32", "2024-01-3 "},
                      TypingCase{"ALetterRefused", "2024-01-  ", 8, "x", "2024-01-  "},
                      TypingCase{"OverwritingSkipsTheSeparator", "    -  -  ", 0, "20240", "2024-0 -  "},
                      TypingCase{"BackspaceBlanksThePlacesBefore", "2024-01-1 ", 9, "\b\b", "2024-0 -  "}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

TEST_F(DateEdit, TheLastDigitOfADateMovesTheCalendarAndTellsTwice)
{
    TypeAt(QStringLiteral("2024-03-1 "), 9, QStringLiteral("5"));
    EXPECT_EQ(Text(), QStringLiteral("2024-03-15"));
    EXPECT_EQ(Ymd(edit->Calendar()->Date()), QStringLiteral("2024-03-15"));
    EXPECT_EQ(changes, (std::vector<QString>{"2024-03-15", "2024-03-15"}));
}

// ---- the eight digits of a date over a date held

kv::TDateTime ParseYmd(const char* text)
{
    const QStringList parts = QString::fromLatin1(text).split(u'-');
    return Day(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
}

QString Digits(const char* ymd) { return QString::fromLatin1(ymd).remove(u'-'); }

// Held dates whose day or month makes a typed digit out of range with the digit after it (05, 15, 29, 09, 31), and
// one with a leap day.
const char* const kHeldDates[] = {"2023-02-05", "2026-12-15", "2024-02-11", "2025-09-09", "2024-02-29", "2023-01-31"};
// Every month's end, the end of February in a leap year, a common year and a century's leap year, and dates a century
// away (the typing passes through years such as 1023).
const char* const kTypedDates[] = {"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30", "2024-05-31",
                                   "2024-06-30", "2024-07-31", "2024-08-31", "2024-09-30", "2024-10-31",
                                   "2024-11-30", "2024-12-31", "2023-02-28", "2000-02-29", "2024-01-15",
                                   "1999-12-31", "2100-02-28"};

class DateEditRetyping : public DateEdit,
                         public ::testing::WithParamInterface<std::tuple<const char*, const char*>> {};

TEST_P(DateEditRetyping, TheEightDigitsOfADateGiveThatDate)
{
    const auto [held, typed] = GetParam();
    edit->SetDate(ParseYmd(held));
    changes.clear();
    TypeFromHome(Digits(typed));
    EXPECT_EQ(Text(), QString::fromLatin1(typed)) << "no digit lost";
    EXPECT_EQ(Ymd(edit->GetDate()), QString::fromLatin1(typed));
    if (std::string(held) == typed) {
        EXPECT_TRUE(changes.empty()) << "the date stayed";
    } else {
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back(), QString::fromLatin1(typed));
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
}

std::string RetypingCaseName(const ::testing::TestParamInfo<DateEditRetyping::ParamType>& info)
{
    return "Over" + Digits(std::get<0>(info.param)).toStdString() + "_" + Digits(std::get<1>(info.param)).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Dates, DateEditRetyping,
                         ::testing::Combine(::testing::ValuesIn(kHeldDates), ::testing::ValuesIn(kTypedDates)),
                         RetypingCaseName);

// ---- a typed date that does not exist, or a date partly typed

enum TLeaving { lvEnter, lvTab, lvClick };

struct ImpossibleCase {
    const char* name;
    const char* held;
    int position;     // -1: Home first
    const char* keys;
    const char* shown; // the text typed, told when the field is left
    const char* after; // the date the field holds and then shows
};
void PrintTo(const ImpossibleCase& c, std::ostream* os) { *os << c.name; }

// A text field after the date edit, to leave it for.
class DateEditLeft : public DateEdit,
                     public ::testing::WithParamInterface<std::tuple<ImpossibleCase, TLeaving>> {
protected:
    void SetUp() override
    {
        DateEdit::SetUp();
        other = AddField();
        other->Show();
    }
    void Leave(TLeaving how)
    {
        switch (how) {
        case lvEnter: QTest::keyClick(Window(), Qt::Key_Return); break;
        case lvTab: QTest::keyClick(Window(), Qt::Key_Tab); break;
        case lvClick: kvtest::MouseClick(other, TPoint(10, 10)); break;
        }
    }
    TEdit* other = nullptr;
};

TEST_P(DateEditLeft, AnImpossibleDateIsToldOnceInTheErrorBoxAndTheFieldShowsTheDateHeld)
{
    const auto& [c, how] = GetParam();
    edit->SetDate(ParseYmd(c.held));
    if (c.position >= 0) {
        edit->Edit()->SetSelStart(c.position);
        for (const char* k = c.keys; *k; ++k)
            QTest::keyClick(Window(), *k);
    } else {
        TypeFromHome(QString::fromLatin1(c.keys));
    }
    EXPECT_EQ(Text(), QString::fromLatin1(c.shown)) << "no digit lost";
    EXPECT_TRUE(boxes.empty()) << "nothing is told while typing: " << boxes.front().toStdString();
    EXPECT_EQ(Ymd(edit->GetDate()), QString::fromLatin1(c.after));

    Leave(how);
    ASSERT_TRUE(kvtest::WaitFor([this] { return !boxes.empty(); }));
    const QString told = QStringLiteral("错误|“") + QString::fromLatin1(c.shown) + QStringLiteral("”不是有效的日期");
    EXPECT_EQ(boxes, std::vector<QString>{told});
    EXPECT_EQ(Text(), QString::fromLatin1(c.after));
    EXPECT_EQ(Ymd(edit->GetDate()), QString::fromLatin1(c.after));
    if (how != lvEnter) {
        EXPECT_TRUE(kvtest::WaitFor([this] { return other->Focused(); })) << "the focus went where the user sent it";
    }

    // Back into the field and out again: it was told once.
    edit->Edit()->SetFocus();
    ASSERT_TRUE(kvtest::WaitFor([this] { return edit->Edit()->Focused(); }));
    Leave(how);
    // A second box, shown at once or from a posted event, would have run its modal loop by the marker's coming.
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(boxes.size(), 1u);
}

const ImpossibleCase kImpossible[] = {
    {"Feb30OverFeb11", "2024-02-11", -1, "20230230", "2023-02-30", "2023-02-11"},
    {"Feb30OverDec15", "2026-12-15", -1, "20230230", "2023-02-30", "2023-02-15"},
    {"Feb29OfACommonYear", "2024-02-29", -1, "20230229", "2023-02-29", "2024-02-29"},
    {"April31", "2024-01-15", -1, "20240431", "2024-04-31", "2024-04-15"},
    {"ThirtyFiveFromTheTensAlone", "2024-01-05", 8, "3", "2024-01-35", "2024-01-05"},
    {"TheDayDeleted", "2024-01-15", 10, "\b\b", "2024-01-  ", "2024-01-15"},
    {"AMonthDigitDeleted", "2024-11-15", 7, "\b", "2024-1 -15", "2024-11-15"},
};

std::string LeftCaseName(const ::testing::TestParamInfo<DateEditLeft::ParamType>& info)
{
    static const char* const ways[] = {"Enter", "Tab", "Click"};
    return std::string(std::get<0>(info.param).name) + "_" + ways[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Dates, DateEditLeft,
                         ::testing::Combine(::testing::ValuesIn(kImpossible),
                                            ::testing::Values(lvEnter, lvTab, lvClick)),
                         LeftCaseName);

// Typing a new month over a date digit by digit passes through 2023-02-31 without a word; the day typed next makes
// it a date.
TEST_F(DateEdit, ADayThatIsNoneOnTheWayToADateIsPassedThroughSilently)
{
    edit->SetDate(Day(2023, 1, 31));
    TypeAt(QStringLiteral("2023-01-31"), 5, QStringLiteral("02"));
    EXPECT_EQ(Text(), QStringLiteral("2023-02-31"));
    EXPECT_EQ(Ymd(edit->GetDate()), QStringLiteral("2023-01-31"));
    TypeAt(Text(), 8, QStringLiteral("28"));
    EXPECT_EQ(Text(), QStringLiteral("2023-02-28"));
    EXPECT_EQ(Ymd(edit->GetDate()), QStringLiteral("2023-02-28"));
    EXPECT_TRUE(boxes.empty());
}

// The program's own box tells it, in Chinese, skinned, with the caption of its other error boxes: not the
// platform's English one, nor the default handler's caption.
TEST_F(DateEdit, TheErrorOfAnImpossibleDateIsShownInTheProgramsErrorBox)
{
    kvtest::ExceptionBoxScope programBox(nullptr);
    UseMessageDialogForExceptions();
    bool english = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            english = true;
            QApplication::activeModalWidget()->close();
        }
    });
    look.start(5);
    TypeAt(QStringLiteral("2023-02-3 "), 9, QStringLiteral("0"));
    kvtest::RenderToPng(edit, "dateedit-typed-no-day");
    QTest::keyClick(Window(), Qt::Key_Return);
    ASSERT_TRUE(kvtest::WaitFor([this] { return !boxes.empty(); }));
    look.stop();
    EXPECT_FALSE(english);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("错误|“2023-02-30”不是有效的日期")});
    EXPECT_EQ(Text(), QStringLiteral("2024-02-10"));
    kvtest::RenderToPng(edit, "dateedit-told-no-day");
}

// ---- the text checked before the date is read

struct CheckCase {
    const char* name;
    const char* text;  // put into the field holding 2024-02-10
    bool shown;        // whether the field shows the date it holds
    const char* told;  // the error box's text, or nullptr for none
    const char* after; // the text and the date held afterwards
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class DateEditCheck : public DateEdit, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(DateEditCheck, TheFieldShowsTheDateItHoldsOrTellsWhyNot)
{
    const CheckCase& c = GetParam();
    edit->Edit()->SetText(QString::fromLatin1(c.text));
    ASSERT_EQ(edit->Edit()->EditText(), QString::fromLatin1(c.text));
    EXPECT_EQ(edit->CheckDateText(), c.shown);
    std::vector<QString> told;
    if (c.told)
        told.push_back(QStringLiteral("错误|") + QString::fromUtf8(c.told));
    EXPECT_EQ(boxes, told);
    EXPECT_EQ(Text(), QString::fromLatin1(c.after));
    EXPECT_EQ(Ymd(edit->GetDate()), QString::fromLatin1(c.after));
    // Told once: the field now shows the date it holds.
    EXPECT_TRUE(edit->CheckDateText());
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(boxes, told);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DateEditCheck,
    ::testing::Values(CheckCase{"ADayThatIsNone", "2023-02-30", false, "“2023-02-30”不是有效的日期", "2024-02-10"},
                      CheckCase{"YearZero", "0000-01-01", false, "“0000-01-01”不是有效的日期", "2024-02-10"},
                      CheckCase{"TheDayPartlyBlank", "2024-03-1 ", false, "“2024-03-1 ”不是有效的日期",
                                "2024-02-10"},
                      CheckCase{"TheMonthBlank", "2024-  -15", false, "“2024-  -15”不是有效的日期", "2024-02-10"},
                      CheckCase{"WhollyBlankMeansTheDateHeld", "    -  -  ", true, nullptr, "2024-02-10"},
                      CheckCase{"ADate", "2024-03-15", true, nullptr, "2024-03-15"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// A date set by the program is shown, also over a text that is no date while the calendar held that date already.
TEST_F(DateEdit, ADateSetIsShownOverATextThatIsNoDate)
{
    for (const char* text : {"2024-02-30", "2024-02-1 "}) {
        edit->Edit()->SetText(QString::fromLatin1(text));
        ASSERT_EQ(Ymd(edit->GetDate()), QStringLiteral("2024-02-10"));
        edit->SetDate(Day(2024, 2, 10));
        EXPECT_EQ(Text(), QStringLiteral("2024-02-10")) << text;
    }
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(boxes.empty());
}

// A press on the button while the calendar is open closes it for good, as the combo box's does; the next opens it.
TEST_F(DateEdit, APressOnTheButtonWhileTheCalendarIsOpenClosesIt)
{
    const TPoint button = Center(edit->ButtonRect());
    TKvSkinCalendar* calendar = edit->Calendar();
    kvtest::MouseMove(edit, button);
    kvtest::MouseClick(edit, button);
    ASSERT_TRUE(calendar->Visible());
    kvtest::MouseClick(edit, button);
    EXPECT_FALSE(calendar->Visible());
    kvtest::MouseClick(edit, button);
    EXPECT_TRUE(calendar->Visible()) << "the next press opens it";
    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(calendar->Visible()) << "Esc closes it";
}

// A dialog that opened under the pointer took it from the field; closed again, it leaves the pointer on the button
// with no move to come before the next click there: the click drops the calendar.
TEST_F(DateEdit, AClickOnTheButtonWithoutAMoveFirstDropsTheCalendar)
{
    const TPoint button = Center(edit->ButtonRect());
    kvtest::MouseMove(edit, button);
    edit->Perform(CM_MOUSELEAVE); // the dialog over the field
    kvtest::MouseClick(edit, button);
    EXPECT_TRUE(edit->Calendar()->Visible());
    edit->Calendar()->ClosePopup();
}

TEST_F(DateEdit, GetDateKeepsTheTimeOfDayWhileTheDayStays)
{
    edit->SetDate(Day(2024, 2, 10) + 0.75);
    EXPECT_EQ(edit->GetDate(), Day(2024, 2, 10) + 0.75);
    EXPECT_EQ(Text(), QStringLiteral("2024-02-10"));
}

TEST_F(DateEdit, TheButtonDropsTheCalendarAndAPickedDaySetsTheTextOnce)
{
    ASSERT_NO_FATAL_FAILURE(DropCalendar());
    TKvSkinCalendar* calendar = edit->Calendar();
    EXPECT_EQ(calendar->BoundsRect().TopLeft(), edit->ClientToScreen(TPoint(0, 22)));
    changes.clear();
    TPoint day20;
    for (int row = 1; row <= 6; ++row)
        for (int column = 0; column < 7; ++column)
            if (calendar->Cell(row, column).Day == 20)
                day20 = Center(calendar->CellRect(row, column));
    kvtest::MouseMove(calendar, day20);
    kvtest::MouseClick(calendar, day20);
    EXPECT_FALSE(calendar->Visible());
    EXPECT_EQ(Text(), QStringLiteral("2024-02-20"));
    EXPECT_EQ(changes, std::vector<QString>{"2024-02-20"});
}

TEST_F(DateEdit, TheTodayButtonClosesTheCalendarAndShowsToday)
{
    edit->DropDown();
    TKvSkinCalendar* calendar = edit->Calendar();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar->windowHandle(), kvtest::WaitLimitMs()));
    const TPoint today = Center(calendar->TodayRect());
    kvtest::MouseMove(calendar, today);
    kvtest::MouseClick(calendar, today);
    EXPECT_FALSE(calendar->Visible());
    EXPECT_EQ(Text(), Ymd(kv::Now()));
}

// ---- the keys after the calendar

enum TClosing { clEsc, clPickedDay, clToday };

// The calendar dropped with a click on the button and closed, then keys and characters typed into the window.
struct AfterCalendarCase {
    const char* name;
    TClosing closing;
    std::vector<Qt::Key> keys;
    const char* typed;
    const char* shown;
};
void PrintTo(const AfterCalendarCase& c, std::ostream* os) { *os << c.name; }

class DateEditAfterCalendar : public DateEdit, public ::testing::WithParamInterface<AfterCalendarCase> {
protected:
    // Drops the calendar with the mouse as a user does and closes it the case's way; the field shows 2024-02-20
    // after a picked day, today after the today button, else 2024-02-10.
    void DropAndClose(TClosing closing)
    {
        ASSERT_NO_FATAL_FAILURE(DropCalendar());
        TKvSkinCalendar* calendar = edit->Calendar();
        switch (closing) {
        case clEsc: QTest::keyClick(Window(), Qt::Key_Escape); break;
        case clPickedDay: ClickInCalendar(DayCentre(20)); break;
        case clToday: ClickInCalendar(Center(calendar->TodayRect())); break;
        }
        ASSERT_FALSE(calendar->Visible());
    }
    TPoint DayCentre(int day) const
    {
        const TKvSkinCalendar* calendar = edit->Calendar();
        for (int row = 1; row <= 6; ++row)
            for (int column = 0; column < 7; ++column)
                if (calendar->Cell(row, column).Day == day)
                    return Center(calendar->CellRect(row, column));
        return {};
    }
    void ClickInCalendar(const TPoint& at)
    {
        kvtest::MouseMove(edit->Calendar(), at);
        kvtest::MouseClick(edit->Calendar(), at);
    }
};

TEST_P(DateEditAfterCalendar, KeysLandInTheTextAsAfterAClickIntoIt)
{
    const AfterCalendarCase& c = GetParam();
    DropAndClose(c.closing);
    EXPECT_TRUE(edit->Edit()->Focused()) << "the text has the keys";
    for (Qt::Key key : c.keys)
        QTest::keyClick(Window(), key);
    for (const char* k = c.typed; *k; ++k)
        QTest::keyClick(Window(), *k);
    EXPECT_EQ(Text(), QString::fromLatin1(c.shown));
    EXPECT_TRUE(boxes.empty());
}

const AfterCalendarCase kAfterCalendar[] = {
    {"EscThenADateFromHome", clEsc, {Qt::Key_Home}, "19850228", "1985-02-28"},
    {"EscThenTheDayFromTheEnd", clEsc, {Qt::Key_End, Qt::Key_Left, Qt::Key_Left}, "15", "2024-02-15"},
    {"PickedDayThenADateFromHome", clPickedDay, {Qt::Key_Home}, "19850228", "1985-02-28"},
    {"PickedDayThenTheMonthPastTheYear",
     clPickedDay,
     {Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right},
     "03",
     "2024-03-20"},
    {"TodayThenADateFromHome", clToday, {Qt::Key_Home}, "19850228", "1985-02-28"},
};

INSTANTIATE_TEST_SUITE_P(Closings, DateEditAfterCalendar, ::testing::ValuesIn(kAfterCalendar),
                         [](const auto& info) { return std::string(info.param.name); });

// A form's cancel button hears Esc typed into the text, as from any other field; while the calendar is down, Esc
// closes the calendar alone.
class DateEditEsc : public DateEditAfterCalendar {
protected:
    void SetUp() override
    {
        DateEditAfterCalendar::SetUp();
        cancel = new TKvSpeedButton(form.get());
        cancel->SetBounds(160, 60, 75, 22);
        cancel->SetParent(form.get());
        cancel->Cancel = true;
        cancel->OnClick = [this](TObject*) { ++cancelled; };
        other = AddField();
    }
    TKvSpeedButton* cancel = nullptr;
    TEdit* other = nullptr;
    int cancelled = 0;
};

TEST_F(DateEditEsc, EscInTheTextIsTheFormsAsInAnyOtherField)
{
    other->SetFocus();
    ASSERT_TRUE(kvtest::WaitFor([this] { return other->Focused(); }));
    QTest::keyClick(Window(), Qt::Key_Escape);
    ASSERT_EQ(cancelled, 1) << "the other field";

    kvtest::MouseClick(edit->Edit(), TPoint(3, edit->Edit()->Height() / 2));
    ASSERT_TRUE(kvtest::WaitFor([this] { return edit->Edit()->Focused(); }));
    QTest::keyClick(Window(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 2) << "the date's text";
    EXPECT_EQ(Text(), QStringLiteral("2024-02-10"));
}

// Tab into the field gives its text the keys; Shift+Tab leaves it again.
TEST_F(DateEditEsc, TabIntoTheFieldGivesTheTextTheKeys)
{
    other->SetFocus();
    ASSERT_TRUE(kvtest::WaitFor([this] { return other->Focused(); }));
    QTest::keyClick(Window(), Qt::Key_Tab);
    ASSERT_TRUE(kvtest::WaitFor([this] { return edit->Edit()->Focused(); }));
    TypeFromHome(QStringLiteral("19850228"));
    EXPECT_EQ(Text(), QStringLiteral("1985-02-28"));
    QTest::keyClick(Window(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(kvtest::WaitFor([this] { return other->Focused(); })) << "the field lets the focus go";
}

TEST_F(DateEditEsc, EscWhileTheCalendarIsDownClosesTheCalendarAlone)
{
    DropAndClose(clEsc);
    EXPECT_EQ(cancelled, 0);
    QTest::keyClick(Window(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1) << "the calendar closed, the next Esc is the form's";
}

TEST_F(DateEdit, OnDrawButtonReplacesTheButtonPainting)
{
    std::vector<TRect> drawn;
    edit->OnDrawButton = [&](TObject*, TKvCBButton button) { drawn.push_back(button); };
    kvtest::RenderToPng(edit, "dateedit-own-button");
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), edit->ButtonRect());
}

} // namespace
