// A window on TFormBase2 with trees (selection, expanders, icons, the tall selection) and a skinned grid panel over a
// query of a keyed copy of the ready-made database (titles, indicator, current row, red rows, both bars), rendered to
// PNG and compared with the cuts of "Menu" and "ScrollBar" and the skin's colours.
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvSkinCuts.h"
#include "KvTestConnection.h"

#include "FrmBase2.h"
#include "KvStdSkinControl.h"
#include "KvTreeView.h"
#include "UniQuery.h"

namespace {

// Pictures 16 pixels square: a coloured square with a one-pixel transparent rim.
void AddIcons(TImageList& list)
{
    for (QRgb colour : {qRgb(230, 180, 40), qRgb(60, 150, 220), qRgb(90, 170, 90)}) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 2; y < 14; ++y)
            for (int x = 1; x < 15; ++x)
                image.setPixel(x, y, colour);
        list.AddImage(image);
    }
}

class TreeGridWindow : public ::testing::Test {
protected:
    // Builds everything and then renders the form once into shot, which every case reads. So the
    // click, the record move and the pointer move must all come before RenderToPng.
    void SetUp() override
    {
        kvtest::OpenDatabase(db, folder);
        // The query is opened here, before BuildGrid hands the grid the source bound to it.
        AddTakings();

        form = Create<TFormBase2>(nullptr);
        form->SetBounds(40, 40, 760, 520);
        form->SetCaption("Trees and grid");
        client = form->KvFormClient1;
        AddIcons(icons);
        BuildCategoryTree();
        BuildTallTree();
        BuildGrid();
        form->Show();
        form->activateWindow();
        // An ASSERT in SetUp stops the case when the window does not become active within the wait
        // limit.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs()));
        // This targets the middle of the last visible row, assuming 17-pixel rows. With all seven
        // nodes shown, y = 7 * 17 - 8 = 111, which lands on 亲属, as the first case expects.
        kvtest::MouseClick(category, TPoint(60, category->VisibleNodes().size() * 17 - 8));
        // The fifth record becomes current; the grid cases expect the bar at position 5 and a
        // highlighted row 5.
        query.SetRecNo(5);
        grid->GetGrid()->SetFocus();
        // (700, 5) of the client lies above the grid and right of the trees, so no control is
        // under the pointer.
        kvtest::MouseMove(client, TPoint(700, 5));
        kvtest::Pump(30);
        shot = kvtest::RenderToPng(form, "tree-grid-window");
    }
    // Only the form is deleted; the trees and the grid were created with it as their owner.
    void TearDown() override { delete form; }

    void AddTakings()
    {
        db.ExecuteDirect("begin");
        // For k % 3 == 0 the date carries a time. GiveToComp is 0 only when k % 3 == 1 (k = 1, 4,
        // 7…), and these are the rows the grid draws red.
        for (int k = 0; k < 40; ++k)
            db.ExecuteDirect(
                "insert into KVT1_ZW (Source, ZwDate, Je, GiveToComp) values (?, ?, ?, ?)",
                {QString::fromUtf8("客户%1 货款").arg(k).toStdString(),
                 std::string(k % 3 ? "2010-06-12 00:00:00" : "2010-06-12 14:05:30"), 1200.5 + k,
                 std::int64_t(k % 3 != 1)});
        db.ExecuteDirect("commit");
        // Ordering by ID keeps the record numbers the cases use in insertion order.
        query.SQL.Add("select * from KVT1_ZW");
        query.SQL.Add("order by ID");
        source.SetDataSet(&query);
        query.Open();
    }

