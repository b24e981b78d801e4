// A window on TFormBase2 with tool bars in their looks (hot, pressed, down, disabled, drop-down and split buttons,
// separators, pictures from the image list and their own, the ">>" mark), rendered to PNG and compared with the cuts
// of "ToolBtn", "Arrow" and "Menu".
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "FrmBase2.h"
#include "KvComponent.h"
#include "KvToolBar.h"
#include "Resources.h"

namespace {

// The same yellow is drawn into the pictures and expected back in the shots.
constexpr QRgb kYellow = qRgb(240, 200, 0);

// A square picture: a blue square with a yellow centre on a transparent (or magenta) ground.
QImage PictureImage(int size, bool alpha)
{
    // With alpha set, the ground is fully transparent; without it, the ground is opaque magenta.
    // At size 16, border is 2 and inner 6, giving a blue square over 2..13 and a yellow centre
    // over 6..9; at size 32, these are 4..27 and 12..19.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(alpha ? qRgba(0, 0, 0, 0) : qRgb(255, 0, 255));
    const int border = size / 8, inner = size * 3 / 8;
    for (int y = border; y < size - border; ++y)
        for (int x = border; x < size - border; ++x) {
            const bool centre = x >= inner && x < size - inner && y >= inner && y < size - inner;
            image.setPixel(x, y, centre ? kYellow : qRgb(30, 90, 200));
        }
    return image;
}

TPicture BitmapPicture()
{
    auto bitmap = std::make_unique<TBitmap>();
    // The conversion to RGB32 drops alpha, so the bitmap relies on its magenta ground being keyed
    // out by transparency.
    bitmap->AssignImage(PictureImage(32, false).convertToFormat(QImage::Format_RGB32));
    bitmap->SetTransparent(true);
    TPicture picture;
    picture.SetGraphic(std::move(bitmap));
    return picture;
}

TPicture PngPicture()
{
    auto png = std::make_unique<TPngImage>();
    // The PNG keeps the transparent ground that PictureImage() draws when alpha is on.
    png->Image() = PictureImage(32, true);
    TPicture picture;
    picture.SetGraphic(std::move(png));
    return picture;
}

TColor Grey(QRgb c)
{
    // The weights 77 + 151 + 28 make 256, so >> 8 gives a weighted average; kYellow gives 48680 >>
    // 8 = 190.
    const int grey = (77 * qRed(c) + 151 * qGreen(c) + 28 * qBlue(c)) >> 8;
    return RGB(grey, grey, grey);
}

// One row per button, filled in order: caption, style, width, then optional image index, down and
// enabled. For example, {caption, Kv_Normal, 70, 0, false, false} is a disabled button.
struct ButtonRow {
    const char* caption;
    TToolBtnStyle style;
    int width;
    int imageIndex = 0;
    bool down = false;
    bool enabled = true;
};

class ToolBarWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Indices 0 and 1 hold identical 16 x 16 pictures with a transparent ground; the index 99
        // used by one page button lies outside the list.
        images.AddImage(PictureImage(16, true));
        images.AddImage(PictureImage(16, true));
        form = Create<TFormBase2>(nullptr);
        form->SetBounds(40, 40, 580, 300);
        form->SetCaption("Tool bars");
        client = form->KvFormClient1;
        // A single menu, owned by the form, serves every drop-down button on every bar. Its middle
        // item has the caption "-".
        dropMenu = new TKvMenu(form);
        for (const char* caption : {"HTML邮件", "-", "纯文本邮件"})
            dropMenu->Items()->Add()->SetCaption(caption);
        BuildMainBar();
        BuildPageBar();
        BuildComposeBar();
        BuildFormatBar();
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs()));
        // When the bar has a hint window, its show timer is set to 60000 ms.
        if (auto* hint = mainBar->SkinManager()->HintInfo())
            hint->Window().ShowTimer().SetInterval(60000);
        // Parks the pointer below the bars, so no button starts hot.
        kvtest::MouseMove(client, TPoint(540, 200));
        kvtest::Pump(20);
    }
    void TearDown() override
    {
        // The drop menu is closed and events are pumped before the form is deleted, for tests that
        // leave it open.
        dropMenu->CloseMenu();
        kvtest::Pump(5);
        delete form;
    }

    TKvToolBar* AddBar(const TRect& bounds, const std::vector<ButtonRow>& rows)
    {
        // alNone keeps the given bounds, so bar coordinates stay fixed. Only Kv_MenuOnly and
        // Kv_MenuTool buttons get the drop menu.
        auto* bar = new TKvToolBar(form);
        bar->SetAlign(alNone);
        bar->SetBoundsRect(bounds);
        bar->SetParent(client);
        for (const ButtonRow& row : rows) {
            TKvToolButton* button = bar->Buttons().Add();
            button->SetToolStyle(row.style);
            button->SetWidth(row.width);
            button->SetCaption(row.caption);
            button->SetImageIndex(row.imageIndex);
            button->SetDown(row.down);
            button->SetEnabled(row.enabled);
            if (row.style == Kv_MenuOnly || row.style == Kv_MenuTool)
                button->SetDropMenu(dropMenu);
        }
        return bar;
    }

    // The main window's bar: 48 high, pictures of their own, no captions; the last button hides behind the mark.
    void BuildMainBar()
    {
        std::vector<ButtonRow> rows;
        // Buttons 0..9 span 0-48, 48-96, 96-144, 144-148 (split), 148-196, 196-244, 244-292,
        // 292-340, 340-344 (split) and 344-392. LaysTheBarsOut expects button 8 to be the last one
        // shown and the mark at 344..358.
        for (int w : {48, 48, 48, 4, 48, 48, 48, 48, 4, 48})
            rows.push_back({"", w == 4 ? Kv_Split : Kv_Normal, w});
        rows[0].down = true;
        mainBar = AddBar(Bounds(10, 24, 406, 48), rows);
        // Every button except the splits gets its own bitmap picture.
        for (int i = 0; i < mainBar->Buttons().Count(); ++i)
            if (mainBar->Buttons().GetItem(i)->ToolStyle() != Kv_Split)
                mainBar->Buttons().GetItem(i)->SetGlphy(BitmapPicture());
    }

    // A page's bar: 32 high, image-list pictures left of the captions.
    void BuildPageBar()
    {
        // The widths add up to 458, within 530, so all eight buttons show and there is no mark.
        // Button 2 is down, button 3 is disabled, button 4 only drops, button 5 is split, and
        // button 7 asks for image 99.
        pageBar = AddBar(Bounds(10, 80, 530, 32), {{"刷新", Kv_Normal, 70, 0},
                                                   {"", Kv_Split, 4},
                                                   {"添加", Kv_Normal, 70, 1, true},
                                                   {"删除", Kv_Normal, 70, 0, false, false},
                                                   {"撰写", Kv_MenuOnly, 85, 0},
                                                   {"回复", Kv_MenuTool, 85, 1},
                                                   {"", Kv_Split, 4},
                                                   {"导出", Kv_Normal, 70, 99}});
        pageBar->SetImageList(&images);
        pageBar->SetShowBtnCaption(true);
        pageBar->SetGlyLayout(Kv_LayLeft);
    }

    // The compose window's bar: 50 high, PNG pictures above the captions.
    void BuildComposeBar()
    {
        // Buttons 0 and 1 sit at 0 and 70 and the split at 140..143, so the down button 3 starts
        // at 144. Buttons 0, 1 and 3 get a PNG picture of their own.
        composeBar = AddBar(Bounds(10, 120, 300, 50), {{"发送", Kv_Normal, 70},
                                                        {"保存", Kv_Normal, 70, 0, false, false},
                                                        {"", Kv_Split, 4},
                                                        {"附件", Kv_Normal, 70, 0, true}});
        for (int i : {0, 1, 3})
            composeBar->Buttons().GetItem(i)->SetGlphy(PngPicture());
        composeBar->SetShowBtnCaption(true);
    }

    // A format bar: 26 high, small pictures, toggles down; too narrow for all.
    void BuildFormatBar()
    {
        // The widths add up to 181, more than 170. Buttons 0..6 end at 23, 46, 69, 73, 108, 112
        // and 135, so button 6 is the last one shown, the mark takes 135..149, and buttons 7 and 8
        // go to the more menu.
        formatBar = AddBar(Bounds(10, 180, 170, 26), {{"粗体", Kv_Normal, 23, 0, true},
                                                      {"斜体", Kv_Normal, 23, 1},
                                                      {"下划线", Kv_Normal, 23, 0, true},
                                                      {"", Kv_Split, 4},
                                                      {"格式", Kv_MenuOnly, 35, 1},
                                                      {"", Kv_Split, 4},
                                                      {"左对齐", Kv_Normal, 23, 0},
                                                      {"居中", Kv_Normal, 23, 1},
                                                      {"右对齐", Kv_Normal, 23, 0}});
        formatBar->SetImageList(&images);
    }

    void Shoot(const QString& name)
    {
        // Events are pumped before each shot, so the latest hover or press is painted.
        kvtest::Pump(10);
        shot = kvtest::RenderToPng(form, name);
    }
    TColor At(TControl* control, int x, int y) const
    {
        const QPoint p = form->mapFromGlobal(control->ClientToScreen(TPoint(x, y)));
        return ColorFromRgb(shot.pixel(p));
    }
    static bool Opaque(const TKvControlSkinManager* image, int x, int y)
    {
        // Bitmap skins count every pixel as opaque, so here a bitmap cut is compared in full with
        // no colour key; only a PNG skips pixels, by alpha.
        return !image->IsPng() || image->Png().Alpha(x, y) == 255;
    }
    // A cut drawn 1:1: every opaque pixel of the source at its place.
    void ExpectCut(TControl* control, const TKvControlSkinManager* image, const TRect& source, TPoint dest,
                   const char* what)
    {
        int compared = 0;
        for (int y = source.Top; y < source.Bottom; ++y)
            for (int x = source.Left; x < source.Right; ++x) {
                if (!Opaque(image, x, y))
                    continue;
                EXPECT_EQ(At(control, dest.x() + x - source.Left, dest.y() + y - source.Top), image->GetPixel(x, y))
                    << what << " at source " << x << "," << y;
                ++compared;
            }
        EXPECT_GT(compared, 0) << what;
    }
    // A cut of a 39-row look drawn 1:1 across and stretched down into Dest: in each column the first row, a row of
    // the flat middle (rows 6 .. 28 of a look are alike; left out where a picture, arrow or text lies over it) and
    // the last row.
    void ExpectStretchedDown(TControl* control, const TKvControlSkinManager* image, const TRect& source,
                             const TRect& dest, const char* what, bool middle)
    {
        // The look is drawn 1:1 across, so the source and destination widths must match before
        // columns are paired.
        ASSERT_EQ(source.Width(), dest.Width()) << what;
        int compared = 0;
        for (int x = 0; x < source.Width(); ++x) {
            // For a 32-high dest at Top 0, the pairs are (source.Top, 0), (source.Top + 15, 16)
            // and (source.Bottom - 1, 31).
            const std::pair<int, int> rows[3] = {{source.Top, dest.Top},
                                                 {source.Top + 15, dest.Top + dest.Height() / 2},
                                                 {source.Bottom - 1, dest.Bottom - 1}};
            for (const auto& [sy, dy] : rows) {
                if (!Opaque(image, source.Left + x, sy) || (!middle && dy == rows[1].second))
                    continue;
                EXPECT_EQ(At(control, dest.Left + x, dy), image->GetPixel(source.Left + x, sy))
                    << what << " at source " << source.Left + x << "," << sy;
                ++compared;
            }
        }
        EXPECT_GT(compared, 0) << what;
    }
    void ExpectSlices(TControl* control, const std::vector<TKvToolSlice>& slices, std::initializer_list<int> which,
                      const char* what, bool middle = true)
    {
        // Every slice is checked against the ToolBtn image, using the slice's own source and dest.
        for (int i : which)
            ExpectStretchedDown(control, ToolBtn(), slices[size_t(i)].source, slices[size_t(i)].dest, what, middle);
    }
    // Where a button's picture went, as the bar places it.
    TRect PictureRect(TKvToolBar* bar, int index, int size) const
    {
        const TKvToolButton* button = bar->Buttons().GetItem(index);
        // The caption is measured on a 1 x 1 bitmap using the bar's font, so the placement matches
        // the text size the bar lays out with.
        TBitmap measure(1, 1);
        measure.Canvas().Font = bar->Font();
        const QSize text = measure.Canvas().TextExtent(button->Caption());
        // Drop-down styles are passed on as such to ToolButtonPlaces(), together with the bar's
        // caption and layout settings; only the picture's rect is kept.
        const bool drop = button->ToolStyle() == Kv_MenuOnly || button->ToolStyle() == Kv_MenuTool;
        return ToolButtonPlaces(button->ButtonRect, drop, bar->ShowBtnCaption(), bar->GlyLayout(), size, size,
                                text.width(), text.height())
            .glyph;
    }
    TPoint Centre(TKvToolBar* bar, int index) const
    {
        const TRect r = bar->Buttons().GetItem(index)->ButtonRect;
        // An integer midpoint: for a 0..70 x 0..32 button, this is (35, 16).
        return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    void Hover(TKvToolBar* bar, const TPoint& p)
    {
        // The first move goes one pixel to the left, so the second always lands as a change of
        // position onto the target.
        kvtest::MouseMove(bar, p - TPoint(1, 0));
        kvtest::MouseMove(bar, p);
    }
    static const TKvControlSkinManager* ToolBtn() { return SkinManagers->FindSkinManager("ToolBtn"); }

    TImageList images{16, 16};
    TFormBase2* form = nullptr;
    KvFormClient* client = nullptr;
    TKvMenu* dropMenu = nullptr;
    TKvToolBar *mainBar = nullptr, *pageBar = nullptr, *composeBar = nullptr, *formatBar = nullptr;
    QImage shot;
};

