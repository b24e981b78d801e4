/*
 * Builds the advanced settings dialog from a table of rows and sets both port edits to integers
 * from 0 to 65535. The SMTP port starts at 25 and the POP3 port at 110. Callers may overwrite the
 * ports through the setters, and read them back rounded once the dialog closes. OK and Cancel
 * share one handler that picks the modal result from the sender. The defaults button restores both
 * ports and clears both SSL boxes.
 */
#include "KvFrmAdvanceMailCfg.h"

#include <cmath>

#include "KvCheckBox.h"
#include "KvControlTable.h"
#include "KvEdits.h"
#include "KvFormBuild.h"
#include "KvLabel.h"
#include "KvSpeedButton.h"
#include "KvStdSkinControl.h"

namespace {

using Form = TFrmAdvanceMailCfg;
using Row = TKvControlRow<Form>;

const Row kControls[] = {
    {&KvPut<&Form::KvSkinGroupBox1>, "KvSkinGroupBox1", nullptr, Bounds(8, 40, 278, 150), alNone, "服务器高级设置"},
    {&KvPut<&Form::KvLabel1>, "KvLabel1", "KvSkinGroupBox1", Bounds(12, 36, 118, 14), alNone, "SMTP  服务器端口："},
    {&KvPut<&Form::EdtSMtpPort>, "EdtSMtpPort", "KvSkinGroupBox1", Bounds(134, 33, 70, 20)},
    {&KvPut<&Form::ChkSmtpSSL>, "ChkSmtpSSL", "KvSkinGroupBox1", Bounds(12, 62, 250, 17), alNone,
     "此服务器要求安全连接(SSL验证)"},
    {&KvPut<&Form::KvLabel2>, "KvLabel2", "KvSkinGroupBox1", Bounds(12, 96, 118, 14), alNone, "Pop3   服务器端口："},
    {&KvPut<&Form::EdtPop3Port>, "EdtPop3Port", "KvSkinGroupBox1", Bounds(134, 93, 70, 20)},
    {&KvPut<&Form::ChkPop3SSL>, "ChkPop3SSL", "KvSkinGroupBox1", Bounds(12, 122, 250, 17), alNone,
     "此服务器要求安全连接(SSL验证)"},
    {&KvPut<&Form::KvSpeedButton1>, "KvSpeedButton1", nullptr, Bounds(8, 226, 72, 22), alNone, "默认设置",
     &Form::KvSpeedButton1Click},
    {&KvPut<&Form::KvSpeedButton2>, "KvSpeedButton2", nullptr, Bounds(140, 226, 70, 22), alNone, "确定",
     &Form::KvSpeedButton2Click},
    {&KvPut<&Form::KvSpeedButton3>, "KvSpeedButton3", nullptr, Bounds(216, 226, 70, 22), alNone, "取消",
     &Form::KvSpeedButton2Click},
};

constexpr int kDefaultSmtpPort = 25;
constexpr int kDefaultPop3Port = 110;
constexpr int kHighestPort = 65535;

void MakePortEdit(TKvSkinNumEdit* edit, int port)
{
    edit->SetValueType(vtInteger);
    // Port 0 is accepted; the receive dialog maps it to 110, or to 995 with SSL.
    edit->SetMinValue(0);
    edit->SetMaxValue(kHighestPort);
    edit->SetValue(port);
}

// The edit's value is rounded to the nearest integer, so 110.6 reads back as 111.
int PortOf(const TKvSkinNumEdit* edit) { return static_cast<int>(std::lround(edit->Value())); }

} // namespace

TFrmAdvanceMailCfg::TFrmAdvanceMailCfg(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FrmAdvanceMailCfg"));
    SetCaption(QStringLiteral("邮件高级设置"));
    SetClientSize(294, 233 + kDesignedFrameHeight);
    Position = poOwnerFormCenter;
    KvFrmSkin1->SetBorderStyle(bsDialog);
    KvBuildControls<Form>(*this, this, kControls);
    KvSpeedButton2->Default = true;
    KvSpeedButton3->Cancel = true;
    MakePortEdit(EdtSMtpPort, kDefaultSmtpPort);
    MakePortEdit(EdtPop3Port, kDefaultPop3Port);
}

int TFrmAdvanceMailCfg::SmtpPort() const { return PortOf(EdtSMtpPort); }
int TFrmAdvanceMailCfg::Pop3Port() const { return PortOf(EdtPop3Port); }
void TFrmAdvanceMailCfg::SetSmtpPort(int port) { EdtSMtpPort->SetValue(port); }
void TFrmAdvanceMailCfg::SetPop3Port(int port) { EdtPop3Port->SetValue(port); }

// The controls are only disabled: their values stay readable through SmtpPort and ChkSmtpSSL.
void TFrmAdvanceMailCfg::DisableSmtp()
{
    EdtSMtpPort->SetEnabled(false);
    ChkSmtpSSL->SetEnabled(false);
    KvLabel1->SetEnabled(false);
}

void TFrmAdvanceMailCfg::KvSpeedButton1Click(TObject*)
{
    // The defaults go in as text, and both SSL boxes are cleared even when the SMTP ones are
    // disabled.
    EdtSMtpPort->SetText(QString::number(kDefaultSmtpPort));
    EdtPop3Port->SetText(QString::number(kDefaultPop3Port));
    ChkSmtpSSL->SetChecked(false);
    ChkPop3SSL->SetChecked(false);
}

void TFrmAdvanceMailCfg::KvSpeedButton2Click(TObject* sender)
{
    // The table routes both buttons here: "确定" gives mrOk, and any other sender, "取消", gives
    // mrCancel.
    SetModalResult(sender == KvSpeedButton2 ? mrOk : mrCancel);
}
