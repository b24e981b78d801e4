#include "KvFrmMailConfig.h"

#include <cmath>
#include <limits>

#include "ImgList.h"
#include "KvCheckBox.h"
#include "KvControlTable.h"
#include "KvCurFuncLibs.h"
#include "KvCurFuncLibsForms.h"
#include "KvEdits.h"
#include "KvExpandList.h"
#include "KvFrmAddPop3s.h"
#include "KvFrmAdvanceMailCfg.h"
#include "KvLabel.h"
#include "KvDataModule.h"
#include "KvMailPictures.h"
#include "KvMailRows.h"
#include "KvMsgDlgs.h"
#include "KvNoteBook.h"
#include "KvRadioButton.h"
#include "KvSpeedButton.h"
#include "KvStdSkinControl.h"

namespace {

using Form = TFormMailConfig;
using Row = TKvControlRow<Form>;
constexpr auto Label = &KvMake<TKvLabel, Form>;

const char* const kSectionCaptions[] = {"个人信息", "邮件服务器", "发送设置", "接收设置", "其他Pop3设置"};

constexpr int kSectionRowHeight = 32;
constexpr int kDefaultInterval = 15;
constexpr int kBoxRowInset = 8;
constexpr int kSectionImageLeft = 10;
constexpr int kCaptionGap = 5;
// The receiving section shows the mail page's "收取" picture: the shared list has a delete cross at its index.
constexpr int kReceiveSection = 3;
const char* const kReceivePicture = "MailInfo/GetMail.Png";

// A caption and its edit on a section page, in rows 32 pixels apart.
constexpr TRect Caption(int row, int width = 100) { return Bounds(12, 19 + row * 32, width, 14); }
constexpr TRect Field(int row, int left = 120) { return Bounds(left, 16 + row * 32, 336 - left, 20); }

const Row kFrame[] = {
    {&KvPut<&Form::LbUserName>, "LbUserName", nullptr, Bounds(12, 38, 480, 16), alNone, "尚未指定账户"},
    {&KvPut<&Form::ListConfig>, "ListConfig", nullptr, Bounds(10, 60, 124, 238)},
    {&KvPut<&Form::KvNoteBookList1>, "KvNoteBookList1", nullptr, Bounds(142, 60, 352, 238)},
    {&KvPut<&Form::KvNoteBook1>, "KvNoteBook1", "KvNoteBookList1", Bounds(0, 0, 352, 238), alClient},
    {&KvPut<&Form::KvNoteBook2>, "KvNoteBook2", "KvNoteBookList1", Bounds(0, 0, 352, 238), alClient},
    {&KvPut<&Form::KvNoteBook3>, "KvNoteBook3", "KvNoteBookList1", Bounds(0, 0, 352, 238), alClient},
    {&KvPut<&Form::KvNoteBook4>, "KvNoteBook4", "KvNoteBookList1", Bounds(0, 0, 352, 238), alClient},
    {&KvPut<&Form::KvNoteBook5>, "KvNoteBook5", "KvNoteBookList1", Bounds(0, 0, 352, 238), alClient},
    {&KvPut<&Form::KvSpeedButton1>, "KvSpeedButton1", nullptr, Bounds(338, 310, 72, 22), alNone, "确定",
     &Form::KvSpeedButton1Click},
    {&KvPut<&Form::KvSpeedButton2>, "KvSpeedButton2", nullptr, Bounds(420, 310, 72, 22), alNone, "取消",
     &Form::KvSpeedButton2Click},
};

const Row kPages[] = {
    // "个人信息"
    {Label, "KvLabel1", "KvNoteBook1", Caption(0), alNone, "姓名："},
    {&KvPut<&Form::edtUserName>, "edtUserName", "KvNoteBook1", Field(0)},
    {Label, "KvLabel2", "KvNoteBook1", Caption(1), alNone, "公司名称："},
    {&KvPut<&Form::edtCompany>, "edtCompany", "KvNoteBook1", Field(1)},
    {Label, "KvLabel3", "KvNoteBook1", Caption(2), alNone, "电子邮件地址："},
    {&KvPut<&Form::edtMailAddr1>, "edtMailAddr1", "KvNoteBook1", Field(2)},
    {Label, "KvLabel4", "KvNoteBook1", Caption(3), alNone, "回复地址："},
    {&KvPut<&Form::edtRecivePlace>, "edtRecivePlace", "KvNoteBook1", Field(3)},
    // "邮件服务器"
    {Label, "KvLabel5", "KvNoteBook2", Caption(0, 176), alNone, "发送邮件服务器设置（SMTP）："},
    {&KvPut<&Form::edtSmtpServer>, "edtSmtpServer", "KvNoteBook2", Field(0, 190)},
    {Label, "KvLabel6", "KvNoteBook2", Caption(1, 176), alNone, "接收邮件服务器设置（Pop3）："},
    {&KvPut<&Form::edtPop3Server>, "edtPop3Server", "KvNoteBook2", Field(1, 190)},
    {Label, "KvLabel7", "KvNoteBook2", Caption(2, 176), alNone, "邮箱账户："},
    {&KvPut<&Form::edtMailAddr2>, "edtMailAddr2", "KvNoteBook2", Field(2, 190)},
    {Label, "KvLabel8", "KvNoteBook2", Caption(3, 176), alNone, "账户密码："},
    {&KvPut<&Form::edtPassword>, "edtPassword", "KvNoteBook2", Field(3, 190)},
    {&KvPut<&Form::KvSpeedButton3>, "KvSpeedButton3", "KvNoteBook2", Bounds(256, 150, 80, 22), alNone, "高级设置",
     &Form::KvSpeedButton3Click},
    // "发送设置"
    {&KvPut<&Form::KvSkinGroupBox1>, "KvSkinGroupBox1", "KvNoteBook3", Bounds(8, 8, 332, 98), alNone, "邮件格式"},
    {&KvPut<&Form::ChkMime>, "ChkMime", "KvSkinGroupBox1", Bounds(12, 28, 140, 17), alNone, "MIME格式",
     &Form::ChkMimeClick},
    {&KvPut<&Form::ChkAutoEncode>, "ChkAutoEncode", "KvSkinGroupBox1", Bounds(32, 50, 120, 17), alNone, "自动编码"},
    {&KvPut<&Form::ChkUse8Bit>, "ChkUse8Bit", "KvSkinGroupBox1", Bounds(32, 72, 160, 17), alNone,
     "标题可使用8Bit字符"},
    {&KvPut<&Form::ChkUUEncode>, "ChkUUEncode", "KvSkinGroupBox1", Bounds(190, 28, 136, 17), alNone,
     "UUEncode编码格式", &Form::ChkMimeClick},
    {&KvPut<&Form::ChkSendRecive>, "ChkSendRecive", "KvNoteBook3", Bounds(12, 118, 260, 17), alNone,
     "邮件发送之后立即收取新邮件"},
    {&KvPut<&Form::ChkDefaultSend>, "ChkDefaultSend", "KvNoteBook3", Bounds(12, 148, 104, 17), alNone,
     "默认抄送给："},
    {&KvPut<&Form::edtAlsoSend>, "edtAlsoSend", "KvNoteBook3", Bounds(120, 146, 216, 20)},
    {&KvPut<&Form::ChkSecSend>, "ChkSecSend", "KvNoteBook3", Bounds(12, 178, 104, 17), alNone, "默认密送给："},
    {&KvPut<&Form::edtSecretSend>, "edtSecretSend", "KvNoteBook3", Bounds(120, 176, 216, 20)},
    // "接收设置"
    {Label, "KvLabel9", "KvNoteBook4", Bounds(12, 16, 240, 14), alNone, "邮件接收完成之后操作"},
    {&KvPut<&Form::ChkSaveServerMail>, "ChkSaveServerMail", "KvNoteBook4", Bounds(24, 40, 240, 17), alNone,
     "在服务器上保留邮件备份"},
    {&KvPut<&Form::ChkRemoveSerMail>, "ChkRemoveSerMail", "KvNoteBook4", Bounds(24, 64, 240, 17), alNone,
     "接收完成删除服务器上的邮件"},
    {&KvPut<&Form::ChkInterval>, "ChkInterval", "KvNoteBook4", Bounds(12, 104, 52, 17), alNone, "每隔"},
    {&KvPut<&Form::EdtInterval>, "EdtInterval", "KvNoteBook4", Bounds(66, 102, 50, 20)},
    {Label, "KvLabel10", "KvNoteBook4", Bounds(122, 106, 140, 14), alNone, "分钟自动收取邮件"},
    // "其他Pop3设置"
    {Label, "KvLabel11", "KvNoteBook5", Bounds(12, 10, 320, 14), alNone, "配置之后，您能够同时收取多个邮箱的邮件"},
    {&KvPut<&Form::KvExpandListBox1>, "KvExpandListBox1", "KvNoteBook5", Bounds(12, 30, 246, 110)},
    {&KvPut<&Form::KvSpeedButton4>, "KvSpeedButton4", "KvNoteBook5", Bounds(266, 30, 70, 22), alNone, "新建",
     &Form::KvSpeedButton4Click},
    {&KvPut<&Form::KvSpeedButton5>, "KvSpeedButton5", "KvNoteBook5", Bounds(266, 60, 70, 22), alNone, "编辑",
     &Form::KvSpeedButton5Click},
    {&KvPut<&Form::KvSpeedButton6>, "KvSpeedButton6", "KvNoteBook5", Bounds(266, 90, 70, 22), alNone, "删除",
     &Form::KvSpeedButton6Click},
    {&KvPut<&Form::KvMemo1>, "KvMemo1", "KvNoteBook5", Bounds(12, 148, 324, 82)},
};

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string Utf8(const QString& text) { return text.toStdString(); }

// The pictures of the section rows: the data module's shared list.
TImageList* SectionImages() { return KvDModule ? KvDModule->ImageList1.get() : nullptr; }

} // namespace

