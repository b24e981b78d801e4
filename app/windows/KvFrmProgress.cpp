#include "KvFrmProgress.h"

#include "KvLabel.h"
#include "KvProgressBar.h"

QPointer<TFrmProg> FrmProg;

namespace {

// The caption and frame the window had on the platform it was designed on; the skinned frame draws its own inside
// the window, and FormCreate takes 42 pixels off.
constexpr int kDesignedFrameHeight = 34;

} // namespace

TFrmProg::TFrmProg(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FrmProg"));
    SetCaption(QStringLiteral("注销飞信"));
    SetClientSize(314, 123 + kDesignedFrameHeight);
    Position = poMainFormCenter;
    // It stays on top of the window it belongs to, its owner, not above every window: a modal box that comes while
    // it shows comes over it.
    if (auto* form = dynamic_cast<TCustomForm*>(owner))
        SetPopupParent(form);

    KvLabel1 = new TKvLabel(this);
    KvLabel1->SetName(QStringLiteral("KvLabel1"));
    KvLabel1->SetBounds(16, 40, 282, 30);
    KvLabel1->SetWordWap(true);
    KvLabel1->SetCaption(QStringLiteral("正在注销飞信，请稍后。。。。。。。"));
    KvLabel1->SetParent(this);

    KvProgressBar1 = new TKvProgressBar(this);
    KvProgressBar1->SetName(QStringLiteral("KvProgressBar1"));
    KvProgressBar1->SetBounds(16, 76, 282, 18);
    KvProgressBar1->SetProgressStyle(prs_Glass);
    KvProgressBar1->SetShowPositionCaption(true);
    KvProgressBar1->SetParent(this);

    OnCreate = [this](TObject* sender) { FormCreate(sender); };
}

void TFrmProg::FormCreate(TObject*) { SetHeight(Height() - 42); }

void TFrmProg::CenterOn(const TCustomForm* form)
{
    if (!form)
        form = Application->MainForm();
    const TRect area = form && form != this ? form->BoundsRect() : WorkAreaOf(this);
    SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(), Height());
}

void TFrmProg::Advance(int step)
{
    if (KvProgressBar1->Position() >= KvProgressBar1->Max())
        KvProgressBar1->SetPosition(KvProgressBar1->Min());
    else
        KvProgressBar1->SetPosition(KvProgressBar1->Position() + step);
}
