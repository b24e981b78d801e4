// The dialog components: TKvCommonDialog hooks its dialog window to centre it and to report its showing and closing;
// TKvColorDialog shows the colour form TFormColor (swatches, and after "规定自定义颜色" the hue and saturation square,
// the luminance bar, the sample and the numbers) modally and returns the colour chosen.
#pragma once

#include "ExtCtrls.h"
#include "FrmBase1.h"
#include "KvEdits.h"
#include "KvHSVControls.h"
#include "KvLabel.h"
#include "KvSpeedButton.h"

// Where a window of Size goes on a monitor: centred across, a third of the free height down.
TPoint CenteredWindowPlace(const TRect& monitor, const QSize& size);
// Centres the window on the monitor of the active form (of the main form when none is active; the first monitor
// when there is no main form); its size, z-order and activation stay.
void CenterWindow(QWidget* window);
// The window that owns a dialog: the main form when it is shown, else none (the application).
QWidget* GetOwnerWindow();

class TKvCommonDialog : public TComponent {
public:
    explicit TKvCommonDialog(TComponent* owner);
    ~TKvCommonDialog() override;

    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

    // Runs the dialog owned by the active form, or by the owner window when no form is active.
    virtual bool Execute();
    virtual bool Execute(QWidget* parentWnd) = 0;

    TCustomForm* Window() const { return window_; } // the hooked dialog window while it exists
    bool Shown() const { return shown_; }

protected:
    // Routes the form's messages through the dialog: its first showing centres it and fires OnShow; its
    // destruction fires OnClose.
    void HookWindow(TCustomForm* form);
    virtual void DoShow();
    virtual void DoClose();
    void Notification(TComponent* component, TOperation operation) override;

private:
    void WndProc(TMessage& message);

    TCustomForm* window_ = nullptr;
    TWndMethod formerWndProc_;
    bool shown_ = false;
};

class TFormColor : public TFormBase1 {
public:
    explicit TFormColor(TComponent* owner);

    TColor PickedColor() const { return pickedColor_; }

    TKvColorGrid* KvColorGrid1;
    TKvLabel* KvLabel1;
    TKvHsvPanel* KvHsvPanel1;
    TKvSpeedButton* KvSpeedButton1;
    TKvSpeedButton* KvSpeedButton2;
    TKvSpeedButton* KvSpeedButton3;
    TKvLColorPanel* KvLColorPanel1;
    TShape* Shape1;
    TKvSkinNumEdit* EdtH;
    TKvSkinNumEdit* EdtS;
    TKvSkinNumEdit* EdtL;
    TKvSkinNumEdit* EdtR;
    TKvSkinNumEdit* EdtG;
    TKvSkinNumEdit* EdtB;

    void KvColorGrid1SelectedColor(TObject* sender, TColor color);
    void KvHsvPanel1Change(TObject* sender);
    void KvSpeedButton1Click(TObject* sender);
    void KvSpeedButton2Click(TObject* sender);
    void KvSpeedButton3Click(TObject* sender);

private:
    void BuildControls();
    void FillSample(TColor color);
    void ShowCustomColourEdits(bool show);

    TColor pickedColor_ = RGB(255, 0, 0);
};

class TKvColorDialog : public TKvCommonDialog {
public:
    explicit TKvColorDialog(TComponent* owner) : TKvCommonDialog(owner) {}

    TColor Color = 0;
    using TKvCommonDialog::Execute;
    bool Execute(QWidget* parentWnd) override;
    TFormColor* Form() const { return form_; } // while the dialog runs

private:
    TFormColor* form_ = nullptr;
};
