/*
 * Extends TFormBase1 with a KvFormClient that is owned by the form, parented on it and aligned to
 * fill its client area.
 */
#include "FrmBase2.h"

TFormBase2::TFormBase2(TComponent* owner) : TFormBase1(owner)
{
    SetName(QStringLiteral("FormBase2"));
    SetCaption(QStringLiteral("FormBase2"));
    KvFormClient1 = new KvFormClient(this);
    KvFormClient1->SetName(QStringLiteral("KvFormClient1"));
    KvFormClient1->SetAlign(alClient);
    KvFormClient1->SetParent(this);
}
