/*
 * Builds three small skinned modal dialogs in code: a link dialog, a picture dialog and a find
 * dialog. Each control is placed at a fixed rectangle shifted down by the skin's title height.
 * Each Execute loads the caller's values, asks for focus on an edit once the form is shown and
 * runs ShowModal; the link and picture dialogs write their results back only on OK. The find
 * dialog stays open and hands each search to its OnFind callback, showing a message when nothing
 * is found.
 */
#include "KvHtmlDialogs.h"

#include <QTimer>

#include "Dialogs.h"
#include "KvSkinManager.h"

namespace {

// Where the controls of a dialog begin: below the title.
int ClientTop() { return SkinManagers ? SkinManagers->Config().GetTitleHeight() : 31; }

// The form owns and parents the control. Rectangles are given relative to the client top and
// shifted down by the title height.
template <class T>
T* Add(TFormBase1* form, const TRect& bounds, const QString& caption = {})
{
    auto* control = new T(form);
    control->SetParent(form);
    control->SetBoundsRect(bounds.Offset(0, ClientTop()));
    // An empty caption leaves the control's own caption in place.
    if (!caption.isEmpty())
        control->SetCaption(caption);
    return control;
}

TKvSkinEdit* AddEdit(TFormBase1* form, const TRect& bounds) { return Add<TKvSkinEdit>(form, bounds); }

void MakeDialog(TFormBase1* form, const QString& caption, int clientWidth, int clientHeight)
{
    form->SetCaption(caption);
    form->KvFrmSkin1->SetBorderStyle(bsDialog);
    form->KvFrmSkin1->SetBorderIcons(biSystemMenu);
    // The client area adds the title height and a 7-pixel bottom margin to the requested size.
    form->SetClientSize(clientWidth, clientHeight + ClientTop() + 7);
    form->Position = poOwnerFormCenter;
}

// The edit that has the focus once the dialog is on the screen.
void FocusOnShow(TFormBase1* form, TWinControl* control)
{
    // Assigning OnShow replaces any earlier handler, so repeated Execute calls do not pile up. The
    // zero-delay timer runs after the show has finished, and because it is tied to the control it
    // is dropped if the control is destroyed first.
    form->OnShow = [control](TObject*) {
        QTimer::singleShot(0, control, [control] {
            if (control->CanFocus())
                control->SetFocus();
        });
    };
}

TKvSpeedButton* AddButton(TFormBase1* form, const TRect& bounds, const QString& caption, TModalResult result)
{
    auto* button = Add<TKvSpeedButton>(form, bounds, caption);
    // Buttons given mrNone get no handler here; their callers set OnClick themselves.
    if (result != mrNone)
        button->OnClick = [form, result](TObject*) { form->SetModalResult(result); };
    return button;
}

} // namespace

// ---- link

TFrmHtmlLink::TFrmHtmlLink(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FrmHtmlLink"));
    MakeDialog(this, QStringLiteral("超链接"), 360, 80);
    Add<TKvLabel>(this, Rect(12, 14, 60, 30), QStringLiteral("URL："));
    EdtUrl = AddEdit(this, Rect(64, 11, 348, 31));
    BtnOk = AddButton(this, Rect(188, 46, 263, 70), QStringLiteral("确定"), mrOk);
    BtnCancel = AddButton(this, Rect(273, 46, 348, 70), QStringLiteral("取消"), mrCancel);
    // Enter triggers OK and Escape triggers Cancel.
    BtnOk->Default = true;
    BtnCancel->Cancel = true;
}

bool TFrmHtmlLink::Execute(QString& url)
{
    EdtUrl->SetText(url);
    // The text is preselected, so typing replaces it.
    EdtUrl->SelectAll();
    FocusOnShow(this, EdtUrl);
    if (ShowModal() != mrOk)
        return false;
    // url is overwritten only on OK, with surrounding spaces removed.
    url = EdtUrl->Text().trimmed();
    return true;
}

// ---- picture

