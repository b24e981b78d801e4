// The masked edit: the class library's mask letters (0 a required digit, 9 an optional one, L a letter, / the
// date separator), the texts with and without literals, and overwrite typing with the window system's own keys.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "Mask.h"
#include "SysUtils.h"

namespace {

// ---- the mask

TEST(EditMask, TheDateMaskHasTenPlacesWithTheSeparatorAsLiterals)
{
    // The mask's / places take their separator from the global format settings, so these are set
    // before the mask is built; with them the separators read as '-'.
    kv::FormatSettings = kv::TFormatSettings::ChineseDefaults();
    // "!0000/99/99" gives 4 + 1 + 2 + 1 + 2 = 10 places. The 1 after the first ';' saves the
    // literals, and the space after the second ';' is the blank.
    const TEditMask mask(QStringLiteral("!0000/99/99;1; "));
    ASSERT_EQ(mask.Length(), 10);
    EXPECT_TRUE(mask.SaveLiterals());
    EXPECT_EQ(mask.Blank(), QChar(u' '));
    for (int i : {4, 7})
        EXPECT_EQ(mask.Place(i).literal, QChar(u'-')) << i;
    EXPECT_TRUE(mask.Place(0).required);  // 0: a digit must be there
    EXPECT_FALSE(mask.Place(5).required); // 9: a digit may be there
    EXPECT_EQ(mask.EditTextOf(QStringLiteral("2024-02-10")), QStringLiteral("2024-02-10"));
    // "2024-x2" fills places 0 to 6 in turn: 'x' does not fit the digit place 5 and becomes a
    // blank, the '2' lands at 6, and places 8 and 9 have no input, so they stay blank.
    EXPECT_EQ(mask.EditTextOf(QStringLiteral("2024-x2")), QStringLiteral("2024- 2-  "));
    // With saved literals, the text keeps the separators and blank places exactly as they stand in
    // the edit text.
    EXPECT_EQ(mask.TextOf(QStringLiteral("2024- 2-  ")), QStringLiteral("2024- 2-  "));
    // Place 4 is a literal, so the next input after it is 5, and going back from 5 skips over it
    // to 3.
    EXPECT_EQ(mask.NextInput(4), 5);
    EXPECT_EQ(mask.PreviousInput(5), 3);
}

// Gives one single-place mask, one character and what Fit should turn it into, or 0 when the place
// refuses it.
struct FitCase {
    const char* name;
    const char* mask;
    char16_t ch;
    char16_t fitted; // 0: refused
};

class EditMaskFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(EditMaskFit, ACharacterFitsThePlaceOfItsKind)
{
    const FitCase& c = GetParam();
    const TEditMask mask{QString::fromLatin1(c.mask)};
    // Only place 0 is tried, which is the one place each mask here has.
    const QChar fitted = mask.Fit(0, QChar(c.ch));
    EXPECT_EQ(fitted.isNull() ? char16_t(0) : fitted.unicode(), c.fitted);
}

// '>' and '<' force the case of the letter that follows them, and "\\0" makes the 0 a literal, so
// even a typed '0' is refused there.
INSTANTIATE_TEST_SUITE_P(Kinds, EditMaskFit,
                         ::testing::Values(FitCase{"RequiredDigit", "0", u'7', u'7'},
                                           FitCase{"RequiredDigitNoLetter", "0", u'a', 0},
                                           FitCase{"OptionalDigit", "9", u'3', u'3'},
                                           FitCase{"OptionalDigitNoSign", "9", u'-', 0},
                                           FitCase{"DigitOrSign", "#", u'-', u'-'},
                                           FitCase{"Letter", "L", u'q', u'q'},
                                           FitCase{"LetterNoDigit", "L", u'1', 0},
                                           FitCase{"UpperCase", ">L", u'q', u'Q'},
                                           FitCase{"LowerCase", "<L", u'Q', u'q'},
                                           FitCase{"AnyCharacter", "C", u'%', u'%'},
                                           FitCase{"Literal", "\\0", u'0', 0}),
                         [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(EditMask, WithoutSavedLiteralsTheTextHoldsOnlyWhatIsTyped)
{
    // The 0 after the first ';' turns off saved literals, and the blank is '_'.
    const TEditMask mask(QStringLiteral("00:00;0;_"));
    EXPECT_FALSE(mask.SaveLiterals());
    EXPECT_EQ(mask.Blank(), QChar(u'_'));
    // The edit text puts the ':' between the typed digits: "1234" becomes "12:34".
    EXPECT_EQ(mask.EditTextOf(QStringLiteral("1234")), QStringLiteral("12:34"));
    // The text drops the ':' and gives the blank '_' back as a space, so "12:3_" becomes "123 ".
    EXPECT_EQ(mask.TextOf(QStringLiteral("12:3_")), QStringLiteral("123 "));
}

// ---- typing

// A masked edit with the date mask on a form, focused.
class MaskEditTyping : public ::testing::Test {
protected:
    // Builds the form and the date-masked edit, then waits for both the window and the edit to
    // take focus, so the key clicks reach the edit. The change count is reset last, so changes
    // made while setting up do not count.
    void SetUp() override
    {
        kv::FormatSettings = kv::TFormatSettings::ChineseDefaults();
        form = kvtest::MakeForm(Bounds(100, 100, 240, 60));
        edit = new TMaskEdit(form.get());
        edit->SetBounds(10, 10, 150, 22);
        edit->SetParent(form.get());
        edit->SetEditMask(QStringLiteral("!0000/99/99;1; "));
        edit->OnChange = [this](TObject*) { ++changes; };
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        edit->SetFocus();
        ASSERT_TRUE(kvtest::WaitFor([this] { return edit->Focused(); }));
        changes = 0;
    }
    void TearDown() override { form.reset(); }

    // Sends each character as a key click to the form's window, so it goes through the same path
    // as real typing.
    void Type(const char* keys)
    {
        for (const char* k = keys; *k; ++k)
            QTest::keyClick(form->windowHandle(), *k);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(form->windowHandle(), key, modifiers);
    }

    std::unique_ptr<TForm> form;
    TMaskEdit* edit = nullptr;
    int changes = 0;
};

TEST_F(MaskEditTyping, TypingOverwritesAndJumpsOverTheSeparators)
{
    // A fresh edit shows the mask's blanks and separators.
    EXPECT_EQ(edit->EditText(), QStringLiteral("    -  -  "));
    edit->SetSelStart(0);
    Type("20240315");
    EXPECT_EQ(edit->Text(), QStringLiteral("2024-03-15"));
    // Eight digits give eight changes; the separators are skipped over without a change of their
    // own.
    EXPECT_EQ(changes, 8);
    edit->SetSelStart(5);
    Type("1");
    // Typing at place 5 overwrites the '0' rather than inserting, so the month becomes 13 and the
    // caret steps to 6.
    EXPECT_EQ(edit->Text(), QStringLiteral("2024-13-15"));
    EXPECT_EQ(edit->SelStart(), 6);
}

TEST_F(MaskEditTyping, ACharacterThatDoesNotFitIsRefused)
{
    edit->SetText(QStringLiteral("2024-03-15"));
    edit->SetSelStart(5);
    changes = 0;
    // Place 5 takes a digit. 'x' is not a digit, and '-' counts only where the separator stands,
    // so both are refused without a change.
    Type("x-");
    EXPECT_EQ(edit->Text(), QStringLiteral("2024-03-15"));
    EXPECT_EQ(changes, 0);
}

TEST_F(MaskEditTyping, TheSeparatorTypedWhereItStandsMovesPastIt)
{
    edit->SetText(QStringLiteral("2024-03-15"));
    edit->SetSelStart(4);
    Type("-");
    EXPECT_EQ(edit->SelStart(), 5);
    EXPECT_EQ(edit->Text(), QStringLiteral("2024-03-15"));
}

// Backspace at 5 passes over the separator at 4 and blanks place 3. Delete at 8 blanks that place.
// The 6-place selection 2 to 7 blanks input places 2, 3, 5 and 6 but keeps the separators at 4 and
// 7.
TEST_F(MaskEditTyping, BackspaceAndDeleteBlankPlacesAndKeepTheSeparators)
{
    edit->SetText(QStringLiteral("2024-03-15"));
    edit->SetSelStart(5);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(edit->EditText(), QStringLiteral("202 -03-15"));
    EXPECT_EQ(edit->SelStart(), 3);
    edit->SetSelStart(8);
    Key(Qt::Key_Delete);
    EXPECT_EQ(edit->EditText(), QStringLiteral("202 -03- 5"));
    edit->SetSelStart(2);
    edit->SetSelLength(6);
    Key(Qt::Key_Delete);
    EXPECT_EQ(edit->EditText(), QStringLiteral("20  -  - 5"));
}

TEST_F(MaskEditTyping, PastingAndCuttingCannotGoPastTheMask)
{
    edit->SetText(QStringLiteral("2024-03-15"));
    edit->SelectAll();
    // A cut followed by a paste of the same text must leave the whole date as it was.
    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), QStringLiteral("2024-03-15"));
}

// The backspace reaches OnKeyPress as character 8. Clearing the '9' drops it, so only the '1'
// lands at place 0, and the backspace then blanks that place again.
TEST_F(MaskEditTyping, KeyPressSeesEachCharacterFirstAndMayDropIt)
{
    std::vector<QChar> seen;
    edit->OnKeyPress = [&](TObject*, QChar& key) {
        seen.push_back(key);
        if (key == u'9')
            key = QChar();
    };
    edit->SetSelStart(0);
    Type("19");
    Key(Qt::Key_Backspace);
    EXPECT_EQ(seen, (std::vector<QChar>{u'1', u'9', QChar(8)}));
    EXPECT_EQ(edit->EditText(), QStringLiteral("    -  -  "));
}

TEST_F(MaskEditTyping, WithoutAMaskTheEditTakesAnyText)
{
    // An empty mask turns the edit back into a plain one that takes any character.
    edit->SetEditMask(QString());
    edit->SetText(QString());
    Type("ab-9");
    EXPECT_EQ(edit->Text(), QStringLiteral("ab-9"));
}

TEST_F(MaskEditTyping, RenderedWithItsText)
{
    edit->SetText(QStringLiteral("2024-03-15"));
    const QImage image = kvtest::RenderToPng(form.get(), "maskedit");
    EXPECT_FALSE(image.isNull());
}

} // namespace
