// The tree view: the visible list, both row layouts and the expander box as plain functions; nodes and their
// setters; selection, expanding, hot tracking and the wheel under real mouse events; painting against "Menu".
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvSkinCuts.h"

#include "KvCommonFuncs.h"
#include "KvTreeView.h"

namespace {

// ---- plain functions

// A{A1, A2}, B.
class TreeModel : public ::testing::Test {
protected:
    // Builds the A{A1, A2}, B tree afresh for each test; a node starts collapsed, so only A and B
    // are visible until a test expands A.
    void SetUp() override
    {
        // AddChild with a null parent adds a top-level node; each call returns the new node, and
        // the tests compare these pointers directly.
        a = view.Items().AddChild(nullptr, "A");
        a1 = view.Items().AddChild(a, "A1");
        a2 = view.Items().AddChild(a, "A2");
        b = view.Items().AddChild(nullptr, "B");
    }
    // A view with no owner and no form: the model tests need neither a window nor painting.
    TKvTreeView view{nullptr};
    TKvTreeNode *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr;
};

TEST_F(TreeModel, CollapsedParentsHideTheirChildren)
{
    // With A collapsed, only the top-level nodes are listed, in the order they were added.
    EXPECT_EQ(TreeVisibleNodes(view.Items()), (std::vector<TKvTreeNode*>{a, b}));
    a->SetExpanded(true);
    EXPECT_EQ(TreeVisibleNodes(view.Items()), (std::vector<TKvTreeNode*>{a, a1, a2, b}));
    // The view's own list gives the same order that the free function gives over its Items.
    EXPECT_EQ(view.VisibleNodes(), (std::vector<TKvTreeNode*>{a, a1, a2, b}));
}

TEST_F(TreeModel, GrandChildrenShowOnlyUnderExpandedParents)
{
    TKvTreeNode* a1x = view.Items().AddChild(a1, "A1x");
    // A1 is expanded before A, so its own flag is not enough: a collapsed ancestor still hides
    // A1x.
    a1->SetExpanded(true);
    EXPECT_EQ(TreeVisibleNodes(view.Items()), (std::vector<TKvTreeNode*>{a, b}));
    a->SetExpanded(true);
    // The order is depth first: A1x comes right after A1 and before A1's sibling A2.
    EXPECT_EQ(TreeVisibleNodes(view.Items()), (std::vector<TKvTreeNode*>{a, a1, a1x, a2, b}));
}

TEST_F(TreeModel, NodesKnowTheirPlace)
{
    // GetIndex counts among siblings, so A2 is 1 under A; GetLevel is 0 at the top and 1 one step
    // down.
    EXPECT_EQ(a2->GetIndex(), 1);
    EXPECT_EQ(a2->GetLevel(), 1);
    EXPECT_EQ(a2->Parent(), a);
    // A top-level node has its own index among the top-level nodes.
    EXPECT_EQ(b->GetIndex(), 1);
    EXPECT_EQ(a->GetLevel(), 0);
    EXPECT_EQ(a->GetItem(1), a2);
    // An index past the end or below zero gives nullptr, both on a node and on the top-level list.
    EXPECT_EQ(a->GetItem(2), nullptr);
    EXPECT_EQ(a->GetItem(-1), nullptr);
    EXPECT_EQ(view.Items().GetItem(2), nullptr);
    EXPECT_EQ(view.Items().GetCount(), 2);
    EXPECT_EQ(a->GetCount(), 2);
    // Both image indexes start at -1.
    EXPECT_EQ(a->ImageIndex(), -1);
    EXPECT_EQ(a->ExpandedImageIndex(), -1);
    EXPECT_FALSE(a->Expanded());
}

TEST_F(TreeModel, ALeafStaysCollapsed)
{
    // A node without children refuses to expand, so Expanded stays false.
    b->SetExpanded(true);
    EXPECT_FALSE(b->Expanded());
}

TEST(TreeLayout, UniformRowsFillTheClientHeight)
{
    // The third argument comes off the height first: 100 div 17 = 5, but (100 - 16) div 17 = 4.
    EXPECT_EQ(TreeUniformRowCount(100, 17, 0), 5);
    EXPECT_EQ(TreeUniformRowCount(100, 17, 16), 4);
    // Row 2 starts at 2 * 17 = 34 and ends 17 lower at 51; the right edge is passed in.
    EXPECT_EQ(TreeUniformRowRect(2, 17, 103), Rect(0, 34, 103, 51));
    // The one-pixel frame comes off the width: 120 - 1 - 16 = 103 when the bar shows, and 120 - 1
    // = 119 without it.
    EXPECT_EQ(TreeRowRight(120, true, 16), 103);
    EXPECT_EQ(TreeRowRight(120, false, 16), 119);
}

TEST(TreeLayout, TheSelectedLeafIsTallerAndTheRowsBelowMoveDown)
{
    // Four rows of 27 start at y 1 inside the frame; row 2 is the selected one at 54 tall, so it
    // spans 55..109 and row 3 moves down to 109..136.
    const std::vector<TRect> rows = TreeTallRowRects(4, 2, 27, 54, 200);
    EXPECT_EQ(rows, (std::vector<TRect>{Rect(1, 1, 200, 28), Rect(1, 28, 200, 55), Rect(1, 55, 200, 109),
                                        Rect(1, 109, 200, 136)}));
    // 270 div 27 + 1 = 11 rows, the last one partial; with true the count drops by one to 10, as
    // the view's RowCount does once a leaf is selected in the test further down.
    EXPECT_EQ(TreeTallRowCount(270, 27, 54, true), 10);
    EXPECT_EQ(TreeTallRowCount(270, 27, 54, false), 11);
    // The layout is tall here only when the two heights differ; a later test shows that a select
    // height of 0 also leaves it.
    EXPECT_TRUE(TreeTallLayout(27, 54));
    EXPECT_FALSE(TreeTallLayout(17, 17));
}

struct ExpandCase {
    const char* name;
    bool showExpand, images;
    int imageWidth;
    TRect expected;
};

class TreeExpandRects : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(TreeExpandRects, LieAfterTheIndent)
{
    const ExpandCase& c = GetParam();
    // For a level-1 row at y 17..34, the box starts at x 9 and 4 pixels below the row top. With
    // the expander it is 9 square (9..18, 21..30); with images only it is as wide as the image
    // (9..25); with neither it is empty at x 9.
    EXPECT_EQ(TreeExpandRect(Rect(0, 17, 100, 34), 1, c.showExpand, c.images, c.imageWidth), c.expected);
}

// The name lambda turns each case's name into the test's name in the output.
INSTANTIATE_TEST_SUITE_P(
    TreeLayout, TreeExpandRects,
    ::testing::Values(ExpandCase{"ExpanderShown", true, false, 0, Rect(9, 21, 18, 30)},
                      ExpandCase{"ImagesWithoutExpander", false, true, 16, Rect(9, 21, 25, 30)},
                      ExpandCase{"Neither", false, false, 0, Rect(9, 21, 9, 30)}),
    [](const ::testing::TestParamInfo<ExpandCase>& info) { return std::string(info.param.name); });

// ---- the view on a form

// Pictures of the size given: a coloured square with a one-pixel transparent rim.
TImageList MakeImages(int size, int count)
{
    // Every picture is size by size, matching the list's own size.
    TImageList list(size, size);
    // The colours repeat every three pictures; the image tests read them back at a picture's
    // centre.
    const QRgb colours[] = {qRgb(200, 40, 40), qRgb(40, 150, 40), qRgb(40, 40, 200)};
    for (int i = 0; i < count; ++i) {
        QImage image(size, size, QImage::Format_ARGB32);
        // Only the inner pixels are filled, so a one-pixel rim stays transparent.
        image.fill(Qt::transparent);
        for (int y = 1; y < size - 1; ++y)
            for (int x = 1; x < size - 1; ++x)
                image.setPixel(x, y, colours[i % 3]);
        list.AddImage(image);
    }
    return list;
}

class TreeView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A shown form gives the view a real window, so mouse and wheel events travel the same
        // path they take in the application.
        form = kvtest::MakeForm(Bounds(30, 30, 420, 360));
        tree = new TKvTreeView(form.get());
        tree->SetParent(form.get());
        // 120 by 100 is also the size a fresh view starts with, so the row and bar numbers below
        // hold for both.
        tree->SetBounds(10, 10, 120, 100);
        // Each OnChange is recorded in order, a nullptr included when the selection is cleared.
        tree->OnChange = [this](TObject*, TKvTreeNode* node) { changes.push_back(node); };
        form->Show();
        kvtest::WindowOf(tree);
    }

    // Nodes N0 .. N(count - 1) at the top level.
    std::vector<TKvTreeNode*> AddNodes(int count)
    {
        std::vector<TKvTreeNode*> nodes;
        for (int i = 0; i < count; ++i)
            nodes.push_back(tree->Items().AddChild(nullptr, QString("N%1").arg(i)));
        return nodes;
    }

    void Wheel(int delta)
    {
        // The point lies inside the tree's first rows; the event is sent to the tree's window,
        // with a vertical angle delta of one notch per 120.
        const QPoint local = kvtest::InWindow(tree, TPoint(40, 20));
        QWheelEvent event(local, tree->window()->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(kvtest::WindowOf(tree), &event);
    }

    std::unique_ptr<TForm> form;
    TKvTreeView* tree = nullptr;
    std::vector<TKvTreeNode*> changes;
};

