// The stacking of a form's own windows on a real X server without a window manager (the test's own Xvfb), where
// nothing but the program keeps a box above the window it belongs to: raising or bringing forward the owner raises
// its windows after it, the modal one last. What lies on top is asked of the X server itself. The keyboard coming
// back to the window a dialog or window was opened from when it closes, with and without a window manager
// (openbox), driven with xdotool's keys and clicks and read back from the X server's focus. The test starts its Xvfb
// and runs the cases of this program again under it.
#include <QScopeGuard>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvXvfbCases.h"
#include "KvXdo.h"
#include "StdCtrls.h"

namespace {

TEST(FormsXvfb, StackingUnderARealXServer)
{
    kvtest::RunUnderItsOwnXvfb("XvfbChildStacking.*", "forms-xvfb");
}

const char* const kKeysCases = "XvfbChildKeys.*:XvfbChild/KeysClosing.*";

// The keyboard comes back to the window a dialog or window was opened from, on an X server without a window manager
// (the program gives the activation back itself) and with one (openbox), which both must agree with.
TEST(FormsXvfb, TheKeysComeBackWithoutAWindowManager)
{
    kvtest::RunUnderItsOwnXvfb(kKeysCases, "forms-xvfb-keys");
}

TEST(FormsXvfb, TheKeysComeBackUnderAWindowManager)
{
    kvtest::RunUnderItsOwnXvfb(kKeysCases, "forms-xvfb-keys-wm", true);
}

// An owner (as the compose window) and a smaller window of its own over its middle (as the send's progress dialog
// or its error box).
class XvfbChildStacking : public ::testing::Test {
protected:
    void SetUp() override
    {
        KV_ONLY_IN_XVFB_CHILD();
        owner = kvtest::MakeForm(Bounds(100, 100, 500, 400));
        box = kvtest::MakeForm(Bounds(250, 200, 200, 120));
        box->SetPopupParent(owner.get());
        ShowExposed(owner.get());
    }

    static void ShowExposed(TForm* form)
    {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->windowHandle(), kvtest::WaitLimitMs()));
    }
    // The window the X server shows at the middle of the box (a round trip, so every raise before it counts).
    static QWindow* OnTopAtBox() { return QGuiApplication::topLevelAt(QPoint(350, 260)); }
    // Runs the action once the modal loop of the box runs, then ends it.
    void WhileModal(std::function<void()> action)
    {
        QTimer::singleShot(0, qApp, [this, action = std::move(action)] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box->windowHandle(), kvtest::WaitLimitMs()));
            action();
            box->SetModalResult(mrOk);
        });
        box->ShowModal();
    }

    std::unique_ptr<TForm> owner;
    std::unique_ptr<TForm> box;
};

TEST_F(XvfbChildStacking, AWindowOfItsOwnStaysAboveTheOwnerBroughtToTheFront)
{
    ShowExposed(box.get());
    ASSERT_EQ(OnTopAtBox(), box->windowHandle());
    owner->BringToFront();
    EXPECT_EQ(OnTopAtBox(), box->windowHandle());
    box->Hide();
    owner->BringToFront();
    EXPECT_EQ(OnTopAtBox(), owner->windowHandle()) << "a hidden window of its own stays hidden";
}

TEST_F(XvfbChildStacking, AModalBoxStaysAboveItsOwnerAndItsOtherWindows)
{
    auto progress = kvtest::MakeForm(Bounds(220, 180, 260, 160));
    progress->SetPopupParent(owner.get());
    ShowExposed(progress.get());
    QWindow* onTop = nullptr;
    QWidget* active = nullptr;
    WhileModal([&] {
        owner->BringToFront(); // the compose window when its send ends
        onTop = OnTopAtBox();
        kvtest::WaitFor([&] { return QApplication::activeWindow() == box.get(); });
        active = QApplication::activeWindow();
    });
    EXPECT_EQ(onTop, box->windowHandle());
    EXPECT_EQ(active, box.get()) << "the box takes the keys";
}

TEST_F(XvfbChildStacking, AFormShownBehindTheModalFormItJoinsIsClickableAtOnce)
{
    auto other = kvtest::MakeForm(Bounds(300, 220, 100, 60));
    int clicks = 0;
    other->OnClick = [&clicks](TObject*) { ++clicks; };
    WhileModal([&] {
        ShowExposed(other.get());
        EXPECT_EQ(QGuiApplication::topLevelAt(QPoint(350, 250)), other->windowHandle());
        kvtest::MouseClick(other.get(), TPoint(20, 20));
    });
    EXPECT_EQ(clicks, 1);
}

// ---- the keys after a window closes

