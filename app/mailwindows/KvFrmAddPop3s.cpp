/*
 * Builds the extra-mailbox dialog from a table of rows, with labels and edits in two columns 26
 * pixels apart. OK checks the name, the address and the password in that order; the first failure
 * shows an error, focuses its field and keeps the dialog open. On success it writes the trimmed
 * texts, each cut to 255 GBK bytes, into Target(), which is the edited box when EditData is set
 * and Pop3Data otherwise. EditData must therefore be set before LoadEditData and before either
 * button is used. The advanced button edits the SSL flag and the port of the same target.
 */
#include "KvFrmAddPop3s.h"

#include "Codecs.h"
#include "KvCheckBox.h"
#include "KvControlTable.h"
#include "KvCurFuncLibs.h"
#include "KvCurFuncLibsForms.h"
#include "KvEdits.h"
#include "KvFormBuild.h"
#include "KvFrmAdvanceMailCfg.h"
#include "KvLabel.h"
#include "KvSpeedButton.h"

namespace {

using Form = TFrmAddPop3Server;
using Row = TKvControlRow<Form>;
constexpr auto Label = &KvMake<TKvLabel, Form>;

// Each edit sits 3 pixels above its caption so the texts line up. For example, row 2 gives a
// caption at top 98 and an edit at top 95.
constexpr TRect Caption(int row) { return Bounds(12, 46 + row * 26, 170, 14); }
constexpr TRect Field(int row) { return Bounds(184, 43 + row * 26, 151, 20); }

const Row kControls[] = {
    {Label, "KvLabel1", nullptr, Caption(0), alNone, "显示名称："},
    {&KvPut<&Form::edtName>, "edtName", nullptr, Field(0)},
    {Label, "KvLabel2", nullptr, Caption(1), alNone, "接收邮件服务器设置（Pop3）："},
    {&KvPut<&Form::edtPop3Server>, "edtPop3Server", nullptr, Field(1)},
    {Label, "KvLabel3", nullptr, Caption(2), alNone, "POP3账户："},
    {&KvPut<&Form::edtAddress>, "edtAddress", nullptr, Field(2)},
    {Label, "KvLabel4", nullptr, Caption(3), alNone, "密码："},
    {&KvPut<&Form::edtPassword>, "edtPassword", nullptr, Field(3)},
    {&KvPut<&Form::ChkSaveServer>, "ChkSaveServer", nullptr, Bounds(12, 152, 150, 17), alNone, "在服务器保留备份"},
    {&KvPut<&Form::KvSpeedButton3>, "KvSpeedButton3", nullptr, Bounds(163, 168, 52, 22), alNone, "高级",
     &Form::KvSpeedButton3Click},
    {&KvPut<&Form::KvSpeedButton1>, "KvSpeedButton1", nullptr, Bounds(223, 168, 52, 22), alNone, "确定",
     &Form::KvSpeedButton1Click},
    {&KvPut<&Form::KvSpeedButton2>, "KvSpeedButton2", nullptr, Bounds(283, 168, 52, 22), alNone, "取消",
     &Form::KvSpeedButton2Click},
};

// A text of an extra mailbox as stored: at most 255 GBK bytes.
std::string BoxText(const QString& text)
{
    constexpr std::size_t kBoxTextLimit = 255;
    return kv::CutToGbkLength(text.toStdString(), kBoxTextLimit);
}

} // namespace

TFrmAddPop3Server::TFrmAddPop3Server(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FrmAddPop3Server"));
    SetCaption(QStringLiteral("添加其他邮箱设置"));
    SetClientSize(347, 170 + kDesignedFrameHeight);
    Position = poOwnerFormCenter;
    KvFrmSkin1->SetBorderStyle(bsDialog);
    KvBuildControls<Form>(*this, this, kControls);
    // Enter triggers OK and Esc triggers Cancel.
    KvSpeedButton1->Default = true;
    KvSpeedButton2->Cancel = true;
}

void TFrmAddPop3Server::LoadEditData()
{
    if (!EditData)
        return;
    edtName->SetText(QString::fromStdString(EditData->Name));
    edtPassword->SetText(QString::fromStdString(EditData->Password));
    edtAddress->SetText(QString::fromStdString(EditData->MailAddress));
    edtPop3Server->SetText(QString::fromStdString(EditData->Pop3Server));
    // The box shows keeping a copy on the server, the inverse of the delete flag.
    ChkSaveServer->SetChecked(!EditData->ReciveDelete);
}

void TFrmAddPop3Server::Refuse(const QString& message, TWinControl* field)
{
    KvCurFuncLibs::ShowErrorBox(message);
    field->SetFocus();
}

void TFrmAddPop3Server::KvSpeedButton1Click(TObject*)
{
    const QString name = edtName->Text().trimmed();
    const QString address = edtAddress->Text().trimmed();
    if (name.isEmpty())
        return Refuse(QStringLiteral("请指定一个有效的用户名"), edtName);
    if (address.isEmpty() || !KvCurFuncLibs::IsEmailAddress(address.toStdString()))
        return Refuse(QStringLiteral("请指定一个有效的邮箱账户"), edtAddress);
    // The server is not checked and may be left empty.
    if (edtPassword->Text().isEmpty())
        return Refuse(QStringLiteral("请指定一个有效的密码"), edtPassword);
    // An edited box is only changed once every check has passed.
    TOtherPop3& box = Target();
    box.Name = BoxText(name);
    box.MailAddress = BoxText(address);
    box.Pop3Server = BoxText(edtPop3Server->Text().trimmed());
    // The password is stored as typed, without trimming.
    box.Password = BoxText(edtPassword->Text());
    box.ReciveDelete = !ChkSaveServer->Checked();
    SetModalResult(mrOk);
}

void TFrmAddPop3Server::KvSpeedButton2Click(TObject*) { SetModalResult(mrCancel); }

void TFrmAddPop3Server::KvSpeedButton3Click(TObject*)
{
    TFrmAdvanceMailCfg* advanced = Create<TFrmAdvanceMailCfg>(this);
    // The guard deletes the advanced dialog on every return, including a cancel.
    const auto free = qScopeGuard([advanced] { delete advanced; });
    advanced->DisableSmtp();
    if (EditData) {
        advanced->ChkPop3SSL->SetChecked(EditData->SSL);
        advanced->SetPop3Port(EditData->Pop3Port);
        edtPop3Server->SetText(QString::fromStdString(EditData->Pop3Server));
    }
    // On cancel, the target is left untouched.
    if (advanced->ShowModal() != mrOk)
        return;
    // These values go into the target at once, whether or not this dialog later ends with OK.
    TOtherPop3& box = Target();
    box.SSL = advanced->ChkPop3SSL->Checked();
    box.Pop3Port = advanced->Pop3Port();
}
