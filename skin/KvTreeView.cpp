/*
 * Draws and drives a skinned tree view whose nodes own their children, with a TKvTreeNodes root
 * holding the top-level nodes. The view flattens the expanded nodes into visibleNodes_. When rows
 * share one height, it keeps one rect per row slot in rowRects_. When the selection height exceeds
 * the item height (the tall layout), a selected leaf gets a taller row and each shown node's
 * ItemRect is set directly. Node changes reach the view through TKvTreeNodes::Changed and
 * NodesChanged, which are held back between BeginUpdate and EndUpdate. A dying node calls
 * ForgetNode, which marks the list stale so it is rebuilt lazily before layout, mouse handling and
 * painting. Scrolling moves the vertical bar, whose OnChange sets topIndex_, and painting draws
 * into buffer_ before copying it to the canvas.
 */
#include "KvTreeView.h"

#include <QPointer>
#include <algorithm>

#include "KvCommonFuncs.h"

namespace {

// TreeExpandRect and DrawNode use the same size and per-level indent, so a click hits where the
// box is drawn.
constexpr int kExpanderSize = 9;
constexpr int kIndent = 6;
constexpr TColor kExpanderPen = 13408665; // RGB(153, 153, 204)

// Walks depth first, putting a node before its children and descending only into expanded nodes.
// For example, an expanded A with a collapsed child B (which has a child C) and a child D gives A,
// B, D.
void AddVisibleNode(TKvTreeNode* node, std::vector<TKvTreeNode*>& out)
{
    out.push_back(node);
    if (!node->Expanded())
        return;
    for (int i = 0; i < node->GetCount(); ++i)
        AddVisibleNode(node->GetItem(i), out);
}

} // namespace

// ---- plain functions

std::vector<TKvTreeNode*> TreeVisibleNodes(const TKvTreeNodes& nodes)
{
    // Top-level nodes in order, each followed by its shown descendants.
    std::vector<TKvTreeNode*> out;
    for (int i = 0; i < nodes.GetCount(); ++i)
        AddVisibleNode(nodes.GetItem(i), out);
    return out;
}

int TreeRowRight(int width, bool vertBarShown, int vertBarWidth)
{
    // The right edge of every row sits one pixel inside the client edge or the vertical bar. For
    // example, width 120 with a 16-pixel bar gives 103.
    return vertBarShown ? width - vertBarWidth - 1 : width - 1;
}

int TreeUniformRowCount(int clientHeight, int itemHeight, int horzBarHeight)
{
    // Counts only whole rows above the horizontal bar. The item height is floored at 1 so it never
    // divides by zero. For example, height 100, bar 16 and item 18 give 84 / 18 = 4.
    return std::max(0, (clientHeight - horzBarHeight) / std::max(1, itemHeight));
}

TRect TreeUniformRowRect(int row, int itemHeight, int right)
{
    // Row slots start at the top left corner and follow each other with no gap.
    return Rect(0, row * itemHeight, right, (row + 1) * itemHeight);
}

// The tall layout is used when the selected row must be taller than the other rows.
bool TreeTallLayout(int itemHeight, int selectHeight) { return itemHeight < selectHeight; }

int TreeTallRowCount(int height, int itemHeight, int selectHeight, bool selectedLeaf)
{
    itemHeight = std::max(1, itemHeight);
    // Allows one row beyond the whole rows that fit. With height 100, item 18 and selection 30, a
    // selected leaf gives (70 / 18 + 1) + 1 = 5; otherwise 100 / 18 + 1 = 6.
    return (selectedLeaf ? (height - selectHeight) / itemHeight + 1 : height / itemHeight) + 1;
}

std::vector<TRect> TreeTallRowRects(int rows, int selectedRow, int itemHeight, int selectHeight, int right)
{
    std::vector<TRect> rects;
    // Rows stack from (1, 1), and only the selected row takes the selection height. For example, 3
    // rows with row 1 selected, item 18 and selection 30 give tops 1, 19 and 49.
    int top = 1;
    for (int row = 0; row < rows; ++row) {
        const int height = row == selectedRow ? selectHeight : itemHeight;
        rects.push_back(Rect(1, top, right, top + height));
        top += height;
    }
    return rects;
}

TRect TreeExpandRect(const TRect& row, int level, bool showExpand, bool hasImages, int imageWidth)
{
    // For example, a row spanning 20..40 at level 2 with expanders shown gives a box 15..24 wide
    // and 25..34 high. Without expanders, the box spans the image width, or has no width when
    // there are no images.
    const int left = row.Left + level * kIndent + 3;
    const int right = showExpand ? left + kExpanderSize : (hasImages ? left + imageWidth : left);
    const int top = row.Top + (row.Height() - kExpanderSize) / 2;
    return Rect(left, top, right, top + kExpanderSize);
}

