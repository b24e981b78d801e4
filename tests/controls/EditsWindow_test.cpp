// A window on TFormBase2 with the edits and memos in their looks (normal, hot, disabled, password, number; memos
// with bars, fitting, without a frame, disabled, and one framed with the fixed colours of a skin without "Edit"),
// and a message dialog, rendered to PNG and compared with the cuts of the skin images.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "FrmBase2.h"
#include "KvCommonFuncs.h"
#include "KvEdits.h"
#include "KvMsgDlgs.h"
#include "Resources.h"

namespace {

QString Lines(int count, const QString& prefix = "line")
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QString("%1 %2").arg(prefix).arg(i);
    return lines.join("\r\n");
}

class EditsWindow : public ::testing::Test {
protected:
    // Every control is built before Show. The mouse then rests at client point (620, 340), which
    // lies outside every control, so nothing starts out hot.
    void SetUp() override
    {
        form = Create<TFormBase2>(nullptr);
        form->SetBounds(40, 40, 640, 400);
        form->SetCaption("Edits and memos");
        client = form->KvFormClient1;
        BuildEdits();
        BuildMemos();
        BuildFallbackMemo();
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs()));
        kvtest::MouseMove(client, TPoint(620, 340));
        kvtest::Pump(20);
    }
    // The form owns every control, including the fallback memo built under bare. Deleting the form
    // and pumping events first means all of them are gone before bare is destroyed.
    void TearDown() override
    {
        delete form;
        kvtest::Pump(5);
        bare.reset();
    }

    // The form is the owner, which deletes the control, and the client is the parent, which places
    // it. The bounds are therefore relative to the client.
    template <class T>
    T* Add(const TRect& bounds)
    {
        T* control = new T(form);
        control->SetBoundsRect(bounds);
        control->SetParent(client);
        return control;
    }

    void BuildEdits()
    {
        plain = Add<TKvSkinEdit>(Bounds(10, 4, 150, 20)); // in the client's gradient
        plain->SetText("Plain text");
        // Kept apart from the others so that a later mouse move can make this edit alone hot.
        hot = Add<TKvSkinEdit>(Bounds(10, 70, 150, 20));
        hot->SetText("Hot under the mouse");
        auto* number = Add<TKvSkinNumEdit>(Bounds(10, 100, 150, 20));
        number->SetAlignment(taRightJustify);
        number->SetValueType(vtFloat);
        number->SetValue(1234.5);
        auto* password = Add<TKvPasswordEdit>(Bounds(10, 130, 150, 20));
        password->SetText("secret");
        auto* disabled = Add<TKvSkinEdit>(Bounds(10, 160, 150, 20));
        disabled->SetText("Disabled");
        disabled->SetEnabled(false);
        auto* centred = Add<TKvSkinEdit>(Bounds(10, 190, 150, 24));
        centred->SetAlignment(taCenter);
        centred->SetText("中文 centred");
    }

    void BuildMemos()
    {
        // With word wrap off, the long lines need the horizontal bar, and 20 lines in a memo 120
        // pixels tall need the vertical bar.
        withBars = Add<TKvMemo>(Bounds(180, 40, 200, 120));
        withBars->Memo()->SetWordWrap(false);
        withBars->Memo()->SetText(Lines(20, "A line long enough to need the horizontal bar"));
        // Two short lines fit inside, so neither bar should show.
        fitting = Add<TKvMemo>(Bounds(180, 170, 200, 60));
        fitting->Memo()->SetText("Fits\r\n中文也可以");
        frameless = Add<TKvMemo>(Bounds(180, 240, 200, 60));
        frameless->SetFrameVisible(false);
        frameless->Memo()->SetText(Lines(10));
        disabledMemo = Add<TKvMemo>(Bounds(400, 170, 200, 80));
        disabledMemo->Memo()->SetText(Lines(12));
        // This disables the inner memo, not the TKvMemo frame around it.
        disabledMemo->Memo()->SetEnabled(false);
    }

    // A memo made while the skin has no "Edit": a registry over a copy of the skin without it.
    void BuildFallbackMemo()
    {
        // HInstance is used as the skin folder. Every file is copied except those whose names
        // start with "Edit.", compared without regard to case.
        const QDir skin(HInstance);
        for (const QString& name : skin.entryList(QDir::Files))
            if (!name.startsWith("Edit.", Qt::CaseInsensitive))
                QFile::copy(skin.filePath(name), QString::fromStdString(folder.File(name.toStdString())));
        bare = std::make_unique<TKvSkinManagers>(QString::fromStdString(folder.Path()));
        // The global registry is swapped only while the memo is built and is restored right
        // afterwards. The memo's null SkinManager() shows that it looks up its skin when it is
        // constructed.
        TKvSkinManagers* saved = SkinManagers;
        SkinManagers = bare.get();
        fallback = Add<TKvMemo>(Bounds(400, 40, 200, 120));
        SkinManagers = saved;
        fallback->Memo()->SetText("A skin without \"Edit\":\r\nthe fixed colours");
    }

    // At reads the stored shot, so Shoot must run after every change of state the test wants to
    // see.
    void Shoot(const QString& name) { shot = kvtest::RenderToPng(form, name); }
    TColor At(TControl* control, int x, int y) const
    {
        // The shot is of the whole form, so the point goes from control coordinates to global
        // coordinates and then to form coordinates. Points outside the control are allowed.
        const QPoint p = form->mapFromGlobal(control->mapToGlobal(QPoint(x, y)));
        return ColorFromRgb(shot.pixel(p));
    }
    // The parent's painting at a point of the control's coordinates (outside it).
    TColor Beside(TControl* control, int x, int y) const { return At(control, x, y); }
    // Compares the pixels of a source rectangle of "Edit" (leaving out its key colour) with the control at Dest.
    // Pixels under the inner memo (Covered) show the memo, not the frame.
    int ExpectCut(TControl* control, const TRect& source, TPoint dest, const char* what, TRect covered = {})
    {
        // The pixel at (0, 0) of "Edit" is taken as its key colour.
        const TKvControlSkinManager* image = SkinManagers->FindSkinManager("Edit");
        const TColor key = image->GetPixel(0, 0);
        int compared = 0;
        // Source pixel (x, y) is checked at dest plus (x - Left, y - Top). With Rect(32, 0, 36, 4)
        // and dest (0, 0), source pixel (33, 1) is compared at control pixel (1, 1).
        for (int y = source.Top; y < source.Bottom; ++y)
            for (int x = source.Left; x < source.Right; ++x) {
                if (image->GetPixel(x, y) == key ||
                    covered.Contains(TPoint(dest.x() + x - source.Left, dest.y() + y - source.Top)))
                    continue;
                EXPECT_EQ(At(control, dest.x() + x - source.Left, dest.y() + y - source.Top), image->GetPixel(x, y))
                    << what << " at source " << x << "," << y;
                ++compared;
            }
        // The check fails if a cut had nothing to compare, for example because every pixel was key
        // or covered.
        EXPECT_GT(compared, 0) << what;
        return compared;
    }
    // This looks up the real registry, since SkinManagers was restored after the fallback memo was
    // built.
    const TKvControlSkinManager* Edit() const { return SkinManagers->FindSkinManager("Edit"); }

    // Members are destroyed in reverse order, so the temporary folder outlives the registry built
    // over it.
    kvtest::TempDir folder;
    std::unique_ptr<TKvSkinManagers> bare;
    TFormBase2* form = nullptr;
    KvFormClient* client = nullptr;
    QImage shot;
    TKvSkinEdit *plain = nullptr, *hot = nullptr;
    TKvMemo *withBars = nullptr, *fitting = nullptr, *frameless = nullptr, *disabledMemo = nullptr;
    TKvMemo* fallback = nullptr;
};

