/*
 * Builds a page frame filled by a skinned panel, FrameClient, with a bold white title, both title
 * buttons, and the ability to drag the form, and sends the panel's button clicks to
 * FrameClientBtnClick. SetFrameBar keeps the page listed in at most one page bar. Both the
 * destructor and the close button unlist the page, and Notification forgets the bar when that bar
 * is removed.
 */
#include "KvBaseFrame.h"

TKvFrame::TKvFrame(TComponent* owner) : TFrame(owner), FrameClient(new TKvSkinFramePanel(this))
{
    SetBounds(0, 0, 451, 304);
    SetAlign(alClient);
    FrameClient->SetName(QStringLiteral("FrameClient"));
    FrameClient->SetAlign(alClient);
    FrameClient->SetParent(this);
    FrameClient->SetShowFrame(true);
    FrameClient->SetShowTopFrame(false);
    TFont font;
    font.Name = QStringLiteral("宋体");
    font.Height = -12;
    font.Color = clWhite;
    font.Style = fsBold;
    FrameClient->SetTitleFont(font);
    FrameClient->SetTitleAlignMent(taLeftJustify);
    FrameClient->SetBtnStyle(FB_All);
    FrameClient->SetCanMoveForm(true);
    // The lambda captures this; the panel is owned by the frame.
    FrameClient->SetOnBtnClick([this](TObject* sender, bool closeClick) { FrameClientBtnClick(sender, closeClick); });
}

// The page unlists itself before it is destroyed.
TKvFrame::~TKvFrame() { SetFrameBar(nullptr); }

void TKvFrame::SetCaption(const QString& caption)
{
    FrameClient->SetCaption(caption);
    TFrame::SetCaption(caption);
}

void TKvFrame::SetFrameBar(TKvFrameBar* bar)
{
    // Nothing happens when the bar is unchanged, except that a page missing from its own bar is
    // added to it again.
    if (bar == frameBar_ && (!bar || bar->IndexOfFrame(this) >= 0))
        return;
    if (frameBar_)
        frameBar_->RemoveFrame(this);
    frameBar_ = bar;
    if (bar)
        bar->AddFrame(this);
}

void TKvFrame::FrameClientBtnClick(TObject*, bool closeClick)
{
    if (closeClick) {
        SetFrameBar(nullptr);
        // The click comes from inside the title's mouse handling: the page goes once that is over.
        Release();
        return;
    }
    // The other button hides the page through its bar when it has one, and otherwise hides the
    // frame directly.
    if (frameBar_)
        frameBar_->HideFrame(this);
    else
        Hide();
}

void TKvFrame::Notification(TComponent* component, TOperation operation)
{
    TFrame::Notification(component, operation);
    // Clearing the pointer when the bar is removed keeps a later SetFrameBar or the destructor
    // from calling RemoveFrame on that bar.
    if (operation == opRemove && component == static_cast<TComponent*>(frameBar_.data()))
        frameBar_ = nullptr;
}