// ---- TKvTreeNode

TKvTreeNode::TKvTreeNode(TKvTreeNodes* owner, TKvTreeNode* parent, const QString& text)
    : owner_(owner), parent_(parent), text_(text)
{
}

TKvTreeNode::~TKvTreeNode()
{
    // The children are destroyed first, each calling ForgetNode itself, before this node does.
    // Once the view has detached, nothing is told.
    items_.clear();
    if (owner_ && owner_->view_)
        owner_->view_->ForgetNode(this);
}

TKvTreeNode* TKvTreeNode::GetItem(int index) const
{
    // Returns nullptr for an index outside the children.
    return index >= 0 && index < GetCount() ? items_[size_t(index)].get() : nullptr;
}

int TKvTreeNode::GetIndex() const
{
    // Searches linearly among the siblings, using the top-level list when there is no parent.
    // Returns -1 if the node is not found.
    const auto& siblings = parent_ ? parent_->items_ : owner_->items_;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return int(i);
    return -1;
}

int TKvTreeNode::GetLevel() const
{
    // A top-level node is at level 0.
    int level = 0;
    for (const TKvTreeNode* p = parent_; p; p = p->parent_)
        ++level;
    return level;
}

void TKvTreeNode::Clear()
{
    // An empty node returns without relaying out. Otherwise, destroying the children removes each
    // from selection and hot state through ForgetNode.
    if (items_.empty())
        return;
    items_.clear();
    owner_->Changed();
}

TRect TKvTreeNode::GetExpandRect() const
{
    // Leaves have no expand box. The box comes from ItemRect, so it is as current as the last
    // layout or paint.
    if (items_.empty())
        return {};
    const TKvTreeView* view = owner_->view_;
    return TreeExpandRect(ItemRect, GetLevel(), view->ShowExpand(), view->Images() != nullptr, view->ImageWidth());
}

void TKvTreeNode::SetText(const QString& value)
{
    if (value == text_)
        return;
    text_ = value;
    // While updating, the repaint is left to EndUpdate.
    if (!owner_->view_->Updating())
        owner_->view_->InvalidateNode(this);
}

void TKvTreeNode::SetImageIndex(int value)
{
    if (value == imageIndex_)
        return;
    imageIndex_ = value;
    owner_->view_->InvalidateNode(this);
}

void TKvTreeNode::SetExpandedImageIndex(int value)
{
    if (value == expandedImageIndex_)
        return;
    expandedImageIndex_ = value;
    owner_->view_->InvalidateNode(this);
}

void TKvTreeNode::SetExpanded(bool value)
{
    // A leaf keeps no expanded state. Changed rebuilds the visible list, and the full Invalidate
    // also repaints the frame.
    if (items_.empty() || value == expanded_)
        return;
    expanded_ = value;
    owner_->Changed();
    owner_->view_->Invalidate();
}

// ---- TKvTreeNodes

TKvTreeNodes::~TKvTreeNodes() { items_.clear(); }

TKvTreeNode* TKvTreeNodes::AddChild(TKvTreeNode* parent, const QString& text)
{
    // A null parent adds a top-level node. The new node goes last among its siblings and is owned
    // by that list.
    auto& list = parent ? parent->items_ : items_;
    list.push_back(std::unique_ptr<TKvTreeNode>(new TKvTreeNode(this, parent, text)));
    TKvTreeNode* node = list.back().get();
    // The view relays out at once unless an update is open.
    Changed();
    return node;
}

TKvTreeNode* TKvTreeNodes::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? items_[size_t(index)].get() : nullptr;
}

// Goes through the view so that selection, hot state and the scroll bar are reset along with the
// nodes.
void TKvTreeNodes::Clear() { view_->Clear(true); }

void TKvTreeNodes::Changed()
{
    // Does nothing once the view has detached in its destructor.
    if (view_)
        view_->NodesChanged();
}

// ---- TKvTreeView: life and properties

TKvTreeView::TKvTreeView(TComponent* owner)
    : TCustomControl(owner), items_(std::make_unique<TKvTreeNodes>(this)), vertBar_(new TKvLessScrollBar(this)),
      horzBar_(new TKvLessScrollBar(this))
{
    // Both bars stay hidden until the rows need them. Both report to ScrollBarChange, which acts
    // only for the vertical bar.
    setFocusPolicy(Qt::ClickFocus);
    DoubleBuffered = true;
    for (TKvLessScrollBar* bar : {vertBar_, horzBar_}) {
        bar->SetVisible(false);
        bar->OnChange = [this](TObject* sender) { ScrollBarChange(sender); };
    }
    // Without skin managers, skinForm_ and menu_ stay null: the frame uses frameColor_ and no
    // skinned selection is drawn.
    if (SkinManagers) {
        skinForm_ = SkinManagers->GetSkinManager(QStringLiteral("SkinForm"), this);
        menu_ = SkinManagers->GetSkinManager(QStringLiteral("Menu"));
    }
    SetBounds(0, 0, 120, 100);
}

