// A window with a list view like the lead search's, a mail-like expandable list and an outlook bar, rendered to PNG
// and compared with the cuts of the skin images.
#include <gtest/gtest.h>

#include <QPainter>

#include "KvControlsTest.h"
#include "KvListsTest.h"

#include "FrmBase2.h"
#include "KvExpandList.h"
#include "KvListView.h"
#include "KvOutLookBar.h"
#include "MMSystem.h"

namespace {

// Colours the tests expect in the rendered shot: the fill of odd list rows, the control frames and
// the group expander stroke.
constexpr TColor kOddRow = RGB(207, 230, 239);
constexpr TColor kFrame = RGB(100, 171, 202);
constexpr TColor kExpanderFrame = RGB(153, 153, 204);

// Replaces the sound output so that hovering and selecting in SetUp play nothing.
class Silence : public TSoundSink {
public:
    void PlayWave(const QString&, const QString&) override {}
};

class ListsWindow : public ::testing::Test {
protected:
    // Everything is built, shown and rendered once here, and every test only reads pixels of the
    // one PNG in shot, so a check that needs another state must render again.
    void SetUp() override
    {
        // Installed before the form is created and cleared only after the form is deleted, so the
        // form plays into Silence for its whole life.
        SetSoundSink(&silence);
        form = Create<TFormBase2>(nullptr);
        form->SetBounds(40, 40, 800, 560);
        form->SetCaption("列表");
        client = form->KvFormClient1;
        BuildOutLookBar();
        BuildListView();
        BuildMailList();
        form->Show();
        form->activateWindow();
        // ASSERT leaves SetUp at once, so no hover or shot happens when the window never becomes
        // active, and every test of the fixture fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs()));
        // Rests the pointer 11 pixels into the third page's title, and Pump processes pending
        // events before the shot; the title test reads this page from a different art column than
        // the other closed page.
        kvtest::Hover(bar, TPoint(60, bar->Pages(2)->Title()->Top() + 11));
        kvtest::Pump(20);
        shot = kvtest::RenderToPng(form, "lists-window");
    }
    void TearDown() override
    {
        delete form;
        SetSoundSink(nullptr);
    }

    void BuildOutLookBar()
    {
        bar = new TKvOutLookBar(form);
        bar->SetBounds(0, 0, 121, 400);
        bar->SetColor(16644336);
        bar->SetAlign(alLeft);
        bar->SetParent(client);
        // Set before any page exists; the title test expects it to resolve to index 0 once EndLoad
        // has run.
        bar->SetActivePageName("OutLookPage1");
        for (const char* caption : {"客户关系", "销售相关", "信息管家婆"}) {
            auto* page = new TKvOutLookPage(form);
            // PageCount grows as each page is given the bar, so the names come out as OutLookPage1
            // to OutLookPage3.
            page->SetName(QStringLiteral("OutLookPage%1").arg(bar->PageCount() + 1));
            page->SetCaption(QString::fromUtf8(caption));
            page->SetOutLookBar(bar);
        }
        bar->EndLoad();
    }

    void BuildListView()
    {
        view = new TKvListView(form);
        view->SetBounds(130, 10, 640, 200);
        view->SetParent(client);
        view->SetColumnVisible(true);
        view->SetShowFrame(true);
        // The widths add up to 630, inside the 640-wide view.
        const std::pair<const char*, int> columns[] = {{"公司名称", 150}, {"地址", 250}, {"邮编", 80}, {"电话", 150}};
        for (const auto& [caption, width] : columns) {
            TKvListColumn* column = view->Columns().Add();
            column->SetCaption(QString::fromUtf8(caption));
            column->SetWidth(width);
        }
        const char* rows[][4] = {
            {"华信贸易有限公司", "广州市天河区体育西路 88 号", "510620", "020-38881234"},
            {"东方机电设备厂", "佛山市南海区桂城街道", "528200", "0757-86201111"},
            {"明达五金制品", "东莞市长安镇振安路", "523850", "0769-85331234"},
            {"南粤包装材料公司", "深圳市宝安区西乡大道", "518102", "0755-27865432"},
            {"金泰电子科技", "珠海市香洲区南屏科技园", "519060", "0756-8812345"},
            {"恒丰纺织品进出口", "中山市火炬开发区", "528437", "0760-85596688"},
        };
        view->BeginUpdate();
        for (const auto& row : rows) {
            TKvListItem* item = view->ListItems().Add();
            item->SetCaption(QString::fromUtf8(row[0]));
            // Columns 2 to 4 come from sub-items, and the caption fills the first column.
            for (int i = 1; i < 4; ++i)
                item->SubItems().Add(QString::fromUtf8(row[i]));
        }
        view->EndUpdate();
        // Row 2 is the selected row that the highlight test measures.
        view->SetItemIndex(2);
    }

