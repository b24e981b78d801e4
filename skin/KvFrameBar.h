// The page bar along the bottom of the main window's client area: one cell with the caption of each open page, a
// click on a cell brings its page to the front, two small arrows scroll when there are more pages than cells.
#pragma once

#include <array>
#include <vector>

#include "KvSkinCtrlBase.h"

class TKvFrame;

// Where the cells and arrows of a bar go, and the index of the page in its first cell.
struct TKvFrameBarLayout {
    std::vector<TRect> cells;
    bool arrowsShown = false;
    TRect leftArrow;
    TRect rightArrow;
    int firstIndex = 0;
};
// Lays out a bar ClientWidth x ClientHeight with cells FrameBtnWidth wide for PageCount pages. Previous is the layout
// before: without room for a cell the arrows and first index stay as they were, and a change in the number of cells
// moves the first index back.
TKvFrameBarLayout LayoutFrameBar(int clientWidth, int clientHeight, int frameBtnWidth, int pageCount,
                                 const TKvFrameBarLayout& previous);
// Where the glyph of an arrow goes in a bar ClientHeight high.
TRect FrameBarGlyphRect(const TRect& arrow, int clientHeight);

// One slice of a cell's background: its source in "ToolBtn" and where it goes.
struct TKvCellSlice {
    TRect source;
    TRect dest;
};
// The three slices of a cell: the pressed look (active page, pressed arrow) or the hot look.
std::array<TKvCellSlice, 3> FrameBarCellSlices(const TRect& cell, bool pressedLook);

class TKvFrameBar : public TKvGraphicControl {
public:
    explicit TKvFrameBar(TComponent* owner);
    ~TKvFrameBar() override;

    // Lists a new page and makes it active (it is on top already). A page listed already is left alone.
    void AddFrame(TKvFrame* frame);
    // Unlists a page; the last visible page becomes active and comes to the front.
    void RemoveFrame(TKvFrame* frame);
    // Hides a page; when it is listed, the last visible page becomes active and comes to the front. The hidden page
    // keeps its cell.
    void HideFrame(TKvFrame* frame);
    int GetFrameCount() const { return int(frames_.size()); }
    TKvFrame* GetFrame(int index) const; // nullptr outside the list
    int IndexOfFrame(const TKvFrame* frame) const;
    // The first page whose caption equals the text, ASCII letters compared without regard to case; -1 when none.
    int IndexOfCaption(const QString& caption) const;
    int ActiveIndex() const { return activeIndex_; }
    // Brings a listed page to the front, shows it and makes it active; -1 and indexes outside the list do nothing.
    void SetActiveIndex(int index);
    int FrameBtnWidth() const { return frameBtnWidth_; }
    void SetFrameBtnWidth(int value); // 1 at least

    const TKvFrameBarLayout& Layout() const { return layout_; }
    int HotIndex() const { return hotIndex_; }
    bool LeftArrowHot() const { return leftHot_; }
    bool RightArrowHot() const { return rightHot_; }
    bool LeftArrowPressed() const { return leftPressed_; }
    bool RightArrowPressed() const { return rightPressed_; }
    // The cell of a page, empty when the page is not in view.
    TRect CellOf(int index) const;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void Paint() override;
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseLeave() override;

private:
    void Relayout();
    void InvalidateCell(int index);
    void InvalidateArrows();
    int LastVisible() const;
    void Activate(int index);
    void Track(const TPoint& p); // hot page and hot arrows for the mouse at P
    void TrackArrows(const TPoint& p);
    void TrackCells(const TPoint& p);
    void PaintSlices(TCanvas& canvas, TKvControlSkinManager& image, const TRect& cell, bool pressedLook);
    void PaintArrows(TCanvas& canvas, TKvControlSkinManager* image);

    std::vector<TKvFrame*> frames_; // not owned
    TKvFrameBarLayout layout_;
    int activeIndex_ = -1;
    int hotIndex_ = -1;
    int frameBtnWidth_ = 55;
    bool leftHot_ = false;
    bool rightHot_ = false;
    bool leftPressed_ = false;
    bool rightPressed_ = false;
};
