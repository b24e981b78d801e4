// The password window in its three modes, driven by real keys: the start prompt, the password change and the
// screen lock.
#include "KvAppWindowsTest.h"

#include "KvCurFuncLibsForms.h"
#include "KvEdits.h"
#include "KvFrmLock.h"
#include "KvLabel.h"
#include "KvSpeedButton.h"
#include "LiteConnection.h"

namespace {

using kvtest::Key;
using kvtest::ModalScript;
using kvtest::Type;

class FrmLock : public kvtest::AppWindows {
protected:
    // Types the text into the prompt's edit and presses Enter.
    static std::function<void(TFormLock*)> Enter(const QString& text)
    {
        return [text](TFormLock* form) {
            EXPECT_TRUE(kvtest::WaitFor([form] { return form->KvPasswordEdit1->Focused(); }));
            Type(form, text);
            Key(form, Qt::Key_Return);
        };
    }
    static void AnswerBox(TMsgForm* box) { kvtest::AnswerBox(box); }
    static void Cancel(TFormLock* form)
    {
        kvtest::MouseClick(form->KvSpeedButton2, TPoint(10, 10));
    }

    // The start prompt answered by the given entries in turn; true when it let the program in.
    bool Prompt(ModalScript& script) { return script.Run<bool>([] { return KvCurFuncLibs::CheckStartPassword(); }); }

    // The password change: old password, Enter, new one, Enter, confirmation, Enter.
    static std::function<void(TFormLock*)> Change(const QString& old, const QString& fresh, const QString& confirm)
    {
        return [=](TFormLock* form) {
            EXPECT_TRUE(kvtest::WaitFor([form] { return form->KvPasswordEdit1->Focused(); }));
            Type(form, old);
            Key(form, Qt::Key_Return);
            EXPECT_TRUE(form->KvPasswordEdit2->Focused());
            Type(form, fresh);
            Key(form, Qt::Key_Return);
            EXPECT_TRUE(form->KvPasswordEdit3->Focused());
            Type(form, confirm);
            Key(form, Qt::Key_Return);
        };
    }

    std::string StoredPassword()
    {
        TLiteStatement s(dm->DbConnection.Lite(), "select PassWord from Quillmate");
        EXPECT_TRUE(s.Step());
        return std::get<std::string>(s.Column(0));
    }
};

} // namespace

TEST_F(FrmLock, StartPromptShowsTheInitialPasswordAndTakesOnlyTheRightOne)
{
    ModalScript script;
    QString caption;
    int height = 0, okTop = 0, cancelTop = 0;
    bool secondRowHidden = false;
    script
        .On<TFormLock>([&](TFormLock* form) {
            caption = form->Caption();
            height = form->Height();
            okTop = form->KvSpeedButton1->Top();
            cancelTop = form->KvSpeedButton2->Top();
            secondRowHidden = !form->KvPasswordEdit2->Visible() && !form->KvLabel3->Visible();
            kvtest::RenderToPng(form, "app-lock-prompt");
            Enter("4629 ")(form);
        })
        .On<TMsgForm>(AnswerBox)
        .On<TFormLock>([](TFormLock* form) {
            form->KvPasswordEdit1->SetText({});
            Enter("4629")(form);
        });
    EXPECT_TRUE(Prompt(script));
    EXPECT_EQ(caption, QStringLiteral("请输入密码——(初始密码为4629)"));
    EXPECT_EQ(height, 105);
    EXPECT_EQ(cancelTop, 105 - 21 - 6);
    EXPECT_EQ(okTop, cancelTop);
    EXPECT_TRUE(secondRowHidden);
    ASSERT_EQ(script.boxTexts.size(), 1u);
    EXPECT_EQ(script.boxCaptions[0], QStringLiteral("错误"));
    EXPECT_EQ(script.boxTexts[0], QStringLiteral("输入的密码错误,请重新输入"));
}

TEST_F(FrmLock, CancelEndsThePromptWithoutEntry)
{
    ModalScript script;
    script.On<TFormLock>(Cancel);
    EXPECT_FALSE(Prompt(script));
}

TEST_F(FrmLock, AnUnreadPasswordRefusesEveryEntry)
{
    dm->LockPassword.reset();
    ModalScript script;
    script.On<TFormLock>(Enter("4629")).On<TMsgForm>(AnswerBox).On<TFormLock>(Enter("")).On<TMsgForm>(AnswerBox)
        .On<TFormLock>(Cancel);
    EXPECT_FALSE(Prompt(script));
    const QString wrong = QStringLiteral("输入的密码错误,请重新输入");
    EXPECT_EQ(script.boxTexts, (std::vector<QString>{wrong, wrong}));
}