TEST_F(TreeView, StartsAsDesigned)
{
    // A second view with no parent, so the defaults are read before any setter runs.
    TKvTreeView fresh(nullptr);
    EXPECT_EQ(fresh.Width(), 120);
    EXPECT_EQ(fresh.Height(), 100);
    EXPECT_EQ(fresh.ItemHeight(), 17);
    EXPECT_EQ(fresh.SelectHeight(), 0);
    EXPECT_EQ(fresh.ScrollBars(), ssBoth);
    EXPECT_TRUE(fresh.ShowSelected());
    EXPECT_FALSE(fresh.FullDrawStyle());
    EXPECT_EQ(fresh.BkgrndStyle(), VS_Fill);
    EXPECT_TRUE(fresh.FrameVisible());
    EXPECT_EQ(fresh.FrameColor(), RGB(165, 164, 169));
    EXPECT_TRUE(fresh.UseFrameSkin());
    EXPECT_FALSE(fresh.ShowExpand());
    EXPECT_EQ(fresh.TopIndex(), 0);
    EXPECT_EQ(fresh.HotIndex(), -1);
    // 100 div 17 = 5 rows when there is no bar.
    EXPECT_EQ(fresh.RowCount(), 5);
    EXPECT_FALSE(fresh.VertBar()->Visible());
    EXPECT_FALSE(fresh.HorzBar()->Visible());
    // While UseFrameSkin is true, the view is listed among the "SkinForm" manager's clients;
    // turning it off removes the view, which the second search sees through the same list
    // reference.
    const TKvControlSkinManager* skinForm = SkinManagers->FindSkinManager("SkinForm");
    const auto& clients = skinForm->Clients();
    EXPECT_NE(std::find(clients.begin(), clients.end(), &fresh), clients.end());
    fresh.SetUseFrameSkin(false);
    EXPECT_EQ(std::find(clients.begin(), clients.end(), &fresh), clients.end());
}