TEST_F(ToolBarWindow, LaysTheBarsOut)
{
    // See BuildMainBar and BuildFormatBar for the sums behind these: each mark is 15 wide,
    // 344..359 on the main bar and 135..150 on the format bar, and a page bar that fits gets an
    // empty mark.
    EXPECT_EQ(mainBar->LastShown(), 8);
    EXPECT_EQ(mainBar->MoreRect(), Rect(344, 0, 359, 46));
    EXPECT_EQ(pageBar->LastShown(), 7);
    EXPECT_TRUE(pageBar->MoreRect().IsEmpty());
    EXPECT_EQ(formatBar->LastShown(), 6);
    EXPECT_EQ(formatBar->MoreRect(), Rect(135, 0, 150, 24));
}

TEST_F(ToolBarWindow, DownButtonsShowThePressedLook)
{
    Shoot("toolbar-window");
    const TKvControlSkinManager* tool = ToolBtn();
    ASSERT_NE(tool, nullptr);
    // Higher than 39: the nine pieces of the look c = 39, r = 0, corners 1:1 in (0, 0, 48, 46).
    ExpectCut(mainBar, tool, Rect(39, 0, 46, 6), TPoint(0, 0), "down button's top-left piece");
    ExpectCut(mainBar, tool, Rect(71, 0, 78, 6), TPoint(41, 0), "down button's top-right piece");
    ExpectCut(mainBar, tool, Rect(39, 29, 46, 39), TPoint(0, 36), "down button's bottom-left piece");
    ExpectCut(mainBar, tool, Rect(71, 29, 78, 39), TPoint(41, 36), "down button's bottom-right piece");
    ExpectCut(composeBar, tool, Rect(39, 0, 46, 6), TPoint(144, 0), "down compose button's top-left piece");
    // 39 high or less: three slices of rows 0 .. 39 stretched down.
    const TRect added = pageBar->Buttons().GetItem(2)->ButtonRect;
    // On the 32-high page bar, slices 0 and 2 of the down look are checked for button 2. On the
    // 26-high format bar, the middle row is left out, since its small picture lies over it.
    ExpectSlices(pageBar, ToolButtonSlices(Kv_Normal, true, added, 32), {0, 2}, "down page button");
    const TRect bold = formatBar->Buttons().GetItem(0)->ButtonRect;
    ExpectSlices(formatBar, ToolButtonSlices(Kv_Normal, true, bold, 26), {0, 2}, "down format button", false);
}