// Takes Enter and Esc that reach its form, as a form's default and cancel buttons do, and counts them.
class DialogKeys : public TGraphicControl {
public:
    explicit DialogKeys(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 1, 1); }
    int enter = 0;
    int escape = 0;
    std::function<void(unsigned short key)> OnKey;

protected:
    void WndProc(TMessage& message) override
    {
        if (message.Msg == CM_DIALOGKEY && (message.WParam == VK_RETURN || message.WParam == VK_ESCAPE)) {
            ++(message.WParam == VK_RETURN ? enter : escape);
            message.Result = 1;
            if (OnKey)
                OnKey(static_cast<unsigned short>(message.WParam));
            return;
        }
        TGraphicControl::WndProc(message);
    }
};

// A window with an edit and dialog keys: the owner a dialog is opened from, or the dialog.
struct KeyWindow {
    explicit KeyWindow(const TRect& bounds) : form(kvtest::MakeForm(bounds))
    {
        edit = new TEdit(form.get());
        edit->SetBounds(10, 10, 150, 22);
        edit->SetParent(form.get());
        keys = new DialogKeys(form.get());
        keys->SetParent(form.get());
        form->KeyPreview = true;
    }
    std::string XId() const { return std::to_string(form->winId()); }

    std::unique_ptr<TForm> form;
    TEdit* edit;
    DialogKeys* keys;
};

// The owner (as the account dialog, the main window or the about box) with its edit focused by a click; a key of
// its opens another window. Then the mouse rests away from every window, so the keys go where the X server's focus
// is, not where the mouse is.
class XvfbChildKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        KV_ONLY_IN_XVFB_CHILD();
        owner.form->OnKeyDown = [this](TObject*, unsigned short& key, TShiftState) {
            if (key == VK_F1 + 1 && OnF2)
                OnF2();
        };
        owner.form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.form->windowHandle(), kvtest::WaitLimitMs()));
        ClickInto(owner);
        x.MoveMouse(1000, 750);
    }
    void TearDown() override { OnF2 = nullptr; }

    // A real click into the window's edit; it is the active window with the edit focused.
    void ClickInto(KeyWindow& window)
    {
        const TPoint at = window.edit->ClientToScreen(TPoint(20, 10));
        x.Click(at.x(), at.y());
        ASSERT_TRUE(kvtest::WaitFor([&] { return window.form->Active() && window.edit->Focused(); }));
    }

    // The window has the keys: the X server's focus, the application's activation and its edit's focus; typed text
    // goes into its edit, Esc reaches its cancel.
    void ExpectTheKeysIn(KeyWindow& window, const char* text)
    {
        EXPECT_TRUE(kvtest::WaitFor([&] { return x.FocusedWindow() == window.XId(); }))
            << "the X focus is on " << x.FocusedWindow() << ", not on " << window.XId();
        EXPECT_TRUE(kvtest::WaitFor([&] { return window.form->Active(); }));
        EXPECT_TRUE(window.edit->Focused()) << "the control that had the focus has it again";
        const QString before = window.edit->Text();
        x.Type(text);
        EXPECT_TRUE(kvtest::WaitFor([&] { return window.edit->Text() == before + text; }))
            << window.edit->Text().toStdString();
        const int escapes = window.keys->escape;
        x.Key("Escape");
        EXPECT_TRUE(kvtest::WaitFor([&] { return window.keys->escape == escapes + 1; }));
    }

    // Presses a key while a modal form runs and waits until its loop is to end; the loop ends whatever happens.
    void PressToEnd(TForm* modal, const char* key)
    {
        const auto end = qScopeGuard([modal] {
            if (modal->ModalResult() == mrNone) {
                ADD_FAILURE() << "the key did not end the modal form";
                modal->SetModalResult(mrCancel);
            }
        });
        ASSERT_TRUE(kvtest::WaitFor([modal] { return modal->Active(); }));
        x.Key(key);
        kvtest::WaitFor([modal] { return modal->ModalResult() != mrNone; });
    }

    kvtest::XDisplay x{std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""};
    KeyWindow owner{Bounds(100, 100, 400, 300)};
    std::function<void()> OnF2;
};

TEST_F(XvfbChildKeys, AModalBoxClosedWithEnterGivesTheKeysBackToTheWindowItWasOpenedFrom)
{
    KeyWindow box(Bounds(600, 150, 300, 160));
    box.keys->OnKey = [&box](unsigned short key) { box.form->SetModalResult(key == VK_RETURN ? mrOk : mrCancel); };
    TModalResult result = mrNone;
    OnF2 = [&] {
        QTimer::singleShot(0, qApp, [&] { PressToEnd(box.form.get(), "Return"); });
        result = box.form->ShowModal();
    };
    x.Key("F2");
    ASSERT_TRUE(kvtest::WaitFor([&] { return result != mrNone; }));
    EXPECT_EQ(result, mrOk);
    ExpectTheKeysIn(owner, "abc");
    EXPECT_EQ(owner.keys->enter, 0) << "the box's Enter stays the box's";
}