TEST_F(EditsWindow, AnEditHasTwoRingsFromEditWithBlendedCorners)
{
    Shoot("edits-window");
    // The outer ring's colour comes from pixel (1, 4) of "Edit".
    const TColor outer = Edit()->GetPixel(1, 4);
    const int w = plain->Width(), h = plain->Height();
    // Along the four edges, every pixel except the corners is the outer colour. At row 1 and
    // column 1, the inner ring is white.
    for (int x = 1; x < w - 1; ++x) {
        EXPECT_EQ(At(plain, x, 0), outer) << x;
        EXPECT_EQ(At(plain, x, h - 1), outer) << x;
    }
    for (int y = 1; y < h - 1; ++y) {
        EXPECT_EQ(At(plain, 0, y), outer) << y;
        EXPECT_EQ(At(plain, w - 1, y), outer) << y;
    }
    for (int x = 1; x < w - 1; ++x)
        EXPECT_EQ(At(plain, x, 1), clWhite) << "inner ring " << x;
    for (int y = 1; y < h - 1; ++y)
        EXPECT_EQ(At(plain, 1, y), clWhite) << "inner ring " << y;
    // P1 .. P4 from the client area beside the corners.
    EXPECT_EQ(At(plain, 0, 0), BlendColor(outer, Beside(plain, -1, 0), 50));
    EXPECT_EQ(At(plain, w - 1, 0), BlendColor(outer, Beside(plain, w + 1, 0), 50));
    EXPECT_EQ(At(plain, w - 1, h - 1), BlendColor(outer, Beside(plain, w + 1, h - 1), 50));
    EXPECT_EQ(At(plain, 0, h - 1), BlendColor(outer, Beside(plain, -1, h - 1), 50));
    // plain sits in the client's gradient, so its top and bottom neighbours differ. A corner
    // blended with the wrong row would then fail the checks above.
    EXPECT_NE(Beside(plain, -1, 0), Beside(plain, -1, h - 1)) << "the client's gradient makes the corners differ";
}

