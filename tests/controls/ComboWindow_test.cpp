// A dialog window with a list box, combo boxes and a colour box with its list open, rendered to PNG and compared with
// the cuts of "Menu", "Edit", "Combobox" and "Arrow".
#include <gtest/gtest.h>

#include <QPainter>
#include <set>
#include <vector>

#include "KvControlsTest.h"

#include "FrmBase1.h"
#include "KvSkinCombobox.h"
#include "Resources.h"

namespace {

class ComboWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        KvSkinManagerInitialization();
        form = Create<TFormBase1>(nullptr);
        form->SetBounds(60, 60, 460, 330);
        form->SetCaption("List and combo boxes");
        list = Add<TKvSkinListBox>(Bounds(12, 40, 180, 138));
        list->SetScrollBars(ssBoth);
        for (int i = 0; i < 20; ++i)
            list->Items().Add(i == 2 ? "A line much longer than the list is wide, so that it scrolls"
                                     : "Menu item " + QString::number(i));
        list->SetItemIndex(3);
        plain = Add<TKvSkinCombobox>(Bounds(210, 40, 150, 22));
        hot = Add<TKvSkinCombobox>(Bounds(210, 72, 150, 22));
        edit = Add<TKvSkinCombobox>(Bounds(210, 104, 150, 22));
        for (TKvSkinCombobox* box : {plain, hot, edit})
            for (const char* text : {"北京", "上海", "广州", "深圳"})
                box->AddItem(QString::fromUtf8(text), {});
        plain->SetItemIndex(0);
        hot->SetItemIndex(1);
        edit->SetStyle(KvcbEditStyle);
        edit->SetItemIndex(2);
        colors = Add<TKvSkinColorBox>(Bounds(210, 136, 150, 22));
        colors->SetColorValue(RGB(255, 0, 0));
        colors->SetDropDownCount(10);
        form->Show();
        form->activateWindow();
        kvtest::WindowOf(form);
        // The pointer comes from elsewhere on the window: a move to where it already is reports nothing.
        kvtest::MouseMove(list, TPoint(60, 60));
        kvtest::MouseMove(hot, TPoint(40, 10));
        kvtest::Pump(20);
    }
    void TearDown() override { delete form; }

    template <class T>
    T* Add(const TRect& bounds)
    {
        T* control = new T(form);
        control->SetBoundsRect(bounds);
        control->SetParent(form);
        return control;
    }

    // The window with the open drop-down list laid over it where it shows on the screen.
    QImage Render(const QString& name)
    {
        QImage image = kvtest::RenderToPng(form, name + "-form");
        if (colors->List()->isVisible()) {
            QPainter painter(&image);
            const QPoint at = colors->List()->geometry().topLeft() - form->geometry().topLeft();
            painter.drawImage(at, colors->List()->grab().toImage());
        }
        const QString folder = QString::fromStdString(kvtest::BinaryDir()) + "/test-output";
        image.save(folder + "/" + name + ".png", "PNG");
        return image;
    }

    QRgb At(const QImage& image, TControl* control, int x, int y) const
    {
        const QPoint p = form->mapFromGlobal(control->ClientToScreen(TPoint(x, y)));
        return image.pixel(p);
    }

    static QRgb SkinPixel(const QString& element, int x, int y)
    {
        const TKvControlSkinManager* image = SkinManagers->GetSkinManager(element);
        const TColor c = image->GetPixel(x, y);
        return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    }

    TFormBase1* form = nullptr;
    TKvSkinListBox* list = nullptr;
    TKvSkinCombobox* plain = nullptr;
    TKvSkinCombobox* hot = nullptr;
    TKvSkinCombobox* edit = nullptr;
    TKvSkinColorBox* colors = nullptr;
};

TEST_F(ComboWindow, TheListShowsItsSelectedBandFrameAndBars)
{
    const QImage image = Render("combo-window-list");
    EXPECT_EQ(At(image, list, 0, 50), qRgb(100, 171, 202));
    EXPECT_EQ(At(image, list, 90, 0), qRgb(100, 171, 202));
    EXPECT_TRUE(list->VertScrollBar()->Visible());
    EXPECT_TRUE(list->HorzScrollBar()->Visible());
    // The selected row is the band of "Menu" (3, 18, 5, 38) stretched: every pixel left of the text is one of it.
    std::set<QRgb> band;
    for (int y = 18; y < 38; ++y)
        for (int x = 3; x < 5; ++x)
            band.insert(SkinPixel("Menu", x, y));
    const TRect row = list->RowRects()[3 - list->TopRow()];
    for (int y = row.Top; y < row.Bottom; ++y)
        EXPECT_TRUE(band.count(At(image, list, 2, y))) << y;
    EXPECT_FALSE(band.count(At(image, list, 2, row.Top - 1)));
}

