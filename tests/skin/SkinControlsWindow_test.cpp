// A window on TFormBase2 with every scroll bar, check box, radio button, label, progress bar, speed button and
// status bar look, rendered to PNG and compared with the cuts of the skin images.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "FrmBase2.h"
#include "KvCommonFuncs.h"
#include "KvLabel.h"
#include "KvLessScrollBar.h"
#include "KvProgressBar.h"
#include "KvRadioButton.h"
#include "KvSpeedButton.h"
#include "KvStatusBar.h"
#include "Resources.h"

namespace {

// A square picture: a blue square with a yellow centre on magenta (its transparent colour, the lower-left pixel).
QImage PictureImage(int size = 32)
{
    // The ground is filled first, so every pixel outside the drawn square stays magenta; with the
    // default size of 32, border is 4 and inner is 12, which gives a blue square over columns and
    // rows 4..27 and a yellow centre over 12..19.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    const int border = size / 8, inner = size * 3 / 8;
    for (int y = border; y < size - border; ++y)
        for (int x = border; x < size - border; ++x) {
            // The centre test uses half-open bounds, so a 32 picture gets a yellow block 8 pixels
            // wide (12..19), with the same margin of 12 on each side.
            const bool centre = x >= inner && x < size - inner && y >= inner && y < size - inner;
            image.setPixel(x, y, centre ? qRgb(240, 200, 0) : qRgb(30, 90, 200));
        }
    return image;
}

// Wraps the picture in a bitmap with transparency turned on, so its magenta ground is keyed out;
// the bitmap's ownership moves into the returned picture.
TPicture BitmapPicture(int size = 32)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->AssignImage(PictureImage(size));
    bitmap->SetTransparent(true);
    TPicture picture;
    picture.SetGraphic(std::move(bitmap));
    return picture;
}

// Builds the same picture as a PNG whose magenta pixels become fully transparent, so alpha masks
// the same ground that the colour key masks on the bitmap. The loops use a fixed 32, which matches
// the default size of PictureImage().
TPicture PngPicture()
{
    auto png = std::make_unique<TPngImage>();
    QImage image = PictureImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (image.pixel(x, y) == qRgb(255, 0, 255))
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    png->Image() = image;
    TPicture picture;
    picture.SetGraphic(std::move(png));
    return picture;
}