TKvTreeView::~TKvTreeView()
{
    // The nodes go while the view is whole: each tells the view it is gone.
    selected_ = hotNode_ = nullptr;
    // Clearing before view_ is nulled lets each node's ForgetNode still reach this view.
    items_->items_.clear();
    items_->view_ = nullptr;
    if (skinForm_)
        skinForm_->RemoveControl(this);
}

void TKvTreeView::SetParent(TWinControl* parent)
{
    // The bars are parented and docked only once the view itself has a parent.
    TCustomControl::SetParent(parent);
    if (!parent)
        return;
    horzBar_->SetParent(this);
    horzBar_->SetKind(sbHorizontal);
    horzBar_->SetHeight(kBarSize);
    horzBar_->SetAlign(alBottom);
    vertBar_->SetParent(this);
    vertBar_->SetKind(sbVertical);
    vertBar_->SetWidth(kBarSize);
    vertBar_->SetAlign(alRight);
}

void TKvTreeView::SetItemHeight(int value)
{
    // The row count divides by it.
    value = std::max(1, value);
    if (value == itemHeight_)
        return;
    itemHeight_ = value;
    // The image width is capped at the item height. It sets the image box size and the text
    // indent.
    if (images_)
        imageWidth_ = std::min(images_->Width(), itemHeight_);
    Relayout();
}

void TKvTreeView::SetSelectHeight(int value)
{
    // Changing the selection height can switch between the two layouts, and Relayout picks the
    // right one.
    if (value == selectHeight_)
        return;
    selectHeight_ = value;
    Relayout();
}

void TKvTreeView::SetShowSelected(bool value)
{
    if (value == showSelected_)
        return;
    showSelected_ = value;
    InvalidateRows();
}

void TKvTreeView::SetShowExpand(bool value)
{
    if (value == showExpand_)
        return;
    showExpand_ = value;
    InvalidateRows();
}

void TKvTreeView::SetImages(TImageList* value)
{
    if (value == images_)
        return;
    images_ = value;
    // Without images the width is 0, which narrows text indents and expand boxes.
    imageWidth_ = images_ ? std::min(images_->Width(), itemHeight_) : 0;
    InvalidateRows();
}

void TKvTreeView::SetBkgrndStyle(TKvViewBackStyle value)
{
    if (value == bkgrndStyle_)
        return;
    bkgrndStyle_ = value;
    InvalidateRows();
}

void TKvTreeView::SetBackGround(const TGraphic& picture)
{
    backGround_.Assign(picture);
    InvalidateRows();
}

void TKvTreeView::SetFrameVisible(bool value)
{
    if (value == frameVisible_)
        return;
    frameVisible_ = value;
    // Realign is needed because AdjustClientRect shrinks the client area by the frame, which moves
    // the docked bars. Only the edge strips need repainting.
    Realign();
    InvalidateFrameStrips();
}

void TKvTreeView::SetFrameColor(TColor value)
{
    if (value == frameColor_)
        return;
    frameColor_ = value;
    InvalidateFrameStrips();
}

void TKvTreeView::SetUseFrameSkin(bool value)
{
    if (value == useFrameSkin_)
        return;
    useFrameSkin_ = value;
    if (skinForm_) {
        // The skin form is told about the view only while the skinned frame is wanted.
        if (value)
            skinForm_->AddControl(this);
        else
            skinForm_->RemoveControl(this);
    }
    InvalidateFrameStrips();
}

TColor TKvTreeView::FrameDrawColor() const
{
    // Blends two skin pixels when the skinned frame is on; otherwise uses the plain frame color.
    if (useFrameSkin_ && skinForm_)
        return BlendColor(skinForm_->GetPixel(0, 6), skinForm_->GetPixel(1, 6), 67);
    return frameColor_;
}

// ---- updates, clearing, selection

void TKvTreeView::EndUpdate(bool repaint, bool rebuild)
{
    // Calls are nested: extra calls stop at zero, and only the outermost call goes on.
    if (updateCount_ > 0)
        --updateCount_;
    if (updateCount_ > 0)
        return;
    if (rebuild) {
        RebuildVisibleList();
        // Nodes added while updating may need the bar as much as nodes added one by one.
        if (!TallLayout()) {
            UpdateUniformBar();
            CalcRowRects();
        }
    }
    // The tall layout is redone even without a rebuild, because its row rects sit on the nodes.
    if (TallLayout())
        LayoutRows();
    if (repaint)
        InvalidateRows();
}