TEST_F(ComboWindow, BoxesShowTheEditCapsAndTheirButtons)
{
    const QImage image = Render("combo-window-hot");
    EXPECT_TRUE(hot->OverBox());
    EXPECT_FALSE(plain->OverBox());
    // Normal left cap: source column 1 (the frame line) at column 0; hot: the glow and then the ring.
    EXPECT_EQ(At(image, plain, 0, 10), SkinPixel("Edit", 1, 10));
    EXPECT_EQ(At(image, plain, 0, 10), qRgb(140, 172, 204));
    EXPECT_EQ(At(image, hot, 0, 10), qRgb(196, 224, 250));
    EXPECT_EQ(At(image, hot, 1, 10), qRgb(82, 148, 214));
    // The hot box's button is the left half of "Combobox", 20 x 18 one to one.
    const TRect b = hot->ButtonRect();
    for (const TPoint& p : {TPoint(0, 0), TPoint(5, 9), TPoint(19, 17)})
        EXPECT_EQ(At(image, hot, b.Left + p.x(), b.Top + p.y()), SkinPixel("Combobox", p.x(), p.y()));
    // The idle button shows the lower half of "Arrow" in its middle.
    TBitmap arrow;
    ASSERT_TRUE(arrow.LoadFromResourceName(HInstance, "Arrow"));
    const TRect ib = plain->ButtonRect();
    const int x0 = ib.Left + (ib.Width() - 7) / 2 + 1, y0 = ib.Top + (ib.Height() - 4) / 2;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            if (arrow.Pixel(x, 4 + y) != arrow.TransparentColor()) {
                const TColor c = arrow.Pixel(x, 4 + y);
                EXPECT_EQ(At(image, plain, x0 + x, y0 + y), qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
            }
}

// The frame's bottom line runs whole under the text, also in boxes 20 and 21 pixels high (the editors' font boxes):
// the text area's fill stops above it, and a descender ("12pt") stays clear of it.
TEST_F(ComboWindow, TheBottomLineOfTheFrameRunsUnbrokenUnderTheText)
{
    std::vector<TKvSkinCombobox*> boxes = {plain, hot};
    for (int height : {20, 21}) {
        TKvSkinCombobox* low = Add<TKvSkinCombobox>(Bounds(210 + (height - 20) * 70, 168, 58, height));
        for (const char* size : {"8pt", "12pt"})
            low->AddItem(QString::fromLatin1(size), {});
        low->SetItemIndex(1);
        boxes.push_back(low);
    }
    kvtest::Pump(10);
    const QImage image = Render("combo-window-bottom");
    for (TKvSkinCombobox* box : boxes) {
        // The rows of the band that are not the white inside (which the text may reach) are the frame's line.
        int lines = 0;
        for (int y = box->Height() - 4; y < box->Height(); ++y) {
            const QRgb first = At(image, box, 5, y);
            if (first == qRgb(255, 255, 255) || first == At(image, box, 5, box->Height() + 2))
                continue;
            ++lines;
            for (int x = 5; x < box->ButtonRect().Left; ++x)
                EXPECT_EQ(At(image, box, x, y), first) << box->Height() << " high, row " << y << ", x " << x;
        }
        EXPECT_GE(lines, 1) << box->Height() << " high: no frame line";
    }
}

TEST_F(ComboWindow, TheColourBoxListShowsSwatchesAndTheSelectedBand)
{
    kvtest::MouseClick(colors, TPoint(colors->ButtonRect().Left + 5, 10));
    ASSERT_TRUE(colors->List()->isVisible());
    kvtest::MouseMove(colors->List(), TPoint(40, 1 + 4 * 17 + 8));
    kvtest::Pump(20);
    const QImage image = Render("combo-window-open");
    EXPECT_EQ(colors->List()->ItemIndex(), colors->List()->TopRow() + 4);
    // The swatch of row 9 (red) and of row 12 (blue), inside their outlines.
    TKvPopupListBox* popup = colors->List();
    const int top = popup->TopRow();
    EXPECT_EQ(At(image, popup, 10, 1 + (9 - top) * 17 + 8), qRgb(255, 0, 0));
    EXPECT_EQ(At(image, popup, 3, 1 + (9 - top) * 17 + 3), qRgb(0, 0, 0));
    EXPECT_EQ(At(image, popup, 0, 20), qRgb(100, 171, 202));
    // The box's own swatch shows ColorValue.
    EXPECT_EQ(At(image, colors, colors->TextRect().Left + 5, 10), qRgb(255, 0, 0));
}

} // namespace
