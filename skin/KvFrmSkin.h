// The skinned window frame: TKvFrmSkin takes the frame of the window manager off its form and builds its own out of
// windowless controls drawn from "SkinForm" and "SystemButton" (title bar, border bars, system buttons), gives the
// window its eight-point shape, moves, sizes, maximises and restores it, and paints the form's client background.
// KvFormClient is a windowed client area painted in the same colours. TKvMenuBar shows a main menu as a row of
// entries that drop skinned menus.
#pragma once

#include <memory>
#include <vector>

#include "Forms.h"
#include "KvComponent.h"
#include "KvSkinCtrlBase.h"
#include "Menus.h"

class TKvFrmSkin;

// What a press at a point of the frame does: the cursor shown there and the WM_SYSCOMMAND it sends (0: none).
struct TKvFrameHit {
    TCursor cursor = crDefault;
    unsigned command = 0;
    bool operator==(const TKvFrameHit&) const = default;
};

// The title bar at (x, y) of a title Width wide. SizeZones: the form sizes by the mouse (sizeable style, not
// maximised); CanMove: a press in the interior moves the form (not maximised).
TKvFrameHit TitleHitTest(int x, int y, int width, bool sizeZones, bool canMove);
// The bottom bar at (x, y) of a bar Width x Height; Tall: the bar of MaxBtmHeightStyle (with its size grip).
TKvFrameHit BottomBarHitTest(int x, int y, int width, int height, bool tall, bool sizeZones);
// A side bar: it sizes its edge of the form.
TKvFrameHit SideBarHitTest(bool left, bool sizeZones);
// The corners of the window's shape: an octagon with corners cut by C pixels.
std::vector<TPoint> FrameRegionPolygon(int width, int height, int c);

// Where the system buttons and the caption go in a title of a form Width wide.
struct TKvButtonLayout {
    int closeLeft = 0;
    int maxLeft = 0;
    int minLeft = 0;
    TRect textRect;
};
struct TKvButtonMetrics {
    int closeWidth = 42;
    int maxWidth = 26;
    int minWidth = 25;
    int rSplit = 6;
    int btnSplit = 0;
    int titleHeight = 31;
};
TKvButtonLayout LayoutFrameButtons(int formWidth, bool withIcon, bool maxVisible, bool minVisible,
                                   const TKvButtonMetrics& metrics);

// A part of the frame drawn from "SkinForm" that moves or sizes the form by the mouse: the title and the bars.
// The cursor follows the zone under the mouse; a left press sends the zone's command to the form.
class TKvFramePart : public TKvGraphicControl {
public:
    TKvFramePart(TComponent* owner, TKvFrmSkin* frame);

protected:
    virtual TKvFrameHit HitAt(int x, int y) const = 0;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;

    TKvFrmSkin* frame_;
    int titleLeftR_; // the width of the title's caps and the bottom bar's left part
};

// The title bar: icon, caption, and the zones that move and size the form.
class TKvSkinTitle : public TKvFramePart {
public:
    TKvSkinTitle(TComponent* owner, TKvFrmSkin* frame);
    void SetParent(TWinControl* parent) override;
    TRect TextRect;          // where the caption goes
    bool CanMoveForm = true; // a press in the interior moves the form

protected:
    TKvFrameHit HitAt(int x, int y) const override;
    void Paint() override;
    void DblClick() override;
};

// A border bar: left, right or bottom by its alignment.
class TKvSkinBar : public TKvFramePart {
public:
    TKvSkinBar(TComponent* owner, TKvFrmSkin* frame);
    void SetParent(TWinControl* parent) override;

protected:
    TKvFrameHit HitAt(int x, int y) const override;
    void RequestAlign() override;
    void Paint() override;

private:
    void PaintBottom(TKvControlSkinManager& image);
    void PaintTallBottom(TKvControlSkinManager& image);
};

// A system button: 0 close, 1 minimise, 2 maximise or restore.
class TKvSkinSysButton : public TKvGraphicControl {
public:
    TKvSkinSysButton(TComponent* owner, TKvFrmSkin* frame, int kind);
    int Kind() const { return kind_; }
    bool Hot() const { return hot_; }
    bool Down() const { return down_; }
    TRect SourceRect() const; // the cell of "SystemButton" it draws now

protected:
    void Paint() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TKvFrmSkin* frame_;
    int kind_;
    bool hot_ = false;
    bool down_ = false;
};

class TKvFrmSkin : public TComponent {
public:
    // The owner must be a form; anything else is refused at once (Exception).
    explicit TKvFrmSkin(TComponent* owner);
    ~TKvFrmSkin() override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const;
    void SetBorderIcons(TBorderIcons icons);
    bool MaxBtmHeightStyle() const { return maxBtmHeightStyle_; }
    void SetMaxBtmHeightStyle(bool value); // a 33-pixel bottom bar that can show a size grip
    bool ShowSizeFlag() const { return showSizeFlag_; }
    void SetShowSizeFlag(bool value);