TEST_F(EditsWindow, AHotEditShowsTheHotRings)
{
    // PassPostedEvents delivers the enter event before Hot() is read.
    kvtest::MouseMove(hot, TPoint(40, 8));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    ASSERT_TRUE(hot->Hot());
    Shoot("edits-window-hot-edit");
    // The hot look takes its outer colour from column 32 and its inner colour from column 33, both
    // on row 4.
    const TColor outer = Edit()->GetPixel(32, 4), inner = Edit()->GetPixel(33, 4);
    const int w = hot->Width(), h = hot->Height();
    EXPECT_EQ(At(hot, 0, 0), outer) << "no blended corners when hot";
    EXPECT_EQ(At(hot, w - 1, h - 1), outer);
    EXPECT_EQ(At(hot, 30, 0), outer);
    EXPECT_EQ(At(hot, 30, 1), inner);
    EXPECT_EQ(At(hot, 1, 10), inner);
    EXPECT_EQ(At(hot, w - 2, 10), inner);
}

TEST_F(EditsWindow, AMemoIsFramedByTheNinePiecesOfEdit)
{
    Shoot("edits-window");
    // Normal look: the top row 1:1 from rows 1 .. 3 of the left half; the key colour leaves the client showing.
    const TColor key = Edit()->GetPixel(0, 0);
    // Rows 0 to 2 of the memo are compared with rows 1 to 3, column 5 of "Edit". Where the image
    // has its key colour, the pixel must match the client three pixels above the memo.
    for (int y = 0; y < 3; ++y) {
        const TColor expected = Edit()->GetPixel(5, 1 + y);
        if (expected != key) {
            EXPECT_EQ(At(fitting, 100, y), expected) << y;
        } else {
            EXPECT_EQ(At(fitting, 100, y), At(fitting, 100, -3)) << "the client shows through at " << y;
        }
    }
    // This check has no key-colour branch, so row 0 of the top edge must come from the image
    // itself.
    EXPECT_EQ(At(fitting, 100, 0), Edit()->GetPixel(5, 1));
    // Hot look: the corners 1:1 from the right half.
    kvtest::MouseMove(fitting, TPoint(1, 30));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    ASSERT_TRUE(fitting->Hot());
    Shoot("edits-window-hot-memo");
    const int w = fitting->Width(), h = fitting->Height();
    const TRect inner = fitting->Memo()->BoundsRect();
    // The frame is 3 pixels wide on the left and 2 on the other sides. This rectangle is passed as
    // covered so that the cut checks skip the memo's own pixels.
    EXPECT_EQ(inner, Rect(3, 2, w - 2, h - 2));
    // Each corner is a 4x4 cell of the hot half, at columns 32 and 60 and rows 0 and 18. For h =
    // 60, the bottom cells land at control row 56.
    ExpectCut(fitting, Rect(32, 0, 36, 4), TPoint(0, 0), "hot top-left", inner);
    ExpectCut(fitting, Rect(60, 0, 64, 4), TPoint(w - 4, 0), "hot top-right", inner);
    ExpectCut(fitting, Rect(32, 18, 36, 22), TPoint(0, h - 4), "hot bottom-left", inner);
    ExpectCut(fitting, Rect(60, 18, 64, 22), TPoint(w - 4, h - 4), "hot bottom-right", inner);
    EXPECT_EQ(At(fitting, 100, 0), Edit()->GetPixel(36, 0)) << "the hot top edge, stretched";
}