    void BuildCategoryTree()
    {
        category = new TKvTreeView(form);
        category->SetBounds(10, 10, 180, 150);
        category->SetParent(client);
        category->SetShowExpand(true);
        category->SetImages(&icons);
        TKvTreeNodes& nodes = category->Items();
        // Nodes are added and their pictures set between BeginUpdate and EndUpdate.
        category->BeginUpdate();
        TKvTreeNode* all = nodes.AddChild(nullptr, QString::fromUtf8("全部"));
        TKvTreeNode* ways = nodes.AddChild(all, QString::fromUtf8("通信方式"));
        for (const char* text : {"飞信", "MSN", "QQ"})
            nodes.AddChild(ways, QString::fromUtf8(text))->SetImageIndex(2);
        TKvTreeNode* levels = nodes.AddChild(all, QString::fromUtf8("关系级别"));
        nodes.AddChild(levels, QString::fromUtf8("亲属"))->SetImageIndex(2);
        // The group nodes show picture 0 collapsed and 1 expanded; the leaves keep picture 2.
        for (TKvTreeNode* node : {all, ways, levels}) {
            node->SetImageIndex(0);
            node->SetExpandedImageIndex(1);
        }
        // Expanding all three groups leaves seven nodes visible, which the click in SetUp counts
        // on.
        all->SetExpanded(true);
        ways->SetExpanded(true);
        levels->SetExpanded(true);
        category->EndUpdate(true, true);
    }

    void BuildTallTree()
    {
        tall = new TKvTreeView(form);
        tall->SetBounds(10, 170, 180, 290);
        tall->SetParent(client);
        // The selected row is 54 high against 27 for the others. Thirteen visible rows take 12 *
        // 27 + 54 = 378 pixels, more than the 290 of the tree, so the vertical bar shows.
        tall->SetItemHeight(27);
        tall->SetSelectHeight(54);
        TKvTreeNode* group = tall->Items().AddChild(nullptr, QString::fromUtf8("我的好友"));
        for (int i = 0; i < 12; ++i)
            tall->Items().AddChild(group, QString::fromUtf8("好友%1").arg(i));
        group->SetExpanded(true);
        // Index 0 is the group, so index 2 is 好友1; the rows are laid out after the selection is
        // set.
        tall->SetSelected(tall->VisibleNodes()[2]);
        tall->LayoutRows();
    }

    void BuildGrid()
    {
        grid = new TKvDbGridEh(form);
        grid->SetBounds(200, 10, 540, 300);
        grid->SetParent(client);
        // The widths add up to 620, more than the 540 of the panel, so the horizontal bar shows.
        grid->Columns().Add("Source", QString::fromUtf8("收款来源"), 200);
        grid->Columns().Add("ZwDate", QString::fromUtf8("收款时间"), 150);
        grid->Columns().Add("Je", QString::fromUtf8("金额"), 120)->SetAlignment(taRightJustify);
        grid->Columns().Add("Descript", QString::fromUtf8("说明"), 150);
        // Row selection highlights the whole current row, not only the focused cell.
        grid->GetGrid()->SetOptions(grid->GetGrid()->Options() | dgRowSelect);
        grid->SetDataSource(&source);
        TKvDbGrid* inner = grid->GetGrid();
        // The handler reads GiveToComp of the dataset's current record. When it is true, it
        // returns untouched; otherwise it sets a red font and calls the default drawing.
        inner->OnDrawColumnCell = [inner](TObject*, const TRect& rect, int dataCol, TColumnEh* column,
                                          TGridDrawState state) {
            if (inner->DataSet()->FieldByName("GiveToComp").AsBoolean())
                return;
            inner->Canvas().Font.Color = clRed;
            inner->DefaultDrawColumnCell(rect, dataCol, column, state);
        };
    }

    // The picture of one control, in its own coordinates.
    QImage Of(const TControl* control) const
    {
        // shot was rendered from form, so the control's offset in the form crops exactly its own
        // pixels.
        return shot.copy(QRect(control->mapTo(form, QPoint(0, 0)), control->size()));
    }
    const TKvControlSkinManager& Skin(const char* name) const { return *SkinManagers->FindSkinManager(name); }

    kvtest::DatabaseFolder folder;
    TUniConnection db;
    // Members are built in declaration order, so db exists before query and source, and it is
    // destroyed after them.
    TUniQuery query{db};
    TDataSource source;
    TImageList icons{16, 16};
    TFormBase2* form = nullptr;
    KvFormClient* client = nullptr;
    TKvTreeView* category = nullptr;
    TKvTreeView* tall = nullptr;
    TKvDbGridEh* grid = nullptr;
    QImage shot;
};