// Both clears go through here, so that nothing keeps a node that is gone.
void TKvTreeView::Clear(bool repaint)
{
    // Pointers are cleared before the nodes go. The list is emptied directly, so it is not stale.
    selected_ = nullptr;
    hotNode_ = nullptr;
    hotIndex_ = -1;
    items_->items_.clear();
    visibleNodes_.clear();
    visibleStale_ = false;
    topIndex_ = 0;
    // Moves the bar to 0 but keeps its range and page size.
    vertBar_->SetParams(vertBar_->Min(), vertBar_->Max(), 0, vertBar_->PageSize());
    vertBar_->SetVisible(false);
    if (repaint)
        Invalidate();
}

void TKvTreeView::ForgetNode(TKvTreeNode* node)
{
    // This runs from a node's destructor. The list is only marked stale here and is rebuilt at the
    // next EnsureVisibleList.
    if (node == selected_)
        selected_ = nullptr;
    if (node == hotNode_) {
        hotNode_ = nullptr;
        hotIndex_ = -1;
    }
    visibleStale_ = true;
}

void TKvTreeView::SetSelected(TKvTreeNode* node)
{
    // Keeps the node's own flag in step with selected_. It neither repaints nor fires events.
    if (node == selected_)
        return;
    if (selected_)
        selected_->selected_ = false;
    selected_ = node;
    if (node)
        node->selected_ = true;
}

void TKvTreeView::ChangeSelection(TKvTreeNode* node)
{
    TKvTreeNode* old = selected_;
    SetSelected(node);
    // In the tall layout, the selected leaf's taller row moves every row below it, so everything
    // is laid out again. Uniform rows need only the old and new rows repainted.
    if (TallLayout()) {
        LayoutRows();
        InvalidateRows();
    } else {
        if (old)
            InvalidateNode(old);
        if (node)
            InvalidateNode(node);
    }
    // OnChange fires only while the selection is shown.
    if (showSelected_)
        FireEvent(OnChange, this, node);
}

// ---- layout

void TKvTreeView::RebuildVisibleList()
{
    visibleNodes_ = TreeVisibleNodes(*items_);
    visibleStale_ = false;
    // A hot node hidden by a collapse stops being hot.
    if (hotNode_ && std::find(visibleNodes_.begin(), visibleNodes_.end(), hotNode_) == visibleNodes_.end()) {
        hotNode_->hot_ = false;
        hotNode_ = nullptr;
        hotIndex_ = -1;
    }
}

void TKvTreeView::EnsureVisibleList()
{
    if (visibleStale_)
        RebuildVisibleList();
}

void TKvTreeView::NodesChanged()
{
    // While updating, EndUpdate does this work.
    if (Updating())
        return;
    RebuildVisibleList();
    if (TallLayout()) {
        LayoutRows();
        return;
    }
    // The bar comes first so the row rects see whether it is visible.
    UpdateUniformBar();
    CalcRowRects();
    InvalidateRows();
}

void TKvTreeView::UpdateUniformBar()
{
    const int count = int(visibleNodes_.size());
    // The bar shows only when more nodes are visible than rows and vertical bars are allowed. For
    // example, 10 nodes and 4 rows give a range of 0..9 with a page of 4.
    if (rowCount_ < count && (scrollBars_ == ssVertical || scrollBars_ == ssBoth)) {
        vertBar_->SetParams(0, count - 1, vertBar_->Position(), rowCount_);
        vertBar_->SetVisible(true);
        SyncTopIndexWithBar();
    } else {
        vertBar_->SetPosition(0);
        vertBar_->SetVisible(false);
    }
}

// A range that shrank under the view moves the bar without an event; the view follows it.
void TKvTreeView::SyncTopIndexWithBar()
{
    if (vertBar_->Position() != topIndex_)
        topIndex_ = vertBar_->Position();
}

void TKvTreeView::CalcRowRects()
{
    // Builds one rect per row slot, whether or not a node fills it.
    const int right = TreeRowRight(Width(), vertBar_->Visible(), vertBar_->Width());
    rowRects_.clear();
    for (int row = 0; row < rowCount_; ++row)
        rowRects_.push_back(TreeUniformRowRect(row, itemHeight_, right));
}

