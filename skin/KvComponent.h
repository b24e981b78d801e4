// The skinned pop-up menu: TKvMenu holds a tree of TKvMenuItem and shows each open level in a TKvMenuPopWindow
// drawn from "Menu". A submenu opens 200 ms after the mouse rests on its item and closes 200 ms after it left.
#pragma once

#include <QPointer>
#include <QSize>
#include <functional>
#include <memory>
#include <vector>

#include "ImgList.h"
#include "KvSkinCtrlBase.h"

class TKvMenu;
class TKvMenuPopWindow;
class TKvMenuItem;

using TDrawMenuItemEvent = std::function<void(TCanvas& canvas, const TRect& itemRect, TKvMenuItem* menuItem)>;

// Where a menu of Size goes on the desktop (the monitor that holds the point), as screen points:
// popped up at Point: left of it when it would pass the right edge, above it when it would pass the bottom;
TPoint MenuPopupPlace(const TPoint& point, const QSize& size, const TRect& desktop);
// dropped down from Rect: under it, right-aligned to it at the right edge, over it at the bottom;
TPoint MenuPopupBelowPlace(const TRect& rect, const QSize& size, const TRect& desktop);
// a submenu of the item at ItemRect of the window at OwnerWindow: right of the item, level with its text.
TPoint SubmenuPlace(const TRect& ownerWindow, const TRect& itemRect, const QSize& size, int topBottomH,
                    const TRect& desktop);

// A menu item: a caption ("-" makes a separator), a click handler and child items it owns.
class TKvMenuItem : public TPersistent {
public:
    TKvMenuItem(TKvMenu* menu, TKvMenuItem* parent);
    ~TKvMenuItem() override;
    TKvMenuItem(const TKvMenuItem&) = delete;
    TKvMenuItem& operator=(const TKvMenuItem&) = delete;

    TKvMenu* Menu() const { return menu_; }
    TKvMenuItem* Parent() const { return parent_; }

    TKvMenuItem* Add(); // a new last child of the same menu
    int GetCount() const { return int(items_.size()); }
    TKvMenuItem* GetItem(int index) const; // nullptr outside 0 .. count - 1
    int IndexOf(const TKvMenuItem* item) const;
    // Both close the item's open submenu first (the window that lists its children).
    void Delete(int index); // frees the child; nothing outside the range
    void Clear();           // frees every child, the last first
    bool HasChildren() const { return !items_.empty(); }
    const std::vector<TKvMenuItem*>& VisibleItems() const { return visibleItems_; }
    int VisibleCount() const { return int(visibleItems_.size()); }

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption) { caption_ = caption; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible); // hiding takes it off its parent's visible children, showing puts it back
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index) { imageIndex_ = index; }

    TRect GetItemRect() const { return ItemRect; }
    int SubWidth() const;  // of the open submenu window, 0 without one
    int SubHeight() const;

    void Click(); // fires OnClick with the item itself as Sender
    TNotifyEvent OnClick;

    // Set by the window that shows the item.
    TRect ItemRect;
    bool Hot = false;
    bool IsSeparator = false;
    TKvMenuPopWindow* SubWindow = nullptr;   // the open window listing this item's children
    TKvMenuPopWindow* OwnerWindow = nullptr; // the window listing this item
    int SubPending = 0;                      // what the item's timer does: 0 opens the submenu, 1 closes it
    bool SubOpen = false;

private:
    void CloseSubWindow();

    TKvMenu* menu_;
    TKvMenuItem* parent_;
    std::vector<std::unique_ptr<TKvMenuItem>> items_;
    std::vector<TKvMenuItem*> visibleItems_;
    QString caption_;
    bool visible_ = true;
    bool enabled_ = true;
    int imageIndex_ = -1;
};

// One open level of a menu: a pop-up window listing the children of an item. It frees itself (deferred) when it
// closes.
class TKvMenuPopWindow : public TKvSkinPopUpControl {
public:
    TKvMenuPopWindow(TComponent* owner, TKvMenu* menu);
    ~TKvMenuPopWindow() override;

    bool IsRoot = false;
    bool OwneDraw = false;
    TDrawMenuItemEvent OnDrawItem;

    TKvMenu* Menu() const { return menu_; }
    TKvMenuItem* Item() const { return item_; }
    void ShowItem(TKvMenuItem* item); // lists its children: they and the item point at this window
    int HotIndex() const { return hotIndex_; }
    TKvMenuItem* HotItem() const { return hotItem_; }

    void CalcWidth(); // the widest visible child: caption + IconW + 26, + 6 with children
    void CalcRects(); // the children one under the other from TopBottomH; the height follows
    void UpdateRegion();
    void HotTrack(int x, int y);
    // Fires OnHide for a root, hides, closes the submenus, lets go of the items and frees itself (deferred).
    void ClosePopup() override;
    bool Closed() const { return closed_; }

    int TopBottomH();
    int IconW();
    int CheckRectT();
    int CheckRectL();
    int ClipRgnW();

protected:
    void Paint() override;
    virtual void DrawItem(TKvMenuItem* item);
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Click() override;
    void MouseLeave() override;
    void Resize() override;
    void Timer(unsigned id) override;

private:
    void OpenSubmenu(TKvMenuItem* child);
    void CloseUpToRoot();
    void Detach();
    int ReadConfig(int& cache, const char* name, int defaultValue);

    TKvMenu* menu_;
    TKvMenuItem* item_ = nullptr;
    int hotIndex_ = -1;
    TKvMenuItem* hotItem_ = nullptr;
    TBitmap bitmap_;
    bool closed_ = false;
    int topBottomH_ = -1;
    int iconW_ = -1;
    int checkRectT_ = -1;
    int checkRectL_ = -1;
    int clipRgnW_ = -1;
};

// The menu component: a root item whose children are shown in a pop-up; pages, edits and tool buttons build it in
// code.
class TKvMenu : public TComponent {
public:
    explicit TKvMenu(TComponent* owner);
    ~TKvMenu() override;

    TKvMenuItem* Items() const { return items_.get(); }
    TImageList* ImageList() const { return imageList_; }
    void SetImageList(TImageList* images) { imageList_ = images; }
    bool OwneDraw = false;
    TDrawMenuItemEvent OnDrawItem;
    TNotifyEvent OnHide; // the root pop-up closed

    void Popup(const TPoint& point);  // screen coordinates
    void PopupBelow(const TRect& rect); // screen coordinates
    void CloseMenu();
    TKvMenuPopWindow* RootWindow() const { return root_; } // the open root pop-up, or nullptr

private:
    friend class TKvMenuPopWindow;
    TKvMenuPopWindow* OpenRoot();

    std::unique_ptr<TKvMenuItem> items_;
    std::unique_ptr<TImageList> ownImages_;
    TImageList* imageList_;
    QPointer<TKvMenuPopWindow> root_;
};