TEST_F(TreeGridWindow, TheSelectedNodeIsCutFromMenuInThreeParts)
{
    TKvTreeNode* selected = category->Selected();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Text(), QString::fromUtf8("亲属"));
    const QImage tree = Of(category);
    const TRect r = selected->ItemRect;
    const TRect text = Rect(14, r.Top, r.Right - 20, r.Bottom); // the icon and the caption over the middle
    // The left piece of Menu goes to x 3..10 and the middle piece (3..5) is stretched to Right -
    // 8. The text area is passed as the part to leave out, since the icon and the caption cover
    // it. The right piece goes to Right - 8..Right - 2.
    EXPECT_GT(kvtest::ExpectCut(tree, Skin("Menu"), Rect(0, 18, 6, 38), Rect(3, r.Top, 10, r.Bottom)), 0);
    EXPECT_GT(kvtest::ExpectCut(tree, Skin("Menu"), Rect(3, 18, 5, 38), Rect(10, r.Top, r.Right - 8, r.Bottom), text),
              0);
    EXPECT_GT(kvtest::ExpectCut(tree, Skin("Menu"), Rect(44, 18, 50, 38), Rect(r.Right - 8, r.Top, r.Right - 2,
                                                                                 r.Bottom)),
              0);
}

TEST_F(TreeGridWindow, ExpandersIconsAndTheFrameAreDrawnInTheirColours)
{
    const QImage tree = Of(category);
    // The first child of the root is 通信方式.
    TKvTreeNode* ways = category->Items().GetItem(0)->GetItem(0);
    const TRect box = ways->GetExpandRect();
    // The box is 9 by 9; its two corners and its centre must carry the expander colour.
    EXPECT_EQ(box, Rect(9, 21, 18, 30));
    for (QPoint p :
         {QPoint(box.Left, box.Top), QPoint(box.Right - 1, box.Bottom - 1), QPoint(box.Left + 4, box.Top + 4)})
        EXPECT_EQ(ColorFromRgb(tree.pixel(p)), TColor(13408665)) << p.x() << "," << p.y();
    // An expanded node shows only the minus sign, so the pixel two above the centre stays white.
    EXPECT_EQ(ColorFromRgb(tree.pixel(box.Left + 4, box.Top + 2)), clWhite) << "expanded: no plus";
    // The expanded picture (index 1) right of the expander of a level-1 node, 16 square, centred.
    EXPECT_EQ(tree.pixel(box.Right + 2 + 8, 17 + 8), qRgb(60, 150, 220));
    const TColor frame = category->FrameDrawColor();
    // The frame shows at the left edge, the right edge (179 of 180) and the bottom (149 of 150).
    // Point (90, 140) lies below the seven rows (7 * 17 = 119), where the client colour shows.
    EXPECT_EQ(ColorFromRgb(tree.pixel(0, 70)), frame);
    EXPECT_EQ(ColorFromRgb(tree.pixel(179, 70)), frame);
    EXPECT_EQ(ColorFromRgb(tree.pixel(90, 149)), frame);
    EXPECT_EQ(ColorFromRgb(tree.pixel(90, 140)), SkinManagers->GetClientColor());
}

TEST_F(TreeGridWindow, TheTallTreesSelectedRowIsTwiceAsHighAndItsBarShows)
{
    const QImage tree = Of(tall);
    const TRect r = tall->VisibleNodes()[2]->ItemRect;
    // Two 27-pixel rows from top 1 end at 55, and the selected row then spans 54 pixels, to 109.
    EXPECT_EQ(r, Rect(1, 55, 180 - 17, 109));
    ASSERT_TRUE(tall->VertBar()->Visible());
    EXPECT_GT(kvtest::ExpectCut(tree, Skin("Menu"), Rect(0, 18, 6, 38), Rect(3, r.Top, 10, r.Bottom)), 0);
    const QImage bar = Of(tall->VertBar());
    // The top arrow is cut from (48, 0) of ScrollBar and the bottom arrow from (48, 32).
    EXPECT_GT(kvtest::ExpectCut(bar, Skin("ScrollBar"), Rect(48, 0, 64, 16), Rect(0, 0, 16, 16)), 0);
    EXPECT_GT(kvtest::ExpectCut(bar, Skin("ScrollBar"), Rect(48, 32, 64, 48),
                                Rect(0, bar.height() - 16, 16, bar.height())),
              0);
}

