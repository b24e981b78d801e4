// The colour dialog run modally and driven with the window system's own mouse events: its result, its place, its
// form's controls; and the colour box's custom entry through the real dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "KvDialogs.h"
#include "KvSkinCombobox.h"

namespace {

TFormColor* ShownColorForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TFormColor*>(w); form && form->isVisible())
            return form;
    return nullptr;
}

// Runs Interact on the colour form as soon as a modal run shows it.
void WhenShown(std::function<void(TFormColor*)> interact)
{
    QTimer::singleShot(0, [interact] {
        ASSERT_TRUE(kvtest::WaitFor([] { return ShownColorForm() != nullptr; }));
        TFormColor* form = ShownColorForm();
        // A check of Interact that fails ends the dialog's modal run, so the test goes on to its end.
        kvtest::EndModalOnFatalFailure guard(form);
        kvtest::WindowOf(form);
        interact(form);
    });
}

TPoint Centre(const TControl* control) { return {control->Width() / 2, control->Height() / 2}; }

class ColorDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        KvSkinManagerInitialization();
        owner = kvtest::MakeForm(Bounds(50, 50, 300, 200));
        owner->Show();
        owner->activateWindow();
        kvtest::WindowOf(owner.get());
        dialog = Create<TKvColorDialog>(owner.get());
    }

    std::unique_ptr<TForm> owner;
    TKvColorDialog* dialog = nullptr;
};

TEST_F(ColorDialog, CancelReturnsFalseAndKeepsTheColour)
{
    dialog->Color = RGB(1, 2, 3);
    int shows = 0, closes = 0;
    dialog->OnShow = [&shows](TObject*) { ++shows; };
    dialog->OnClose = [&closes](TObject*) { ++closes; };
    WhenShown([](TFormColor* form) {
        EXPECT_EQ(form->Width(), 225);
        EXPECT_EQ(form->Height(), 427 - 50);
        kvtest::MouseClick(form->KvSpeedButton3, Centre(form->KvSpeedButton3));
    });
    EXPECT_FALSE(dialog->Execute());
    EXPECT_EQ(dialog->Color, RGB(1, 2, 3));
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(dialog->Window(), nullptr);
}

TEST_F(ColorDialog, OkWithoutAPickGivesPureRedWhateverColorHeld)
{
    dialog->Color = RGB(0, 0, 255);
    WhenShown([](TFormColor* form) { kvtest::MouseClick(form->KvSpeedButton2, Centre(form->KvSpeedButton2)); });
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(dialog->Color, 255);
}

TEST_F(ColorDialog, ASwatchPickIsTheResult)
{
    WhenShown([](TFormColor* form) {
        const TRect cell = form->KvColorGrid1->CellRect(2, 3);
        kvtest::MouseClick(form->KvColorGrid1, cell.TopLeft() + TPoint(4, 4));
        EXPECT_EQ(form->Shape1->Brush().Color, RGB(0, 204, 153));
        kvtest::MouseClick(form->KvSpeedButton2, Centre(form->KvSpeedButton2));
    });
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(dialog->Color, RGB(0, 204, 153));
}

TEST_F(ColorDialog, TheWindowSitsAThirdDownTheActiveFormsMonitor)
{
    TRect shownAt;
    WhenShown([&shownAt](TFormColor* form) {
        shownAt = form->BoundsRect();
        kvtest::MouseClick(form->KvSpeedButton3, Centre(form->KvSpeedButton3));
    });
    dialog->Execute(owner.get());
    const TRect monitor = Screen->MonitorRectAt(owner->geometry().center());
    const TPoint expected = CenteredWindowPlace(monitor, QSize(shownAt.Width(), shownAt.Height()));
    EXPECT_EQ(shownAt.TopLeft(), expected);
    EXPECT_EQ(expected, TPoint(monitor.Left + (monitor.Width() - 225) / 2,
                               monitor.Top + (monitor.Height() - shownAt.Height()) / 3));
}