TEST_F(XvfbChildKeys, AModalBoxClosedWithEscGivesTheKeysBack)
{
    KeyWindow box(Bounds(600, 150, 300, 160));
    box.keys->OnKey = [&box](unsigned short key) { box.form->SetModalResult(key == VK_RETURN ? mrOk : mrCancel); };
    TModalResult result = mrNone;
    OnF2 = [&] {
        QTimer::singleShot(0, qApp, [&] { PressToEnd(box.form.get(), "Escape"); });
        result = box.form->ShowModal();
    };
    x.Key("F2");
    ASSERT_TRUE(kvtest::WaitFor([&] { return result != mrNone; }));
    EXPECT_EQ(result, mrCancel);
    ExpectTheKeysIn(owner, "xy");
}

// A modal box over a modal dialog (the advanced settings over the account dialog): when the box closes with Enter, the
// dialog has the keys again; its Esc ends it, and then its owner has them.
TEST_F(XvfbChildKeys, AModalBoxOverAModalDialogGivesTheKeysBackToTheDialog)
{
    KeyWindow dialog(Bounds(520, 120, 400, 300));
    KeyWindow box(Bounds(600, 450, 300, 160));
    box.keys->OnKey = [&box](unsigned short key) { box.form->SetModalResult(key == VK_RETURN ? mrOk : mrCancel); };
    dialog.keys->OnKey = [&dialog](unsigned short key) {
        if (key == VK_ESCAPE)
            dialog.form->SetModalResult(mrCancel);
    };
    TModalResult boxResult = mrNone;
    dialog.form->OnKeyDown = [&](TObject*, unsigned short& key, TShiftState) {
        if (key != VK_F1 + 1)
            return;
        QTimer::singleShot(0, qApp, [&] { PressToEnd(box.form.get(), "Return"); });
        boxResult = box.form->ShowModal();
    };
    TModalResult dialogResult = mrNone;
    std::string focusAfterBox;
    QString typedAfterBox;
    OnF2 = [&] {
        QTimer::singleShot(0, qApp, [&] {
            const auto end = qScopeGuard([&dialog] {
                if (dialog.form->ModalResult() == mrNone)
                    dialog.form->SetModalResult(mrCancel);
            });
            ASSERT_TRUE(kvtest::WaitFor([&] { return dialog.form->Active(); }));
            ClickInto(dialog);
            x.MoveMouse(1000, 750);
            x.Key("F2");
            ASSERT_TRUE(kvtest::WaitFor([&] { return boxResult != mrNone; }));
            kvtest::WaitFor([&] { return x.FocusedWindow() == dialog.XId(); });
            focusAfterBox = x.FocusedWindow();
            x.Type("k");
            kvtest::WaitFor([&] { return dialog.edit->Text() == "k"; });
            typedAfterBox = dialog.edit->Text();
            x.Key("Escape");
            kvtest::WaitFor([&] { return dialog.form->ModalResult() != mrNone; });
        });
        dialogResult = dialog.form->ShowModal();
    };
    x.Key("F2");
    ASSERT_TRUE(kvtest::WaitFor([&] { return dialogResult != mrNone; }));
    EXPECT_EQ(boxResult, mrOk);
    EXPECT_EQ(focusAfterBox, dialog.XId()) << "the X focus after the box";
    EXPECT_EQ(typedAfterBox, "k") << "typed into the dialog's edit after the box";
    EXPECT_EQ(dialog.keys->escape, 1) << "Esc reached the dialog";
    ExpectTheKeysIn(owner, "w");
}

// A window opened from another (as the compose window from the main window) that closes, hidden or freed.
struct Closing {
    const char* name;
    TCloseAction action;
};

class KeysClosing : public XvfbChildKeys, public ::testing::WithParamInterface<Closing> {};