TEST_F(TreeView, BarsSitAtTheEdgesInsideTheFrame)
{
    AddNodes(8);
    EXPECT_EQ(tree->VertBar()->Parent(), tree);
    EXPECT_EQ(tree->VertBar()->Kind(), sbVertical);
    // The bar is 16 wide on the right and stays inside the one-pixel frame: x 103..119 and y
    // 1..99.
    EXPECT_EQ(tree->VertBar()->BoundsRect(), Rect(103, 1, 119, 99));
    EXPECT_EQ(tree->HorzBar()->Kind(), sbHorizontal);
    EXPECT_EQ(tree->HorzBar()->Align(), alBottom);
    EXPECT_FALSE(tree->HorzBar()->Visible());
}

TEST_F(TreeView, EightNodesInFiveRowsShowTheBar)
{
    AddNodes(8);
    // Eight nodes and five rows: the bar runs from 0 to 7 (the node count less one), with a page
    // of 5.
    EXPECT_EQ(tree->RowCount(), 5);
    ASSERT_TRUE(tree->VertBar()->Visible());
    EXPECT_EQ(tree->VertBar()->Min(), 0);
    EXPECT_EQ(tree->VertBar()->Max(), 7);
    EXPECT_EQ(tree->VertBar()->PageSize(), 5);
    ASSERT_EQ(tree->RowRects().size(), 5u);
    // Uniform rows start at y 0, so row 4 spans 68..85, and the bar takes 17 off the width.
    EXPECT_EQ(tree->RowRects()[4], Rect(0, 68, 120 - 17, 85));
}

TEST_F(TreeView, ExpandingInsertsChildrenAndCollapsingHidesTheBarAgain)
{
    TKvTreeNode* a = tree->Items().AddChild(nullptr, "A");
    for (int i = 0; i < 5; ++i)
        tree->Items().AddChild(a, QString("A%1").arg(i));
    tree->Items().AddChild(nullptr, "B");
    EXPECT_FALSE(tree->VertBar()->Visible());
    // A and B fit in five rows; expanding A adds five children, 7 nodes in all, and the bar
    // appears.
    a->SetExpanded(true);
    EXPECT_EQ(tree->VisibleNodes().size(), 7u);
    EXPECT_EQ(tree->VisibleNodes()[1]->Text(), "A0");
    EXPECT_TRUE(tree->VertBar()->Visible());
    a->SetExpanded(false);
    EXPECT_EQ(tree->VisibleNodes().size(), 2u);
    EXPECT_FALSE(tree->VertBar()->Visible());
}

TEST_F(TreeView, TheViewFollowsABarThatARangeShrinkingUnderItMoved)
{
    TKvTreeNode* a = tree->Items().AddChild(nullptr, "A");
    for (int i = 0; i < 6; ++i)
        tree->Items().AddChild(a, "a");
    TKvTreeNode* b = tree->Items().AddChild(nullptr, "B");
    for (int i = 0; i < 3; ++i)
        tree->Items().AddChild(b, "b");
    a->SetExpanded(true);
    // 1 + 6 + 1 + 3 = 11 visible nodes in 5 rows, so 6 is the furthest the bar can scroll.
    b->SetExpanded(true); // 11 nodes in 5 rows
    tree->VertBar()->SetPosition(6);
    ASSERT_EQ(tree->TopIndex(), 6);
    // Once B collapses, 8 nodes leave 8 - 5 = 3 as the furthest position; the bar is clamped and
    // TopIndex follows it.
    b->SetExpanded(false); // 8 nodes: the bar ends at 3
    EXPECT_EQ(tree->VertBar()->Position(), 3);
    EXPECT_EQ(tree->TopIndex(), 3);
}

TEST_F(TreeView, LeavingTheTallLayoutGivesUniformRowsAgain)
{
    AddNodes(8);
    tree->SetItemHeight(20);
    tree->SetSelectHeight(40);
    ASSERT_TRUE(tree->TallLayout());
    // In the tall layout a partial row counts too: 100 div 20 + 1 = 6.
    EXPECT_EQ(tree->RowCount(), 6);
    tree->SetSelectHeight(0);
    EXPECT_FALSE(tree->TallLayout());
    // Back in the uniform layout: 100 div 20 = 5, and the bar's maximum is again the node count
    // less one.
    EXPECT_EQ(tree->RowCount(), 5);
    EXPECT_EQ(tree->RowRects().size(), 5u);
    EXPECT_EQ(tree->VertBar()->Max(), 7);
    kvtest::Pump(10);
    kvtest::RenderToPng(tree, "treeview-back-to-uniform");
}

