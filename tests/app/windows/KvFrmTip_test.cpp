// The tip of the day and the about box: tips in table order, the check box written to the settings at once, the
// about box's credits.
#include "KvAppWindowsTest.h"

#include <QPointer>

#include "KvBuildSettings.h"
#include "KvCheckBox.h"
#include "KvConfig.h"
#include "KvCurFuncLibsForms.h"
#include "KvEdits.h"
#include "KvFrmAbout.h"
#include "KvFrmTip.h"
#include "KvLabel.h"
#include "KvSecrets.h"
#include "KvSpeedButton.h"

namespace {

// Each test gets a fresh program folder and data module from kvtest::AppWindows; these helpers
// seed the tips, open the tip window and read back the saved settings.
class FrmTip : public kvtest::AppWindows {
protected:
    void FillTips(const std::vector<std::string>& tips)
    {
        // The table is emptied first, so the tips shown are exactly the list passed in; an empty
        // list leaves no tips at all.
        dm->DbConnection.ExecuteDirect("delete from KVT1_Tip");
        for (const std::string& tip : tips)
            dm->DbConnection.ExecuteDirect("insert into KVT1_Tip (TipText) values (?)", {tip});
    }

    TFrmTip* OpenTip()
    {
        // The call returns while the window stays open, so the window is looked for among the
        // top-level widgets; if there are several, the last one found is used.
        KvCurFuncLibs::ShowTipOfDay();
        TFrmTip* tip = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = dynamic_cast<TFrmTip*>(w))
                tip = t;
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value; callers assert on the pointer instead.
        EXPECT_NE(tip, nullptr);
        if (tip) {
            tip->activateWindow();
            // The window must be active before the simulated clicks, or they may not reach it.
            EXPECT_TRUE(QTest::qWaitForWindowActive(tip, kvtest::WaitLimitMs()));
        }
        return tip;
    }

    static void Click(TControl* control) { kvtest::MouseClick(control, TPoint(8, 8)); }

    // The settings file as the program reads it.
    std::string SettingsText() const
    {
        // The file is read from disk and deciphered, so the test sees what was actually written
        // rather than the in-memory config.
        return KvConfigFile::Decipher(kvtest::ReadFile(db.File("Config.Data")), KvSecrets::ConfigKey());
    }
};

} // namespace

TEST_F(FrmTip, TipsComeInTableOrderAndWrapToTheFirst)
{
    FillTips({"一", "二", "三"});
    TFrmTip* tip = OpenTip();
    ASSERT_NE(tip, nullptr);
    // The caption before any click, then one per click: three clicks give four captions, and the
    // fourth shows the wrap back to the first.
    std::vector<QString> shown{tip->KvLabel5->Caption()};
    for (int i = 0; i < 3; ++i) {
        Click(tip->KvSpeedButton1);
        shown.push_back(tip->KvLabel5->Caption());
    }
    EXPECT_EQ(shown, (std::vector<QString>{"一", "二", "三", "一"}));
}

TEST_F(FrmTip, AnEmptyTableShowsNoText)
{
    FillTips({});
    TFrmTip* tip = OpenTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->KvLabel5->Caption(), QString());
    Click(tip->KvSpeedButton1);
    // With no rows the caption starts empty and the next button leaves it empty.
    EXPECT_EQ(tip->KvLabel5->Caption(), QString());
}

TEST_F(FrmTip, CloseFreesTheWindow)
{
    // QPointer turns null only when the widget is deleted, so the wait below proves the window was
    // freed, not just hidden.
    QPointer<TFrmTip> tip = OpenTip();
    ASSERT_TRUE(tip);
    EXPECT_FALSE(tip->windowFlags() & Qt::WindowStaysOnTopHint) << "above its main window only, not every window";
    Click(tip->KvSpeedButton2);
    EXPECT_TRUE(kvtest::WaitFor([&tip] { return tip.isNull(); }));
}

TEST_F(FrmTip, TheCheckBoxIsWrittenAtOnceWithEverythingElse)
{
    // A saved mail account is there so the check on the address shows the click rewrites the whole
    // settings file, not just the flag.
    TMailAccountForm account;
    account.EmailAddress = "zs@example.com";
    dm->ProgConfig()->AddMailAccountFrom(account);
    dm->ProgConfig()->SetShowDayTip(true);
    dm->ProgConfig()->SaveToFile();

    FillTips({"一"});
    TFrmTip* tip = OpenTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->KvCheckBox1->Checked());
    kvtest::RenderToPng(tip, "app-tip");
    Click(tip->KvCheckBox1);
    EXPECT_FALSE(tip->KvCheckBox1->Checked());
    // The file is read right after the click with no wait, so the write must already be done.
    const std::string text = SettingsText();
    EXPECT_NE(text.find("ShowDayTip=\"False\""), std::string::npos) << text;
    EXPECT_NE(text.find("zs@example.com"), std::string::npos) << text;
    EXPECT_FALSE(dm->ProgConfig()->GetShowDayTip());
}

TEST_F(FrmTip, APressDraggedOffTheCheckBoxChangesNothing)
{
    dm->ProgConfig()->SetShowDayTip(true);
    dm->ProgConfig()->SaveToFile();
    const std::string before = kvtest::ReadFile(db.File("Config.Data"));
    TFrmTip* tip = OpenTip();
    ASSERT_NE(tip, nullptr);
    TKvCheckBox* box = tip->KvCheckBox1;
    // Press inside the box, drag 60 pixels down off it and release there; the release outside must
    // not toggle it.
    kvtest::MousePress(box, TPoint(8, 8));
    kvtest::MouseMove(box, TPoint(8, 60));
    kvtest::MouseRelease(box, TPoint(8, 60));
    EXPECT_TRUE(box->Checked());
    // The raw bytes are compared, so any write to the file fails the test.
    EXPECT_EQ(kvtest::ReadFile(db.File("Config.Data")), before);
    EXPECT_TRUE(dm->ProgConfig()->GetShowDayTip());
}

TEST_F(FrmTip, TheAboutBoxNamesTheProductTheMailboxAndTheCredits)
{
    // ShowAbout runs a modal loop, so the handler reads the captions while the box is open and
    // then clicks its button to close it, letting Run return.
    kvtest::ModalScript script;
    QString product, mailbox, credits;
    script.On<TFrmAbout>([&](TFrmAbout* about) {
        product = about->KvLabel1->Caption();
        mailbox = about->KvLabel4->Caption();
        credits = about->KvMemo1->Memo()->Lines().Text();
        kvtest::RenderToPng(about, "app-about");
        kvtest::MouseClick(about->KvSpeedButton1, TPoint(10, 10));
    });
    script.Run([] { KvCurFuncLibs::ShowAbout(); });
    EXPECT_EQ(product, QStringLiteral("Trovix小助手  1.1  Build 216"));
    EXPECT_EQ(mailbox, QString::fromStdString(KvBuildSettings::FeedbackMailbox()));
    for (const char* credit : {"寿星天文历", "五笔", "Unihan", "区划代码", "SQLCipher", "chmlib"})
        EXPECT_TRUE(credits.contains(QString::fromUtf8(credit))) << credit;
}
