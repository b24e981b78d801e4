// The keyboard goes round every control of the control set's dialogs: Tab brings the keys to each edit, push button,
// check box and the checked radio button of a group, in order and once round, Shift+Tab the other way; the
// colour dialog's custom colour edits only once they show. Each dialog is rendered with the keys on a push button.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "KvDialogs.h"
#include "KvHtmlDialogs.h"
#include "KvMsgDlgs.h"

namespace {

using kvtest::NamedControl;

// Holds one parameter of the suite. The name becomes the test-name suffix and part of the PNG
// name. The make callback fills both out-parameters before it returns the dialog, which the
// fixture then owns.
struct DialogCase {
    const char* name;
    // Makes the dialog; gives its controls in the order Tab goes round them, and the push button the picture shows
    // focused.
    std::function<TCustomForm*(std::vector<NamedControl>& round, const QWidget*& shown)> make;
};

// Each entry runs all three tests below. The colour dialog appears twice: once as it opens, and
// once after its custom-colour button has been clicked.
const DialogCase kDialogs[] = {
    {"HtmlLink",
     [](std::vector<NamedControl>& round, const QWidget*& shown) -> TCustomForm* {
         auto* d = Create<TFrmHtmlLink>(nullptr);
         round = {{"URL", d->EdtUrl}, {"确定", d->BtnOk}, {"取消", d->BtnCancel}};
         shown = d->BtnOk;
         return d;
     }},
    {"HtmlPicture",
     [](std::vector<NamedControl>& round, const QWidget*& shown) -> TCustomForm* {
         auto* d = Create<TFrmHtmlPicture>(nullptr);
         round = {{"图片源", d->EdtSource},
                  {"浏览", d->BtnBrowse},
                  {"替代文本", d->EdtAlt},
                  {"确定", d->BtnOk},
                  {"取消", d->BtnCancel}};
         shown = d->BtnBrowse;
         return d;
     }},
    {"HtmlFind",
     [](std::vector<NamedControl>& round, const QWidget*& shown) -> TCustomForm* {
         auto* d = Create<TFrmHtmlFind>(nullptr);
         // Only RbDown stands for its radio group, since Tab stops on the group's checked button
         // alone.
         round = {{"查找内容", d->EdtText},   {"全字匹配", d->ChkWholeWord}, {"区分大小写", d->ChkMatchCase},
                  {"向下", d->RbDown},        {"查找下一个", d->BtnFindNext}, {"取消", d->BtnCancel}};
         shown = d->BtnFindNext;
         return d;
     }},
    {"Colour",
     [](std::vector<NamedControl>& round, const QWidget*& shown) -> TCustomForm* {
         auto* d = Create<TFormColor>(nullptr);
         round = {{"规定自定义颜色", d->KvSpeedButton1}, {"确定", d->KvSpeedButton2}, {"取消", d->KvSpeedButton3}};
         shown = d->KvSpeedButton1;
         return d;
     }},
    {"ColourWithCustomColours",
     [](std::vector<NamedControl>& round, const QWidget*& shown) -> TCustomForm* {
         auto* d = Create<TFormColor>(nullptr);
         // The click handler is called directly, before the dialog is shown, so the H, S, L, R, G
         // and B edits are visible from the start. This round lists OK first and leaves
         // KvSpeedButton1 out.
         d->KvSpeedButton1Click(d->KvSpeedButton1);
         round = {{"确定", d->KvSpeedButton2}, {"取消", d->KvSpeedButton3}, {"H", d->EdtH}, {"S", d->EdtS},
                  {"L", d->EdtL},              {"R", d->EdtR},              {"G", d->EdtG}, {"B", d->EdtB}};
         shown = d->KvSpeedButton2;
         return d;
     }},
    {"MessageBox",
     [](std::vector<NamedControl>& round, const QWidget*& shown) -> TCustomForm* {
         // release() passes the dialog to the fixture's unique_ptr, which deletes it after each
         // test.
         TMsgForm* d = CreateMessageDialog("是否接受？", mtConfirmation, {mbYes, mbNo, mbIgnore}).release();
         round = {{"是", d->Button(mbYes)}, {"否", d->Button(mbNo)}, {"忽略", d->Button(mbIgnore)}};
         shown = d->Button(mbNo);
         return d;
     }},
    {"ScrolledMessageBox",
     [](std::vector<NamedControl>& round, const QWidget*& shown) -> TCustomForm* {
         QStringList lines;
         // A hundred lines make the message taller than the dialog, so the scroller takes a Tab
         // stop of its own ahead of the OK button.
         for (int i = 1; i <= 100; ++i)
             lines << QStringLiteral("第%1行").arg(i);
         TMsgForm* d = CreateMessageDialog(lines.join('\n'), mtInformation, {mbOK}).release();
         round = {{"文本", d->Scroller()}, {"确定", d->Button(mbOK)}};
         shown = d->Button(mbOK);
         return d;
     }},
};

class DialogTabOrder : public ::testing::TestWithParam<DialogCase> {
protected:
    void SetUp() override
    {
        // make runs before Show, so round and shown are filled before any key is sent.
        dialog.reset(GetParam().make(round, shown));
        dialog->Show();
        dialog->activateWindow();
        // A fatal failure here skips the test body, so no keys go to a window that never became
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), kvtest::WaitLimitMs()));
    }
    // Gives the control names in round order, which is the result expected from a forward Tab
    // round.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const NamedControl& c : round)
            names.push_back(c.name);
        return names;
    }

    std::unique_ptr<TCustomForm> dialog;
    std::vector<NamedControl> round;
    const QWidget* shown = nullptr;
};

TEST_P(DialogTabOrder, TabGoesRoundEveryControlOnce)
{
    // The names TabRound reports must match the listed order exactly, with every control appearing
    // once.
    EXPECT_EQ(kvtest::TabRound(dialog.get(), round), Names());
}

TEST_P(DialogTabOrder, ShiftTabGoesRoundTheOtherWay)
{
    std::vector<std::string> back = Names();
    // The first control stays where it is and the rest are reversed. For HtmlLink, URL, 确定, 取消
    // becomes URL, 取消, 确定.
    std::reverse(back.begin() + 1, back.end());
    EXPECT_EQ(kvtest::TabRound(dialog.get(), round, Qt::ShiftModifier), back);
}

TEST_P(DialogTabOrder, TheFocusedButtonShowsItsFrame)
{
    // Tab is pressed until the expected button has focus. The limit of 20 presses stops the loop
    // if that never happens; the longest round has 8 controls.
    for (int i = 0; i < 20 && dialog->focusWidget() != shown; ++i)
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(dialog->focusWidget(), shown);
    ASSERT_TRUE(shown->hasFocus());
    // Each case writes its picture as dialog-tab-<name>.
    kvtest::RenderToPng(dialog.get(), QString("dialog-tab-") + GetParam().name);
}

// The case's own name is used as the test suffix, so each name must be a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogTabOrder, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

} // namespace