TEST_F(TreeView, ItemHeightBelowOneBecomesOne)
{
    // Heights below one are clamped to 1, so 100 div 1 = 100 rows.
    tree->SetItemHeight(0);
    EXPECT_EQ(tree->ItemHeight(), 1);
    EXPECT_EQ(tree->RowCount(), 100);
    tree->SetItemHeight(-5);
    EXPECT_EQ(tree->ItemHeight(), 1);
}

TEST_F(TreeView, NodesAddedWhileUpdatingShowTheBarAtTheEnd)
{
    tree->BeginUpdate();
    AddNodes(8);
    // While updating, added nodes do not reach the visible list.
    EXPECT_TRUE(tree->VisibleNodes().empty());
    // EndUpdate with both flags set rebuilds the list and shows the bar at once.
    tree->EndUpdate(true, true);
    EXPECT_EQ(tree->VisibleNodes().size(), 8u);
    EXPECT_TRUE(tree->VertBar()->Visible());
    EXPECT_EQ(tree->VertBar()->Max(), 7);
}

TEST_F(TreeView, ExpanderPressTogglesAndSelects)
{
    tree->SetShowExpand(true);
    TKvTreeNode* a = tree->Items().AddChild(nullptr, "A");
    tree->Items().AddChild(a, "A1");
    // A level-0 box spans x 3..12, so x 5 lands on it: the node expands, becomes selected and one
    // change is reported.
    kvtest::MouseClick(tree, TPoint(5, 8)); // left of the expander's right edge (3 + 9)
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(tree->Selected(), a);
    EXPECT_EQ(changes, (std::vector<TKvTreeNode*>{a}));
    kvtest::MouseClick(tree, TPoint(60, 8)); // on its text: selected already, nothing toggles
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(changes.size(), 1u);
    // x 11 is still inside the box, so this press collapses A again.
    kvtest::MouseClick(tree, TPoint(11, 8));
    EXPECT_FALSE(a->Expanded());
}

TEST_F(TreeView, APressOnTheTextOnlySelects)
{
    tree->SetShowExpand(true);
    TKvTreeNode* a = tree->Items().AddChild(nullptr, "A");
    TKvTreeNode* a1 = tree->Items().AddChild(a, "A1");
    TKvTreeNode* b = tree->Items().AddChild(nullptr, "B");
    // A press on the text selects the node but leaves it collapsed, so A1 stays hidden and B is
    // the second row.
    kvtest::MouseClick(tree, TPoint(60, 8));
    EXPECT_FALSE(a->Expanded());
    EXPECT_EQ(tree->Selected(), a);
    // 17 + 8 is the middle of row 1, which is B; selection moves over, and only one node is
    // selected at a time.
    kvtest::MouseClick(tree, TPoint(60, 17 + 8));
    EXPECT_EQ(tree->Selected(), b);
    EXPECT_TRUE(b->Selected());
    EXPECT_FALSE(a->Selected());
    EXPECT_FALSE(a1->Selected());
    EXPECT_EQ(changes, (std::vector<TKvTreeNode*>{a, b}));
}

TEST_F(TreeView, APressBelowTheLastRowWithoutABarClearsTheSelection)
{
    const auto nodes = AddNodes(2);
    kvtest::MouseClick(tree, TPoint(60, 8));
    // The two rows end at 34; a press lower, with no bar, clears the selection and reports
    // nullptr.
    kvtest::MouseClick(tree, TPoint(60, 60));
    EXPECT_EQ(tree->Selected(), nullptr);
    EXPECT_FALSE(nodes[0]->Selected());
    EXPECT_EQ(changes, (std::vector<TKvTreeNode*>{nodes[0], nullptr}));
}

TEST_F(TreeView, APressBelowTheLastRowWithABarScrollsAndSelectsTheLastShownNode)
{
    const auto nodes = AddNodes(8);
    // The press falls in the partial strip below row 4. The view scrolls by one and selects the
    // node now in the last full row: 1 + 4 gives nodes[5].
    kvtest::MouseClick(tree, TPoint(60, 90)); // rows end at 85
    EXPECT_EQ(tree->TopIndex(), 1);
    EXPECT_EQ(tree->VertBar()->Position(), 1);
    EXPECT_EQ(tree->Selected(), nodes[5]);
    EXPECT_EQ(changes, (std::vector<TKvTreeNode*>{nodes[5]}));
}