TFrmHtmlPicture::TFrmHtmlPicture(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FrmHtmlPicture"));
    MakeDialog(this, QStringLiteral("图片"), 400, 112);
    Add<TKvLabel>(this, Rect(12, 14, 80, 30), QStringLiteral("图片源："));
    EdtSource = AddEdit(this, Rect(84, 11, 304, 31));
    BtnBrowse = AddButton(this, Rect(312, 9, 388, 33), QStringLiteral("浏览..."), mrNone);
    BtnBrowse->OnClick = [this](TObject* sender) { BtnBrowseClick(sender); };
    Add<TKvLabel>(this, Rect(12, 48, 80, 64), QStringLiteral("替代文本："));
    EdtAlt = AddEdit(this, Rect(84, 45, 388, 65));
    BtnOk = AddButton(this, Rect(228, 80, 303, 104), QStringLiteral("确定"), mrOk);
    BtnCancel = AddButton(this, Rect(313, 80, 388, 104), QStringLiteral("取消"), mrCancel);
    BtnOk->Default = true;
    BtnCancel->Cancel = true;
}

void TFrmHtmlPicture::BtnBrowseClick(TObject*)
{
    // The dialog starts at the current source; an empty result leaves the edit as it is.
    const QString file = ExecFileDialog(this, false, QStringLiteral("选择图片"), EdtSource->Text(),
                                        {QStringLiteral("图片文件 (*.jpg *.jpeg *.gif *.png *.bmp)")});
    if (!file.isEmpty())
        EdtSource->SetText(file);
}

bool TFrmHtmlPicture::Execute(QString& source, QString& alternative)
{
    EdtSource->SetText(source);
    EdtAlt->SetText(alternative);
    FocusOnShow(this, EdtSource);
    if (ShowModal() != mrOk)
        return false;
    source = EdtSource->Text().trimmed();
    alternative = EdtAlt->Text();
    // OK with an empty source still returns false, though both values are written back. The
    // alternative text is kept untrimmed.
    return !source.isEmpty();
}

// ---- find

TFrmHtmlFind::TFrmHtmlFind(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FrmHtmlFind"));
    MakeDialog(this, QStringLiteral("查找"), 400, 118);
    Add<TKvLabel>(this, Rect(12, 14, 80, 30), QStringLiteral("查找内容："));
    EdtText = AddEdit(this, Rect(84, 11, 292, 31));
    ChkWholeWord = Add<TKvCheckBox>(this, Rect(12, 44, 110, 62), QStringLiteral("全字匹配"));
    ChkMatchCase = Add<TKvCheckBox>(this, Rect(12, 68, 110, 86), QStringLiteral("区分大小写"));
    Add<TKvLabel>(this, Rect(130, 46, 170, 62), QStringLiteral("方向："));
    RbUp = Add<TKvRadioButton>(this, Rect(172, 44, 226, 62), QStringLiteral("向上"));
    RbDown = Add<TKvRadioButton>(this, Rect(230, 44, 284, 62), QStringLiteral("向下"));
    // Searching downward is the default direction.
    RbDown->SetChecked(true);
    LblStatus = Add<TKvLabel>(this, Rect(12, 96, 292, 112));
    BtnFindNext = AddButton(this, Rect(302, 9, 388, 33), QStringLiteral("查找下一个"), mrNone);
    BtnFindNext->OnClick = [this](TObject* sender) { BtnFindNextClick(sender); };
    BtnCancel = AddButton(this, Rect(302, 41, 388, 65), QStringLiteral("取消"), mrCancel);
    BtnFindNext->Default = true;
    BtnCancel->Cancel = true;
}

void TFrmHtmlFind::BtnFindNextClick(TObject*)
{
    const QString text = EdtText->Text();
    // Nothing happens on empty text or when no handler is set; the dialog stays open between
    // searches.
    if (text.isEmpty() || !OnFind)
        return;
    const bool found = OnFind(text, ChkMatchCase->Checked(), ChkWholeWord->Checked(), RbUp->Checked());
    // A successful search clears the status line; a miss shows the text that was searched for.
    LblStatus->SetCaption(found ? QString() : QStringLiteral("找不到“%1”。").arg(text));
}

void TFrmHtmlFind::Execute()
{
    FocusOnShow(this, EdtText);
    // The modal result is ignored; closing the dialog simply ends the session.
    ShowModal();
}
