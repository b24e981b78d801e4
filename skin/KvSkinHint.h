// The skinned hint: TKvHintInfo describes and draws the hint of a control's items (tool buttons, calendar days)
// and owns the window that shows it after the application's hint pause and hides it after the hint hide pause.
#pragma once

#include <QPointer>
#include <memory>

#include "Controls.h"
#include "ExtCtrls.h"

class TKvHintInfoWindow;

// An item is an opaque pointer of the control that shows hints (a tool button, a calendar day).
using THintPaintEvent = std::function<void(TObject* sender, const TRect& r, TCanvas& canvas, const void* item)>;
using TGetHintImageEvent = std::function<void(TObject* sender, const void* item, TPicture& background)>;

class TKvHintInfo : public TPersistent {
public:
    TKvHintInfo();
    ~TKvHintInfo() override;

    bool AutoSize = true;                    // size the hint to its text, else Width x Height
    TColor FrameColor = RGB(127, 157, 185);
    TColor BackBeginColor = RGB(216, 242, 251);
    TColor BackEndColor = RGB(131, 196, 240);
    bool Center = true;
    bool Stretch = false;
    bool BackPicTransparent = true;          // kept; drawing does not consult it
    std::uint8_t AlphaBlend = 50;            // percent of the background picture (taken modulo 100)
    int Width = 250;
    int Height = 200;
    THintPaintEvent OnPaint;
    TGetHintImageEvent OnGetHintImage;

    bool Active() const { return active_; }
    void SetActive(bool active);             // a change hides the hint
    TPicture& BackGround() { return background_; }
    void SetBackGround(const TPicture& picture) { background_.Assign(picture); }

    // Follows the item under the mouse of a control (Data); the hint shows after the hint pause. Data is watched:
    // once it is gone its items are forgotten.
    virtual void ShowHintFor(const void* item, TControl* data);
    void HideHint();
    const void* GetHintItem() const;
    TControl* Data() const { return data_; } // the control of the last ShowHintFor, nullptr once it is gone
    TBitmap& GetHintBitmap() { return hintBitmap_; }
    TBitmap& PictureBitmap() { return pictureBitmap_; }
    TKvHintInfoWindow& Window() { return *window_; }

    virtual bool HasHint(const void* item) { return item != nullptr; }
    virtual QString GetHintText(const void* item) { (void)item; return {}; }

    // The largest rectangle of the picture's shape that fits the box, centred when Center; empty for a picture
    // without height.
    static TRect FitRect(int picW, int picH, int boxW, int boxH, bool center);

protected:
    friend class TKvHintInfoWindow;
    virtual void DrawBackGround();
    virtual void DrawHintText();

private:
    bool active_ = true;
    TPicture background_;
    TBitmap hintBitmap_;
    TBitmap pictureBitmap_;
    QPointer<TControl> data_;
    std::unique_ptr<TKvHintInfoWindow> window_;
};

// The class reference of a hint info, for TKvSkinManagers::GetSkinManager.
template <class T>
std::shared_ptr<TKvHintInfo> KvHintInfoClassOf()
{
    return std::make_shared<T>();
}

// The window of a hint info: a white hint window framed in the hint's frame colour.
class TKvHintInfoWindow : public THintWindow {
public:
    explicit TKvHintInfoWindow(TKvHintInfo* info);

    // Makes the item the current one: hides the hint and starts both timers again. The same item again does
    // nothing; an item without a hint clears the current item.
    void TrackItem(const void* item);
    void ShowNow(); // the show timer's handler, once per item
    void HideNow(); // hides and stops the hide timer
    const void* CurrentItem();
    TTimer& ShowTimer() { return *showTimer_; }
    TTimer& HideTimer() { return *hideTimer_; }

protected:
    void Paint() override;
    void NCPaint(TCanvas& canvas) override;
    void EraseBackground(TCanvas&) override {}

private:
    TKvHintInfo* info_;
    TTimer* showTimer_;
    TTimer* hideTimer_;
    const void* item_ = nullptr;
    QPointer<TControl> itemOwner_; // the control the item belongs to
    bool hasOwner_ = false;
};
