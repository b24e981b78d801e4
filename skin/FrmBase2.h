// The base form of the main window and the large editors: TFormBase1 with a skinned client area filling it.
#pragma once

#include "FrmBase1.h"

class TFormBase2 : public TFormBase1 {
public:
    explicit TFormBase2(TComponent* owner);

    KvFormClient* KvFormClient1;
};