TEST_F(EditsWindow, MemosShowTheirBarsOnlyWithSomethingToScroll)
{
    Shoot("edits-window");
    EXPECT_TRUE(withBars->VScrollBar()->Visible());
    EXPECT_TRUE(withBars->HScrollBar()->Visible());
    EXPECT_FALSE(fitting->VScrollBar()->Visible());
    EXPECT_FALSE(fitting->HScrollBar()->Visible());
    // withBars is 200x120. Both bars are 16 pixels thick and sit inside the frame's 198 and 118
    // limits. The vertical bar ends at y = 102, where the horizontal bar begins, and the
    // horizontal bar starts at x = 3, after the left frame.
    EXPECT_EQ(withBars->VScrollBar()->BoundsRect(), Rect(198 - 16, 2, 198, 118 - 16));
    EXPECT_EQ(withBars->HScrollBar()->BoundsRect(), Rect(3, 118 - 16, 198, 118));
    // The bars are drawn from "ScrollBar": its arrow cell at their ends.
    const TKvControlSkinManager* bar = SkinManagers->FindSkinManager("ScrollBar");
    ASSERT_NE(bar, nullptr);
    // The arrow cell for the vertical bar starts at column 48 of "ScrollBar", and the cell for the
    // horizontal bar starts at column 0.
    EXPECT_EQ(At(withBars->VScrollBar(), 8, 8), bar->GetPixel(48 + 8, 8));
    EXPECT_EQ(At(withBars->HScrollBar(), 8, 8), bar->GetPixel(8, 8));
    // Without a frame, the inner memo fills the whole height and leaves 16 pixels on the right,
    // the width of a bar.
    EXPECT_EQ(frameless->Memo()->BoundsRect(), Rect(0, 0, 200 - 16, 60));
}

TEST_F(EditsWindow, WithoutEditTheMemoFrameTakesTheFixedColours)
{
    // The memo was built while the registry had no "Edit", so it has no skin manager and draws
    // with fixed colours.
    ASSERT_EQ(fallback->SkinManager(), nullptr);
    Shoot("edits-window");
    const int w = fallback->Width(), h = fallback->Height();
    const TColor c = TKvMemo::kFallbackFrameColor;
    EXPECT_EQ(At(fallback, 100, 0), c) << "the round rectangle's top";
    EXPECT_EQ(At(fallback, 1, 1), c);
    EXPECT_EQ(At(fallback, w - 2, 1), c);
    EXPECT_EQ(At(fallback, 1, 2), RGB(223, 223, 223));
    EXPECT_EQ(At(fallback, 1, 50), RGB(238, 238, 238));
    EXPECT_EQ(At(fallback, 1, h - 3), RGB(223, 223, 223));
    EXPECT_EQ(At(fallback, 2, 2), RGB(238, 238, 238));
    EXPECT_EQ(At(fallback, 2, 50), RGB(249, 249, 249));
    EXPECT_EQ(At(fallback, 2, h - 2), RGB(238, 238, 238));
    EXPECT_EQ(At(fallback, 2, 1), RGB(223, 223, 223));
    EXPECT_EQ(At(fallback, 100, 1), RGB(238, 238, 238));
    EXPECT_EQ(At(fallback, 100, h - 1), RGB(222, 222, 222));
    EXPECT_EQ(At(fallback, 0, h - 2), RGB(236, 236, 236));
    EXPECT_EQ(At(fallback, 1, h - 1), RGB(236, 236, 236));
    EXPECT_EQ(At(fallback, 1, h - 2), RGB(226, 226, 226));
    EXPECT_EQ(At(fallback, w - 1, h - 2), RGB(236, 236, 236));
    EXPECT_EQ(At(fallback, w - 2, h - 1), RGB(236, 236, 236));
    EXPECT_EQ(At(fallback, w - 2, h - 2), RGB(226, 226, 226));
    // The sides ramp from the frame colour (191) down to the bottom line's (222), grey all the way.
    for (int x : {0, w - 1}) {
        // Starting from 191 also requires the first side pixel to be at least the frame's own
        // level.
        int previous = 191;
        for (int y = 2; y < h - 2; ++y) {
            const TColor side = At(fallback, x, y);
            EXPECT_EQ(GetRValue(side), GetGValue(side));
            EXPECT_EQ(GetRValue(side), GetBValue(side));
            EXPECT_GE(GetRValue(side), previous) << x << "," << y;
            EXPECT_LE(GetRValue(side), 222);
            previous = GetRValue(side);
        }
        // Each ramp must begin close to 191 and end close to 222.
        EXPECT_LE(GetRValue(At(fallback, x, 2)), 195);
        EXPECT_GE(GetRValue(At(fallback, x, h - 3)), 218);
    }
    // The top corners blend the frame with the client beside them.
    EXPECT_EQ(At(fallback, 1, 0), BlendColor(c, At(fallback, 0, 0), 50));
}

