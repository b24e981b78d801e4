// The skinned list box: owner-drawn single-selection text rows painted off-screen, windowless scroll bars at the right
// and bottom edges, a selection band from "Menu", a background picture or gradient, and keyboard, wheel and drag
// selection; and TKvPopupListBox, the same list as a top-level pop-up that never takes the focus.
#pragma once

#include <functional>
#include <vector>

#include "KvCommonFuncs.h"
#include "KvCommonTypes.h"
#include "KvLessScrollBar.h"
#include "KvSkinCtrlBase.h"
#include "StdCtrls.h"
#include "StringList.h"

// Owner drawing of a row: its index, its rectangle, whether it is selected and the off-screen canvas.
using TKvDrawItemEvent =
    std::function<void(TObject* sender, int index, const TRect& itemRect, bool itemSelected, TCanvas& cvs)>;
// A click, a selection change or a double click, with the current ItemIndex.
using TNotifyClick = std::function<void(TObject* sender, int itemIndex)>;

// The top row that keeps a list of Count items showing RowCount rows inside its items: 0 .. max(0, Count - RowCount).
int ClampTopRow(int topRow, int count, int rowCount);

class TKvSkinListBox : public TCustomControl, public TKvSkinControlClient {
public:
    explicit TKvSkinListBox(TComponent* owner);
    ~TKvSkinListBox() override;

    // ---- items and selection
    TStringList& Items() { return items_; }
    const TStringList& Items() const { return items_; }
    void SetItems(const TStringList& items) { items_.Assign(items); }
    int Count() const { return items_.Count(); }
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int value);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int value); // below 1 is 1
    int RowCount() const { return rowCount_; }
    void SetRowCount(int value); // Height becomes RowCount x ItemHeight + 2
    int TopRow() const { return topRow_; }
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    bool CanMouseDownMove = false;

    // ---- looks
    TAlignment ItemAlignment() const { return itemAlignment_; }
    void SetItemAlignment(TAlignment value);
    TKvViewBackStyle BkgrndStyle() const { return bkgrndStyle_; }
    void SetBkgrndStyle(TKvViewBackStyle value);
    TPicture& BackBitmap() { return backBitmap_; }
    void SetBackBitmap(const TPicture& picture) { backBitmap_.Assign(picture); }
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    bool UseSkin() const { return useSkin_; }
    void SetUseSkin(bool value);
    bool OwnDrawItem() const { return ownDrawItem_; }
    void SetOwnDrawItem(bool value);
    TColor ItemColorBegin() const { return itemColorBegin_; }
    void SetItemColorBegin(TColor value);
    TColor ItemColorEnd() const { return itemColorEnd_; }
    void SetItemColorEnd(TColor value);
    TKvGradientDirection ItemGradientDirection() const { return itemGradientDirection_; }
    void SetItemGradientDirection(TKvGradientDirection value);
    bool FrameItem() const { return frameItem_; }
    void SetFrameItem(bool value);
    TColor ItemFrameColor() const { return itemFrameColor_; }
    void SetItemFrameColor(TColor value);
    bool useBackBmp() const { return useBackBmp_; }
    void SetuseBackBmp(bool value);
    bool UseGradient() const { return useGradient_; }
    void SetUseGradient(bool value);
    TKvGradientDirection GradientDirection() const { return gradientDirection_; }
    void SetGradientDirection(TKvGradientDirection value);
    TColor GradiendColorBegin() const { return gradiendColorBegin_; }
    void SetGradiendColorBegin(TColor value);
    TColor GradiendColorEnd() const { return gradiendColorEnd_; }
    void SetGradiendColorEnd(TColor value);
    bool UseFrame() const { return useFrame_; }
    void SetUseFrame(bool value);

    TKvDrawItemEvent OnDrawItem;
    TNotifyClick OnClick;
    TNotifyClick OnChange;
    TNotifyClick OnDblClick;

    // ---- routines
    void BeginUpdate();
    void EndUpdate();
    int ItemAtPos(const TPoint& point) const; // client point -> item index, -1 when no row holds it
    void InvalidateItem(int index);
    void InvalidateItems();
    void InvalidateFrame();
    const std::vector<TRect>& RowRects() const { return rows_; }
    TKvLessScrollBar* VertScrollBar() const { return vertBar_; }
    TKvLessScrollBar* HorzScrollBar() const { return horzBar_; }

protected:
    void WndProc(TMessage& message) override;
    void AdjustClientRect(TRect& rect) override;
    void EraseBackground(TCanvas&) override {} // the paint covers every pixel
    void Paint() override;
    void Loaded() override;
    virtual void DrawItem(int index, const TRect& rect, TBitmap& bitmap, bool selected);
    void DrawItemDefault(int index, const TRect& rect, TBitmap& bitmap, bool selected);
    void Click() override;
    void DblClick() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, const TPoint& mousePos) override;

    void SelectAt(const TPoint& point);
    void BuildRowRects();
    void ItemsChanged();
    void UpdateHorzScrollBar();

private:
    void ScrollBarChange(TObject* sender);
    bool KeyDownList(unsigned short key); // CN_KEYDOWN: true when the key was taken
    void HandleSize();
    void RefreshRows(bool emptyClearsIndex);
    void UpdateVertScrollBar();
    void DrawBackBitmap(TBitmap& bitmap, TColor fill);
    void FillBackground(TCanvas& canvas, const TRect& rect, TColor plain);
    void RenewTextFlags();
    bool VertShows() const { return vertBar_->Visible(); }
    bool HorzShows() const { return horzBar_->Visible(); }
    // A setter that repaints the items when the value changes.
    template <class T>
    void SetAndInvalidate(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        InvalidateItems();
    }

    TStringList items_;
    int itemHeight_ = 17;
    int itemIndex_ = 0;
    int rowCount_ = 0;
    int topRow_ = 0;
    TScrollStyle scrollBars_ = ssNone;
    TAlignment itemAlignment_ = taLeftJustify;
    TKvViewBackStyle bkgrndStyle_ = VS_Fill;
    TPicture backBitmap_;
    TColor frameColor_ = 0;
    bool useSkin_ = true;
    bool ownDrawItem_ = false;
    TColor itemColorBegin_ = 0;
    TColor itemColorEnd_ = 0;
    TKvGradientDirection itemGradientDirection_ = gdDiagonalUp;
    bool frameItem_ = false;
    TColor itemFrameColor_ = 0;
    bool useBackBmp_ = true;
    bool useGradient_ = false;
    TKvGradientDirection gradientDirection_ = gdDiagonalUp;
    TColor gradiendColorBegin_ = 0;
    TColor gradiendColorEnd_ = 0;
    bool useFrame_ = true;

    std::vector<TRect> rows_;
    int updateCount_ = 0;
    unsigned textFlags_ = 0;
    bool leftHeld_ = false;
    TKvLessScrollBar* vertBar_;
    TKvLessScrollBar* horzBar_;
};

// The drop-down list of the combo boxes: a window of its own at screen coordinates, topmost, never activated.
class TKvPopupListBox : public TKvSkinListBox {
public:
    explicit TKvPopupListBox(TComponent* owner);

    void PopupAt(const TPoint& screenPoint);
    void CloseUp();
    bool PointInScrollBar(const TPoint& point) const; // client point on a visible bar

protected:
    void WndProc(TMessage& message) override;
};