TEST_F(TreeGridWindow, TheGridsBarsAreCutFromScrollBar)
{
    TKvDbGrid* inner = grid->GetGrid();
    ASSERT_TRUE(inner->VertBar()->Visible());
    ASSERT_TRUE(inner->HorzBar()->Visible());
    EXPECT_EQ(inner->VertBar()->Position(), 5);
    const QImage vert = Of(inner->VertBar());
    EXPECT_GT(kvtest::ExpectCut(vert, Skin("ScrollBar"), Rect(48, 0, 64, 16), Rect(0, 0, 16, 16)), 0);
    const QImage horz = Of(inner->HorzBar());
    // The horizontal bar's arrows come from column 0 of ScrollBar.
    EXPECT_GT(kvtest::ExpectCut(horz, Skin("ScrollBar"), Rect(0, 0, 16, 16), Rect(0, 0, 16, 16)), 0);
    EXPECT_GT(kvtest::ExpectCut(horz, Skin("ScrollBar"), Rect(0, 32, 16, 48),
                                Rect(horz.width() - 16, 0, horz.width(), 16)),
              0);
}

TEST_F(TreeGridWindow, TheGridShowsTitlesTheCurrentRowAndRedRows)
{
    TKvDbGrid* inner = grid->GetGrid();
    const QImage picture = Of(inner);
    // The current row is highlighted across; rows not handed in (every third from the second) are red.
    const TRect current = inner->CellRect(1, 5);
    EXPECT_EQ(ColorFromRgb(picture.pixel(current.Right - 2, current.Top + 1)), ColorToRGB(clHighlight));
    // The lambda counts the pixels of cell (0, recNo) whose red exceeds both green and blue by
    // more than 60.
    auto reddish = [&](int recNo) {
        const TRect cell = inner->CellRect(0, recNo);
        int red = 0;
        for (int y = cell.Top; y < cell.Bottom; ++y)
            for (int x = cell.Left; x < cell.Right; ++x) {
                const QRgb p = picture.pixel(x, y);
                red += qRed(p) - qGreen(p) > 60 && qRed(p) - qBlue(p) > 60;
            }
        return red;
    };
    // Rows 2 and 8 are red, while 3 and 4 are not, matching every third row from the second.
    EXPECT_GT(reddish(2), 5);
    EXPECT_GT(reddish(8), 5);
    EXPECT_EQ(reddish(3), 0);
    EXPECT_EQ(reddish(4), 0);
    // The title row and the indicator column in the fixed colour.
    EXPECT_EQ(ColorFromRgb(picture.pixel(inner->CellRect(0, 1).Right - 5, 5)), ColorToRGB(clBtnFace));
    EXPECT_EQ(ColorFromRgb(picture.pixel(5, inner->CellRect(0, 2).Top + 1)), ColorToRGB(clBtnFace));
}

TEST_F(TreeGridWindow, ThePanelsCornersAreCut)
{
    const QImage panel = Of(grid);
    const TColor frame = grid->EdgeColor();
    // The corners are cut: (0, 0) is not frame-coloured, but (2, 0) and (1, 1) are. Likewise (539,
    // 299) of the 540 by 300 panel is not, while (538, 298) is.
    EXPECT_NE(ColorFromRgb(panel.pixel(0, 0)), frame);
    EXPECT_EQ(ColorFromRgb(panel.pixel(2, 0)), frame);
    EXPECT_EQ(ColorFromRgb(panel.pixel(0, 150)), frame);
    EXPECT_EQ(ColorFromRgb(panel.pixel(1, 1)), frame);
    EXPECT_EQ(ColorFromRgb(panel.pixel(538, 298)), frame);
    EXPECT_NE(ColorFromRgb(panel.pixel(539, 299)), frame);
}

} // namespace
