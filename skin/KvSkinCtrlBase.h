// The bases of every skinned control: windowless (TKvGraphicControl) and windowed (TKvCustomcontrol) controls that
// draw from a skin image, and the pop-up window base (TKvPopUpControl, TKvSkinPopUpControl) of menus and the
// drop-down calendar.
#pragma once

#include "AppEvnts.h"
#include "Controls.h"
#include "KvSkinManager.h"

// A control as the skin registry sees it. Skinned controls take their image through RequestSkin and leave its
// clients when they go.
class TKvSkinControlClient : public TKvSkinClient {
public:
    explicit TKvSkinControlClient(TControl* control) : control_(control) {}
    ~TKvSkinControlClient() override;
    TKvSkinControlClient(const TKvSkinControlClient&) = delete;
    TKvSkinControlClient& operator=(const TKvSkinControlClient&) = delete;

    // The image the control draws from, nullptr when none was requested or the element is missing.
    TKvControlSkinManager* SkinManager() const { return skinManager_; }

    bool SkinClientVisible() const override;
    bool SkinClientWindowed() const override;
    QObject* SkinClientWindow() override;
    void SkinClientInvalidate() override;

protected:
    // Takes the element's image from the registry and becomes one of its clients; nullptr when it is missing.
    TKvControlSkinManager* RequestSkin(const QString& element, TKvHintInfoClass hintInfoClass = nullptr);

private:
    TControl* control_;
    TKvControlSkinManager* skinManager_ = nullptr;
};

// Base of the windowless skinned controls; opaque (it paints all of itself).
class TKvGraphicControl : public TGraphicControl, public TKvSkinControlClient {
public:
    explicit TKvGraphicControl(TComponent* owner);
};

// Base of the windowed skinned controls.
class TKvCustomcontrol : public TCustomControl, public TKvSkinControlClient {
public:
    explicit TKvCustomcontrol(TComponent* owner);

    // Repaints the four strips of the frame: left (0, 0, 4, Height), bottom (4, Height - 3, Width - 1, Height),
    // top (4, 0, Width, 4) and right (Width - 2, 4, Width, Height).
    virtual void InvalidateFrame();

protected:
    void WndProc(TMessage& message) override;
    // WM_KVSKINCHANGED: repaints the top 18 rows, where the client gradient lies.
    virtual void SkinChanged();
};

// One rule for every control that opens a pop-up (a menu bar entry, a drop-down button, the date edit's button): a
// press on the opener that closes its open pop-up on the way there only closes it; it does not open it again. The
// opener tells its helper when its pop-up has closed and asks it in its press handler.
class TKvPopupOpener {
public:
    // The opener's pop-up has closed: notes the press under way, when there is one in the opener's screen rectangle.
    void PopupClosed(const TRect& openerOnScreen);
    // In the opener's press handler: whether this very press closed its pop-up (asked once).
    bool PressClosedPopup();

private:
    std::uint64_t press_ = 0;
};

// Where a pop-up of Width x Height opens under a control (its screen rectangle): below it, shifted left to end at
// the work area's right edge and never left of its left edge, and above the control when it would pass the work
// area's bottom. The date edit's calendar and the combo box's list open here.
TPoint PopupPlaceBelow(const TRect& control, int width, int height, const TRect& workArea);

// Base of the pop-up windows. In popup mode the control is a window of its own, topmost and never activated;
// a press of the mouse on any window of another class closes it, and so does the application losing activation.
class TKvPopUpControl : public TCustomControl {
public:
    explicit TKvPopUpControl(TComponent* owner);

    bool IsPopup() const { return isPopup_; }
    void SetIsPopup(bool popup); // makes the window again and hides the control
    // Shows the control with its top-left at the point: a screen point in popup mode, else in the parent's client
    // coordinates.
    void PopupAt(int x, int y) { Popup(TPoint(x, y)); }
    void Popup(const TPoint& point);
    TPoint LastPopupPoint() const { return lastPopupPoint_; }
    virtual void ClosePopup();
    // After the pop-up closed (ClosePopup), however it closed.
    TNotifyEvent OnClosePopup;

protected:
    void AppMessage(TMsg& message, bool& handled);
    void AppDeactivate(TObject* sender);

private:
    TApplicationEvents* appEvents_;
    bool isPopup_ = false;
    TPoint lastPopupPoint_;
};

// The skinned pop-up base: a pop-up that draws from a skin image.
class TKvSkinPopUpControl : public TKvPopUpControl, public TKvSkinControlClient {
public:
    explicit TKvSkinPopUpControl(TComponent* owner);
};