TEST_F(ToolBarWindow, ButtonsAwayFromThePointerShowOnlyTheirPictures)
{
    Shoot("toolbar-window");
    // Between the pictures of plain buttons the client area shows through.
    const TColor ground = At(client, 5, 60);
    // (50, 2) and (95, 44) lie in button 1 (48..95), outside its centred picture.
    EXPECT_EQ(At(mainBar, 50, 2), ground);
    EXPECT_EQ(At(mainBar, 95, 44), ground);
    // Pictures centred in the button, their magenta ground left out.
    EXPECT_EQ(At(mainBar, 48 + 24, 23), ColorFromRgb(kYellow));
    EXPECT_EQ(At(mainBar, 48 + 10, 9), ground);
}

TEST_F(ToolBarWindow, SeparatorsAreAFrameLineAndAWhiteLine)
{
    Shoot("toolbar-window");
    const TColor frame = SkinManagers->GetFrameColor();
    // The first split spans 144..147, with the frame line at 145 and the white line at 146. The
    // button is 46 high, so the line stops at 46 - 3 = 43.
    for (int y : {3, 20, 42}) {
        EXPECT_EQ(At(mainBar, 145, y), frame) << y;
        EXPECT_EQ(At(mainBar, 146, y), RGB(255, 255, 255)) << y;
    }
    EXPECT_NE(At(mainBar, 145, 43), frame) << "the line ends 3 pixels above the button's bottom";
    // On the page bar, the split at 70..73 puts the frame line at 71 and the white line at 72.
    EXPECT_EQ(At(pageBar, 71, 3), frame);
    EXPECT_EQ(At(pageBar, 72, 26), RGB(255, 255, 255));
}

