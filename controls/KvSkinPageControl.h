// The skinned tabbed page control: windowed pages (TKvSkinPage) in a container (TKvSkinPageContainer) of which one
// is shown, and the control (TKvSkinPageControl) that adds a strip of tabs along its top or left edge, one entry of
// TKvTabsDataList per page, drawn from the "TabControl" image or with colour gradients.
#pragma once

#include <memory>
#include <vector>

#include "ImgList.h"
#include "Exception.h"
#include "KvOwnedList.h"
#include "KvPageList.h"
#include "KvSkinCtrlBase.h"

class TKvSkinPageContainer;
class TKvSkinPageControl;

// A page, painted in the window client colours of "SkinForm". The mouse over its own surface goes to the
// container beneath; its controls keep theirs.
class TKvSkinPage : public TCustomControl, public TKvSkinControlClient {
public:
    explicit TKvSkinPage(TComponent* owner);
    ~TKvSkinPage() override;

    // Its position in the container; a value outside the pages raises EListError. Without a container ignored.
    int PageIndex() const;
    void SetPageIndex(int value);
    int ImageIndex() const { return imageIndex_; } // in the control's ImageList; -1 none
    void SetImageIndex(int value);
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool value);
    // A text that differs from the caption only in letter case changes nothing.
    void SetCaption(const QString& caption);
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool value);
    TKvSkinPageContainer* Container() const { return container_; }
    // Leaves the old container and joins the new one, which activates it.
    void SetContainer(TKvSkinPageContainer* container);

protected:
    void WndProc(TMessage& message) override;
    void Paint() override;

private:
    friend class TKvSkinPageContainer;
    TKvSkinPageControl* Control() const;

    TKvSkinPageContainer* container_ = nullptr;
    int imageIndex_ = -1;
    bool showCaption_ = false;
    bool tabVisible_ = true;
};

class TKvSkinPageContainer : public TCustomControl {
public:
    explicit TKvSkinPageContainer(TComponent* owner);
    ~TKvSkinPageContainer() override;

    TKvSkinPage* ActivePage() const { return pages_.Active(); }
    // Hides the active page and shows this one; a page of another container is ignored.
    virtual void SetActivePage(TKvSkinPage* page);
    // Drops the page; when it was the active one, the first page becomes active.
    virtual void RemovePage(TKvSkinPage* page);
    // Appends the page, makes the container its parent and activates it.
    virtual void InsertPage(TKvSkinPage* page);

    int PageCount() const { return pages_.Count(); }
    TKvSkinPage* Pages(int index) const { return pages_.Item(index); }
    int ActivePageIndex() const { return pages_.ActiveIndex(); } // -1 when none
    void SetActivePageIndex(int index);                         // outside the pages: none active
    bool SelectFirstPage();
    bool SelectNextPage();
    void SetChildOrder(TKvSkinPage* child, int order) { child->SetPageIndex(order); }
    // A control to be shown: when it is one of the pages it becomes the active one.
    void ShowControl(TControl* control);

    TNotifyEvent OnPageChanged;

protected:
    friend class TKvSkinPage;
    void FreeAllPages(); // the last first
    virtual void MovePage(TKvSkinPage* page, int index);

    TKvPageList<TKvSkinPage> pages_;
};

enum TKvTabLayout { Tab_Top, Tab_Left, Tab_Right, Tab_Bottom };

class TKvTabsDataList;

// The tab of one page.
class TKvTabsTitleData : public TPersistent {
public:
    QString Caption;      // measured in the left layout
    bool Visible = true;  // a hidden tab takes no room
    TRect HitRect;        // the mouse test
    int PageIndex = -1;
    bool Selected = false;
    TRect TabRect;        // drawn and invalidated
    int TabWidth = 0;     // room along the strip; 0 while hidden
    bool MouseIn = false;
    TKvTabsDataList* Owner = nullptr;

    // Selecting makes this the only selected entry of its list.
    void SetSelected(bool value);
    void Assign(const TPersistent& source) override; // every field
};

class TKvTabsDataList : public TPersistent {
public:
    TKvTabsDataList() = default;
    TKvTabsDataList(const TKvTabsDataList&) = delete;
    TKvTabsDataList& operator=(const TKvTabsDataList&) = delete;

    int Count() const { return int(items_.size()); }
    TKvTabsTitleData* Items(int index) const; // nullptr outside the list
    TKvTabsTitleData* Add();                  // a new entry at the end, owned by the list
    // Lowers the PageIndex of every later entry, then frees the entry.
    void Delete(int index);
    void Clear();
    void Move(int from, int to); // entries keep PageIndex = position
    void Assign(const TPersistent& source) override; // copies of Source's entries

