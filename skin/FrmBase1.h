// The base form of the program's dialogs: a form in the skinned frame of its KvFrmSkin1.
#pragma once

#include "KvFrmSkin.h"

class TFormBase1 : public TForm {
public:
    explicit TFormBase1(TComponent* owner);
    QString WindowClassName() const override { return QStringLiteral("KvForm"); }

    TKvFrmSkin* KvFrmSkin1;
};