TEST_F(ToolBarWindow, TheBottomLineComesFromMenu)
{
    Shoot("toolbar-window");
    const TKvControlSkinManager* menu = SkinManagers->FindSkinManager("Menu");
    ASSERT_NE(menu, nullptr);
    const int h = menu->GetHeight();
    for (TKvToolBar* bar : {mainBar, pageBar, formatBar}) {
        const int height = bar->Height();
        for (int x : {0, 5, 100, bar->Width() - 1}) {
            // Menu columns 0..5 are drawn 1:1 and every later column, including the bar's last
            // one, takes column 6.
            const int source = x < 6 ? x : 6;
            EXPECT_EQ(At(bar, x, height - 2), menu->GetPixel(source, h - 2)) << x;
            EXPECT_EQ(At(bar, x, height - 1), menu->GetPixel(source, h - 1)) << x;
        }
    }
}

TEST_F(ToolBarWindow, DropDownsShowTheArrowInTheirDropPart)
{
    Shoot("toolbar-window");
    TBitmap arrow;
    ASSERT_TRUE(arrow.LoadFromResourceName(HInstance, "Arrow"));
    // The arrow's transparent colour marks pixels to skip; rows 4..7, columns 0..6 of the resource
    // are the part checked.
    const TColor key = arrow.TransparentColor();
    for (int index : {4, 5}) {
        const TRect b = pageBar->Buttons().GetItem(index)->ButtonRect;
        // The arrow goes 4 pixels into the last 15 columns of the button and is centred
        // vertically: (32 - 4) / 2 = 14 on the page bar.
        const TPoint at(b.Right - 15 + 4, (b.Height() - 4) / 2);
        int compared = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x)
                if (arrow.Pixel(x, 4 + y) != key) {
                    EXPECT_EQ(At(pageBar, at.x() + x, at.y() + y), arrow.Pixel(x, 4 + y)) << index;
                    ++compared;
                }
        // Exactly 16 non-key pixels are expected in that 7 x 4 block.
        EXPECT_EQ(compared, 16) << index;
    }
}

