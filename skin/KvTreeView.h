// The owner-drawn tree of the pages: nodes in rows of one height (the selected leaf taller in the tall-selection
// layout), the "Menu" selection look, expander boxes, icons, hot tracking and a skinned vertical bar, painted through
// an off-screen buffer. The visible list, both row layouts and the expander box are plain functions.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ImgList.h"
#include "KvCommonTypes.h"
#include "KvLessScrollBar.h"
#include "StdCtrls.h"

class TKvTreeNode;
class TKvTreeNodes;
class TKvTreeView;

// ---- plain functions

// The nodes shown, in order: each top-level node and, under an expanded node, its children, depth first.
std::vector<TKvTreeNode*> TreeVisibleNodes(const TKvTreeNodes& nodes);
// The right edge of every row: Width - 1, or left of the vertical bar when it shows.
int TreeRowRight(int width, bool vertBarShown, int vertBarWidth);
// Uniform rows (ItemHeight >= SelectHeight): as many whole rows as the client height holds.
int TreeUniformRowCount(int clientHeight, int itemHeight, int horzBarHeight);
TRect TreeUniformRowRect(int row, int itemHeight, int right);
// The tall-selection layout (ItemHeight < SelectHeight).
bool TreeTallLayout(int itemHeight, int selectHeight);
// Rows of a view Height high, one more for the partial row at the bottom; SelectedLeaf: the selection is a node
// without children (its row is SelectHeight high).
int TreeTallRowCount(int height, int itemHeight, int selectHeight, bool selectedLeaf);
// The rectangles of Rows rows from (1, 1) down; the row SelectedRow (-1 for none) is SelectHeight high.
std::vector<TRect> TreeTallRowRects(int rows, int selectedRow, int itemHeight, int selectHeight, int right);
// The expander box of a node with children at Level in its row: 9 wide with the expander shown, as wide as the
// images without it, else empty.
TRect TreeExpandRect(const TRect& row, int level, bool showExpand, bool hasImages, int imageWidth);

// ---- nodes

class TKvTreeNode : public TPersistent {
public:
    ~TKvTreeNode() override;

    const QString& Text() const { return text_; }
    void SetText(const QString& value); // repaints the node unless the view is updating
    void* Data() const { return data_; } // the caller's, not owned
    void SetData(void* value) { data_ = value; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    int ExpandedImageIndex() const { return expandedImageIndex_; }
    void SetExpandedImageIndex(int value);
    bool Expanded() const { return expanded_; }
    void SetExpanded(bool value); // a node without children stays collapsed
    bool Selected() const { return selected_; }
    bool Hot() const { return hot_; }

    TKvTreeNodes* Owner() const { return owner_; }
    TKvTreeNode* Parent() const { return parent_; }
    int GetCount() const { return int(items_.size()); }
    TKvTreeNode* GetItem(int index) const; // nullptr outside
    int GetIndex() const;                  // among its parent's children, or among the top-level nodes
    int GetLevel() const;                  // the number of ancestors
    void Clear();                          // frees the children
    // The expander box in the node's row (ItemRect); empty for a node without children.
    TRect GetExpandRect() const;

    TRect ItemRect; // the node's row, as last laid out or painted

private:
    friend class TKvTreeNodes;
    friend class TKvTreeView;
    TKvTreeNode(TKvTreeNodes* owner, TKvTreeNode* parent, const QString& text);

    TKvTreeNodes* owner_;
    TKvTreeNode* parent_;
    std::vector<std::unique_ptr<TKvTreeNode>> items_;
    QString text_;
    void* data_ = nullptr;
    int imageIndex_ = -1;
    int expandedImageIndex_ = -1;
    bool expanded_ = false;
    bool selected_ = false;
    bool hot_ = false;
};

// The top-level nodes of a view; it owns them.
class TKvTreeNodes : public TPersistent {
public:
    explicit TKvTreeNodes(TKvTreeView* view) : view_(view) {}
    ~TKvTreeNodes() override;

    // A new node at the end of Parent's children (nullptr: the top level), then Changed.
    TKvTreeNode* AddChild(TKvTreeNode* parent, const QString& text);
    int GetCount() const { return int(items_.size()); }
    TKvTreeNode* GetItem(int index) const; // nullptr outside
    void Clear();                          // as the view's Clear, repainting
    // The nodes changed: the visible list, the bar and the rows again (nothing while the view updates).
    virtual void Changed();
    TKvTreeView* View() const { return view_; }

private:
    friend class TKvTreeNode;
    friend class TKvTreeView;
    TKvTreeView* view_;
    std::vector<std::unique_ptr<TKvTreeNode>> items_;
};

// ---- the view

using TTreeDblClickEvent = std::function<void(TObject* sender, TKvTreeNode* item)>;
using TDrawNodeEvent = std::function<void(TObject* sender, TBitmap& buffer, TKvTreeNode* item, const TRect& itemRect,
                                          bool isItemSelected, bool& defaultDraw)>;
using TNodeChangeEvent = std::function<void(TObject* sender, TKvTreeNode* curItem)>;

class TKvTreeView : public TCustomControl, public TKvSkinClient {
public:
    static constexpr int kBarSize = 16;

    explicit TKvTreeView(TComponent* owner);
    ~TKvTreeView() override;

    TKvTreeNodes& Items() { return *items_; }

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate(bool repaint = true, bool rebuild = true);
    bool Updating() const { return updateCount_ > 0; }
    // No selection, no hot node, every node freed, nothing shown; repaints when asked.
    void Clear(bool repaint = true);