TFormMailConfig::TFormMailConfig(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FormMailConfig"));
    SetCaption(QStringLiteral("邮箱账户设置"));
    SetClientSize(496, 363);
    Position = poMainFormCenter;
    KvFrmSkin1->SetBorderStyle(bsDialog);

    KvBuildControls<Form>(*this, this, kFrame);
    for (int i = 0; i < SectionCount; ++i)
        Page(Section(i))->SetNoteBookList(KvNoteBookList1);
    KvBuildControls<Form>(*this, this, kPages);
    KvSpeedButton1->Default = true;
    KvSpeedButton2->Cancel = true;

    TFont bold = LbUserName->Font();
    bold.Style = fsBold;
    LbUserName->SetFont(bold);
    ListConfig->SetColumnVisible(false);
    ListConfig->SetItemHeight(kSectionRowHeight);
    // The login is the account's address: this edit shows it.
    edtMailAddr2->SetReadOnly(true);
    ChkMime->SetChecked(true);
    ChkAutoEncode->SetChecked(true);
    ChkSaveServerMail->SetChecked(true);
    EdtInterval->SetValueType(vtInteger);
    EdtInterval->SetMinValue(0);
    EdtInterval->SetMaxValue(std::numeric_limits<std::int32_t>::max());
    KvExpandListBox1->SetColumnVisible(false);
    KvSpeedButton5->SetEnabled(false);
    KvSpeedButton6->SetEnabled(false);
    KvMemo1->Memo()->SetReadOnly(true);
    WireHandlers();
}

