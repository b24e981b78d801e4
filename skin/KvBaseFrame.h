// The base of every page of the main window: a frame filled by a skinned panel with a title strip whose close
// button frees the page and whose other button hides it, listed in the page bar.
#pragma once

#include <QPointer>

#include "Frames.h"
#include "KvFrameBar.h"
#include "KvStdSkinControl.h"

class TKvFrame : public TFrame {
public:
    explicit TKvFrame(TComponent* owner);
    ~TKvFrame() override;

    TKvSkinFramePanel* FrameClient; // the page's controls go on it

    // The title's caption and the page's own text, by which the page bar finds the page.
    void SetCaption(const QString& caption);
    TKvFrameBar* FrameBar() const { return frameBar_; }
    // Lists the page in a bar, or with nullptr takes it out of the one it is in.
    void SetFrameBar(TKvFrameBar* bar);
    // The title's buttons: close unlists the page and frees it once its handlers are done; the other hides it.
    void FrameClientBtnClick(TObject* sender, bool closeClick);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    QPointer<TKvFrameBar> frameBar_;
};