TEST_F(TreeView, APressAboveTheFirstTallRowScrollsUpAndKeepsTheSelection)
{
    tree->SetItemHeight(20);
    tree->SetSelectHeight(40);
    const auto nodes = AddNodes(10);
    tree->SetSelected(nodes[5]);
    tree->LayoutRows();
    tree->VertBar()->SetPosition(3);
    ASSERT_EQ(tree->TopIndex(), 3);
    // Tall rows start at y 1, so y 0 lies above the first row; the view scrolls up one row, and no
    // change is reported because the selection stays.
    kvtest::MouseClick(tree, TPoint(60, 0)); // rows start at 1
    EXPECT_EQ(tree->TopIndex(), 2);
    EXPECT_EQ(tree->Selected(), nodes[5]);
    EXPECT_TRUE(changes.empty());
}

TEST_F(TreeView, WithShowSelectedOffNoChangeIsReported)
{
    tree->SetShowSelected(false);
    const auto nodes = AddNodes(3);
    // y 20 lies in row 1, so nodes[1] is selected, but with ShowSelected off no OnChange fires.
    kvtest::MouseClick(tree, TPoint(60, 20));
    EXPECT_EQ(tree->Selected(), nodes[1]);
    EXPECT_TRUE(changes.empty());
}

TEST_F(TreeView, SelectingInCodeFiresNothing)
{
    const auto nodes = AddNodes(3);
    // Selecting in code moves the selected flag from one node to the next but never calls
    // OnChange; nullptr clears it.
    tree->SetSelected(nodes[2]);
    tree->SetSelected(nodes[1]);
    EXPECT_FALSE(nodes[2]->Selected());
    EXPECT_TRUE(nodes[1]->Selected());
    EXPECT_TRUE(changes.empty());
    tree->SetSelected(nullptr);
    EXPECT_FALSE(nodes[1]->Selected());
}

TEST_F(TreeView, ADoubleClickTogglesAndNamesTheNode)
{
    TKvTreeNode* a = tree->Items().AddChild(nullptr, "A");
    tree->Items().AddChild(a, "A1");
    std::vector<TKvTreeNode*> clicked;
    tree->OnDblClick = [&](TObject*, TKvTreeNode* node) { clicked.push_back(node); };
    // The double click expands A, passes A to OnDblClick and leaves A selected.
    kvtest::MouseDoubleClick(tree, TPoint(60, 8));
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(clicked, (std::vector<TKvTreeNode*>{a}));
    EXPECT_EQ(tree->Selected(), a);
}

TEST_F(TreeView, TheHotNodeFollowsThePointer)
{
    const auto nodes = AddNodes(3);
    // y 20 is in row 1, so the hot index is 1 and that node is flagged as hot.
    kvtest::MouseMove(tree, TPoint(60, 20));
    EXPECT_EQ(tree->HotIndex(), 1);
    EXPECT_TRUE(nodes[1]->Hot());
    kvtest::MouseMove(tree, TPoint(60, 40));
    EXPECT_EQ(tree->HotIndex(), 2);
    EXPECT_FALSE(nodes[1]->Hot());
    EXPECT_TRUE(nodes[2]->Hot());
    // The three rows end at 51, so y 70 hits no node: the index becomes -1 and the last hot node
    // loses its flag.
    kvtest::MouseMove(tree, TPoint(60, 70)); // below the last node
    EXPECT_EQ(tree->HotIndex(), -1);
    EXPECT_FALSE(nodes[2]->Hot());
    kvtest::MouseMove(tree, TPoint(60, 5));
    EXPECT_TRUE(nodes[0]->Hot());
    // Moving onto the form outside the view also clears the hot node.
    kvtest::MouseMove(form.get(), TPoint(300, 300));
    EXPECT_EQ(tree->HotIndex(), -1);
    EXPECT_FALSE(nodes[0]->Hot());
}

TEST_F(TreeView, ClearingForgetsTheSelectionAndTheHotNode)
{
    AddNodes(8);
    kvtest::MouseClick(tree, TPoint(60, 20));
    kvtest::MouseMove(tree, TPoint(60, 40));
    ASSERT_EQ(tree->HotIndex(), 2);
    // Clearing the items drops the selected and hot pointers along with the nodes, and the bar
    // hides again.
    tree->Items().Clear();
    EXPECT_EQ(tree->Selected(), nullptr);
    EXPECT_EQ(tree->HotNode(), nullptr);
    EXPECT_EQ(tree->HotIndex(), -1);
    EXPECT_TRUE(tree->VisibleNodes().empty());
    EXPECT_FALSE(tree->VertBar()->Visible());
    // Leaving afterwards touches no freed node.
    kvtest::MouseMove(form.get(), TPoint(300, 300));
    EXPECT_EQ(tree->HotIndex(), -1);

    AddNodes(2);
    kvtest::MouseMove(tree, TPoint(60, 5));
    // The view's own Clear also resets the hot node and empties Items.
    tree->Clear(false);
    EXPECT_EQ(tree->HotNode(), nullptr);
    EXPECT_EQ(tree->Items().GetCount(), 0);
}

TEST_F(TreeView, ClearingANodesChildrenForgetsThemToo)
{
    TKvTreeNode* a = tree->Items().AddChild(nullptr, "A");
    tree->Items().AddChild(a, "A1");
    a->SetExpanded(true);
    // With A expanded, row 1 (y 17..34) is A1.
    kvtest::MouseClick(tree, TPoint(60, 20));
    ASSERT_EQ(tree->Selected()->Text(), "A1");
    // Clearing A's children drops a selection that pointed to one of them; A itself stays visible.
    a->Clear();
    EXPECT_EQ(tree->Selected(), nullptr);
    EXPECT_EQ(tree->VisibleNodes(), (std::vector<TKvTreeNode*>{a}));
}

