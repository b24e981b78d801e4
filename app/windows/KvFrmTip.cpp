/*
 * Builds the tip-of-the-day window in code and steps through the rows of KVT1_Tip. The query opens
 * in FormCreate, and after each scroll of it the first field of the current row is written into
 * the tip label. "下一条" moves to the next row and wraps to the first after the last. The check box
 * writes its state to the program settings and saves them at once, and closing the window frees
 * it.
 */
#include "KvFrmTip.h"

#include "ExtImage.h"
#include "KvAppPictures.h"
#include "KvCheckBox.h"
#include "KvDataModule.h"
#include "KvFormBuild.h"
#include "KvLabel.h"
#include "KvSpeedButton.h"
#include "KvStdSkinControl.h"
#include "UniQuery.h"

namespace {

// A label two pixels high, drawn as a horizontal dividing line; both rules of the window, above
// the panel and above the buttons, are made with it.
TKvLabel* AddRule(TFrmTip* form, const char* name, const TRect& bounds)
{
    auto* rule = AddControl<TKvLabel>(form, form, name, bounds);
    rule->SetLbStyle(Kv_HSplit);
    return rule;
}

} // namespace

TFrmTip::TFrmTip(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FrmTip"));
    SetCaption(QStringLiteral("每日一贴"));
    SetClientSize(366, 262 + kDesignedFrameHeight);
    Position = poMainFormCenter;
    // It stays on top of the main window as that window's own (ShowTipOfDay), not above every window: a modal
    // dialog opened while it shows comes over it.
    KvFrmSkin1->SetBorderStyle(bsNone);

    Image1 = AddControl<TImage>(this, this, "Image1", Bounds(14, 44, 48, 48));
    Image1->Picture() = KvAppPictures::Picture(QStringLiteral("Tip"));
    KvLabel1 = AddControl<TKvLabel>(this, this, "KvLabel1", Bounds(72, 46, 80, 17), QStringLiteral("提示："));
    TFont bold = KvLabel1->Font();
    bold.Style = fsBold;
    KvLabel1->SetFont(bold);
    KvLabel2 = AddRule(this, "KvLabel2", Bounds(72, 66, 280, 2));

    // The panel stacks the bold heading along its top and lets the tip label fill the remaining
    // 105 pixels.
    KvPanel1 = AddControl<TKvPanel>(this, this, "KvPanel1", Bounds(72, 74, 280, 126));
    KvLabel4 = AddControl<TKvLabel>(this, KvPanel1, "KvLabel4", Bounds(0, 0, 280, 21), QStringLiteral("  您知道吗？"));
    KvLabel4->SetAlign(alTop);
    TFont heading = KvLabel4->Font();
    heading.Color = clOlive;
    heading.Style = fsBold;
    KvLabel4->SetFont(heading);
    KvLabel5 = AddControl<TKvLabel>(this, KvPanel1, "KvLabel5", Bounds(0, 21, 280, 105));
    KvLabel5->SetAlign(alClient);
    // Word wrap breaks long tips across lines inside the 280-pixel panel instead of running them
    // past its right edge.
    KvLabel5->SetWordWap(true);

    KvLabel3 = AddRule(this, "KvLabel3", Bounds(14, 210, 338, 2));
    KvCheckBox1 = AddControl<TKvCheckBox>(this, this, "KvCheckBox1", Bounds(14, 222, 190, 17),
                                          QStringLiteral("总是在启动时显示本提示"));
    KvSpeedButton1 = AddControl<TKvSpeedButton>(this, this, "KvSpeedButton1", Bounds(218, 220, 64, 21), "下一条");
    KvSpeedButton2 = AddControl<TKvSpeedButton>(this, this, "KvSpeedButton2", Bounds(288, 220, 64, 21), "关闭");

    UniQuery1 = std::make_unique<TUniQuery>(KvDModule->DbConnection);
    // The tip is read from Fields(0), so the text must be the first column of the table for
    // "select *" to show it.
    UniQuery1->SQL.SetText("select * from KVT1_Tip");
    UniQuery1->AfterScroll = [this](TDataSet& dataSet) { UniQuery1AfterScroll(dataSet); };

    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    KvSpeedButton2->Cancel = true;
    KvSpeedButton1->OnClick = [this](TObject* sender) { KvSpeedButton1Click(sender); };
    KvSpeedButton2->OnClick = [this](TObject* sender) { KvSpeedButton2Click(sender); };
    KvCheckBox1->OnClick = [this](TObject* sender) { KvCheckBox1Click(sender); };
}

TFrmTip::~TFrmTip() = default;

void TFrmTip::FormCreate(TObject*)
{
    SetHeight(Height() - 40);
    // The query opens only here, once the window is created, so every scroll finds the tip label
    // already built.
    UniQuery1->Open();
}

// The window frees itself on close, so a caller must not use its pointer after the window has
// shown.
void TFrmTip::FormClose(TObject*, TCloseAction& action) { action = caFree; }

void TFrmTip::UniQuery1AfterScroll(TDataSet& dataSet)
{
    KvLabel5->SetCaption(QString::fromStdString(dataSet.Fields(0).AsString()));
}

void TFrmTip::KvSpeedButton1Click(TObject*)
{
    UniQuery1->Next();
    // Next on the last row only sets Eof. First then wraps around: with three tips, clicking on
    // the third brings back the first.
    if (UniQuery1->Eof())
        UniQuery1->First();
}

void TFrmTip::KvSpeedButton2Click(TObject*)
{
    // The query is closed before the window closes and frees itself.
    UniQuery1->Close();
    Close();
}

void TFrmTip::KvCheckBox1Click(TObject*)
{
    TKvProgConfig* config = KvDModule->ProgConfig();
    config->SetShowDayTip(KvCheckBox1->Checked());
    // The setting is saved to the file on every click, not only when the program ends.
    config->SaveToFile();
}