void TKvTreeView::LayoutRows()
{
    if (Updating())
        return;
    EnsureVisibleList();
    const int count = int(visibleNodes_.size());
    // Only a selected leaf gets the tall row, and it changes how many rows fit.
    const bool selectedLeaf = selected_ && selected_->GetCount() == 0;
    rowCount_ = TreeTallRowCount(Height(), itemHeight_, selectHeight_, selectedLeaf);
    const bool barShown = rowCount_ < count;
    if (barShown) {
        // Here the range runs to count, not to count - 1 as in the uniform layout.
        vertBar_->SetParams(0, count, topIndex_, rowCount_);
        vertBar_->SetVisible(true);
        SyncTopIndexWithBar();
    } else {
        topIndex_ = 0;
        vertBar_->SetVisible(false);
    }
    // Near the end of the list, fewer rows than rowCount_ are shown.
    const int rows = std::clamp(count - topIndex_, 0, rowCount_);
    int selectedRow = -1;
    for (int row = 0; row < rows; ++row)
        if (visibleNodes_[size_t(topIndex_ + row)] == selected_ && selectedLeaf)
            selectedRow = row;
    const int right = TreeRowRight(Width(), barShown, vertBar_->Width());
    const std::vector<TRect> rects = TreeTallRowRects(rows, selectedRow, itemHeight_, selectHeight_, right);
    for (int row = 0; row < rows; ++row)
        visibleNodes_[size_t(topIndex_ + row)]->ItemRect = rects[size_t(row)];
    InvalidateRows();
}

// The rows of whichever layout the heights now give.
void TKvTreeView::Relayout()
{
    if (Updating())
        return;
    if (TallLayout()) {
        LayoutRows();
        return;
    }
    EnsureVisibleList();
    rowCount_ = TreeUniformRowCount(ClientHeight(), itemHeight_, horzBar_->Visible() ? horzBar_->Height() : 0);
    UpdateUniformBar();
    CalcRowRects();
    InvalidateRows();
}

void TKvTreeView::SetTopIndex(int value)
{
    // Not clamped. For uniform rows the slots stay put, and the caller repaints.
    topIndex_ = value;
    if (TallLayout())
        LayoutRows();
}

void TKvTreeView::Resize()
{
    if (TallLayout()) {
        LayoutRows();
    } else {
        EnsureVisibleList();
        const int count = int(visibleNodes_.size());
        rowCount_ = TreeUniformRowCount(ClientHeight(), itemHeight_, horzBar_->Visible() ? horzBar_->Height() : 0);
        // When growing leaves blank rows below the last node, the top steps back by one. For
        // example, 10 nodes, top 7 and 4 rows give 11 > 10, so the top becomes 6.
        if (rowCount_ < count && topIndex_ + rowCount_ > count)
            --topIndex_;
        if (rowCount_ >= count)
            topIndex_ = 0;
        CalcRowRects();
        UpdateUniformBar();
    }
    TCustomControl::Resize();
}

void TKvTreeView::AdjustClientRect(TRect& rect)
{
    // Leaves one pixel on each side for the frame that Paint draws.
    if (frameVisible_)
        rect = rect.Inflate(-1, -1);
    TCustomControl::AdjustClientRect(rect);
}

// The rows that have a node: nodes from the top index on, capped at the slot count.
int TKvTreeView::ShownRows() const { return std::clamp(int(visibleNodes_.size()) - topIndex_, 0, rowCount_); }

TRect TKvTreeView::ShownRowRect(int row) const
{
    // In the tall layout the row must be one of ShownRows. Uniform slots past the end give an
    // empty rect.
    if (TallLayout())
        return visibleNodes_[size_t(topIndex_ + row)]->ItemRect;
    return row < int(rowRects_.size()) ? rowRects_[size_t(row)] : TRect{};
}

int TKvTreeView::ShownRowAt(const TPoint& point) const
{
    const int rows = ShownRows();
    for (int row = 0; row < rows; ++row) {
        const TRect r = ShownRowRect(row);
        // Only the vertical position counts. Points in gaps or below the last row give -1.
        if (point.y() >= r.Top && point.y() < r.Bottom)
            return row;
    }
    return -1;
}

TKvTreeNode* TKvTreeView::NodeAt(const TPoint& point) const
{
    // This is a const method, so it rebuilds a stale list through const_cast.
    if (visibleStale_)
        const_cast<TKvTreeView*>(this)->RebuildVisibleList();
    const int row = ShownRowAt(point);
    return row < 0 ? nullptr : visibleNodes_[size_t(topIndex_ + row)];
}

// ---- repainting

void TKvTreeView::InvalidateNode(TKvTreeNode* node)
{
    if (!node) {
        Invalidate();
        return;
    }
    // Uses the rect from the last layout or paint.
    InvalidateRect(node->ItemRect);
}

void TKvTreeView::InvalidateRows()
{
    // Covers everything left of the vertical bar and above the horizontal bar.
    const int right = Width() - (vertBar_->Visible() ? vertBar_->Width() : 0);
    const int bottom = Height() - (horzBar_->Visible() ? horzBar_->Height() : 0);
    InvalidateRect(Rect(0, 0, right, bottom));
}