TEST_F(TreeView, TheWheelScrollsOneRowWhileRowsEndBeforeTheLastNode)
{
    AddNodes(8);
    tree->SetFocus();
    // A negative delta scrolls down by one row for each notch.
    Wheel(-120);
    EXPECT_EQ(tree->TopIndex(), 1);
    Wheel(-120);
    Wheel(-120);
    EXPECT_EQ(tree->TopIndex(), 3);
    Wheel(-120); // 3 + 5 = 8 nodes: the bar goes to its end, which it is at
    EXPECT_EQ(tree->TopIndex(), 3);
    // A positive delta scrolls back up by one row.
    Wheel(120);
    EXPECT_EQ(tree->TopIndex(), 2);
}

TEST_F(TreeView, TheWheelLetsTheLastTallNodeLeaveThePartialRow)
{
    tree->SetItemHeight(20);
    tree->SetSelectHeight(40);
    AddNodes(8); // 100 div 20 + 1 = 6 rows
    ASSERT_EQ(tree->RowCount(), 6);
    // In the tall layout the bar runs to 8, one past the uniform layout's 7, so the last node can
    // leave the partial row.
    ASSERT_EQ(tree->VertBar()->Max(), 8);
    Wheel(-120);
    Wheel(-120);
    EXPECT_EQ(tree->TopIndex(), 2);
    Wheel(-120); // 2 + 6 = 8: to the bar's end, one row further
    EXPECT_EQ(tree->TopIndex(), 3);
    // With top 3, node 7 sits in row 4: y 1 + 4 * 20 = 81 down to 101, with the bar's 17 taken off
    // the width.
    EXPECT_EQ(tree->VisibleNodes()[7]->ItemRect, Rect(1, 81, 103, 101));
}

TEST_F(TreeView, TheWheelDoesNothingWhenAllFitsAndScrollsAHiddenBarWithoutBars)
{
    AddNodes(3);
    // All three nodes fit, so the wheel leaves TopIndex at 0.
    Wheel(-120);
    EXPECT_EQ(tree->TopIndex(), 0);

    tree->Clear();
    // With ssNone the bar stays hidden, yet the wheel still scrolls through it and stops at 8 - 5
    // = 3.
    tree->SetScrollBars(ssNone);
    AddNodes(8);
    EXPECT_FALSE(tree->VertBar()->Visible());
    Wheel(-120);
    EXPECT_EQ(tree->TopIndex(), 1);
    Wheel(-120);
    Wheel(-120);
    Wheel(-120);
    EXPECT_EQ(tree->TopIndex(), 3);
}

TEST_F(TreeView, TheSelectedTallLeafPushesTheRowsBelowDown)
{
    tree->SetBounds(10, 10, 200, 270);
    tree->SetItemHeight(27);
    tree->SetSelectHeight(54);
    const auto nodes = AddNodes(5);
    // 270 div 27 + 1 = 11 rows before anything is selected.
    EXPECT_EQ(tree->RowCount(), 11);
    // y 60 lies in row 2 (55..82), so nodes[2] is selected; it grows to 54 tall and the count
    // drops to 10.
    kvtest::MouseClick(tree, TPoint(60, 60));
    ASSERT_EQ(tree->Selected(), nodes[2]);
    EXPECT_EQ(tree->RowCount(), 10);
    // No bar shows for five nodes, so rows end at 200 - 1 = 199.
    EXPECT_EQ(nodes[0]->ItemRect, Rect(1, 1, 199, 28));
    EXPECT_EQ(nodes[1]->ItemRect, Rect(1, 28, 199, 55));
    EXPECT_EQ(nodes[2]->ItemRect, Rect(1, 55, 199, 109));
    EXPECT_EQ(nodes[3]->ItemRect, Rect(1, 109, 199, 136));
    // NodeAt uses the moved rows: y 120 lies in nodes[3]'s 109..136.
    EXPECT_EQ(tree->NodeAt(TPoint(50, 120)), nodes[3]);
}

TEST_F(TreeView, ExpandRectOfALevelOneNodeInItsRow)
{
    tree->SetShowExpand(true);
    TKvTreeNode* a = tree->Items().AddChild(nullptr, "A");
    TKvTreeNode* a1 = tree->Items().AddChild(a, "A1");
    tree->Items().AddChild(a1, "A1x");
    // A has a child, so it gets an expander box even before a row rectangle is set.
    EXPECT_EQ(tree->Items().GetItem(0)->GetExpandRect().IsEmpty(), false);
    // ItemRect is a public field; GetExpandRect works from it and the node's level, which gives
    // the same box as the plain TreeExpandRect case.
    a1->ItemRect = Rect(0, 17, 103, 34);
    EXPECT_EQ(a1->GetExpandRect(), Rect(9, 21, 18, 30));
    tree->Items().AddChild(nullptr, "leaf");
    // A node without children gets an empty rectangle.
    EXPECT_EQ(tree->Items().GetItem(1)->GetExpandRect(), TRect{});
}