TEST_F(ColorDialog, APressAtThePanelsTopLeftShowsPureRedInTheNumbers)
{
    TColor sample = clNone;
    WhenShown([&sample](TFormColor* form) {
        kvtest::MouseClick(form->KvSpeedButton1, Centre(form->KvSpeedButton1));
        EXPECT_EQ(form->Width(), 480);
        EXPECT_FALSE(form->KvSpeedButton1->Enabled());
        kvtest::MouseClick(form->KvHsvPanel1, TPoint(0, 0));
        EXPECT_EQ(form->EdtH->Text(), "0");
        EXPECT_EQ(form->EdtS->Text(), "240");
        EXPECT_EQ(form->EdtL->Text(), "120");
        EXPECT_EQ(form->EdtR->Text(), "255");
        EXPECT_EQ(form->EdtG->Text(), "0");
        EXPECT_EQ(form->EdtB->Text(), "0");
        // A darker pick through the bar: the numbers are the sample's own channels.
        kvtest::MouseClick(form->KvLColorPanel1, TPoint(5, 6 + 112));
        sample = form->Shape1->Brush().Color;
        EXPECT_EQ(form->EdtR->Text(), QString::number(GetRValue(sample)));
        EXPECT_EQ(form->EdtL->Text(), QString::number(form->KvLColorPanel1->Luminance()));
        kvtest::RenderToPng(form, "color-dialog-expanded");
        kvtest::MouseClick(form->KvSpeedButton2, Centre(form->KvSpeedButton2));
    });
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(dialog->Color, sample);
    EXPECT_NE(sample, 255);
}

// ---- the colour box's custom entry

class ColorBoxCustom : public ::testing::Test {
protected:
    void SetUp() override
    {
        KvSkinManagerInitialization();
        form = kvtest::MakeForm(Bounds(100, 100, 260, 60));
        box = new TKvSkinColorBox(form.get());
        box->SetBounds(10, 10, 150, 22);
        box->SetParent(form.get());
        box->SetDropDownCount(17);
        form->Show();
        form->activateWindow();
        kvtest::WindowOf(form.get());
    }

    void OpenAndMoveTo(int row)
    {
        const TRect b = box->ButtonRect();
        kvtest::MouseClick(box, TPoint((b.Left + b.Right) / 2, 10));
        ASSERT_TRUE(box->List()->Visible());
        kvtest::MouseMove(box->List(), TPoint(30, 1 + row * 17 + 8));
    }

    std::unique_ptr<TForm> form;
    TKvSkinColorBox* box = nullptr;
};

TEST_F(ColorBoxCustom, TheCustomEntryTakesTheDialogsColour)
{
    box->SetColorValue(clWhite);
    OpenAndMoveTo(16);
    WhenShown([](TFormColor* dialogForm) {
        const TRect cell = dialogForm->KvColorGrid1->CellRect(2, 3);
        kvtest::MouseClick(dialogForm->KvColorGrid1, cell.TopLeft() + TPoint(4, 4));
        kvtest::MouseClick(dialogForm->KvSpeedButton2, Centre(dialogForm->KvSpeedButton2));
    });
    kvtest::MouseClick(box->List(), TPoint(30, 1 + 16 * 17 + 8));
    EXPECT_FALSE(box->List()->Visible());
    EXPECT_EQ(box->Text(), "自定义");
    EXPECT_EQ(box->GetItemIndex(), 16);
    EXPECT_EQ(box->ColorValue(), RGB(0, 204, 153));
    EXPECT_EQ(ShownColorForm(), nullptr);
}

TEST_F(ColorBoxCustom, AClosingWithoutAcceptanceNeverOpensTheDialog)
{
    box->SetColorValue(clWhite);
    OpenAndMoveTo(16);
    bool dialogShown = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&dialogShown] {
        if (TFormColor* f = ShownColorForm()) {
            dialogShown = true;
            f->SetModalResult(mrCancel);
        }
    });
    probe.start(5);
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_FALSE(dialogShown);
    EXPECT_FALSE(box->List()->Visible());
    EXPECT_EQ(box->Text(), "白色");
    EXPECT_EQ(box->ColorValue(), clWhite);
}

} // namespace