TEST_F(EditsWindow, TheEditMenuRendersFromMenu)
{
    // The first five characters are selected before the menu opens.
    plain->Perform(EM_SETSEL, 0, 5);
    kvtest::MouseClick(plain, TPoint(40, 8), Qt::RightButton);
    ASSERT_NE(plain->ContextMenu(), nullptr);
    TKvMenuPopWindow* window = plain->ContextMenu()->RootWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->windowHandle(), kvtest::WaitLimitMs()));
    // Item 2 is hovered 20 pixels in from its left edge, at its vertical middle, so that it shows
    // hot in the pictures.
    const TKvMenuItem* cut = plain->ContextMenu()->Items()->GetItem(2);
    kvtest::MouseMove(window, TPoint(cut->ItemRect.Left + 20, (cut->ItemRect.Top + cut->ItemRect.Bottom) / 2));
    kvtest::Pump(20);
    Shoot("edits-window-menu");
    // The menu window is rendered separately, because it is a window of its own.
    const QImage menu = kvtest::RenderToPng(window, "edit-menu");
    EXPECT_EQ(menu.width(), window->Width());
    EXPECT_TRUE(cut->Hot);
    // The frame of "Menu" on its left edge: rows 6 to 8 of its left column, stretched.
    const TKvControlSkinManager* image = SkinManagers->FindSkinManager("Menu");
    ASSERT_NE(image, nullptr);
    // The pixel at the left edge's mid-height must equal one of rows 6 to 8 of the image's column
    // 0.
    const TColor edge = ColorFromRgb(menu.pixel(0, window->Height() / 2));
    EXPECT_TRUE(edge == image->GetPixel(0, 6) || edge == image->GetPixel(0, 7) || edge == image->GetPixel(0, 8));
    // The menu is closed and events are pumped, so the popup is gone before TearDown deletes the
    // form.
    plain->ContextMenu()->CloseMenu();
    kvtest::Pump(5);
}

TEST_F(EditsWindow, AMessageDialogRenders)
{
    Shoot("edits-window");
    // The unique_ptr owns the dialog. The message is two CRLF-separated lines, one Chinese and one
    // English.
    const std::unique_ptr<TMsgForm> dialog =
        CreateMessageDialog("确实要删除本条记录吗？\r\nThe record goes for good.", mtConfirmation, {mbYes, mbNo});
    dialog->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->windowHandle(), kvtest::WaitLimitMs()));
    kvtest::Pump(20);
    const QImage image = kvtest::RenderToPng(dialog.get(), "message-dialog");
    // The skinned title's left cap from "SkinForm", the buttons from "Button".
    const TKvControlSkinManager* skinForm = SkinManagers->FindSkinManager("SkinForm");
    ASSERT_NE(skinForm, nullptr);
    // The same coordinates are used in the picture and in the image, so the left cap must be drawn
    // 1:1.
    EXPECT_EQ(ColorFromRgb(image.pixel(5, 15)), skinForm->GetPixel(5, 15));
    TKvSpeedButton* yes = dialog->Button(mbYes);
    const TKvControlSkinManager* button = SkinManagers->FindSkinManager("Button");
    // Button point (3, 10) is mapped to dialog coordinates, because the image is of the whole
    // dialog.
    const QPoint at = dialog->mapFromGlobal(yes->mapToGlobal(QPoint(3, 10)));
    EXPECT_EQ(ColorFromRgb(image.pixel(at)), button->GetPixel(3, 10));
    // Black text in the label.
    TLabel* label = dialog->Message();
    // This counts the pixels inside the label's rectangle whose lightness is below 60. More than
    // 20 such pixels means text was drawn.
    int dark = 0;
    for (int y = label->Top(); y < label->Top() + label->Height(); ++y)
        for (int x = label->Left(); x < label->Left() + label->Width(); ++x)
            dark += QColor(image.pixel(x, y)).lightness() < 60;
    EXPECT_GT(dark, 20);
    // The dialog is hidden before the unique_ptr deletes it at the end of the test.
    dialog->Hide();
}

} // namespace
