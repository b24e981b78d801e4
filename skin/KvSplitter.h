// A skinned bar that resizes its neighbouring aligned control when dragged: a moving line while dragging (or a live
// update), limits on both sides, Esc to cancel, and events to veto or observe the move.
#pragma once

#include <QPointer>
#include <functional>

#include "KvSkinCtrlBase.h"
#include "SizingLine.h"

// How a drag shows itself: not at all, a solid line, the control resized as the mouse moves, a halftone line.
enum TKvResizeStyle { Kv_rsNone, Kv_rsLine, Kv_rsUpdate, Kv_rsPattern };

// NewSize may be changed by the handler; Accept false refuses the size.
using TKvSplitterCanResizeEvent = std::function<void(TObject* sender, int& newSize, bool& accept)>;

// The point a splitter with these bounds looks for its control at; false for an alignment that has none.
bool SplitterProbePoint(TAlign align, const TRect& bounds, TPoint& point);
// The bounds a control is probed with: a zero width or height widened by one pixel (towards the left or top for
// alLeft and alTop, the other way otherwise).
TRect SplitterProbeBounds(TAlign align, TRect bounds);
// The largest size the control may take: the parent's client extent less MinSize and the extents of the parent's
// visible controls aligned the same way (left and right, or top and bottom), plus the control's own.
int SplitterMaxSize(int parentClientExtent, int minSize, int alignedExtents, int controlExtent);

// The size a drag of Split pixels gives the control (clamped to ClientMinSize .. MaxSize), and the split that size
// stands for.
struct TKvSplitSize {
    int newSize = 0;
    int split = 0;
    bool operator==(const TKvSplitSize&) const = default;
};
TKvSplitSize SplitterSizeFor(TAlign align, int controlExtent, int split, int clientMinSize, int maxSize);

class TKvSplitter : public TKvGraphicControl {
public:
    explicit TKvSplitter(TComponent* owner);
    ~TKvSplitter() override;

    TKvResizeStyle ResizeStyle = Kv_rsPattern;
    int MinSize() const { return minSize_; } // room kept for the rest of the parent
    void SetMinSize(int value);              // 1 at least
    int ClientMinSize = 50;                  // the least size of the control being resized
    TNotifyEvent OnMoved;
    TKvSplitterCanResizeEvent OnCanResize;

    bool Sizing() const { return control_ != nullptr; }
    TControl* SizingControl() const { return control_; }
    int MaxSize() const { return maxSize_; }
    const TSizingLine* Line() const { return line_; } // while a line style drags

    // OnCanResize's answer for the proposed size (true without a handler).
    virtual bool CanResize(int& newSize);
    virtual bool DoCanResize(int& newSize);

protected:
    // Ends a drag (release or Esc): the line goes, the control is forgotten; OnMoved fires.
    virtual void EndSizing();
    void RequestAlign() override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TControl* FindControl() const;
    int ComputeMaxSize() const;
    TKvSplitSize SizeAt(int x, int y) const;
    bool LineStyle() const { return ResizeStyle == Kv_rsLine || ResizeStyle == Kv_rsPattern; }
    void DrawLine(); // shows the line where the split is, or takes it away when it shows
    void UpdateControlSize();
    void StopWatching();

    int minSize_ = 30;
    QPointer<TControl> control_;
    TPoint downPos_;
    int maxSize_ = 0;
    int newSize_ = 0;
    int split_ = 0;
    int oldSize_ = 0;
    QPointer<TSizingLine> line_;
    bool lineVisible_ = false;
    int escapeHook_ = 0;
};