TEST_F(ToolBarWindow, PicturesComeFromTheImageListAndGoGreyWhenDisabled)
{
    Shoot("toolbar-window");
    // The picture rect is recomputed as the bar places it. In a 16 picture, (8, 8) lies in the
    // yellow 6..9 and (3, 3) in the blue 2..13.
    const TRect refresh = PictureRect(pageBar, 0, 16);
    EXPECT_EQ(refresh.Width(), 16);
    EXPECT_EQ(At(pageBar, refresh.Left + 8, refresh.Top + 8), ColorFromRgb(kYellow));
    EXPECT_EQ(At(pageBar, refresh.Left + 3, refresh.Top + 3), RGB(30, 90, 200));
    const TRect removed = PictureRect(pageBar, 3, 16);
    // Button 3 is disabled, so the same points must hold the greyed colours.
    EXPECT_EQ(At(pageBar, removed.Left + 8, removed.Top + 8), Grey(kYellow));
    EXPECT_EQ(At(pageBar, removed.Left + 3, removed.Top + 3), Grey(qRgb(30, 90, 200)));
    // A PNG of its own goes grey too.
    const TRect send = PictureRect(composeBar, 0, 32), save = PictureRect(composeBar, 1, 32);
    // Composing buttons 0 and 1 use 32 PNG pictures; (16, 16) is in the yellow centre, and only
    // the disabled button 1 goes grey.
    EXPECT_EQ(At(composeBar, send.Left + 16, send.Top + 16), ColorFromRgb(kYellow));
    EXPECT_EQ(At(composeBar, save.Left + 16, save.Top + 16), Grey(kYellow));
}