TFormMailConfig::~TFormMailConfig() { BeginDestruction(); }

TKvNoteBook* TFormMailConfig::Page(Section section) const
{
    TKvNoteBook* const pages[] = {KvNoteBook1, KvNoteBook2, KvNoteBook3, KvNoteBook4, KvNoteBook5};
    return pages[section];
}

void TFormMailConfig::WireHandlers()
{
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    // The frame skin shows itself through OnShow; the account is loaded after it.
    OnShow = [skinShow = OnShow, this](TObject* sender) {
        if (skinShow)
            skinShow(sender);
        FormShow(sender);
    };
    ListConfig->OnChange = [this](TObject* sender, TKvListBoxItem* item) { ListConfigChange(sender, item); };
    KvExpandListBox1->OnChange = [this](TObject* sender, TKvListBoxItem* item) {
        KvExpandListBox1Change(sender, item);
    };
    auto drawRow = [this](TObject* sender, TBitmap* buffer, TKvExpandListItem* item, TRect rect, bool selected,
                          bool& defaultDraw) { DrawListRow(sender, buffer, item, rect, selected, defaultDraw); };
    ListConfig->OnDrawMainItemEvent = drawRow;
    KvExpandListBox1->OnDrawMainItemEvent = drawRow;
    edtMailAddr1->OnChange = [this](TObject*) { edtMailAddr2->SetText(edtMailAddr1->Text()); };
}