TEST_F(FrmLock, ChangedPasswordsAreComparedByteForByte)
{
    struct Row {
        QString fresh;
        QString refused; // "" when nothing is refused
    } rows[] = {
        {QStringLiteral("Abc"), QStringLiteral("abc")},
        {QStringLiteral("a'b\";--"), QStringLiteral("a'b\";-")},
        {QString(), QStringLiteral("4629")},
    };
    QString old = QStringLiteral("4629");
    for (const Row& row : rows) {
        ModalScript change;
        change.On<TFormLock>(Change(old, row.fresh, row.fresh));
        change.Run([] { KvCurFuncLibs::ChangeLockPassword(); });
        EXPECT_EQ(StoredPassword(), row.fresh.toStdString());
        EXPECT_EQ(dm->LockPassword, row.fresh.toStdString());

        ModalScript prompt;
        prompt.On<TFormLock>(Enter(row.refused)).On<TMsgForm>(AnswerBox).On<TFormLock>([&](TFormLock* form) {
            form->KvPasswordEdit1->SetText({});
            Enter(row.fresh)(form);
        });
        EXPECT_TRUE(Prompt(prompt)) << row.fresh.toStdString();
        EXPECT_EQ(prompt.boxTexts.size(), 1u);
        old = row.fresh;
    }
}

TEST_F(FrmLock, ChangeRefusesAWrongOldPasswordAndAMismatchedConfirmation)
{
    bool confirmationFocused = false;
    QString caption, firstLabel;
    ModalScript script;
    script
        .On<TFormLock>([&](TFormLock* form) {
            caption = form->Caption();
            firstLabel = form->KvLabel1->Caption();
            kvtest::RenderToPng(form, "app-lock-change");
            Change("1111", "new", "new")(form);
        })
        .On<TMsgForm>(AnswerBox)
        .On<TFormLock>([](TFormLock* form) {
            for (TKvPasswordEdit* e : {form->KvPasswordEdit1, form->KvPasswordEdit2, form->KvPasswordEdit3})
                e->SetText({});
            form->KvPasswordEdit1->SetFocus();
            Change("4629", "new", "neu")(form);
        })
        .On<TMsgForm>(AnswerBox)
        .On<TFormLock>([&](TFormLock* form) {
            confirmationFocused = form->KvPasswordEdit3->Focused();
            Cancel(form);
        });
    script.Run([] { KvCurFuncLibs::ChangeLockPassword(); });
    EXPECT_EQ(caption, QStringLiteral("设置密码"));
    EXPECT_EQ(firstLabel, QStringLiteral("旧密码："));
    EXPECT_EQ(script.boxTexts, (std::vector<QString>{QStringLiteral("旧密码错误！提示：初始密码为4629"),
                                                     QStringLiteral("两次输入的新密码不一致！")}));
    EXPECT_TRUE(confirmationFocused);
    EXPECT_EQ(StoredPassword(), "4629");
    EXPECT_EQ(dm->LockPassword, "4629");
}

TEST_F(FrmLock, AFailedWriteLeavesThePasswordInMemory)
{
    dm->DbConnection.ExecuteDirect("PRAGMA query_only = 1");
    ModalScript script;
    script.On<TFormLock>(Change("4629", "new", "new"));
    EXPECT_THROW(script.Run([] { KvCurFuncLibs::ChangeLockPassword(); }), ESQLiteError);
    EXPECT_EQ(dm->LockPassword, "4629");
}

TEST_F(FrmLock, TheLockEndsOnlyWithTheRightPassword)
{
    bool stillShown = false, buttonsHidden = false, noCloseButton = false;
    int height = 0;
    ModalScript script;
    script
        .On<TFormLock>([&](TFormLock* form) {
            height = form->Height();
            buttonsHidden = !form->KvSpeedButton1->Visible() && !form->KvSpeedButton2->Visible();
            noCloseButton = !form->KvFrmSkin1->CloseButton()->Visible();
            kvtest::RenderToPng(form, "app-lock-screen");
            Key(form, Qt::Key_F4, Qt::AltModifier);
            form->close();  // the window system's close
            form->Close();
            ASSERT_TRUE(kvtest::PassPostedEvents());
            stillShown = form->isVisible();
            Enter("wrong")(form);
        })
        .On<TMsgForm>(AnswerBox)
        .On<TFormLock>([](TFormLock* form) {
            form->KvPasswordEdit1->SetText({});
            Enter("4629")(form);
        });
    script.Run([] { KvCurFuncLibs::LockScreen(); });
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(buttonsHidden);
    EXPECT_TRUE(noCloseButton);
    EXPECT_EQ(height, 80);
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("输入的密码错误,请重新输入")});
}

TEST_F(FrmLock, AltF4NeverClosesThePrompt)
{
    bool stillShown = false;
    ModalScript script;
    script.On<TFormLock>([&](TFormLock* form) {
        Key(form, Qt::Key_F4, Qt::AltModifier);
        form->close();
        ASSERT_TRUE(kvtest::PassPostedEvents());
        stillShown = form->isVisible();
        Enter("4629")(form);
    });
    EXPECT_TRUE(Prompt(script));
    EXPECT_TRUE(stillShown);
}