    void BuildMailList()
    {
        mail = new TKvExpandListBox(form);
        mail->SetBounds(130, 220, 640, 200);
        mail->SetItemHeight(18);
        mail->SetParent(client);
        // There are seven columns; each child below gets six sub-items, and the first and third of
        // them are empty.
        const std::pair<const char*, int> columns[] = {{"邮件", 36}, {"标记", 36}, {"发件人", 120}, {"标记", 36},
                                                       {"主题", 200}, {"时间", 100}, {"大小", 70}};
        for (const auto& [caption, width] : columns) {
            TKvExpandListColumn* column = mail->Columns().Add();
            column->SetCaption(QString::fromUtf8(caption));
            column->SetWidth(width);
        }
        const char* mails[][4] = {{"张三 <zhangsan@example.com>", "报价单", "2010年05月12日", "12.50KB"},
                                  {"李四 <lisi@example.com>", "订单确认", "2010年05月11日", "3.20KB"},
                                  {"王五 <wangwu@example.com>", "样品寄出", "2010年05月09日", "845B"}};
        mail->BeginUpdate();
        for (const char* group : {"未读的信件", "已读的信件"}) {
            TKvExpandListItem* item = mail->ListItems().Add();
            item->SetCaption(QString::fromUtf8(group));
            for (const auto& m : mails) {
                TKvExpandChildItem* child = item->AddChild();
                child->SubItems().Add("");
                child->SubItems().Add(QString::fromUtf8(m[0]));
                child->SubItems().Add("");
                for (int i = 1; i < 4; ++i)
                    child->SubItems().Add(QString::fromUtf8(m[i]));
            }
        }
        // Only the first group opens, so the rows run: group 0, its three children at 1 to 3, and
        // the second group at 4.
        mail->ListItems().GetItem(0)->SetExpanded(true);
        mail->EndUpdate(true, true, true, true);
        // Index 2 counts the open group's own row, so it lands on that group's second child.
        mail->SetSelectedIndex(2); // the second unread mail
    }

    // Coordinates are local to c and are mapped into the form before the shot is read, so tests
    // can use positions relative to each control.
    TColor At(const TControl* c, int x, int y) const { return ColorFromRgb(shot.pixel(c->mapTo(form, QPoint(x, y)))); }

    // What DrawPart makes of a source rectangle of an image stretched over Dest, as a bitmap of Dest's size.
    static QImage Stretched(TKvControlSkinManager& image, const TRect& source, const TRect& dest)
    {
        // The bitmap is as large as dest but is drawn from the origin, so callers index it with
        // dest-local coordinates; converting to RGB32 makes its pixels comparable with the shot.
        TBitmap bitmap(dest.Width(), dest.Height(), pf32bit);
        image.DrawPart(bitmap.Canvas(), source, Rect(0, 0, dest.Width(), dest.Height()));
        return bitmap.Image().convertToFormat(QImage::Format_RGB32);
    }

    Silence silence;
    TFormBase2* form = nullptr;
    KvFormClient* client = nullptr;
    TKvOutLookBar* bar = nullptr;
    TKvListView* view = nullptr;
    TKvExpandListBox* mail = nullptr;
    QImage shot;
};

TEST_F(ListsWindow, HeadersAreTheTabControlStripStretched)
{
    TKvControlSkinManager* tab = view->SkinManager();
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->GetHeight(), 24);
    // Rect(0, 4, 2, 23) takes a two-pixel-wide strip of the 24-high tab image from row 4 to 23;
    // header row 0 is skipped, and the mail header also skips its last row.
    const QImage expected = Stretched(*tab, Rect(0, 4, 2, 23), view->HeadRect());
    for (int y = 1; y < view->HeadRect().Bottom; ++y)
        EXPECT_EQ(At(view, 5, y), ColorFromRgb(expected.pixel(5, y))) << "list view header row " << y;
    const QImage mailHeader = Stretched(*mail->TabImage(), Rect(0, 4, 2, 23), mail->HeadRect());
    for (int y = 1; y < mail->HeadRect().Bottom - 1; ++y)
        EXPECT_EQ(At(mail, 3, y), ColorFromRgb(mailHeader.pixel(3, y))) << "mail header row " << y;
}

TEST_F(ListsWindow, SelectedRowsAreTheMenuHighlightStretched)
{
    TKvControlSkinManager* menu = view->MenuImage();
    ASSERT_NE(menu, nullptr);
    const TRect row = view->RowRects()[2];
    // The band runs from the row's left edge to the full bitmap width, so x 634 lies inside it and
    // past the 630 pixels of columns.
    const TRect band = Rect(row.Left, row.Top, view->Bitmap().Width(), row.Bottom);
    const QImage expected = Stretched(*menu, Rect(3, 18, 5, 38), band);
    for (int y = 0; y < band.Height(); ++y)
        EXPECT_EQ(At(view, 634, band.Top + y), ColorFromRgb(expected.pixel(634, y))) << "list view band row " << y;
    const TRect childRow = mail->RowRects()[2];
    // The mail list draws its selected child from its SkinManager rather than a menu image, and
    // only over that child's row rect.
    const QImage childBand = Stretched(*mail->SkinManager(), Rect(3, 18, 5, 38), childRow);
    for (int y = 0; y < childRow.Height(); ++y)
        EXPECT_EQ(At(mail, 600, childRow.Top + y), ColorFromRgb(childBand.pixel(600, y))) << "mail band row " << y;
}