// ---- handlers

void TFormMailConfig::FormCreate(TObject*)
{
    Pop3SSL = false;
    SmtpSSL = false;
    Pop3Port = 110;
    SmtpPort = 25;
    ListConfig->BeginUpdate();
    for (const char* caption : kSectionCaptions)
        ListConfig->ListItems().Add()->SetCaption(QString::fromUtf8(caption));
    ListConfig->EndUpdate(true, true, false, true);
    ListConfig->SetSelectedIndex(0);
    SetBounds(Left(), Top(), 504, 350);
}

void TFormMailConfig::FormShow(TObject*)
{
    if (!MailConfig)
        return;
    const TKvMailConfig& a = *MailConfig;
    edtUserName->SetText(Text(a.userName()));
    edtCompany->SetText(Text(a.Company()));
    edtSmtpServer->SetText(Text(a.SMTPServer()));
    edtPop3Server->SetText(Text(a.Pop3Server()));
    edtMailAddr1->SetText(Text(a.EmailAddress()));
    edtMailAddr2->SetText(Text(a.EmailAddress()));
    edtRecivePlace->SetText(Text(a.RecivePlace()));
    edtPassword->SetText(Text(a.PWD()));
    ChkMime->SetChecked(a.MimeMailFormat());
    ChkUUEncode->SetChecked(!a.MimeMailFormat());
    ChkAutoEncode->SetChecked(a.AutoEncode());
    ChkUse8Bit->SetChecked(a.CanTitle8Bit());
    ChkSendRecive->SetChecked(a.ReciveMailOnSend());
    Pop3Port = a.Pop3Port();
    Pop3SSL = a.POP3SSL();
    SmtpSSL = a.SMTPSSL();
    SmtpPort = a.SMTPPort();
    ChkDefaultSend->SetChecked(!a.AlsoSendTo().empty());
    edtAlsoSend->SetText(Text(a.AlsoSendTo()));
    ChkSecSend->SetChecked(!a.SeiarSendto().empty());
    edtSecretSend->SetText(Text(a.SeiarSendto()));
    ChkRemoveSerMail->SetChecked(a.ReciveDelete());
    ChkSaveServerMail->SetChecked(!a.ReciveDelete());
    ChkInterval->SetChecked(a.ReciveInterval() > 0);
    EdtInterval->SetValue(ChkInterval->Checked() ? a.ReciveInterval() : kDefaultInterval);
    OtherPop3.clear();
    KvExpandListBox1->BeginUpdate();
    KvExpandListBox1->ListItems().Clear();
    for (int i = 0; i < a.OtherPop3Count(); ++i) {
        const TOtherPop3 box = a.GetOtherPop3(i);
        if (box.Pop3Port == -1)
            continue;
        OtherPop3.push_back(box);
        KvExpandListBox1->ListItems().Add()->SetCaption(Text(box.Name));
    }
    KvExpandListBox1->EndUpdate(true, true, false, true);
}