TEST_F(ToolBarWindow, TheHotButtonShowsTheHotLook)
{
    const TKvControlSkinManager* tool = ToolBtn();
    Hover(mainBar, Centre(mainBar, 2));
    Shoot("toolbar-window-hot");
    // Button 2 starts at x 96. The hot look is in source column 0, with its bottom-right piece at
    // (96 + 41, 36).
    ExpectCut(mainBar, tool, Rect(0, 0, 7, 6), TPoint(96, 0), "hot button's top-left piece");
    ExpectCut(mainBar, tool, Rect(32, 29, 39, 39), TPoint(96 + 41, 36), "hot button's bottom-right piece");
    Hover(pageBar, Centre(pageBar, 0));
    Shoot("toolbar-window-hot-low");
    // The hot look of the 32-high page button is checked through its slices, not through corner
    // pieces.
    ExpectSlices(pageBar, ToolButtonSlices(Kv_Normal, false, pageBar->Buttons().GetItem(0)->ButtonRect, 32), {0, 2},
                 "hot page button");
}

TEST_F(ToolBarWindow, APressedButtonShowsThePressedLook)
{
    const TPoint p = Centre(pageBar, 0);
    Hover(pageBar, p);
    // The pressed look is read while the button is still held; it is released afterwards.
    kvtest::MousePress(pageBar, p);
    Shoot("toolbar-window-pressed");
    ExpectSlices(pageBar, ToolButtonSlices(Kv_Normal, true, pageBar->Buttons().GetItem(0)->ButtonRect, 32), {0, 2},
                 "pressed page button");
    kvtest::MouseRelease(pageBar, p);
}