    TCustomForm* Form() const { return form_; }
    TKvSkinTitle* Title() const { return title_; }
    TKvSkinBar* LeftBar() const { return leftBar_; }
    TKvSkinBar* RightBar() const { return rightBar_; }
    TKvSkinBar* BottomBar() const { return bottomBar_; }
    TKvSkinSysButton* MinButton() const { return minButton_; }
    TKvSkinSysButton* MaxButton() const { return maxButton_; }
    TKvSkinSysButton* CloseButton() const { return closeButton_; }
    // The form sizes by the mouse: a sizeable style and not maximised.
    bool SizeZones() const;
    bool Maximized() const;

    void LayoutButtons();
    void UpdateRegion();
    void SysButtonClick(TObject* sender);
    void Loaded() override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TKvSkinTitle;
    friend class TKvSkinBar;
    friend class TKvSkinSysButton;
    struct ShowHook;

    void ApplyBorderStyle();
    void StripFrameStyle();
    void FormWindowProc(TMessage& message);
    void FormShow(TObject* sender);
    void FormPaint(TObject* sender);
    int ClipRgnW();
    int BtnSplit();

    TCustomForm* form_ = nullptr;
    TKvSkinBar* leftBar_ = nullptr;
    TKvSkinBar* rightBar_ = nullptr;
    TKvSkinBar* bottomBar_ = nullptr;
    TKvSkinSysButton* minButton_ = nullptr;
    TKvSkinSysButton* closeButton_ = nullptr;
    TKvSkinSysButton* maxButton_ = nullptr;
    TKvSkinTitle* title_ = nullptr;
    TWndMethod savedWindowProc_;
    TNotifyEvent savedOnShow_;
    unsigned windowStyle_ = 0;
    int clipRgnW_ = -1;
    int btnSplit_ = -1;
    TFormBorderStyle borderStyle_ = bsSizeable;
    bool maxBtmHeightStyle_ = false;
    bool showSizeFlag_ = false;
};

// A windowed client area in the window's client colours: an 18-row gradient at the top, the client fill below.
class KvFormClient : public TKvCustomcontrol {
public:
    explicit KvFormClient(TComponent* owner);

protected:
    void Paint() override;
    void SkinChanged() override;
};

// Paints the client colours of the skin into a rectangle: the 18-row gradient from the client top colour to the
// client colour, then the client fill stretched down.
void PaintSkinClientArea(TCanvas& canvas, TKvControlSkinManager* skinForm, const TRect& rect);

// The program's small icon, shown in the title of forms that have none of their own.
const TIcon& SmallIcon();

// ---- the menu bar

class TKvMenuBar;

// An entry of the menu bar: where it lies and the menu it drops (its root item carries the entry's caption).
class TKvMenuBarItem : public TObject {
public:
    TKvMenuBarItem(TKvMenuBar* bar, TKvMenu* menu) : Bar(bar), Menu(menu) {}
    TKvMenuBar* Bar;
    TRect ItemRect;
    TKvMenu* Menu;
};

// A row of entries made from the visible top-level items of a main menu, each dropping a skinned copy of its
// sub-items. While a menu is open, moving over another entry switches to its menu.
class TKvMenuBar : public TKvGraphicControl {
public:
    explicit TKvMenuBar(TComponent* owner);
    ~TKvMenuBar() override;

    TMainMenu* MainMenu() const { return mainMenu_; }
    void SetMainMenu(TMainMenu* value);

    int EntryCount() const { return int(entries_.size()); }
    const TKvMenuBarItem& Entry(int index) const { return *entries_[size_t(index)]; }
    int HotIndex() const { return hotIndex_; }
    bool MenuOpen() const { return menuOpen_; }
    void LayoutItems();
    void MenuHide(TObject* sender); // an entry's menu closed by itself

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void Paint() override;
    void FontChanged() override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseLeave() override;

private:
    TKvMenu* BuildMenu(TMenuItem* item);
    static void CopyItems(const TMenuItem* from, TKvMenuItem* to);
    void FreeEntries();
    int EntryAt(int x, int y);
    void OpenEntry(int index);
    void CloseEntry(int index); // without the bar hearing of it
    void InvalidateEntry(int index);

    TKvControlSkinManager* menuSkin_ = nullptr;
    TMainMenu* mainMenu_ = nullptr;
    std::vector<std::unique_ptr<TKvMenuBarItem>> entries_;
    int hotIndex_ = -1;
    int previousHotIndex_ = -1;
    bool menuOpen_ = false;
    bool suppressHide_ = false;
    bool laidOut_ = false;
    TKvPopupOpener opener_; // a press on the bar that closed the open menu opens nothing
};