// Each test gets a freshly built window holding every control, shown and active, with the pointer
// parked away from them. Tests call Shoot() before At() or ExpectCut(), because both read the
// stored shot.
class SkinControlsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form has no owner and is deleted in TearDown; every control is created with the form
        // as its owner and with the client area as its parent.
        form = Create<TFormBase2>(nullptr);
        form->SetBounds(40, 40, 723, 470);
        form->SetCaption("Skinned controls");
        // All controls are parented to the client area, so their Bounds() are in client
        // coordinates.
        client = form->KvFormClient1;
        BuildScrollBars();
        BuildChecks();
        BuildLabels();
        BuildProgressBars();
        BuildButtons();
        BuildStatusBar();
        form->Show();
        form->activateWindow();
        // A fatal failure here stops the set-up, so the test body does not run against a window
        // that never became active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs()));
        // Parks the pointer at a client point that no control covers (the last progress bar ends
        // just before x 700), so no control starts in its hot look.
        kvtest::MouseMove(client, TPoint(700, 200));
        kvtest::Pump(20);
    }
    void TearDown() override { delete form; }

    template <class T>
    T* Add(const TRect& bounds, const QString& caption = {})
    {
        // The form is passed as the owner; the caption is set only when one is given, so
        // caption-less controls such as the split labels keep their default; the parent is set
        // last.
        T* control = new T(form);
        control->SetBoundsRect(bounds);
        if (!caption.isEmpty())
            control->SetCaption(caption);
        control->SetParent(client);
        return control;
    }

    void BuildScrollBars()
    {
        // barNoPage and barHot both sit at position 50 with no page. Only barHot is hovered and
        // pressed in the tests, so barNoPage keeps the plain look.
        barNoPage = Add<TKvLessScrollBar>(Bounds(10, 24, 200, 16));
        barNoPage->SetPosition(50);
        barPage = Add<TKvLessScrollBar>(Bounds(10, 46, 200, 16));
        // Per the test's comment, this bar has a page of ten at position 45; its thumb is read
        // back through Layout() rather than computed here.
        barPage->SetParams(0, 99, 45, 10);
        barHot = Add<TKvLessScrollBar>(Bounds(10, 68, 200, 16));
        barHot->SetPosition(50);
        // The vertical bar is 16 wide and 150 high, so its arrow towards Max starts at 150 - 16 =
        // 134.
        barVertical = Add<TKvLessScrollBar>(Bounds(220, 24, 16, 150));
        barVertical->SetKind(sbVertical);
        barVertical->SetParams(0, 100, 30, 20);
    }

    void BuildChecks()
    {
        unchecked = Add<TKvCheckBox>(Bounds(250, 24, 120, 17), "Unchecked");
        checked = Add<TKvCheckBox>(Bounds(250, 44, 120, 17), "Checked");
        checked->SetChecked(true);
        checkedRight = Add<TKvCheckBox>(Bounds(250, 64, 120, 17), "On the right");
        // checkedRight puts the box at the right edge; the test expects it at x 120 - 16 = 104.
        checkedRight->SetLayout(Kv_LayRight);
        checkedRight->SetChecked(true);
        auto* disabled = Add<TKvCheckBox>(Bounds(250, 84, 120, 17), "Disabled");
        disabled->SetChecked(true);
        disabled->SetEnabled(false);
        Add<TKvCheckBox>(Bounds(250, 104, 120, 17), "Top draws nothing")->SetLayout(Kv_LayTop);
        // This check box is twice the usual height (34), which leaves room for the long caption to
        // wrap.
        Add<TKvCheckBox>(Bounds(250, 124, 120, 34), "A caption that wraps onto a second line");
        radioOn = Add<TKvRadioButton>(Bounds(380, 24, 120, 15), "Radio on");
        radioOff = Add<TKvRadioButton>(Bounds(380, 44, 120, 15), "Radio off");
        // radioOn is checked after radioOff exists, and radioOff is expected to show the unchecked
        // cell.
        radioOn->SetChecked(true);
        Add<TKvRadioButton>(Bounds(380, 64, 120, 15), "Radio right")->SetLayout(Kv_LayRight);
        Add<TKvRadioButton>(Bounds(380, 84, 120, 15), "Radio disabled")->SetEnabled(false);
    }

    void BuildLabels()
    {
        Add<TKvLabel>(Bounds(510, 24, 190, 17), "Plain label");
        Add<TKvLabel>(Bounds(510, 44, 190, 17), "Link label")->SetLbStyle(Kv_Link);
        Add<TKvLabel>(Bounds(510, 64, 190, 17), "Right aligned")->SetAlignment(taRightJustify);
        Add<TKvLabel>(Bounds(510, 84, 190, 17), "Disabled label")->SetEnabled(false);
        auto* wrapped = Add<TKvLabel>(Bounds(510, 104, 150, 30), "A label whose text wraps like an edit control");
        wrapped->SetWordWap(true);
        // These two labels have no caption and only a split style: one is horizontal and 17 high,
        // the other vertical and 17 wide at the right edge.
        Add<TKvLabel>(Bounds(510, 140, 190, 17))->SetLbStyle(Kv_HSplit);
        Add<TKvLabel>(Bounds(705, 24, 17, 130))->SetLbStyle(Kv_VSplit);
    }

    void BuildProgressBars()
    {
        // The four styles are stacked 20 pixels apart at y 190, 210, 230 and 250, each at position
        // 50 with its caption shown.
        const TProgressStyle styles[4] = {Prs_Normal, Prs_HSV, Prs_WarIII, prs_Glass};
        for (int i = 0; i < 4; ++i) {
            auto* bar = Add<TKvProgressBar>(Bounds(10, 190 + 20 * i, 241, 13));
            bar->SetProgressStyle(styles[i]);
            bar->SetPosition(50);
            bar->SetShowPositionCaption(true);
        }
        // glassHalf is the one glass bar kept in a field, because
        // ProgressBarsDrawOverTheClientArea reads its pixels.
        glassHalf = Add<TKvProgressBar>(Bounds(270, 190, 241, 13));
        glassHalf->SetProgressStyle(prs_Glass);
        glassHalf->SetPosition(50);
        // positions[i] and more[i] pair up by index, giving a glass bar at 2, a glass bar at 100
        // and a normal bar at 0, at y 210, 230 and 250.
        const int positions[3] = {2, 100, 0};
        const TProgressStyle more[3] = {prs_Glass, prs_Glass, Prs_Normal};
        for (int i = 0; i < 3; ++i) {
            auto* bar = Add<TKvProgressBar>(Bounds(270, 210 + 20 * i, 241, 13));
            bar->SetProgressStyle(more[i]);
            bar->SetPosition(positions[i]);
        }
        Add<TKvProgressBar>(Bounds(520, 190, 180, 13))->SetPosition(100);
    }

    void BuildButtons()
    {
        // The framed buttons are 70 x 21 and spaced 80 apart, so the right edge of each starts at
        // 70 - 6 = 64.
        buttonNormal = Add<TKvSpeedButton>(Bounds(10, 280, 70, 21), "Normal");
        buttonDown = Add<TKvSpeedButton>(Bounds(90, 280, 70, 21), "Down");
        buttonDown->SetDown(true);
        Add<TKvSpeedButton>(Bounds(170, 280, 70, 21), "Disabled")->SetEnabled(false);
        buttonFlat = Add<TKvSpeedButton>(Bounds(250, 280, 70, 21), "Flat");
        buttonFlat->SetFlat(true);
        auto* flatDown = Add<TKvSpeedButton>(Bounds(330, 280, 70, 21), "Flat down");
        flatDown->SetFlat(true);
        flatDown->SetDown(true);
        toolNormal = Add<TKvSpeedButton>(Bounds(410, 280, 80, 40), "Tool");
        toolNormal->SetToolBarBtnStyle(true);
        toolDown = Add<TKvSpeedButton>(Bounds(500, 280, 80, 40), "Tool down");
        toolDown->SetToolBarBtnStyle(true);
        toolDown->SetDown(true);
        // Pictures beside the caption on framed buttons, above and below it on tool-bar looks (which stretch).
        const TKvLayout layouts[4] = {Kv_LayLeft, Kv_LayRight, Kv_LayTop, Kv_LayBottom};
        // The first two places are framed 110 x 21 buttons with 16-pixel pictures; the last two
        // are 70 x 60 tool-bar buttons with 32-pixel pictures, since i < 2 picks both the size and
        // the style.
        const TRect places[4] = {Bounds(10, 340, 110, 21), Bounds(130, 340, 110, 21), Bounds(250, 330, 70, 60),
                                 Bounds(330, 330, 70, 60)};
        for (int i = 0; i < 4; ++i) {
            auto* b = Add<TKvSpeedButton>(places[i], "Picture");
            b->SetGlphy(BitmapPicture(i < 2 ? 16 : 32));
            b->SetGlyLayout(layouts[i]);
            b->SetToolBarBtnStyle(i >= 2);
        }
        // Both grey buttons are flat, disabled and 70 x 60 with a 32 picture, one as a bitmap and
        // one as a PNG, so DisabledPicturesAreGrey can run the same check on each.
        greyBitmap = Add<TKvSpeedButton>(Bounds(410, 330, 70, 60), "Grey");
        greyBitmap->SetGlphy(BitmapPicture());
        greyBitmap->SetFlat(true);
        greyBitmap->SetEnabled(false);
        greyPng = Add<TKvSpeedButton>(Bounds(490, 330, 70, 60), "Grey png");
        greyPng->SetGlphy(PngPicture());
        greyPng->SetFlat(true);
        greyPng->SetEnabled(false);
        auto* png = Add<TKvSpeedButton>(Bounds(570, 330, 70, 60), "Png");
        png->SetGlphy(PngPicture());
        png->SetFlat(true);
    }

    void BuildStatusBar()
    {
        // The status bar is made directly rather than through Add(), so no bounds are set; its
        // width of 719 comes from the bar itself. Its panels are 200, 200 and 50 wide.
        status = new TKvStatusBar(form);
        status->SetParent(client);
        const char* texts[3] = {"Ready", "Right aligned", "Centred"};
        const TAlignment alignments[3] = {taLeftJustify, taRightJustify, taCenter};
        for (int i = 0; i < 3; ++i) {
            TKvStatusPanel* panel = status->CreatePanel();
            panel->SetWidth(i < 2 ? 200 : 50);
            panel->SetText(texts[i]);
            panel->SetAlignment(alignments[i]);
        }
    }

    // The window's picture and its pixels in a control's client coordinates.
    void Shoot(const QString& name) { shot = kvtest::RenderToPng(form, name); }
    // Maps a client point of the control to the screen and then into the form, the coordinate
    // space of the shot. The shot is empty until Shoot() runs.
    TColor At(TControl* control, int x, int y) const
    {
        const QPoint p = form->mapFromGlobal(control->ClientToScreen(TPoint(x, y)));
        return ColorFromRgb(shot.pixel(p));
    }
    // Compares the opaque pixels of a source rectangle of an image with the control's pixels at Dest (1:1).
    int ExpectCut(TControl* control, const TKvControlSkinManager* image, const TRect& source, TPoint dest,
                  const char* what)
    {
        // For a bitmap skin, the colour at (0, 0) is the key and pixels of that colour are
        // skipped; for a PNG, the key is clNone and every pixel that is not fully opaque is
        // skipped. For example, with source Rect(0, 32, 16, 48) and dest (184, 0), source pixel
        // (3, 40) is compared with control pixel (187, 8).
        int compared = 0;
        const TColor key = image->IsPng() ? clNone : image->GetPixel(0, 0);
        for (int y = source.Top; y < source.Bottom; ++y)
            for (int x = source.Left; x < source.Right; ++x) {
                if (image->IsPng() ? image->Png().Alpha(x, y) != 255 : image->GetPixel(x, y) == key)
                    continue;
                EXPECT_EQ(At(control, dest.x() + x - source.Left, dest.y() + y - source.Top), image->GetPixel(x, y))
                    << what << " at source " << x << "," << y;
                ++compared;
            }
        // Fails when every pixel of the cut was skipped, so a cut that falls wholly on the key
        // colour cannot pass without comparing anything.
        EXPECT_GT(compared, 0) << what;
        return compared;
    }
    // Looks the skin image up by name. The result may be null, so tests that use it first assert
    // that it is not.
    const TKvControlSkinManager* Skin(const char* name) const { return SkinManagers->FindSkinManager(name); }

    TFormBase2* form = nullptr;
    KvFormClient* client = nullptr;
    QImage shot;
    TKvLessScrollBar *barNoPage = nullptr, *barPage = nullptr, *barHot = nullptr, *barVertical = nullptr;
    TKvCheckBox *unchecked = nullptr, *checked = nullptr, *checkedRight = nullptr;
    TKvRadioButton *radioOn = nullptr, *radioOff = nullptr;
    TKvProgressBar* glassHalf = nullptr;
    TKvSpeedButton *buttonNormal = nullptr, *buttonDown = nullptr, *buttonFlat = nullptr;
    TKvSpeedButton *toolNormal = nullptr, *toolDown = nullptr, *greyBitmap = nullptr, *greyPng = nullptr;
    TKvStatusBar* status = nullptr;
};