void TFormMailConfig::ListConfigChange(TObject*, TKvListBoxItem* item)
{
    if (item)
        KvNoteBookList1->SetActiveIndex(item->RowIndex());
}

void TFormMailConfig::ChkMimeClick(TObject*)
{
    ChkAutoEncode->SetEnabled(ChkMime->Checked());
    ChkUse8Bit->SetEnabled(ChkMime->Checked());
}

void TFormMailConfig::Refuse(const QString& message, Section section, TWinControl* field, bool notice)
{
    ListConfig->SetSelectedIndex(section);
    if (notice)
        MsgBox(message, QStringLiteral("消息"), mtInformation, {mbOK});
    else
        KvCurFuncLibs::ShowErrorBox(message);
    field->SetFocus();
}

bool TFormMailConfig::AddressTaken(const QString& address) const
{
    if (!Settings)
        return false;
    const TKvMailConfig* owner = Settings->FindMailConfig(Utf8(address));
    return owner && owner != MailConfig;
}

void TFormMailConfig::KvSpeedButton1Click(TObject*)
{
    const QString address = edtMailAddr1->Text().trimmed();
    if (edtUserName->Text().trimmed().isEmpty())
        return Refuse(QStringLiteral("请指定一个有效的用户名"), Personal, edtUserName);
    if (address.isEmpty() || !KvCurFuncLibs::IsEmailAddress(Utf8(address)))
        return Refuse(QStringLiteral("请指定一个有效的邮箱账户"), Personal, edtMailAddr1);
    if (AddressTaken(address))
        return Refuse(QStringLiteral("邮箱地址 ") + address + QStringLiteral(" 已经创建相应的账户！"), Personal,
                      edtMailAddr1, true);
    if (edtSmtpServer->Text().trimmed().isEmpty())
        return Refuse(QStringLiteral("请指定一个有效的SMTP邮件发送服务器"), Servers, edtSmtpServer);
    if (edtPop3Server->Text().trimmed().isEmpty())
        return Refuse(QStringLiteral("请指定一个有效的接收邮件服务器"), Servers, edtPop3Server);
    if (edtPassword->Text().isEmpty())
        return Refuse(QStringLiteral("请指定一个有效的密码"), Servers, edtPassword);
    ApplyToAccount();
    SetModalResult(mrOk);
}

void TFormMailConfig::KvSpeedButton2Click(TObject*) { SetModalResult(mrCancel); }

void TFormMailConfig::KvSpeedButton3Click(TObject*)
{
    TFrmAdvanceMailCfg* advanced = Create<TFrmAdvanceMailCfg>(this);
    const auto free = qScopeGuard([advanced] { delete advanced; });
    advanced->ChkPop3SSL->SetChecked(Pop3SSL);
    advanced->ChkSmtpSSL->SetChecked(SmtpSSL);
    advanced->SetPop3Port(Pop3Port);
    advanced->SetSmtpPort(SmtpPort);
    if (advanced->ShowModal() != mrOk)
        return;
    Pop3SSL = advanced->ChkPop3SSL->Checked();
    SmtpSSL = advanced->ChkSmtpSSL->Checked();
    Pop3Port = advanced->Pop3Port();
    SmtpPort = advanced->SmtpPort();
}

void TFormMailConfig::KvSpeedButton4Click(TObject*)
{
    TFrmAddPop3Server* dialog = Create<TFrmAddPop3Server>(this);
    const auto free = qScopeGuard([dialog] { delete dialog; });
    if (dialog->ShowModal() != mrOk)
        return;
    OtherPop3.push_back(dialog->Pop3Data);
    KvExpandListBox1->ListItems().Add()->SetCaption(Text(dialog->Pop3Data.Name));
}

