/*
 * Builds the base dialog form with a fixed name and caption, a 403x206 client area, a button-face
 * colour, a Tahoma font of height -11, and a KvFrmSkin1 skin owned by the form that shows the
 * system menu, minimise and maximise icons.
 */
#include "FrmBase1.h"

TFormBase1::TFormBase1(TComponent* owner) : TForm(owner)
{
    SetName(QStringLiteral("FormBase1"));
    SetCaption(QStringLiteral("FormBase1"));
    SetClientSize(403, 206);
    SetColor(clBtnFace);
    SetConstraints({130, 31, 0, 0});
    TFont font;
    font.Name = QStringLiteral("Tahoma");
    font.Height = -11;
    SetFont(font);
    KvFrmSkin1 = new TKvFrmSkin(this);
    KvFrmSkin1->SetName(QStringLiteral("KvFrmSkin1"));
    KvFrmSkin1->SetBorderIcons(biSystemMenu | biMinimize | biMaximize);
}
