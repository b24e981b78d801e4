// The windowless scroll bar of the skinned controls, drawn from "ScrollBar": arrows with auto-repeat, a thumb whose
// length follows the page size, paging by the track, hot and pressed looks and the wheel. Its geometry, clamps and
// drag arithmetic are plain functions.
#pragma once

#include "Forms.h"
#include "KvSkinCtrlBase.h"

// The integer nearest to x, a half going to the even neighbour.
int RoundHalfEven(double x);

// Position clamped to the range: Min .. Max without a page, else Min .. Max - PageSize + 1 (never below Min).
int ClampScrollPosition(int value, int min, int max, int pageSize);
// Position after SetMax(Max): lowered to the last position (Max, or Max - PageSize + 1 with a page), then at least
// Min when there is a page.
int PositionAfterSetMax(int position, int min, int max, int pageSize);
// Whether a page size fits after the current position: Position - Min + PageSize <= Max - Min + 1.
bool PageSizeFits(int position, int min, int max, int pageSize);
// The thumb length L along a track: 16 without a page, else nearest(track x PageSize / (Max - Min + 1)), at least 16.
int ScrollThumbLength(int trackLength, int min, int max, int pageSize);

// The parts of a bar of Width x Height and where its thumb lies.
struct TKvScrollBarLayout {
    TRect minArrow;   // arrow towards Min (left or top)
    TRect maxArrow;   // arrow towards Max (right or bottom)
    TRect track;
    TRect thumb;      // one pixel shorter than Length when Length is odd
    int length = 16;  // the thumb length L
    int firstCentre = 0;
    int lastCentre = 0;
    int offset = 0;   // pixels from the first centre position to the thumb's centre
};
TKvScrollBarLayout LayoutScrollBar(TScrollBarKind kind, int width, int height, int min, int max, int position,
                                   int pageSize);
// The position after the pointer moved D pixels along the track since a press on the thumb at OffsetAtPress.
int ScrollPositionFromDrag(const TKvScrollBarLayout& layout, int d, int offsetAtPress, int min, int max, int pageSize);
// The part at a point: 0 thumb, 1 arrow towards Min, 2 arrow towards Max (first match in that order), -1 none.
int ScrollBarPartAt(const TKvScrollBarLayout& layout, const TPoint& point);

class TKvLessScrollBar : public TKvGraphicControl {
public:
    enum Part { ptNone = -1, ptThumb = 0, ptMinArrow = 1, ptMaxArrow = 2 };
    // What a held button repeats.
    enum RepeatAction { raNone, raArrowToMin, raArrowToMax, raPageToMin, raPageToMax };
    static constexpr unsigned kRepeatTimer = 1;
    static constexpr int kFirstRepeat = 500; // ms from the press to the first (silent) tick
    static constexpr int kRepeat = 50;       // ms between repeats

    explicit TKvLessScrollBar(TComponent* owner);

    int Position() const { return position_; }
    void SetPosition(int value); // clamped; repaints at once and fires OnChange when it changed
    int PageSize() const { return pageSize_; }
    void SetPageSize(int value); // taken only when it fits after the current position
    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind kind);
    int Min() const { return min_; }
    void SetMin(int value);
    int Max() const { return max_; }
    void SetMax(int value);
    // The owner's push of its state: no event.
    void SetParams(int min, int max, int position, int pageSize);

    TKvScrollBarLayout Layout() const;
    int HotPart() const { return hotPart_; }
    int PressedPart() const { return pressedPart_; }
    bool Dragging() const { return dragging_; }
    RepeatAction Action() const { return action_; }

    TNotifyEvent OnChange;          // Position changed through SetPosition
    TNotifyEvent OnPageUp;          // after each page step towards Min made by the mouse
    TNotifyEvent OnPageDown;        // after each page step towards Max made by the mouse
    TNotifyEvent OnLastChange;      // the left button was released after the thumb was pressed
    TNotifyEvent OnDownButtonClick; // when set, fires in place of the step of the arrow towards Min
    TNotifyEvent OnUpButtonClick;   // when set, fires in place of the step of the arrow towards Max

protected:
    void WndProc(TMessage& message) override;
    // The repeat timer's messages.
    virtual void TimerWndProc(TMessage& message);
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, const TPoint& mousePos) override;

private:
    struct PartState {
        bool hot = false;
        bool pressed = false;
    };

    void StepArrow(RepeatAction action);
    void StartRepeat(RepeatAction action);
    void StopRepeat();
    void HotTrack(const TPoint& point);
    bool BeforeThumb(const TPoint& point) const;
    bool AfterThumb(const TPoint& point) const;
    int AlongTrack(const TPoint& point) const { return kind_ == sbHorizontal ? point.x() : point.y(); }
    void PaintArrow(TCanvas& canvas, const TRect& rect, int part, int sourceTop, TColor key);
    void PaintTrack(TCanvas& canvas);
    void PaintThumb(TCanvas& canvas, const TRect& thumb, TColor key);
    int StateColumn(int part) const; // 0 normal, 16 hot, 32 pressed

    int position_ = 0;
    int pageSize_ = 0;
    TScrollBarKind kind_ = sbHorizontal;
    int min_ = 0;
    int max_ = 100;
    PartState parts_[3];
    int hotPart_ = ptNone;
    int pressedPart_ = ptNone;
    bool dragging_ = false;
    int pressCoord_ = 0;
    int pressOffset_ = 0;
    bool mouseHeld_ = false;
    RepeatAction action_ = raNone;
    bool firstTick_ = false;
    TPoint lastPointer_;
};