TEST_F(SkinControlsWindow, ScrollBarsShowTheirCells)
{
    Shoot("skin-controls");
    const TKvControlSkinManager* image = Skin("ScrollBar");
    ASSERT_NE(image, nullptr);
    // Cells are 16 square: the left column holds the normal cells, with the Min arrow in rows
    // 0..15, the thumb in rows 16..31 and the Max arrow in rows 32..47. The Max arrow sits at 200
    // - 16 = 184.
    ExpectCut(barNoPage, image, Rect(0, 0, 16, 16), TPoint(0, 0), "arrow towards Min");
    ExpectCut(barNoPage, image, Rect(0, 32, 16, 48), TPoint(184, 0), "arrow towards Max");
    // The thumb's caps are 3 wide: the left cap lands at 92 and the right cap at 105, so the thumb
    // spans 92..107, and its middle column 3 is sampled at 100.
    ExpectCut(barNoPage, image, Rect(0, 16, 3, 32), TPoint(92, 0), "thumb's left cap");
    ExpectCut(barNoPage, image, Rect(13, 16, 16, 32), TPoint(105, 0), "thumb's right cap");
    ExpectCut(barNoPage, image, Rect(3, 16, 4, 32), TPoint(100, 0), "thumb's middle");
    // The page of ten: thumb 17 long, drawn from 16 pixels at position 45.
    const TRect thumb = barPage->Layout().thumb;
    EXPECT_EQ(thumb.Width(), 16);
    // The right cap goes 3 pixels in from the thumb's Right, because the caps are 3 wide.
    ExpectCut(barPage, image, Rect(13, 16, 16, 32), TPoint(thumb.Right - 3, 0), "paged thumb's right cap");
    // The track from "ScrollBarBgH", stretched across.
    TBitmap track;
    track.LoadFromResourceName(HInstance, "ScrollBarBgH");
    // Column 50 of the bar is compared, row by row, with column 0 of the track resource.
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(At(barNoPage, 50, y), track.Pixel(0, y)) << y;
    // Vertical: the cells of the right half, the track from "ScrollBarBgV".
    ExpectCut(barVertical, image, Rect(48, 0, 64, 16), TPoint(0, 0), "vertical arrow towards Min");
    // The vertical cells come from source columns 48..63, and the Max arrow sits at 150 - 16 =
    // 134.
    ExpectCut(barVertical, image, Rect(48, 32, 64, 48), TPoint(0, 134), "vertical arrow towards Max");
    const TRect vthumb = barVertical->Layout().thumb;
    ExpectCut(barVertical, image, Rect(48, 16, 64, 19), TPoint(0, vthumb.Top), "vertical thumb's top cap");
    TBitmap vtrack;
    vtrack.LoadFromResourceName(HInstance, "ScrollBarBgV");
    // Row 20 of the vertical bar is compared, column by column, with row 0 of the track resource.
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(At(barVertical, x, 20), vtrack.Pixel(x, 0)) << x;
}