    TKvTabsTitleData* Hot = nullptr; // the entry under the mouse

private:
    TKvOwnedList<TKvTabsTitleData> items_;
};

class TKvSkinPageControl : public TKvSkinPageContainer, public TKvSkinControlClient {
public:
    explicit TKvSkinPageControl(TComponent* owner);
    ~TKvSkinPageControl() override;

    void SetActivePage(TKvSkinPage* page) override;
    void RemovePage(TKvSkinPage* page) override;
    void InsertPage(TKvSkinPage* page) override;

    TKvTabLayout TabLayout() const { return tabLayout_; }
    void SetTabLayout(TKvTabLayout value);
    int TabWidthHeight() const { return tabWidthHeight_; } // the strip's height on top, width on the left
    void SetTabWidthHeight(int value);
    TColor TabColorStart() const { return tabColorStart_; }
    void SetTabColorStart(TColor value);
    TColor TabColorEnd() const { return tabColorEnd_; }
    void SetTabColorEnd(TColor value);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    TColor SelectPageFrameColor() const { return selectPageFrameColor_; }
    void SetSelectPageFrameColor(TColor value);
    TColor SelectPageColorStart() const { return selectPageColorStart_; }
    void SetSelectPageColorStart(TColor value);
    TColor SelectPageColorEnd() const { return selectPageColorEnd_; }
    void SetSelectPageColorEnd(TColor value);
    TColor SelectPageInnerColor() const { return selectPageInnerColor_; }
    void SetSelectPageInnerColor(TColor value);
    TColor InTabTitleColorStart() const { return inTabTitleColorStart_; }
    void SetInTabTitleColorStart(TColor value);
    TColor InTabTitleColorEnd() const { return inTabTitleColorEnd_; }
    void SetInTabTitleColorEnd(TColor value);
    bool ShowFrame() const { return showFrame_; }
    void SetShowFrame(bool value);
    TImageList* ImageList() const { return imageList_; }
    void SetImageList(TImageList* value);
    bool UseSkin() const { return useSkin_; }
    void SetUseSkin(bool value);

    TKvTabsDataList& Tabs() { return tabs_; }
    TRect TabStripRect() const;
    // Repaints the tab at Index, or the whole strip for an index outside the pages.
    void InvalidateTab(int index);

protected:
    void MovePage(TKvSkinPage* page, int index) override;
    void WndProc(TMessage& message) override;
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseLeave() override;

private:
    TRect ClientRectFor(TKvTabLayout layout) const;
    void InvalidateStripAndFrame();
    bool Skinned() const { return useSkin_ && SkinManager(); }
    // The tab's text and image rectangles after its layout; the bitmap is loaded when the page shows one.
    void LayoutImage(TKvTabsTitleData& entry, const TKvSkinPage& page, TBitmap& bitmap, TRect& imageRect,
                     TRect& textRect, int top);
    void DrawImageAndCaption(TCanvas& canvas, const TKvSkinPage& page, const TBitmap& bitmap,
                             const TRect& imageRect, const TRect& textRect);

    // ---- painting (KvSkinPageControlPaint.cpp)
    void PaintSkinnedTop(TCanvas& canvas, const TKvControlSkinManager& image);
    void PaintSkinnedFace(TCanvas& canvas, const TKvControlSkinManager& image, int index);
    void PaintGradientTop(TCanvas& canvas);
    void PaintGradientLeft(TCanvas& canvas);

    TKvTabsDataList tabs_;
    TKvTabLayout tabLayout_ = Tab_Top;
    int tabWidthHeight_ = 24;
    TColor tabColorStart_ = TColor(0xFFCC71);
    TColor tabColorEnd_ = TColor(0xFFC043);
    TColor frameColor_ = TColor(0xA87437);
    TColor selectPageFrameColor_ = TColor(0xF6B735);
    TColor selectPageColorStart_ = TColor(0xFFF2DC);
    TColor selectPageColorEnd_ = TColor(0xFCE6BB);
    TColor selectPageInnerColor_ = TColor(0xFEF8EE);
    TColor inTabTitleColorStart_ = TColor(0xFFE5AA);
    TColor inTabTitleColorEnd_ = TColor(0xFCDA94);
    bool showFrame_ = true;
    TImageList* imageList_ = nullptr;
    bool useSkin_ = true;
};