TEST_P(KeysClosing, AWindowOpenedFromAnotherGivesTheKeysBackWhenItCloses)
{
    auto* other = new KeyWindow(Bounds(550, 300, 300, 200));
    QPointer<TForm> form(other->form.get());
    const auto free = qScopeGuard([&] {
        if (!form)
            (void)other->form.release(); // freed by its own close
        delete other;
    });
    other->form->OnClose = [](TObject*, TCloseAction& action) { action = GetParam().action; };
    other->keys->OnKey = [form](unsigned short key) {
        if (key == VK_ESCAPE && form)
            form->Close();
    };
    OnF2 = [other] {
        other->form->Show();
        other->form->BringToFront();
    };
    x.Key("F2");
    ASSERT_TRUE(kvtest::WaitFor([&] { return other->form->Active(); }));
    x.Type("q");
    ASSERT_TRUE(kvtest::WaitFor([&] { return other->edit->Text() == "q"; })) << "the window took the keys";
    x.Key("Escape");
    ASSERT_TRUE(kvtest::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the loop of a program frees it
        return !form || !form->isVisible();
    }));
    ExpectTheKeysIn(owner, "de");
}

// A window shown beside the active one without taking the keys (as a send's progress window) and closed by a click
// on it (its "完成"): the click gave it the keys on the X server before the program heard of it, and it gives them back.
TEST_P(KeysClosing, AWindowClosedByAClickOnItGivesTheKeysBack)
{
    auto* other = new KeyWindow(Bounds(550, 300, 300, 200));
    QPointer<TForm> form(other->form.get());
    const auto free = qScopeGuard([&] {
        if (!form)
            (void)other->form.release(); // freed by its own close
        delete other;
    });
    other->form->OnClose = [](TObject*, TCloseAction& action) { action = GetParam().action; };
    auto* done = new TLabel(other->form.get());
    done->SetBounds(200, 150, 60, 20);
    done->SetCaption(QStringLiteral("完成"));
    done->SetParent(other->form.get());
    done->OnClick = [form](TObject*) {
        if (form)
            form->Close();
    };
    other->form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other->form->windowHandle(), kvtest::WaitLimitMs()));
    const TPoint at = done->ClientToScreen(TPoint(5, 5));
    x.Click(at.x(), at.y());
    ASSERT_TRUE(kvtest::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the loop of a program frees it
        return !form || !form->isVisible();
    }));
    x.MoveMouse(1000, 750);
    ExpectTheKeysIn(owner, "ok");
}

INSTANTIATE_TEST_SUITE_P(XvfbChild, KeysClosing,
                         ::testing::Values(Closing{"Hidden", caHide}, Closing{"Freed", caFree}),
                         [](const ::testing::TestParamInfo<Closing>& info) { return std::string(info.param.name); });

// A modal box (the about box) opens a window (the compose window) by a key; the window takes the keys at once; when
// it closes the box has them again, and when the box closes its owner has them.
TEST_F(XvfbChildKeys, AWindowOpenedFromAModalBoxGivesTheKeysBackToTheBoxAndTheBoxToItsOwner)
{
    KeyWindow box(Bounds(600, 150, 300, 160));
    KeyWindow other(Bounds(550, 400, 300, 200));
    other.keys->OnKey = [&other](unsigned short key) {
        if (key == VK_ESCAPE)
            other.form->Close();
    };
    box.form->OnKeyDown = [&other](TObject*, unsigned short& key, TShiftState) {
        if (key == VK_F1 + 2) {
            other.form->Show();
            other.form->BringToFront();
        }
    };
    box.keys->OnKey = [&box](unsigned short key) {
        if (key == VK_RETURN)
            box.form->SetModalResult(mrOk);
    };
    TModalResult result = mrNone;
    OnF2 = [&] {
        QTimer::singleShot(0, qApp, [&] {
            const auto end = qScopeGuard([&box] {
                if (box.form->ModalResult() == mrNone)
                    box.form->SetModalResult(mrCancel);
            });
            ASSERT_TRUE(kvtest::WaitFor([&] { return box.form->Active(); }));
            x.Key("F3");
            ASSERT_TRUE(kvtest::WaitFor([&] { return other.form->Active(); }));
            x.Type("m");
            ASSERT_TRUE(kvtest::WaitFor([&] { return other.edit->Text() == "m"; })) << "the window took the keys";
            x.Key("Escape");
            ASSERT_TRUE(kvtest::WaitFor([&] { return !other.form->isVisible(); }));
            EXPECT_TRUE(kvtest::WaitFor([&] { return x.FocusedWindow() == box.XId(); }))
                << "the X focus is on " << x.FocusedWindow() << ", not on the box " << box.XId();
            ASSERT_TRUE(kvtest::WaitFor([&] { return box.form->Active(); }));
            x.Key("Return");
            kvtest::WaitFor([&] { return box.form->ModalResult() != mrNone; });
        });
        result = box.form->ShowModal();
    };
    x.Key("F2");
    ASSERT_TRUE(kvtest::WaitFor([&] { return result != mrNone; }));
    EXPECT_EQ(result, mrOk) << "Enter reached the box";
    ExpectTheKeysIn(owner, "zz");
}

} // namespace