TEST_F(ToolBarWindow, ASplitButtonLooksHotAndPressedInItsOwnCuts)
{
    const TRect b = pageBar->Buttons().GetItem(5)->ButtonRect;
    // (b.Left + 20, 15) is in the main part, away from the drop part at the right end. Slice 0 is
    // the main part and slice 2 the drop part, whose middle row is left out because the arrow lies
    // over it.
    Hover(pageBar, TPoint(b.Left + 20, 15));
    Shoot("toolbar-window-split-hot");
    ExpectSlices(pageBar, ToolButtonSlices(Kv_MenuTool, false, b, 32), {0}, "hot split button");
    ExpectSlices(pageBar, ToolButtonSlices(Kv_MenuTool, false, b, 32), {2}, "hot split button: drop part", false);
    kvtest::MousePress(pageBar, TPoint(b.Left + 20, 15));
    Shoot("toolbar-window-split-pressed");
    ExpectSlices(pageBar, ToolButtonSlices(Kv_MenuTool, true, b, 32), {0}, "pressed split button");
    ExpectSlices(pageBar, ToolButtonSlices(Kv_MenuTool, true, b, 32), {2}, "pressed split button: drop part", false);
    kvtest::MouseRelease(pageBar, TPoint(b.Left + 20, 15));
    // Its menu drops from the drop part; the button keeps its look while it is open.
    Hover(pageBar, TPoint(b.Right - 7, 15));
    kvtest::MousePress(pageBar, TPoint(b.Right - 7, 15));
    kvtest::MouseRelease(pageBar, TPoint(b.Right - 7, 15));
    ASSERT_NE(dropMenu->RootWindow(), nullptr);
    Shoot("toolbar-window-split-dropped");
    kvtest::RenderToPng(dropMenu->RootWindow(), "toolbar-window-split-menu");
    // While the menu is open, the button is expected in its hot slices (pressed set to false), not
    // its pressed ones.
    ExpectSlices(pageBar, ToolButtonSlices(Kv_MenuTool, false, b, 32), {0}, "split button, menu open");
    ExpectSlices(pageBar, ToolButtonSlices(Kv_MenuTool, false, b, 32), {2}, "split button, menu open: drop part", false);
}

TEST_F(ToolBarWindow, TheMarkLightsAndDropsTheHiddenButtons)
{
    const TRect mark = mainBar->MoreRect();
    // mark.Left + 7 is roughly the middle of the 15-wide mark; the mark is checked through its two
    // slices with the middle row left out.
    Hover(mainBar, TPoint(mark.Left + 7, 20));
    Shoot("toolbar-window-mark-hot");
    ExpectSlices(mainBar, MoreMarkSlices(mark, false), {0, 1}, "hot mark", false);
    const TRect formatMark = formatBar->MoreRect();
    Hover(formatBar, TPoint(formatMark.Left + 7, 12));
    kvtest::MousePress(formatBar, TPoint(formatMark.Left + 7, 12));
    Shoot("toolbar-window-mark-pressed");
    ExpectSlices(formatBar, MoreMarkSlices(formatMark, true), {0, 1}, "pressed mark", false);
    ASSERT_NE(formatBar->MoreMenu(), nullptr);
    TKvMenuPopWindow* root = formatBar->MoreMenu()->RootWindow();
    ASSERT_NE(root, nullptr);
    std::vector<QString> listed;
    for (const TKvMenuItem* item : formatBar->MoreMenu()->Items()->VisibleItems())
        listed.push_back(item->Caption());
    // The more menu lists exactly the two buttons past LastShown(), 7 and 8, in bar order.
    EXPECT_EQ(listed, (std::vector<QString>{"居中", "右对齐"}));
    kvtest::RenderToPng(root, "toolbar-window-more-menu");
    kvtest::MouseRelease(formatBar, TPoint(formatMark.Left + 7, 12));
    // While its menu is open the mark keeps the pressed look.
    Shoot("toolbar-window-mark-dropped");
    ExpectSlices(formatBar, MoreMarkSlices(formatMark, true), {0, 1}, "mark with its menu open", false);
    // The test closes the more menu itself; TearDown closes only the drop menu.
    formatBar->MoreMenu()->CloseMenu();
}

} // namespace