TEST_F(SkinControlsWindow, ScrollBarsLightAndPressTheirParts)
{
    const TKvControlSkinManager* image = Skin("ScrollBar");
    // (8, 8) lies inside the Min arrow. The hot cells sit 16 columns right of the normal ones and
    // the pressed cells 32 columns right, for both the arrow and the thumb's cap.
    kvtest::MouseMove(barHot, TPoint(8, 8));
    kvtest::Pump(10);
    Shoot("skin-controls-scrollbar-hot");
    ExpectCut(barHot, image, Rect(16, 0, 32, 16), TPoint(0, 0), "hot arrow");
    kvtest::MousePress(barHot, TPoint(8, 8));
    kvtest::Pump(10);
    Shoot("skin-controls-scrollbar-pressed");
    ExpectCut(barHot, image, Rect(32, 0, 48, 16), TPoint(0, 0), "pressed arrow");
    kvtest::MouseRelease(barHot, TPoint(8, 8));
    // The thumb is read only after the arrow is released, and the pointer is then put 8 pixels
    // inside its left edge.
    const TRect thumb = barHot->Layout().thumb;
    kvtest::MouseMove(barHot, TPoint(thumb.Left + 8, 8));
    kvtest::Pump(10);
    Shoot("skin-controls-scrollbar-hot-thumb");
    ExpectCut(barHot, image, Rect(16, 16, 19, 32), TPoint(thumb.Left, 0), "hot thumb");
    kvtest::MousePress(barHot, TPoint(thumb.Left + 8, 8));
    kvtest::Pump(10);
    Shoot("skin-controls-scrollbar-pressed-thumb");
    ExpectCut(barHot, image, Rect(32, 16, 35, 32), TPoint(thumb.Left, 0), "pressed thumb");
    kvtest::MouseRelease(barHot, TPoint(thumb.Left + 8, 8));
}