    TKvTreeNode* Selected() const { return selected_; }
    void SetSelected(TKvTreeNode* node); // no repaint, no OnChange
    // Selection by a left press at the point, as the mouse does it (scrolls at the ends; OnChange when it changed).
    void SelectAt(const TPoint& point);
    TKvTreeNode* NodeAt(const TPoint& point) const; // nullptr below the last node

    void InvalidateNode(TKvTreeNode* node); // the node's row, or the client area for nullptr
    void InvalidateRows();                  // the client area less the bars
    void InvalidateFrameStrips();           // 3 pixels along each edge

    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int value); // 1 at least
    int SelectHeight() const { return selectHeight_; }
    void SetSelectHeight(int value);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value) { scrollBars_ = value; }
    bool ShowSelected() const { return showSelected_; }
    void SetShowSelected(bool value);
    bool FullDrawStyle() const { return fullDrawStyle_; }
    void SetFullDrawStyle(bool value) { fullDrawStyle_ = value; }
    TKvViewBackStyle BkgrndStyle() const { return bkgrndStyle_; }
    void SetBkgrndStyle(TKvViewBackStyle value);
    const TBitmap& BackGround() const { return backGround_; }
    void SetBackGround(const TGraphic& picture);
    bool FrameVisible() const { return frameVisible_; }
    void SetFrameVisible(bool value);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    bool UseFrameSkin() const { return useFrameSkin_; }
    void SetUseFrameSkin(bool value);
    bool ShowExpand() const { return showExpand_; }
    void SetShowExpand(bool value);
    TImageList* Images() const { return images_; } // not owned
    void SetImages(TImageList* value);

    // The layout as it stands.
    bool TallLayout() const { return TreeTallLayout(itemHeight_, selectHeight_); }
    const std::vector<TRect>& RowRects() const { return rowRects_; } // uniform rows
    const std::vector<TKvTreeNode*>& VisibleNodes() const { return visibleNodes_; }
    int RowCount() const { return rowCount_; }
    int TopIndex() const { return topIndex_; }
    void SetTopIndex(int value); // relayouts in the tall-selection layout
    int ImageWidth() const { return imageWidth_; }
    int HotIndex() const { return hotIndex_; }
    TKvTreeNode* HotNode() const { return hotNode_; }
    TKvLessScrollBar* VertBar() const { return vertBar_; }
    TKvLessScrollBar* HorzBar() const { return horzBar_; }
    TColor FrameDrawColor() const; // the frame as painted now
    void LayoutRows();             // the tall-selection layout: row count, rows, the bar

    void SetParent(TWinControl* parent) override;

    TTreeDblClickEvent OnDblClick; // in place of the control's own: it names the node
    TDrawNodeEvent OnDrawNode;
    TNodeChangeEvent OnChange;

    // As a client of "SkinForm".
    bool SkinClientVisible() const override { return Visible(); }
    bool SkinClientWindowed() const override { return true; }
    QObject* SkinClientWindow() override { return HandleAllocated() ? this : nullptr; }
    void SkinClientInvalidate() override { Invalidate(); }

protected:
    virtual void CalcRowRects();
    virtual void ScrollBarChange(TObject* sender);

    void WndProc(TMessage& message) override;
    void AdjustClientRect(TRect& rect) override;
    void EraseBackground(TCanvas&) override {} // the buffer covers everything
    void Paint() override;
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, const TPoint& mousePos) override;
    void DblClick() override {}

private:
    friend class TKvTreeNode;
    friend class TKvTreeNodes;

    void NodesChanged();
    void Relayout();
    void RebuildVisibleList();
    void EnsureVisibleList();
    void ForgetNode(TKvTreeNode* node);
    void UpdateUniformBar();
    void SyncTopIndexWithBar();
    int ShownRows() const;                 // rows that hold a node
    TRect ShownRowRect(int row) const;     // the rectangle of a shown row (0 = the row of TopIndex)
    int ShownRowAt(const TPoint& point) const;
    void PressNode(TMouseButton button, TShiftState shift, int x, int y);
    void ChangeSelection(TKvTreeNode* node);
    void DoubleClickAt(const TPoint& point);

    void PaintBackground(TCanvas& canvas);
    void DrawNode(TKvTreeNode* node, const TRect& r);
    void DrawSelection(TCanvas& canvas, const TRect& r);
    void DrawExpander(TCanvas& canvas, int left, int top, bool expanded);
    void DrawImage(TCanvas& canvas, int index, const TRect& box);
    TRect ImageBox(const TRect& r, int left) const;

    std::unique_ptr<TKvTreeNodes> items_;
    int updateCount_ = 0;
    std::vector<TRect> rowRects_;
    std::vector<TKvTreeNode*> visibleNodes_;
    bool visibleStale_ = false;
    int rowCount_ = 0;
    int topIndex_ = 0;
    TKvTreeNode* selected_ = nullptr;
    TKvTreeNode* hotNode_ = nullptr;
    int hotIndex_ = -1;
    int imageWidth_ = 0;
    TKvLessScrollBar* vertBar_;
    TKvLessScrollBar* horzBar_;
    TKvControlSkinManager* skinForm_ = nullptr; // a client while UseFrameSkin
    TKvControlSkinManager* menu_ = nullptr;     // the selection look; not a client
    TBitmap buffer_;

    int itemHeight_ = 17;
    int selectHeight_ = 0;
    TScrollStyle scrollBars_ = ssBoth;
    bool showSelected_ = true;
    bool fullDrawStyle_ = false;
    TKvViewBackStyle bkgrndStyle_ = VS_Fill;
    TBitmap backGround_;
    bool frameVisible_ = true;
    TColor frameColor_ = 11117733;
    bool useFrameSkin_ = true;
    bool showExpand_ = false;
    TImageList* images_ = nullptr;
};
