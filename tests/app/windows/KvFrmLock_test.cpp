// The password window in its three modes, driven by real keys: the start prompt, the password change and the
// screen lock; what the closes of the window system and of its frame do to each, offscreen and, for Alt+F4, under a
// window manager (openbox on the test's own Xvfb, the cases run again there).
#include "KvAppWindowsTest.h"
#include "KvXvfbCases.h"

#include <cstdlib>

#include "KvCurFuncLibsForms.h"
#include "KvEdits.h"
#include "KvFrmLock.h"
#include "KvFrmSkin.h"
#include "KvLabel.h"
#include "KvSpeedButton.h"
#include "KvXdo.h"
#include "LiteConnection.h"

namespace {

using kvtest::Key;
using kvtest::ModalScript;
using kvtest::Type;

// Types the text into the window's first edit and presses Enter.
std::function<void(TFormLock*)> Enter(const QString& text)
{
    return [text](TFormLock* form) {
        EXPECT_TRUE(kvtest::WaitFor([form] { return form->KvPasswordEdit1->Focused(); }));
        Type(form, text);
        Key(form, Qt::Key_Return);
    };
}

// The password change: old password, Enter, new one, Enter, confirmation, Enter.
std::function<void(TFormLock*)> Change(const QString& old, const QString& fresh, const QString& confirm)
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

class FrmLock : public kvtest::AppWindows {
protected:
    static void AnswerBox(TMsgForm* box) { kvtest::AnswerBox(box); }
    static void Cancel(TFormLock* form)
    {
        kvtest::MouseClick(form->KvSpeedButton2, TPoint(10, 10));
    }

    // The start prompt answered by the given entries in turn; true when it let the program in.
    bool Prompt(ModalScript& script) { return script.Run<bool>([] { return KvCurFuncLibs::CheckStartPassword(); }); }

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
    bool buttonsHidden = false, noCloseButton = false;
    int height = 0;
    ModalScript script;
    script
        .On<TFormLock>([&](TFormLock* form) {
            height = form->Height();
            buttonsHidden = !form->KvSpeedButton1->Visible() && !form->KvSpeedButton2->Visible();
            noCloseButton = !form->KvFrmSkin1->CloseButton()->Visible();
            kvtest::RenderToPng(form, "app-lock-screen");
            Enter("wrong")(form);
        })
        .On<TMsgForm>(AnswerBox)
        .On<TFormLock>([](TFormLock* form) {
            form->KvPasswordEdit1->SetText({});
            Enter("4629")(form);
        });
    script.Run([] { KvCurFuncLibs::LockScreen(); });
    EXPECT_TRUE(buttonsHidden);
    EXPECT_TRUE(noCloseButton);
    EXPECT_EQ(height, 80);
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QStringLiteral("输入的密码错误,请重新输入")});
}

namespace {

// The entries that end the window with OK: the initial password, and the change of it to "neu".
void EnterInitial(TFormLock* form) { Enter("4629")(form); }
void ChangeToNeu(TFormLock* form) { Change("4629", "neu", "neu")(form); }

// A way the window is shown, with the entry that ends it with OK; show answers whether it ended with OK.
struct Use {
    const char* name;
    bool (*show)();
    void (*finish)(TFormLock*);
};

void PrintTo(const Use& use, std::ostream* os) { *os << use.name; }

const Use kPrompt{"Prompt", [] { return KvCurFuncLibs::CheckStartPassword(); }, EnterInitial};
const Use kChange{"Change",
                  [] {
                      KvCurFuncLibs::ChangeLockPassword();
                      return KvDModule->LockPassword == "neu";
                  },
                  ChangeToNeu};
const Use kLock{"Lock",
                [] {
                    KvCurFuncLibs::LockScreen();
                    return true; // nothing but the right password ends it
                },
                EnterInitial};

// The window system's close (a window manager's close button or key, WM_DELETE_WINDOW) reaches the form as a close
// event through its QWindow, as QWindow::close sends one (the window manager's own is below, under openbox).
void WindowSystemClose(TFormLock* form) { form->windowHandle()->close(); }
// The frame's close button, clicked.
void CloseButton(TFormLock* form)
{
    TKvSkinSysButton* button = form->KvFrmSkin1->CloseButton();
    kvtest::MouseClick(button, TPoint(button->Width() / 2, button->Height() / 2));
}
// The form's Close, which the frame's button, WM_CLOSE and SC_CLOSE call (the lock hides the button).
void FormClose(TFormLock* form) { form->Close(); }

struct CloseRow {
    const char* name;
    const Use& use;
    void (*close)(TFormLock*);
    bool refused; // else it ends the window with Cancel
};

void PrintTo(const CloseRow& row, std::ostream* os) { *os << row.name; }

class FrmLockClose : public FrmLock, public ::testing::WithParamInterface<CloseRow> {};

} // namespace