TEST_F(SkinControlsWindow, ChecksAndRadiosShowTheirCells)
{
    Shoot("skin-controls");
    const TKvControlSkinManager* image = Skin("CheckRadiobtn");
    ASSERT_NE(image, nullptr);
    // Radio cells are in rows 0..14 and check-box cells in rows 15..29, each 15 wide: checked in
    // column 0, unchecked in column 30 and hot unchecked in column 45. Boxes are drawn at (1, 1),
    // radios at (1, 0).
    ExpectCut(unchecked, image, Rect(30, 15, 45, 30), TPoint(1, 1), "unchecked box");
    ExpectCut(checked, image, Rect(0, 15, 15, 30), TPoint(1, 1), "checked box");
    ExpectCut(checkedRight, image, Rect(0, 15, 15, 30), TPoint(120 - 16, 1), "checked box on the right");
    ExpectCut(radioOn, image, Rect(0, 0, 15, 15), TPoint(1, 0), "checked radio");
    ExpectCut(radioOff, image, Rect(30, 0, 45, 15), TPoint(1, 0), "unchecked radio");
    // (60, 8) is over the caption rather than the box, and the box still takes its hot cell.
    kvtest::MouseMove(unchecked, TPoint(60, 8));
    kvtest::Pump(10);
    Shoot("skin-controls-check-hot");
    ExpectCut(unchecked, image, Rect(45, 15, 60, 30), TPoint(1, 1), "hot unchecked box");
}

