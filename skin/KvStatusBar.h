// The skinned status line drawn from "Statusbar", with a collection of fixed-width panels showing texts; the last
// panel stretches to the bar's right edge. The panel layout is a plain function.
#pragma once

#include <vector>

#include "KvSkinCtrlBase.h"

class TKvStatusBar;

// The rectangles of panels of the given widths in a bar Width wide and Height high: each starts where the one
// before ends; the last one reaches the bar's right edge.
std::vector<TRect> LayoutStatusPanels(const std::vector<int>& widths, int barWidth, int height);

class TKvStatusPanel : public TCollectionItem {
public:
    explicit TKvStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    int Width() const { return width_; }
    void SetWidth(int width); // lays every panel out again
    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool ownerDraw); // stored only: no drawing depends on it

    // Where the panel lies in its bar (empty until the first layout).
    TRect PanelRect;

    void Assign(const TPersistent& source) override;
    QString DisplayName() const override;

private:
    TAlignment alignment_ = taLeftJustify;
    QString text_;
    int width_ = 50;
    bool ownerDraw_ = false;
};

class TKvStatusPanels : public TCollection {
public:
    explicit TKvStatusPanels(TKvStatusBar* bar);
    TKvStatusPanel* Items(int index) const { return static_cast<TKvStatusPanel*>(TCollection::Items(index)); }
    TKvStatusPanel* Add() { return static_cast<TKvStatusPanel*>(TCollection::Add()); }
    TPersistent* GetOwner() const override;

protected:
    void Update(TCollectionItem* item) override;

private:
    TKvStatusBar* bar_;
};

class TKvStatusBar : public TKvGraphicControl {
public:
    explicit TKvStatusBar(TComponent* owner);
    ~TKvStatusBar() override;

    TKvStatusPanels& Panels() { return *panels_; }
    void SetPanels(const TKvStatusPanels& panels) { panels_->Assign(panels); }
    int NominalWidth() const { return nominalWidth_; } // the last panel's Left + its Width
    void Loaded() override;

    // The class of the panels; TKvStatusPanel here.
    virtual TCollectionItemClass GetPanelClass() const;
    virtual TKvStatusPanel* CreatePanel();

protected:
    friend class TKvStatusPanels;

    virtual std::unique_ptr<TKvStatusPanels> CreatePanels();
    virtual void PaintPanel(TKvStatusPanel* panel);
    void Paint() override;
    void Resize() override;

    void LayoutPanels();
    void PanelChanged(TKvStatusPanel* panel); // nullptr: the whole collection

private:
    std::unique_ptr<TKvStatusPanels> panels_;
    int nominalWidth_ = 0;
};
