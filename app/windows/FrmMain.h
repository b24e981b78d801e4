// The main window: the outlook bar of page buttons on the left, menu bar and tool bar on top, the pages in the
// client area with the page bar under them, and the status line.
#pragma once

#include "FrmBase2.h"

class TKvFrameBar;
class TKvMenuBar;
class TKvOutLookBar;
class TKvOutLookPage;
class TKvSpeedButton;
class TKvSplitter;
class TKvStatusBar;
class TKvToolBar;
class TKvToolButton;
class TMainMenu;
class TMenuItem;

class TFormMain : public TFormBase2 {
public:
    explicit TFormMain(TComponent* owner);
    ~TFormMain() override;

    TKvMenuBar* KvMenuBar1;
    TKvStatusBar* KvStatusBar1;
    TKvToolBar* KvToolBar1;
    TKvOutLookBar* KvOutLookBar1;
    TKvSplitter* KvSplitter1;
    KvFormClient* KvFormClient2;
    TKvFrameBar* KvFrameBar1;
    TMainMenu* MainMenu1;

    TKvOutLookPage* OutLookPage1;
    TKvOutLookPage* OutLookPage2;
    TKvOutLookPage* OutLookPage5;
    TKvSpeedButton* KvSpeedButton1;
    TKvSpeedButton* KvSpeedButton3;
    TKvSpeedButton* BtnFetion;
    TKvSpeedButton* KvSpeedButton2;
    TKvSpeedButton* KvSpeedButton5;
    TKvSpeedButton* KvSpeedButton6;
    TKvSpeedButton* KvSpeedButton7;
    TKvSpeedButton* KvSpeedButton4;
    TKvSpeedButton* KvSpeedButton11;
    TKvSpeedButton* KvSpeedButton8;
    TKvSpeedButton* KvSpeedButton9;
    TKvSpeedButton* KvSpeedButton10;

    // The menu items by the design's names ("N2", "N11", "Bug1", ...); nullptr for a name the menu has not.
    TMenuItem* MenuItem(const QString& name) const;

    // Opens (or brings to the front) the page of that caption.
    void OpenPage(const QString& caption);

    void FormCreate(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormKeyDown(TObject* sender, unsigned short& key, TShiftState shift);
    void KvSpeedButton2Click(TObject* sender); // "商机搜寻": the lead search window, modal
    void N3Click(TObject* sender);   // "系统锁定"
    void N5Click(TObject* sender);   // "备份数据库"
    void N11Click(TObject* sender);  // "收缩数据库"
    // The file the backup goes to; the save dialog by default (tests answer it).
    std::function<QString()> AskBackupFile;

private:
    void BuildMenu();
    void BuildToolBar();
    void BuildOutLookBar();
    TMenuItem* AddMenuItem(TMenuItem* parent, const char* name, const QString& caption, TNotifyEvent onClick = {});
    TKvToolButton* AddToolButton(const QString& hint, const char* picture, TNotifyEvent onClick);
    TKvSpeedButton* AddPageButton(TKvOutLookPage* page, const char* name, int row, const QString& caption,
                                  const char* picture, TNotifyEvent onClick);
    // A handler that hands the exceptions of its command to the application's default handler.
    TNotifyEvent Command(std::function<void()> command);

    bool closing_ = false;
    bool tipAtStart_ = false;

protected:
    // The tip of the day asked for at creation comes once the window is on the screen, above it.
    void DoShow() override;
};

extern TFormMain* FormMain;