TEST_F(SkinControlsWindow, ButtonsShowTheirEdgesAndLooks)
{
    Shoot("skin-controls");
    const TKvControlSkinManager* image = Skin("Button");
    ASSERT_NE(image, nullptr);
    // Normal: state column 0, edges 6 wide; Down: column 26.
    ExpectCut(buttonNormal, image, Rect(0, 0, 6, 21), TPoint(0, 0), "normal left edge");
    ExpectCut(buttonNormal, image, Rect(7, 0, 13, 21), TPoint(64, 0), "normal right edge");
    // Only the top 3 rows of the middle column are checked at x 30.
    ExpectCut(buttonNormal, image, Rect(6, 0, 7, 3), TPoint(30, 0), "normal middle");
    ExpectCut(buttonDown, image, Rect(26, 0, 32, 21), TPoint(0, 0), "down left edge");
    ExpectCut(buttonDown, image, Rect(33, 0, 39, 21), TPoint(64, 0), "down right edge");
    kvtest::MouseMove(buttonNormal, TPoint(35, 10));
    kvtest::Pump(10);
    Shoot("skin-controls-button-hot");
    ExpectCut(buttonNormal, image, Rect(13, 0, 19, 21), TPoint(0, 0), "hot left edge");
    // Tool-bar looks: the corner pieces are drawn 1:1.
    const TKvControlSkinManager* tool = Skin("ToolBtn");
    ASSERT_NE(tool, nullptr);
    ExpectCut(toolNormal, tool, Rect(0, 0, 7, 6), TPoint(0, 0), "tool button's top-left piece");
    // The bottom-right piece is 7 x 10, so on an 80 x 40 tool button it lands at (80 - 7, 40 - 10)
    // = (73, 30). The down look's pieces start at (39, 39) in the image.
    ExpectCut(toolNormal, tool, Rect(32, 29, 39, 39), TPoint(80 - 7, 40 - 10), "tool button's bottom-right piece");
    ExpectCut(toolDown, tool, Rect(39, 39, 46, 45), TPoint(0, 0), "pressed tool button's top-left piece");
}