int TFormMailConfig::SelectedBox() const
{
    const int row = KvExpandListBox1->SelectedIndex();
    return row >= 0 && row < int(OtherPop3.size()) ? row : -1;
}

void TFormMailConfig::KvSpeedButton5Click(TObject*)
{
    const int index = SelectedBox();
    if (index < 0)
        return;
    TFrmAddPop3Server* dialog = Create<TFrmAddPop3Server>(this);
    const auto free = qScopeGuard([dialog] { delete dialog; });
    dialog->EditData = &OtherPop3[size_t(index)];
    dialog->LoadEditData();
    if (dialog->ShowModal() != mrOk)
        return;
    KvExpandListBox1->ListItems().GetItem(index)->SetCaption(Text(OtherPop3[size_t(index)].Name));
    KvExpandListBox1Change(KvExpandListBox1, KvExpandListBox1->GetSelected());
}

void TFormMailConfig::KvSpeedButton6Click(TObject*)
{
    const int index = SelectedBox();
    if (index < 0)
        return;
    OtherPop3.erase(OtherPop3.begin() + index);
    KvExpandListBox1->ListItems().Delete(index);
    KvExpandListBox1Change(KvExpandListBox1, KvExpandListBox1->GetSelected());
}

void TFormMailConfig::KvExpandListBox1Change(TObject*, TKvListBoxItem* item)
{
    const int index = item ? item->RowIndex() : -1;
    const bool selected = index >= 0 && index < int(OtherPop3.size());
    KvSpeedButton5->SetEnabled(selected);
    KvSpeedButton6->SetEnabled(selected);
    if (!selected) {
        KvMemo1->Memo()->SetText(QString());
        return;
    }
    const TOtherPop3& box = OtherPop3[size_t(index)];
    const QStringList lines = {
        QStringLiteral("显示名称：") + Text(box.Name),
        QStringLiteral("邮箱账户：") + Text(box.MailAddress),
        QStringLiteral("接收服务器：") + Text(box.Pop3Server),
        QStringLiteral("端口：") + QString::number(box.Pop3Port),
        box.SSL ? QStringLiteral("需要SSL验证：是") : QStringLiteral("需要SSL验证：否"),
        box.ReciveDelete ? QStringLiteral("保留服务器上的邮件备份：否") : QStringLiteral("保留服务器上的邮件备份：是"),
    };
    KvMemo1->Memo()->SetText(lines.join(QStringLiteral("\r\n")));
}

void TFormMailConfig::ApplyToAccount()
{
    if (!MailConfig)
        return;
    TKvMailConfig& a = *MailConfig;
    a.SetuserName(Utf8(edtUserName->Text()));
    a.SetCompany(Utf8(edtCompany->Text()));
    a.SetSMTPServer(Utf8(edtSmtpServer->Text()));
    a.SetPop3Server(Utf8(edtPop3Server->Text()));
    a.SetEmailAddress(Utf8(edtMailAddr1->Text()));
    a.SetRecivePlace(Utf8(edtRecivePlace->Text()));
    a.SetPWD(Utf8(edtPassword->Text()));
    a.SetMimeMailFormat(ChkMime->Checked());
    a.SetAutoEncode(ChkAutoEncode->Checked());
    a.SetCanTitle8Bit(ChkUse8Bit->Checked());
    a.SetReciveMailOnSend(ChkSendRecive->Checked());
    a.SetAlsoSendTo(Utf8(edtAlsoSend->Text()));
    a.SetSeiarSendto(Utf8(edtSecretSend->Text()));
    a.SetReciveDelete(ChkRemoveSerMail->Checked());
    a.SetPOP3SSL(Pop3SSL);
    a.SetPop3Port(Pop3Port);
    a.SetSMTPPort(SmtpPort);
    a.SetSMTPSSL(SmtpSSL);
    a.SetReciveInterval(ChkInterval->Checked() ? std::int32_t(EdtInterval->Value()) : 0);
    a.ClearOtherPop3();
    for (const TOtherPop3& box : OtherPop3)
        a.AddOtherPop3(box);
}