TEST_F(ListsWindow, OddRowsCarryTheOddColour)
{
    for (int index : {1, 3, 5}) {
        // Rows 1, 3 and 5 are the odd ones, counted from zero; the sample at y + 3 and x 634 sits
        // below the row top and past the columns.
        const TRect& row = view->RowRects()[size_t(index)];
        EXPECT_EQ(At(view, 634, row.Top + 3), kOddRow) << "row " << index;
    }
    EXPECT_EQ(At(view, 634, view->RowRects()[4].Top + 3), SkinManagers->GetClientColor()) << "even rows";
}

TEST_F(ListsWindow, GroupsHaveANineByNineExpanderWithTheirStroke)
{
    const auto expander = [this](int rowIndex) {
        const TRect& row = mail->RowRects()[size_t(rowIndex)];
        // A 9 by 9 box, 3 pixels in from the row's left and centred vertically: in a row 18 high
        // its top is (18 - 9) / 2 = 4 below the row top.
        return Bounds(row.Left + 3, row.Top + (row.Height() - 9) / 2, 9, 9);
    };
    const TRect open = expander(0);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(At(mail, open.Left + i, open.Top), kExpanderFrame) << "top edge " << i;
        EXPECT_EQ(At(mail, open.Left + i, open.Bottom - 1), kExpanderFrame) << "bottom edge " << i;
        EXPECT_EQ(At(mail, open.Left, open.Top + i), kExpanderFrame) << "left edge " << i;
        EXPECT_EQ(At(mail, open.Right - 1, open.Top + i), kExpanderFrame) << "right edge " << i;
    }
    // The minus is the middle row, y 4, from x 2 to 5; white at (4, 2) shows there is no vertical
    // stroke, and (1, 1) checks that the inside is white.
    for (int x = 2; x <= 5; ++x)
        EXPECT_EQ(At(mail, open.Left + x, open.Top + 4), kExpanderFrame) << "minus stroke " << x;
    EXPECT_EQ(At(mail, open.Left + 4, open.Top + 2), clWhite) << "an open group has no vertical stroke";
    EXPECT_EQ(At(mail, open.Left + 1, open.Top + 1), clWhite);
    const TRect closed = expander(4); // "已读的信件", after three children
    // The closed group adds a vertical stroke on column 4, checked at rows 2 and 5.
    EXPECT_EQ(At(mail, closed.Left + 4, closed.Top + 2), kExpanderFrame) << "a closed group's vertical stroke";
    EXPECT_EQ(At(mail, closed.Left + 4, closed.Top + 5), kExpanderFrame);
}

TEST_F(ListsWindow, FramesAreTheSkinsFrameColour)
{
    // Besides the value, three sampled sides of both controls are drawn in it: the left, the right
    // and the bottom edge.
    EXPECT_EQ(mail->EdgeColor(), kFrame);
    EXPECT_EQ(At(mail, 0, 100), kFrame);
    EXPECT_EQ(At(mail, mail->Width() - 1, 100), kFrame);
    EXPECT_EQ(At(mail, 300, mail->Height() - 1), kFrame);
    EXPECT_EQ(At(view, 0, 100), kFrame);
    EXPECT_EQ(At(view, view->Width() - 1, 100), kFrame);
    EXPECT_EQ(At(view, 300, view->Height() - 1), kFrame);
}

// Composites one pixel of image over a solid background, which gives what a partly transparent art
// pixel looks like over the bar's colour.
QRgb Over(const QImage& image, int x, int y, TColor background)
{
    QImage out(1, 1, QImage::Format_RGB32);
    out.fill(ToQColor(background));
    QPainter p(&out);
    p.drawImage(0, 0, image, x, y, 1, 1);
    p.end();
    return out.pixel(0, 0);
}

TEST_F(ListsWindow, TitlesComeFromTheOutLookCells)
{
    ASSERT_EQ(bar->ActivePageIndex(), 0) << "the page named by ActivePageName";
    const QImage& art = bar->SkinManager()->Png().Image();
    struct Look {
        int page;
        int column; // the stretched middle column of the cell
        int band;   // 0 closed, 22 open
    };
    // Page 0 is active and comes from the open band 22 rows down; page 1 is closed, at column 3;
    // page 2, under the pointer since SetUp, reads column 42 of the closed band.
    for (const Look& look : {Look{0, 3, 22}, Look{1, 3, 0}, Look{2, 42, 0}}) {
        const int top = bar->Pages(look.page)->Title()->Top();
        for (int row : {1, 11, 20}) {
            const QRgb expected = Over(art, look.column, look.band + row, bar->Color());
            const TColor actual = At(bar, 8, top + row);
            // Each channel may differ from the composite by 1, which allows for rounding when the
            // cell is stretched and blended.
            EXPECT_LE(std::abs(GetRValue(actual) - qRed(expected)), 1) << "page " << look.page << " row " << row;
            EXPECT_LE(std::abs(GetGValue(actual) - qGreen(expected)), 1) << "page " << look.page << " row " << row;
            EXPECT_LE(std::abs(GetBValue(actual) - qBlue(expected)), 1) << "page " << look.page << " row " << row;
        }
    }
}

} // namespace