TEST_F(SkinControlsWindow, AFlatButtonAwayFromThePointerShowsWhatIsBehindIt)
{
    Shoot("skin-controls");
    // The first picture is kept, and a second one is taken with the flat button hidden. Identical
    // top 3 rows across the button's 70 columns mean that a flat button away from the pointer
    // paints nothing there.
    const QImage with = shot;
    buttonFlat->Hide();
    kvtest::Pump(10);
    // The second picture comes from grab() and is converted to RGB32 so that pixel values compare
    // directly; it goes to shot without being saved under a name.
    shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = form->mapFromGlobal(buttonFlat->ClientToScreen(TPoint(0, 0)));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 70; ++x)
            ASSERT_EQ(with.pixel(origin + QPoint(x, y)), shot.pixel(origin + QPoint(x, y))) << x << "," << y;
}

TEST_F(SkinControlsWindow, DisabledPicturesAreGrey)
{
    Shoot("skin-controls");
    const QImage picture = PictureImage();
    for (TKvSpeedButton* button : {greyBitmap, greyPng}) {
        // Kv_LayTop: the 32 x 32 picture centred above the caption.
        const QSize text = button->Canvas().TextExtent(button->Caption());
        // Recomputes where a Kv_LayTop button of 70 x 60 places a 32 x 32 picture, given the
        // caption's extent measured on the button's own canvas.
        const TKvButtonPlaces places =
            SpeedButtonPlaces(Kv_LayTop, 70, 60, 32, 32, text.width(), text.height());
        // (16, 16) lies in the yellow centre and (6, 6) in the blue square.
        for (QPoint p : {QPoint(16, 16), QPoint(6, 6)}) {
            const QRgb c = picture.pixel(p);
            // The weights add up to 256, so shifting by 8 gives an average weighted towards green.
            // Yellow (240, 200, 0) gives 48680 >> 8 = 190, and blue (30, 90, 200) gives 21500 >> 8
            // = 83.
            const int grey = (77 * qRed(c) + 151 * qGreen(c) + 28 * qBlue(c)) >> 8;
            EXPECT_EQ(At(button, places.glyph.Left + p.x(), places.glyph.Top + p.y()), RGB(grey, grey, grey))
                << button->Caption().toStdString();
        }
    }
}

TEST_F(SkinControlsWindow, ProgressBarsDrawOverTheClientArea)
{
    Shoot("skin-controls");
    // The sampled points run from the frame's corner and edge to the inside of the fill, at
    // position 50 of a bar 241 wide.
    EXPECT_EQ(At(glassHalf, 1, 1), glassHalf->GropressColorEnd());
    EXPECT_EQ(At(glassHalf, 2, 2), RGB(234, 244, 229));
    EXPECT_EQ(At(glassHalf, 60, 6), RGB(137, 196, 77));
    EXPECT_EQ(At(glassHalf, 100, 0), glassHalf->FrameColor());
    // The corners blend the client area's pixels under them with the frame colour.
    const TColor under = At(glassHalf, 150, 5);
    EXPECT_EQ(At(glassHalf, 0, 0), BlendColor(under, glassHalf->FrameColor(), 30));
    EXPECT_EQ(At(glassHalf, 240, 12), BlendColor(under, glassHalf->FrameColor(), 30));
}

TEST_F(SkinControlsWindow, TheStatusBarShowsItsSeparators)
{
    Shoot("skin-controls");
    const TKvControlSkinManager* image = Skin("Statusbar");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(status->Width(), 719);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 2; ++x) {
            // In the Statusbar image, columns 0..1 are the bar's left edge, columns 2..3 are
            // background and columns 4..5 are the separator. Separators land on the last two
            // columns of each 200-wide panel, at 198 and 398.
            EXPECT_EQ(At(status, x, y), image->GetPixel(x, y)) << x << "," << y;
            EXPECT_EQ(At(status, 198 + x, y), image->GetPixel(4 + x, y)) << "first separator " << y;
            EXPECT_EQ(At(status, 398 + x, y), image->GetPixel(4 + x, y)) << "second separator " << y;
        }
        const TColor background = At(status, 300, y);
        EXPECT_TRUE(background == image->GetPixel(2, y) || background == image->GetPixel(3, y)) << y;
        // None after the last panel.
        const TColor end = At(status, 717, y);
        EXPECT_TRUE(end == image->GetPixel(2, y) || end == image->GetPixel(3, y)) << y;
    }
}

} // namespace