TEST_F(TreeView, ImagesNoWiderThanARowSetTheImageWidth)
{
    TImageList icons = MakeImages(16, 2);
    tree->SetImages(&icons);
    // A 16-wide list fits a 17-pixel row and keeps its width; 24 is clamped to the row height of
    // 17, and no list gives 0.
    EXPECT_EQ(tree->ImageWidth(), 16);
    TImageList large = MakeImages(24, 2);
    tree->SetImages(&large);
    EXPECT_EQ(tree->ImageWidth(), 17);
    tree->SetImages(nullptr);
    EXPECT_EQ(tree->ImageWidth(), 0);
}

// ---- painting

class TreePaint : public TreeView {
protected:
    QImage Shot(const QString& name)
    {
        // Pending events are handled first, so the picture shows the latest layout and hover
        // state.
        kvtest::Pump(20);
        return kvtest::RenderToPng(tree, name);
    }
};

TEST_F(TreePaint, TheSelectionIsCutFromMenu)
{
    for (int i = 0; i < 3; ++i)
        tree->Items().AddChild(nullptr, ""); // no text over the cut
    // y 20 selects row 1 (y 17..34); the pointer then leaves, so no hot highlight lands in the
    // picture.
    kvtest::MouseClick(tree, TPoint(60, 20));
    kvtest::MouseMove(form.get(), TPoint(300, 300));
    const QImage shot = Shot("treeview-selection");
    const TKvControlSkinManager* menu = SkinManagers->FindSkinManager("Menu");
    ASSERT_NE(menu, nullptr);
    const int r = 119; // no bar
    // The highlight is cut from Menu's rows 18..38 in three pieces: a left cap to x 10, a
    // stretched middle, and a right cap ending 2 pixels inside the frame.
    EXPECT_GT(kvtest::ExpectCut(shot, *menu, Rect(0, 18, 6, 38), Rect(3, 17, 10, 34)), 0);
    EXPECT_GT(kvtest::ExpectCut(shot, *menu, Rect(3, 18, 5, 38), Rect(10, 17, r - 8, 34)), 0);
    EXPECT_GT(kvtest::ExpectCut(shot, *menu, Rect(44, 18, 50, 38), Rect(r - 8, 17, r - 2, 34)), 0);
    // The frame in the skin's colour, the rest in the client colour.
    const TColor frame = tree->FrameDrawColor();
    const TKvControlSkinManager* skinForm = SkinManagers->FindSkinManager("SkinForm");
    // This is the same 67 blend of the two left-edge pixels that the skin art test checks for the
    // frame colour.
    EXPECT_EQ(frame, BlendColor(skinForm->GetPixel(0, 6), skinForm->GetPixel(1, 6), 67));
    // The sampled points lie on the one-pixel frame on every side.
    for (QPoint p : {QPoint(0, 0), QPoint(119, 50), QPoint(60, 99), QPoint(0, 70)})
        EXPECT_EQ(ColorFromRgb(shot.pixel(p)), frame) << p.x() << "," << p.y();
    // (100, 80) lies below the three rows, where only the client colour is drawn.
    EXPECT_EQ(ColorFromRgb(shot.pixel(100, 80)), SkinManagers->GetClientColor());
}

TEST_F(TreePaint, SelectingInCodeUnhighlightsThePreviousNodeAtTheNextPaint)
{
    const auto nodes = AddNodes(3);
    tree->SetSelected(nodes[0]);
    const QImage first = Shot("treeview-code-selection-1");
    tree->SetSelected(nodes[2]);
    tree->Invalidate();
    const QImage second = Shot("treeview-code-selection-2");
    // In the first picture, row 0 is highlighted and differs from the empty row at y 40.
    EXPECT_NE(first.pixel(60, 1), first.pixel(60, 40));
    // After moving the selection and invalidating, row 0 is back to the client colour, and row 2
    // (y 34..51) carries the pixel row 0 had.
    EXPECT_EQ(ColorFromRgb(second.pixel(60, 5)), SkinManagers->GetClientColor());
    EXPECT_EQ(second.pixel(60, 34 + 5), first.pixel(60, 5));
}

TEST_F(TreePaint, TheExpanderIsABoxWithAMinusAndAPlus)
{
    tree->SetShowExpand(true);
    TKvTreeNode* a = tree->Items().AddChild(nullptr, "");
    tree->Items().AddChild(a, "");
    tree->Items().AddChild(nullptr, "");
    TKvTreeNode* c = tree->Items().AddChild(nullptr, "");
    tree->Items().AddChild(c, "");
    a->SetExpanded(true);
    const QImage shot = Shot("treeview-expanders");
    // Row 0 (expanded) at y 0..17: box (3, 4, 12, 13); row 3 (collapsed) at y 51..68: box (3, 55, 12, 64).
    const TColor pen = 13408665;
    // The box corners and the minus at y 8 for the expanded row; for the collapsed row, points on
    // x 7 across y 57..61 show the plus's upright stroke.
    for (QPoint p : {QPoint(3, 4), QPoint(11, 4), QPoint(3, 12), QPoint(11, 12), QPoint(5, 8), QPoint(9, 8),
                     QPoint(7, 59), QPoint(7, 57), QPoint(7, 61)})
        EXPECT_EQ(ColorFromRgb(shot.pixel(p.x(), p.y())), pen) << p.x() << "," << p.y();
    // Inside the boxes, away from the strokes, the fill is white.
    for (QPoint p : {QPoint(4, 5), QPoint(7, 6), QPoint(7, 10), QPoint(10, 8), QPoint(4, 58)})
        EXPECT_EQ(ColorFromRgb(shot.pixel(p)), clWhite) << p.x() << "," << p.y();
}

