// The outlook bar: a stack of page titles drawn from "OutLookbar", one of which is open; the open page fills the
// space between the titles above it and the titles below it. A click on a closed title opens its page and plays the
// built-in sound "floader".
#pragma once

#include <functional>
#include <vector>

#include "Controls.h"
#include "KvSkinCtrlBase.h"

class TKvLessScrollBar;
class TKvOutLookBar;
class TKvOutLookPage;

using TDrawPageTitleEvent = std::function<void(TKvOutLookPage* sender, TCanvas* titleCanvas, TRect titleRect,
                                               bool isMouseIn, bool isMouseDown)>;

// Plays the WAV resource of the program's own module without waiting; a missing one plays nothing.
void PlayWavResource(const QString& name);

// The source columns of a title's skin cell: its left edge, its stretched middle and its right end.
struct TKvTitleCells {
    int left;   // 4 columns from here
    int middle; // 1 column
    int right;  // up to left + 19
};
// Normal (mouse away), pressed (mouse in with the button down) or hot (mouse in).
TKvTitleCells OutLookTitleCells(bool mouseIn, bool mousePressed);

// A page's title: windowless, made by the bar; its Tag is its page's index.
class TKvOutLookPageTitle : public TGraphicControl {
public:
    explicit TKvOutLookPageTitle(TComponent* owner);

    TKvOutLookPage* Page = nullptr;
    bool MouseIn() const { return mouseIn_; }
    bool MousePressed() const { return mousePressed_; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;

private:
    void PaintSkin(TCanvas& canvas, TKvControlSkinManager& image, bool open);

    bool mouseIn_ = false;
    bool mousePressed_ = false;
};

// A page of the bar: a container for the application's buttons, painted in the skin's client colour. A page too
// short for its controls scrolls them: a bar along its right edge (the client area gives way to it, so controls
// anchored right narrow) and the wheel move them by steps of half a button row.
class TKvOutLookPage : public TCustomControl {
public:
    static constexpr int kScrollBarWidth = 16;
    static constexpr int kScrollStep = 31; // pixels
    static constexpr int kScrollMargin = 4; // below the lowest control when scrolled to the end

    explicit TKvOutLookPage(TComponent* owner);
    ~TKvOutLookPage() override;

    TKvOutLookBar* OutLookBar() const { return bar_; }
    // Leaves the current bar and joins the new one (nullptr: none).
    void SetOutLookBar(TKvOutLookBar* bar);
    int PageIndex() const; // -1 without a bar
    TKvOutLookPageTitle* Title() const { return title_; }
    bool PaintingTitle() const { return paintingTitle_; }
    void UpdateTitle(); // repaints the title, unless it is painting
    // The title's click: a closed page opens and the sound plays; then OnTitleClick, also for the open page.
    void TitleClick(TObject* sender);

    // The scroll bar (hidden while everything fits) and how far the controls are scrolled up, in pixels.
    TKvLessScrollBar* ScrollBar() const { return scrollBar_; }
    int ScrollOffset() const { return scrollOffset_; }
    // Scrolls by whole steps (negative: up), within the range.
    void ScrollSteps(int steps);
    // Shows or hides the bar for the controls' extent and the page's height; the page runs it when it is resized or
    // opened, a page whose controls change afterwards runs it itself.
    void UpdateScrollRange();

    TNotifyEvent OnTitleClick;

protected:
    void Paint() override;
    void EraseBackground(TCanvas&) override {}
    void TextChanged() override { UpdateTitle(); }
    void Resize() override;
    void NCCalcSize(TRect& rect) override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, const TPoint& mousePos) override;

private:
    friend class TKvOutLookBar;
    friend class TKvOutLookPageTitle;
    // The lowest bottom of the controls other than the bar, as they stand unscrolled.
    int ContentBottom() const;
    void ScrollTo(int offset);
    void BarChanged();

    TKvOutLookBar* bar_ = nullptr;
    TKvOutLookPageTitle* title_ = nullptr; // owned by the bar
    TKvLessScrollBar* scrollBar_ = nullptr;
    int scrollOffset_ = 0;
    bool scrolling_ = false; // the bar is shown
    bool updatingScroll_ = false;
    bool paintingTitle_ = false;
};

class TKvOutLookBar : public TCustomControl, public TKvSkinControlClient {
public:
    explicit TKvOutLookBar(TComponent* owner);
    ~TKvOutLookBar() override;

    bool FrameVisible() const { return frameVisible_; }
    void SetFrameVisible(bool value);
    TKvOutLookPage* ActivePage() const { return activePage_; }
    void SetActivePage(TKvOutLookPage* page); // nullptr and the open page do nothing
    int PageTitleHeight() const { return pageTitleHeight_; }
    void SetPageTitleHeight(int value);

    TNotifyEvent OnChanged; // after every page switch
    TDrawPageTitleEvent OndrawPageTitle;

    int PageCount() const { return int(pages_.size()); }
    TKvOutLookPage* Pages(int index) const; // nullptr outside
    int ActivePageIndex() const;
    void SetActivePageIndex(int index); // an index outside the pages does nothing
    bool SelectFirstPage();

    virtual void InsertPage(TKvOutLookPage* page);
    virtual void RemovePage(TKvOutLookPage* page);
    virtual void FreeAllPages();

    // A form built in code loads the bar between BeginLoad and EndLoad: pages that join meanwhile do not open, and
    // EndLoad opens the last page, then the one named by ActivePageName (ignoring case) when one joined under that
    // name. Writing ActivePageName also starts loading, as reading it from a stored form does; name the page
    // before it joins.
    void BeginLoad() { loading_ = true; }
    void EndLoad();
    bool Loading() const { return loading_; }
    QString ActivePageName() const; // the open page's Name, empty without one
    void SetActivePageName(const QString& name);
    // A form's Loaded closes a bracket left open.
    void Loaded() override;

    // Titles of pages up to the open one stand at the top in page order, the others at the bottom, the last lowest.
    void ArrangeTitles();

protected:
    void WndProc(TMessage& message) override;
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
    void Resize() override;

private:
    void FocusFirstInside();

    std::vector<TKvOutLookPage*> pages_;
    TKvOutLookPage* activePage_ = nullptr;
    QString pendingName_;
    int pendingIndex_ = -1;
    bool loading_ = false;
    bool freeing_ = false;
    bool frameVisible_ = false;
    int pageTitleHeight_ = 22;
};