// The close alone is delivered. When it must be refused, the step after it types the entry that ends the window
// with OK: that step comes only while the window still takes input with no end pending, so a close that ended the
// window leaves it unanswered and the window not ended with OK. When it must cancel, nothing follows it.
TEST_P(FrmLockClose, EndsTheWindowWithCancelOrIsRefused)
{
    const CloseRow& row = GetParam();
    ModalScript script;
    script.On<TFormLock>([&row](TFormLock* form) {
        ASSERT_TRUE(form->isVisible());
        row.close(form);
    });
    if (row.refused)
        script.On<TFormLock>(row.use.finish);
    EXPECT_EQ(script.Run<bool>(row.use.show), row.refused);
}

INSTANTIATE_TEST_SUITE_P(
    FrmLockClose, FrmLockClose,
    ::testing::Values(CloseRow{"PromptRefusesTheWindowSystemsClose", kPrompt, WindowSystemClose, true},
                      CloseRow{"PromptCancelsWithTheCloseButton", kPrompt, CloseButton, false},
                      CloseRow{"ChangeRefusesTheWindowSystemsClose", kChange, WindowSystemClose, true},
                      CloseRow{"ChangeCancelsWithTheCloseButton", kChange, CloseButton, false},
                      CloseRow{"LockRefusesTheWindowSystemsClose", kLock, WindowSystemClose, true},
                      CloseRow{"LockRefusesTheFormsClose", kLock, FormClose, true}),
    [](const ::testing::TestParamInfo<CloseRow>& info) { return std::string(info.param.name); });

TEST(FrmLockXvfb, AltF4UnderAWindowManager)
{
    kvtest::RunUnderItsOwnXvfb("Uses/XvfbChildFrmLock.*", "frmlock-xvfb", true);
}

namespace {

// Counts the close events that reach a window.
struct CloseCount : QObject {
    int closes = 0;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Close)
            ++closes;
        return QObject::eventFilter(watched, e);
    }
};

class XvfbChildFrmLock : public FrmLock, public ::testing::WithParamInterface<Use> {
protected:
    void SetUp() override
    {
        KV_ONLY_IN_XVFB_CHILD();
        FrmLock::SetUp();
    }
    void TearDown() override
    {
        if (kvtest::InXvfbChild())
            FrmLock::TearDown();
    }
};

} // namespace

// Alt+F4 goes to the window manager, which asks the window to close. Once that close has reached the window, the
// step after it types the entry that ends the window with OK; it comes only while the window still takes input with
// no end pending.
TEST_P(XvfbChildFrmLock, AltF4DoesNotCloseIt)
{
    CloseCount count;
    ModalScript script;
    script
        .On<TFormLock>([&count](TFormLock* form) {
            ASSERT_TRUE(kvtest::WaitFor([form] { return QApplication::activeWindow() == form; }));
            form->installEventFilter(&count);
            const kvtest::XDisplay x(std::getenv("DISPLAY"));
            x.Screenshot(kvtest::BinaryDir() + "/test-output/app-lock-xvfb-" + GetParam().name + ".png");
            x.Key("alt+F4");
            ASSERT_TRUE(kvtest::WaitFor([&count] { return count.closes > 0; }))
                << "the window manager's close did not reach the window";
            form->removeEventFilter(&count);
        })
        .On<TFormLock>(GetParam().finish);
    EXPECT_TRUE(script.Run<bool>(GetParam().show));
}

INSTANTIATE_TEST_SUITE_P(Uses, XvfbChildFrmLock, ::testing::Values(kPrompt, kChange, kLock),
                         [](const ::testing::TestParamInfo<Use>& info) { return std::string(info.param.name); });