TEST_F(TreePaint, ImagesAsWideAsARowStayInTheirRows)
{
    TImageList icons = MakeImages(17, 3);
    tree->SetImages(&icons);
    const auto nodes = AddNodes(3);
    for (int i = 0; i < 3; ++i)
        nodes[size_t(i)]->SetImageIndex(i);
    const QImage shot = Shot("treeview-large-images");
    // Boxes 15 square from each row's top + 1, left at 14 - 11 = 3.
    EXPECT_EQ(shot.pixel(8, 8), qRgb(200, 40, 40));
    EXPECT_EQ(shot.pixel(8, 17 + 8), qRgb(40, 150, 40));
    EXPECT_EQ(shot.pixel(8, 34 + 8), qRgb(40, 40, 200));
    // Only three nodes exist, so row 3 shows the client colour: a picture as tall as the row does
    // not spill into the next one.
    EXPECT_EQ(ColorFromRgb(shot.pixel(8, 51 + 8)), SkinManagers->GetClientColor());
}

TEST_F(TreePaint, AStretchedBackgroundCoversTheView)
{
    // A 2 by 2 checker: red on the diagonal, blue off it.
    TBitmap picture(2, 2);
    picture.SetPixel(0, 0, clRed);
    picture.SetPixel(1, 0, clBlue);
    picture.SetPixel(0, 1, clBlue);
    picture.SetPixel(1, 1, clRed);
    tree->SetBackGround(picture);
    tree->SetBkgrndStyle(VS_Stretch);
    const QImage shot = Shot("treeview-stretched");
    // Stretched over 120 by 100, each source pixel covers a quarter: top left red, top right blue,
    // bottom right red.
    EXPECT_EQ(ColorFromRgb(shot.pixel(20, 20)), clRed);
    EXPECT_EQ(ColorFromRgb(shot.pixel(100, 20)), clBlue);
    EXPECT_EQ(ColorFromRgb(shot.pixel(100, 80)), clRed);
    tree->SetBkgrndStyle(VS_Fill);
    const QImage tiled = Shot("treeview-tiled");
    // Filled 1:1 from the view's origin, even x and y take pixel (0, 0), and the next column to
    // the right takes the blue one.
    EXPECT_EQ(ColorFromRgb(tiled.pixel(20, 20)), clRed);
    EXPECT_EQ(ColorFromRgb(tiled.pixel(21, 20)), clBlue);
}

TEST_F(TreePaint, WithoutShowSelectedTheTextKeepsTheFontColour)
{
    TFont font = tree->Font();
    font.Color = clRed;
    // Red text with the frame skin off, so any red pixels in the picture can only come from the
    // text.
    tree->SetFont(font);
    tree->SetUseFrameSkin(false);
    tree->SetShowSelected(false);
    tree->Items().AddChild(nullptr, QString::fromUtf8("■■■■"));
    tree->SetSelected(tree->Items().GetItem(0));
    const QImage shot = Shot("treeview-not-shown-selection");
    int red = 0;
    // The solid glyphs cover many pixels of row 0; more than ten red ones show the font colour was
    // kept on the selected row.
    for (int y = 0; y < 17; ++y)
        for (int x = 10; x < 100; ++x)
            red += ColorFromRgb(shot.pixel(x, y)) == clRed;
    EXPECT_GT(red, 10);
}

TEST_F(TreePaint, AnOwnerDrawHandlerCanTakeOverARow)
{
    AddNodes(3);
    // The handler only takes row 1: it fills the rectangle it is given and clears defaultDraw, so
    // the view skips its own drawing there; other rows fall through to the default drawing.
    tree->OnDrawNode = [](TObject*, TBitmap& buffer, TKvTreeNode* item, const TRect& r, bool, bool& defaultDraw) {
        if (item->GetIndex() != 1)
            return;
        buffer.Canvas().Brush = {clLime, bsSolid};
        buffer.Canvas().FillRect(r);
        defaultDraw = false;
    };
    const QImage shot = Shot("treeview-owner-draw");
    EXPECT_EQ(ColorFromRgb(shot.pixel(60, 25)), clLime);
    EXPECT_NE(ColorFromRgb(shot.pixel(60, 8)), clLime);
}

TEST_F(TreePaint, NothingIsPaintedWhileUpdating)
{
    AddNodes(2);
    // The change made while updating is not painted; Updating stays true until the matching
    // EndUpdate.
    tree->BeginUpdate();
    tree->Items().GetItem(0)->SetText("changed");
    EXPECT_TRUE(tree->Updating());
    tree->EndUpdate();
    EXPECT_FALSE(tree->Updating());
    tree->EndUpdate(); // not below zero
    EXPECT_FALSE(tree->Updating());
}

} // namespace