void TKvTreeView::InvalidateFrameStrips()
{
    const int w = Width(), h = Height();
    // Repaints only the 3-pixel strips along the four edges.
    InvalidateRect(Rect(0, 0, w, 3));
    InvalidateRect(Rect(0, h - 3, w, h));
    InvalidateRect(Rect(0, 0, 3, h));
    InvalidateRect(Rect(w - 3, 0, w, h));
}

void TKvTreeView::WndProc(TMessage& message)
{
    if (message.Msg == WM_KVSKINCHANGED) {
        Invalidate();
        return;
    }
    if (message.Msg == WM_ERASEBKGND) {
        // Reports the background as erased, since Paint copies buffer_ over the client area.
        message.Result = 1;
        return;
    }
    TCustomControl::WndProc(message);
}

// ---- mouse

void TKvTreeView::SelectAt(const TPoint& point)
{
    EnsureVisibleList();
    const int rows = ShownRows();
    if (rows <= 0)
        return;
    const bool barShown = vertBar_->Visible();
    TKvTreeNode* node = selected_;
    // Below the last shown row: with a bar, it scrolls one row and selects the node at the last
    // slot. Without a bar, it clears the selection.
    if (point.y() >= ShownRowRect(rows - 1).Bottom) {
        if (barShown) {
            vertBar_->SetPosition(vertBar_->Position() + 1);
            const int last = std::min(topIndex_ + rowCount_ - 1, int(visibleNodes_.size()) - 1);
            node = visibleNodes_[size_t(last)];
        } else {
            node = nullptr;
        }
    } else if (point.y() < ShownRowRect(0).Top) {
        if (barShown)
            vertBar_->SetPosition(vertBar_->Position() - 1);
    } else if (TKvTreeNode* at = NodeAt(point)) {
        node = at;
    }
    if (node != selected_)
        ChangeSelection(node);
}

void TKvTreeView::PressNode(TMouseButton button, TShiftState shift, int x, int y)
{
    // A selection change fires OnChange. If the view is destroyed meanwhile, the guard skips the
    // base call.
    QPointer<TKvTreeView> guard(this);
    EnsureVisibleList();
    if (button == mbLeft && !visibleNodes_.empty())
        SelectAt(TPoint(x, y));
    if (guard)
        TCustomControl::MouseDown(button, shift, x, y);
}

void TKvTreeView::DoubleClickAt(const TPoint& point)
{
    TKvTreeNode* node = NodeAt(point);
    if (!node)
        return;
    // Toggling does nothing for leaves. OnDblClick receives the node under the pointer.
    node->SetExpanded(!node->Expanded());
    FireEvent(OnDblClick, this, node);
}

void TKvTreeView::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    QPointer<TKvTreeView> guard(this);
    // A double click toggles the node and then selects as an ordinary press would.
    if (button == mbLeft && (shift & ssDouble)) {
        DoubleClickAt(TPoint(x, y));
        if (guard)
            PressNode(button, shift, x, y);
        return;
    }
    if (button == mbLeft) {
        if (CanFocus())
            SetFocus();
        const int row = ShownRowAt(TPoint(x, y));
        TKvTreeNode* node = row < 0 ? nullptr : visibleNodes_[size_t(topIndex_ + row)];
        if (node && node->GetCount() > 0) {
            const TRect box = TreeExpandRect(ShownRowRect(row), node->GetLevel(), showExpand_, images_, imageWidth_);
            // Everything left of the expand box's right edge toggles the node, and the press then
            // selects with no shift state.
            if (x < box.Right) {
                node->SetExpanded(!node->Expanded());
                if (guard)
                    PressNode(mbLeft, 0, x, y);
                return;
            }
        }
    }
    PressNode(button, shift, x, y);
}

