/*
 * Builds the modal about box: a picture, the program name in bold, a contact label that opens a
 * feedback mail, a divider, a read-only memo of credits and an OK button. The button is both
 * default and cancel, so Enter and Esc both end the modal loop with mrOk.
 */
#include "KvFrmAbout.h"

#include "ExtImage.h"
#include "KvAppPictures.h"
#include "KvBuildSettings.h"
#include "KvCurFuncLibsForms.h"
#include "KvEdits.h"
#include "KvFormBuild.h"
#include "KvLabel.h"
#include "KvSpeedButton.h"

namespace {
// Room for the credits below the designed content.
constexpr int kCreditsHeight = 150;
} // namespace

QString AboutCredits()
{
    return QStringLiteral(
        "数据来源：\n"
        "· 农历年号与节气：寿星天文历（许剑伟）；VSOP87D 行星理论与 IAU 1980 章动（经 astronomia，MIT 许可）\n"
        "· 五笔编码：ibus-table-wubi 的 WuBi-Jidian-86 码表（Wozy），可自由再发布\n"
        "· 拼音读音：Unicode 汉字数据库 Unihan（Unicode, Inc. 数据文件许可，已改编）\n"
        "· 地区代码：国家统计局统计用区划代码，经 Administrative-divisions-of-China（MIT 许可，"
        "Copyright (c) 2017 mwn）\n"
        "使用的程序库：\n"
        "Qt 6（含 Qt WebEngine）、SQLCipher、OpenSSL、GMime、gumbo、pugixml、bzip2、zlib、libpng、"
        "libjpeg、giflib、chmlib");
}

TFrmAbout::TFrmAbout(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FrmAbout"));
    SetCaption(QStringLiteral("关于"));
    // The client height adds the designed frame and the credits' room to the designed 205: 205 +
    // 34 + 150 = 389.
    SetClientSize(278, 205 + kDesignedFrameHeight + kCreditsHeight);
    Position = poMainFormCenter;
    KvFrmSkin1->SetBorderStyle(bsDialog);
    KvFrmSkin1->SetMaxBtmHeightStyle(true);

    Image1 = AddControl<TImage>(this, this, "Image1", Bounds(16, 46, 64, 64));
    Image1->Picture() = KvAppPictures::Picture(QStringLiteral("About"));
    KvLabel1 = AddControl<TKvLabel>(this, this, "KvLabel1", Bounds(92, 56, 176, 17),
                                    QStringLiteral("Trovix小助手  1.1  Build 216"));
    // The label's own font is copied, changed and set back, so its other settings are kept.
    TFont bold = KvLabel1->Font();
    bold.Style = fsBold;
    KvLabel1->SetFont(bold);
    KvLabel2 = AddControl<TKvLabel>(this, this, "KvLabel2", Bounds(92, 86, 64, 17), QStringLiteral("联系方式："));
    KvLabel4 = AddControl<TKvLabel>(this, this, "KvLabel4", Bounds(92, 104, 176, 17),
                                    QString::fromStdString(KvBuildSettings::FeedbackMailbox()));
    TFont link = KvLabel4->Font();
    link.Name = QStringLiteral("Tahoma");
    link.Color = clBlue;
    KvLabel4->SetFont(link);
    KvLabel4->SetLbStyle(Kv_Link);
    KvLabel4->OnClick = [this](TObject* sender) { KvLabel4Click(sender); };
    KvLabel3 = AddControl<TKvLabel>(this, this, "KvLabel3", Bounds(10, 128, 258, 2));
    KvLabel3->SetLbStyle(Kv_HSplit);

    // The memo runs from 138 to 348, below the designed content but inside the 389-pixel client.
    KvMemo1 = AddControl<TKvMemo>(this, this, "KvMemo1", Bounds(10, 138, 258, 210));
    KvMemo1->Memo()->SetReadOnly(true);
    KvMemo1->Memo()->Lines().SetText(AboutCredits());

    KvSpeedButton1 = AddControl<TKvSpeedButton>(this, this, "KvSpeedButton1", Bounds(198, 0, 70, 21), "确定");
    // Placed from the final client height: 389 - 21 - 6 = 362, which leaves 6 pixels below the
    // button.
    KvSpeedButton1->SetTop(ClientHeight() - KvSpeedButton1->Height() - 6);
    KvSpeedButton1->Default = true;
    KvSpeedButton1->Cancel = true;
    KvSpeedButton1->OnClick = [this](TObject* sender) { KvSpeedButton1Click(sender); };
}

void TFrmAbout::KvSpeedButton1Click(TObject*) { SetModalResult(mrOk); }

// The shared mail routine asks for an account first when there is none. It does nothing while no
// compose window is registered.
void TFrmAbout::KvLabel4Click(TObject*) { KvCurFuncLibs::WriteFeedbackMail(); }
