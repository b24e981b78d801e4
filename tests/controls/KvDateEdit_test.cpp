// The date edit: its mask and text rules after the format settings, typing with the window system's own keys,
// the drop-down calendar picked with the mouse, the today button and a date that does not exist.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>

#include "KvMsgDlgs.h"
#include "KvSkinCalendar.h"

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
    void SetUp() override
    {
        PinnedFormat::SetUp();
        form = kvtest::MakeForm(Bounds(80, 80, 300, 120));
        edit = new TKvDateEdit(form.get());
        edit->SetBounds(20, 20, 120, 22);
        edit->SetParent(form.get());
        edit->SetDate(Day(2024, 2, 10));
        edit->OnDateChange = [this](TObject*) { changes.push_back(Ymd(edit->GetDate())); };
        Application->OnException = [this](TObject*, const std::exception& e) { errors.push_back(e.what()); };
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        kvtest::MouseMove(form.get(), TPoint(280, 100));
        edit->Edit()->SetFocus();
        ASSERT_TRUE(kvtest::WaitFor([this] { return edit->Edit()->Focused(); }));
    }
    void TearDown() override
    {
        Application->OnException = nullptr;
        form.reset();
        kvtest::Pump(5);
        PinnedFormat::TearDown();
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
    std::vector<std::string> errors;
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

TEST_F(DateEdit, AnImpossibleDateReachesTheDefaultHandlerAndTheFieldShowsTheDateThatStays)
{
    TypeAt(QStringLiteral("2023-02-3 "), 9, QStringLiteral("0"));
    EXPECT_EQ(errors, std::vector<std::string>{"“2023-02-30”不是有效的日期"});
    EXPECT_EQ(Ymd(edit->GetDate()), QStringLiteral("2024-02-10"));
    EXPECT_EQ(Text(), QStringLiteral("2024-02-10")) << "the field shows the date the value holds";
    EXPECT_TRUE(changes.empty());
}

// Typing a new month over a date digit by digit passes through 2023-02-31: the field never shows a date that the
// value is not.
TEST_F(DateEdit, TypingOverADateDigitByDigitNeverLeavesFieldAndValueApart)
{
    edit->SetDate(Day(2023, 1, 31));
    TypeAt(QStringLiteral("2023-01-31"), 5, QStringLiteral("02"));
    EXPECT_EQ(errors, std::vector<std::string>{"“2023-02-31”不是有效的日期"});
    EXPECT_EQ(Text(), Ymd(edit->GetDate()));
    EXPECT_EQ(Ymd(edit->GetDate()), QStringLiteral("2023-01-31"));
    TypeAt(Text(), 8, QStringLiteral("28"));
    TypeAt(Text(), 5, QStringLiteral("02"));
    EXPECT_EQ(Text(), QStringLiteral("2023-02-28"));
    EXPECT_EQ(Ymd(edit->GetDate()), QStringLiteral("2023-02-28"));
    EXPECT_EQ(errors.size(), 1u);
}

// The program's own box shows the error, in Chinese, skinned: not the platform's English one.
TEST_F(DateEdit, TheErrorOfAnImpossibleDateIsShownInTheProgramsBox)
{
    Application->OnException = nullptr;
    UseMessageDialogForExceptions();
    const auto restore = qScopeGuard([] { Application->ExceptionBox = nullptr; });
    QString caption, message;
    bool english = false;
    QTimer::singleShot(0, [&] {
        kvtest::WaitFor([] { return QApplication::activeModalWidget() != nullptr; });
        english = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        if (auto* box = dynamic_cast<TMsgForm*>(QApplication::activeModalWidget())) {
            caption = box->Caption();
            message = box->Message()->Caption();
            EXPECT_NE(box->Button(mbOK), nullptr);
            EXPECT_EQ(box->Button(mbOK)->Caption(), QStringLiteral("确定"));
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        } else if (QWidget* other = QApplication::activeModalWidget()) {
            other->close();
        }
    });
    TypeAt(QStringLiteral("2023-02-3 "), 9, QStringLiteral("0"));
    EXPECT_FALSE(english);
    EXPECT_EQ(message, QStringLiteral("“2023-02-30”不是有效的日期"));
    EXPECT_EQ(caption, Application->Title.isEmpty() ? QCoreApplication::applicationName() : Application->Title);
    EXPECT_EQ(Text(), QStringLiteral("2024-02-10"));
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
    const TPoint button = Center(edit->ButtonRect());
    kvtest::MouseMove(edit, button);
    kvtest::MouseClick(edit, button);
    TKvSkinCalendar* calendar = edit->Calendar();
    ASSERT_TRUE(calendar->Visible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar->windowHandle(), kvtest::WaitLimitMs()));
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

TEST_F(DateEdit, OnDrawButtonReplacesTheButtonPainting)
{
    std::vector<TRect> drawn;
    edit->OnDrawButton = [&](TObject*, TKvCBButton button) { drawn.push_back(button); };
    kvtest::RenderToPng(edit, "dateedit-own-button");
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), edit->ButtonRect());
}

} // namespace
