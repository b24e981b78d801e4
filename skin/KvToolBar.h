// The skinned tool bar: one windowless control that lays out a collection of tool buttons from left to right (plain
// buttons, drop-downs, split buttons and separators) drawn from "ToolBtn", with a ">>" mark that drops a menu of
// the buttons that do not fit, and the tool-button hint shared through the "ToolBtn" image. Layout, picture places
// and skin cuts are plain functions.
#pragma once

#include <memory>
#include <vector>

#include "ImgList.h"
#include "KvCommonTypes.h"
#include "KvSkinCtrlBase.h"
#include "KvSkinHint.h"
#include "KvSpeedButton.h"

class TKvMenu;
class TKvToolBar;

// A plain button, a drop-down that opens its menu, a split button (a click part and a 15-pixel drop part), a
// separator.
enum TToolBtnStyle { Kv_Normal, Kv_MenuOnly, Kv_MenuTool, Kv_Split };

// Where the buttons of the given widths go on a bar ClientWidth x ClientHeight: a button is shown only when 15
// pixels remain after it; the first that does not fit gets the ">>" mark instead and hides with all after it.
struct TKvToolBarLayout {
    std::vector<TRect> buttons; // of the shown buttons
    int lastShown = -1;
    TRect more; // empty when every button shows
};
TKvToolBarLayout LayoutToolBar(const std::vector<int>& widths, int clientWidth, int clientHeight);

// Where the picture (GlyphW x GlyphH, each at most 32) and the caption (TextW x TextH) go in a button at B; a
// drop-down style keeps its 15-pixel drop part free of the picture.
TKvButtonPlaces ToolButtonPlaces(const TRect& b, bool dropPart, bool showCaption, TKvLayout layout, int glyphW,
                                 int glyphH, int textW, int textH);

// One cut of "ToolBtn" and where it goes.
struct TKvToolSlice {
    TRect source;
    TRect dest;
};
// The background of a button at B: its pressed or its hot look (nine pieces on bars higher than 39 pixels).
std::vector<TKvToolSlice> ToolButtonSlices(TToolBtnStyle style, bool pressed, const TRect& b, int barHeight);
// The background of the ">>" mark while it is hot or pressed.
std::vector<TKvToolSlice> MoreMarkSlices(const TRect& mark, bool pressed);

// One button of a bar; the bar's collection owns it.
class TKvToolButton : public TCollectionItem {
public:
    explicit TKvToolButton(TCollection* collection);
    ~TKvToolButton() override;

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    TToolBtnStyle ToolStyle() const { return toolStyle_; }
    void SetToolStyle(TToolBtnStyle style); // a separator becomes 4 wide and lays the bar out
    int Width() const { return width_; }
    void SetWidth(int width); // shows at the bar's next layout
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    bool Down() const { return down_; }
    void SetDown(bool down);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    TKvMenu* DropMenu() const { return dropMenu_; }
    void SetDropMenu(TKvMenu* menu); // the bar hears when the menu goes
    const QString& Hint() const { return hint_; }
    void SetHint(const QString& hint) { hint_ = hint; }
    TPicture& Glphy() { return glyph_; }
    const TPicture& Glphy() const { return glyph_; }
    void SetGlphy(const TPicture& picture) { glyph_.Assign(picture); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled); // disabling drops the button's hot and pressed states

    TNotifyEvent OnClick; // Sender is the button

    // Where the button lies in its bar, from the last layout that showed it.
    TRect ButtonRect;

    TKvToolBar* Bar() const;
    void Assign(const TPersistent& source) override; // Caption, ToolStyle and Width
    virtual void Click();                             // fires OnClick

    // Watches the button: empty once it is gone.
    std::weak_ptr<TKvToolButton*> Token() const { return token_; }

private:
    void Repaint();

    QString caption_;
    TToolBtnStyle toolStyle_ = Kv_Normal;
    int width_ = 50;
    QString name_;
    bool down_ = false;
    int imageIndex_ = 0;
    TKvMenu* dropMenu_ = nullptr;
    QString hint_;
    TPicture glyph_;
    bool enabled_ = true;
    std::shared_ptr<TKvToolButton*> token_;
};

