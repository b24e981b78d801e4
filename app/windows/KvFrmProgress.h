// The small progress window of long waits (the lead search, the Fetion sign-out): a label and a glass progress bar.
// One instance at a time is reached through the process-wide FrmProg, which clears itself when the window goes.
#pragma once

#include <QPointer>

#include "FrmBase1.h"

class TKvLabel;
class TKvProgressBar;

class TFrmProg : public TFormBase1 {
public:
    explicit TFrmProg(TComponent* owner);

    TKvProgressBar* KvProgressBar1;
    TKvLabel* KvLabel1;

    void FormCreate(TObject* sender);
    // Places the window in the middle of a form (the main form when none is given).
    void CenterOn(const TCustomForm* form);
    // One step of the bar: Step further, back to its minimum once it has reached its maximum.
    void Advance(int step);
};

// The progress window in use, or nullptr; it becomes nullptr by itself when the window is freed.
extern QPointer<TFrmProg> FrmProg;