void TKvTreeView::MouseMove(TShiftState shift, int x, int y)
{
    EnsureVisibleList();
    const TPoint point(x, y);
    const int rows = ShownRows();
    // The hot node stays hot while the pointer remains in its row. hotIndex_ indexes
    // visibleNodes_, not the row slot.
    const bool stillHot = hotNode_ && hotIndex_ >= topIndex_ && hotIndex_ < topIndex_ + rows &&
                          ShownRowAt(point) == hotIndex_ - topIndex_;
    if (!stillHot) {
        // With no rows, or with the pointer below the last row, nothing is hot.
        if (rows <= 0 || y >= ShownRowRect(rows - 1).Bottom) {
            if (hotNode_) {
                hotNode_->hot_ = false;
                InvalidateNode(hotNode_);
                hotNode_ = nullptr;
            }
            hotIndex_ = -1;
        } else {
            if (hotNode_)
                hotNode_->hot_ = false;
            hotNode_ = nullptr;
            hotIndex_ = -1;
            // Rescans the shown rows so only the row under the pointer is marked hot. A gap
            // between rows leaves no row hot.
            const int at = ShownRowAt(point);
            for (int row = 0; row < rows; ++row) {
                TKvTreeNode* node = visibleNodes_[size_t(topIndex_ + row)];
                node->hot_ = row == at;
                if (row == at) {
                    hotNode_ = node;
                    hotIndex_ = topIndex_ + row;
                }
            }
            InvalidateRows();
        }
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TKvTreeView::MouseLeave()
{
    if (hotNode_) {
        hotNode_->hot_ = false;
        InvalidateNode(hotNode_);
        hotNode_ = nullptr;
    }
    hotIndex_ = -1;
    TCustomControl::MouseLeave();
}

bool TKvTreeView::DoMouseWheel(TShiftState, int wheelDelta, const TPoint&)
{
    // At design time the wheel is left unhandled.
    if (ComponentState() & csDesigning)
        return false;
    EnsureVisibleList();
    const bool barShown = vertBar_->Visible();
    // A hidden bar that could show means everything fits; a bar that never shows still scrolls the rows.
    if (!barShown && (scrollBars_ == ssVertical || scrollBars_ == ssBoth))
        return true;
    const int count = int(visibleNodes_.size());
    // Scrolls one row per notch by moving the bar. At the exact end of the list with the bar
    // shown, it jumps to the bar's maximum.
    if (wheelDelta < 0) {
        if (topIndex_ + rowCount_ == count && barShown)
            vertBar_->SetPosition(vertBar_->Max());
        else if (topIndex_ + rowCount_ < count)
            vertBar_->SetPosition(vertBar_->Position() + 1);
    } else if (topIndex_ > 0) {
        vertBar_->SetPosition(vertBar_->Position() - 1);
    }
    return true;
}

void TKvTreeView::ScrollBarChange(TObject* sender)
{
    // The horizontal bar moves nothing here.
    if (sender != vertBar_)
        return;
    SetTopIndex(vertBar_->Position());
    InvalidateRows();
}

// ---- painting

void TKvTreeView::Paint()
{
    // While updating, nothing is drawn until EndUpdate repaints.
    if (Updating())
        return;
    EnsureVisibleList();
    const TRect client = ClientRect();
    if (client.IsEmpty())
        return;
    buffer_.SetSize(client.Width(), client.Height());
    PaintBackground(buffer_.Canvas());
    // Uniform rows are bounded by the slots already built.
    const int rows = TallLayout() ? ShownRows() : std::min(ShownRows(), int(rowRects_.size()));
    for (int row = 0; row < rows; ++row) {
        TKvTreeNode* node = visibleNodes_[size_t(topIndex_ + row)];
        // In the uniform layout, ItemRect is set here, so GetExpandRect and InvalidateNode learn a
        // row's place from the last paint.
        if (!TallLayout())
            node->ItemRect = rowRects_[size_t(row)];
        DrawNode(node, node->ItemRect);
    }
    TCanvas& canvas = Canvas();
    canvas.Draw(0, 0, buffer_);
    if (frameVisible_) {
        canvas.Brush = {FrameDrawColor(), bsSolid};
        canvas.FrameRect(client);
    }
}

void TKvTreeView::PaintBackground(TCanvas& canvas)
{
    const TRect all = Rect(0, 0, buffer_.Width(), buffer_.Height());
    // Without a picture, the fill uses the skin's client color when the skinned frame is on and
    // managers exist, and white otherwise.
    if (backGround_.Empty()) {
        const TColor color = useFrameSkin_ && SkinManagers ? SkinManagers->GetClientColor() : clWhite;
        canvas.Brush = {color, bsSolid};
        canvas.FillRect(all);
        return;
    }
    switch (bkgrndStyle_) {
    case VS_Fill:
        // Tiles the picture from the top left corner.
        for (int y = 0; y < all.Bottom; y += backGround_.Height())
            for (int x = 0; x < all.Right; x += backGround_.Width())
                canvas.Draw(x, y, backGround_);
        return;
    case VS_Stretch: canvas.StretchDraw(all, backGround_); return;
    case VS_None:
        // This style fills white even when a picture is set.
        canvas.Brush = {clWhite, bsSolid};
        canvas.FillRect(all);
        return;
    }
}

void TKvTreeView::DrawSelection(TCanvas& canvas, const TRect& r)
{
    // Over a background picture, the highlight color is blended into the row in the buffer.
    if (!backGround_.Empty()) {
        BlendRectColor(buffer_, r, clHighlight, 50);
        return;
    }
    if (!menu_)
        return;
    // Without the menu skin, nothing is drawn here. With it, three skin cuts fill the row: a left
    // end at x 3..10, a stretched middle, and a right end that stops 2 pixels short of the row's
    // right edge.
    menu_->DrawPart(canvas, Rect(0, 18, 6, 38), Rect(3, r.Top, 10, r.Bottom));
    menu_->DrawPart(canvas, Rect(3, 18, 5, 38), Rect(10, r.Top, r.Right - 8, r.Bottom));
    menu_->DrawPart(canvas, Rect(44, 18, 50, 38), Rect(r.Right - 8, r.Top, r.Right - 2, r.Bottom));
}

void TKvTreeView::DrawExpander(TCanvas& canvas, int left, int top, bool expanded)
{
    canvas.Pen = {kExpanderPen, 1, psSolid};
    canvas.Brush = {clWhite, bsSolid};
    canvas.Rectangle(Rect(left, top, left + kExpanderSize, top + kExpanderSize));
    // Draws a minus sign across the middle of the box; a collapsed node adds the vertical stroke
    // to make a plus.
    canvas.MoveTo(left + 2, top + 4);
    canvas.LineTo(left + 7, top + 4);
    if (!expanded) {
        canvas.MoveTo(left + 4, top + 2);
        canvas.LineTo(left + 4, top + 7);
    }
}

// The box of a node's image starting at Left: ImageWidth square and centred when the images are smaller than a
// row, else ItemHeight - 2 square from the row's top + 1.
TRect TKvTreeView::ImageBox(const TRect& r, int left) const
{
    if (imageWidth_ < itemHeight_) {
        const int top = r.Top + (r.Height() - imageWidth_) / 2;
        return Rect(left, top, left + imageWidth_, top + imageWidth_);
    }
    return Rect(left, r.Top + 1, left + itemHeight_ - 2, r.Top + 1 + itemHeight_ - 2);
}

void TKvTreeView::DrawImage(TCanvas& canvas, int index, const TRect& box)
{
    // The image goes onto fuchsia, which TransparentDraw then skips when copying to the box. If
    // the list yields no bitmap, nothing is drawn.
    TBitmap scratch(images_->Width(), images_->Height());
    scratch.Canvas().Brush = {clFuchsia, bsSolid};
    scratch.Canvas().FillRect(Rect(0, 0, scratch.Width(), scratch.Height()));
    if (!images_->GetBitmap(index, scratch))
        return;
    TransparentDraw(canvas, scratch.Canvas(), box, Rect(0, 0, scratch.Width(), scratch.Height()), clFuchsia);
}

void TKvTreeView::DrawNode(TKvTreeNode* node, const TRect& r)
{
    TCanvas& canvas = buffer_.Canvas();
    // A handler that clears defaultDraw takes over the whole row.
    if (OnDrawNode) {
        bool defaultDraw = true;
        OnDrawNode(this, buffer_, node, r, node->Selected(), defaultDraw);
        if (!defaultDraw)
            return;
    }
    const bool highlighted = node->Selected() && showSelected_;
    if (highlighted)
        DrawSelection(canvas, r);
    const int indent = node->GetLevel() * kIndent;
    int textLeft = 0;
    if (node->GetCount() == 0) {
        if (images_ && node->ImageIndex() != -1) {
            // A leaf's image starts 14 pixels past its indent, or 11 pixels fewer without
            // expanders. For example, a level 1 leaf with expanders starts 20 pixels in.
            const TRect box = ImageBox(r, r.Left + indent + 14 - (showExpand_ ? 0 : 11));
            DrawImage(canvas, node->ImageIndex(), box);
            textLeft = box.Right + 2;
        } else {
            // A leaf with no image still leaves room for an image before its text.
            textLeft = r.Left + indent + imageWidth_ + 14;
        }
    } else {
        int left = r.Left + indent + 3;
        if (showExpand_) {
            DrawExpander(canvas, left, r.Top + (r.Height() - kExpanderSize) / 2, node->Expanded());
            left += kExpanderSize + 2;
        }
        // An expanded parent shows its expanded image.
        const int index = node->Expanded() ? node->ExpandedImageIndex() : node->ImageIndex();
        if (images_ && index != -1) {
            const TRect box = ImageBox(r, left);
            DrawImage(canvas, index, box);
            textLeft = box.Right + 2;
        } else {
            textLeft = left + imageWidth_ + 2;
        }
    }
    canvas.Font = Font();
    if (highlighted)
        canvas.Font.Color = clWhite;
    canvas.Brush.Style = bsClear;
    TRect text = Rect(textLeft, r.Top, r.Right, r.Bottom);
    // One line per row, vertically centred and cut with an ellipsis at the row's right edge.
    canvas.DrawText(node->Text(), text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}