class TKvToolButtons : public TCollection {
public:
    explicit TKvToolButtons(TKvToolBar* bar);

    TKvToolButton* GetItem(int index) const { return static_cast<TKvToolButton*>(Items(index)); }
    TKvToolButton* Add() { return static_cast<TKvToolButton*>(TCollection::Add()); }
    // The first button of that Name (case-sensitive), or nullptr.
    TKvToolButton* FindButton(const QString& name) const;
    TPersistent* GetOwner() const override;

protected:
    void Update(TCollectionItem* item) override; // the whole collection lays the bar out again

private:
    TKvToolBar* bar_;
};

// The hint of every tool bar, kept by the "ToolBtn" image; its Data is the bar under the mouse.
class TKvToolBtnHintInfo : public TKvHintInfo {
public:
    bool HasHint(const void* item) override;      // the bar's mark or one of its buttons is hot
    QString GetHintText(const void* item) override; // the Hint of the bar's hot button
};

class TKvToolBar : public TKvGraphicControl {
public:
    explicit TKvToolBar(TComponent* owner);
    ~TKvToolBar() override;

    bool ShowBtnCaption() const { return showBtnCaption_; }
    void SetShowBtnCaption(bool show) { showBtnCaption_ = show; } // shows at the next repaint
    TKvToolButtons& Buttons() { return *buttons_; }
    void SetButtons(const TKvToolButtons& buttons) { buttons_->Assign(buttons); }
    TImageList* ImageList() const { return imageList_; }
    void SetImageList(TImageList* images);
    TKvLayout GlyLayout() const { return glyLayout_; }
    void SetGlyLayout(TKvLayout layout);

    void Loaded() override;
    void LayoutButtons();

    int LastShown() const { return lastShown_; }
    TRect MoreRect() const { return moreRect_; }
    int HotIndex() const { return hot_; }
    int PressedIndex() const { return pressed_; }
    int DropIndex() const { return drop_; } // the button whose menu is open, -1 when none
    bool MoreHot() const { return moreHot_; }
    bool MorePressed() const { return morePressed_; }
    // The menu of the hidden buttons: made at the first press on the mark, filled again at each.
    TKvMenu* MoreMenu() const { return moreMenu_; }
    TKvToolButton* HotButton() const;

protected:
    friend class TKvToolButton;
    friend class TKvToolButtons;

    void Paint() override;
    // Draws one shown button: its look, drop arrow, picture and caption.
    virtual void PaintButton(TKvToolButton* button, TColor keyColor, TBitmap* scratch, TBitmap& arrow);
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TKvToolButton* Button(int index) const { return buttons_ ? buttons_->GetItem(index) : nullptr; }
    bool Dropped() const { return drop_ >= 0 || moreDropped_; }
    int ButtonAt(const TPoint& p) const;
    void InvalidateButton(int index);
    void ShowHintFor(TKvToolButton* button);
    void HideHint();
    void PressButton(int index, const TPoint& p, bool closedMenu);
    void DropDown(TKvToolButton* button, const TRect& below);
    void ButtonDisabled(TKvToolButton* button);
    void DropMenuHidden(TKvToolButton* button);
    void DropMore();
    void MoreMenuHidden();
    void ChooseHidden(TKvToolButton* button);
    TRect OnScreen(const TRect& r) const;
    void PaintPicture(TKvToolButton* button, TCanvas& canvas, TBitmap* scratch, TRect& text);
    void PaintMore(TCanvas& canvas);
    void PaintBottomLine(TCanvas& canvas);

    std::unique_ptr<TKvToolButtons> buttons_;
    bool showBtnCaption_ = false;
    TImageList* imageList_ = nullptr;
    TKvLayout glyLayout_ = Kv_LayTop;
    TKvControlSkinManager* menuSkin_ = nullptr;
    TRect moreRect_;
    int lastShown_ = -1;
    int hot_ = -1;
    int pressed_ = -1;
    int drop_ = -1;
    bool moreHot_ = false;
    bool morePressed_ = false;
    bool moreDropped_ = false;    // the menu of the hidden buttons is open
    TKvPopupOpener opener_;       // a press on a drop-down button or the mark that closed its menu opens nothing
    TKvMenu* moreMenu_ = nullptr;  // owned as a component
};