TMailAccountForm TFormMailConfig::AccountForm() const
{
    TMailAccountForm form;
    form.EmailAddress = Utf8(edtMailAddr1->Text());
    form.SMTPServer = Utf8(edtSmtpServer->Text());
    form.Pop3Server = Utf8(edtPop3Server->Text());
    form.Pop3Port = Pop3Port;
    form.SMTPPort = SmtpPort;
    form.POP3SSL = Pop3SSL;
    form.SMTPSSL = SmtpSSL;
    form.PWD = Utf8(edtPassword->Text());
    form.userName = Utf8(edtUserName->Text());
    form.Company = Utf8(edtCompany->Text());
    form.RecivePlace = Utf8(edtRecivePlace->Text());
    form.AlsoSendTo = Utf8(edtAlsoSend->Text());
    form.SeiarSendto = Utf8(edtSecretSend->Text());
    form.MimeMailFormat = ChkMime->Checked();
    form.AutoEncode = ChkAutoEncode->Checked();
    form.CanTitle8Bit = ChkUse8Bit->Checked();
    form.ReciveMailOnSend = ChkSendRecive->Checked();
    form.ReciveDelete = ChkRemoveSerMail->Checked();
    form.IntervalChecked = ChkInterval->Checked();
    form.IntervalValue = EdtInterval->Value();
    form.OtherPop3 = OtherPop3;
    return form;
}

// ---- drawing

void TFormMailConfig::DrawListRow(TObject* sender, TBitmap* buffer, TKvExpandListItem* item, TRect itemRect,
                                  bool selected, bool& defaultDraw)
{
    defaultDraw = false;
    auto* box = static_cast<TKvExpandListBox*>(sender);
    TCanvas& canvas = buffer->Canvas();
    canvas.Font = box->Font();
    if (selected && box->ShowSelected()) {
        KvMailRows::DrawSelectionBand(canvas, box->SkinManager(), itemRect);
        if (box->SkinManager())
            canvas.Font.Color = clWhite;
    }
    int textLeft = itemRect.Left + kBoxRowInset;
    TImageList* images = SectionImages();
    if (box == ListConfig && images) {
        const int top = itemRect.Top + (itemRect.Height() - images->Height()) / 2;
        const TPicture& receive = KvMailPictures::IconRes(QString::fromLatin1(kReceivePicture));
        if (item->RowIndex() == kReceiveSection && receive.Graphic())
            canvas.Draw(itemRect.Left + kSectionImageLeft, top, *receive.Graphic());
        else
            images->Draw(canvas, itemRect.Left + kSectionImageLeft, top, item->RowIndex());
        textLeft = itemRect.Left + kSectionImageLeft + images->Width() + kCaptionGap;
    }
    canvas.Brush.Style = bsClear;
    TRect text = Rect(textLeft, itemRect.Top, itemRect.Right, itemRect.Bottom);
    canvas.DrawText(item->Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// ---- the settings' hooks

void InstallMailAccountDialogs(TKvProgConfig& settings)
{
    TKvProgConfig::RunAccountDialog = [&settings](TMailAccountForm& form) {
        TFormMailConfig* dialog = Create<TFormMailConfig>(nullptr);
        const auto free = qScopeGuard([dialog] { delete dialog; });
        dialog->Settings = &settings;
        if (dialog->ShowModal() != mrOk)
            return false;
        form = dialog->AccountForm();
        return true;
    };
    TKvProgConfig::RunEditAccountDialog = [&settings](TKvMailConfig& account) {
        TFormMailConfig* dialog = Create<TFormMailConfig>(nullptr);
        const auto free = qScopeGuard([dialog] { delete dialog; });
        dialog->Settings = &settings;
        dialog->LbUserName->SetCaption(QString::fromStdString(account.userName()));
        dialog->MailConfig = &account;
        dialog->ShowModal();
    };
}
