// The work-log editor "工作日志编辑": one entry's date, weather and mood, subject and rich-text body with a background
// picture, background music and pictures, stored in its row of table KvT1_WorkLog as one MIME HTML message.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FrmBase2.h"

class TFrameWorkLog;
class TKvHtmlEditor;
class TKvLabel;
class TKvMenu;
class TKvMenuBar;
class TKvPanel;
class TKvSkinCombobox;
class TKvSkinEdit;
class TKvToolBar;
class TKvToolButton;
class TMainMenu;
class TMusicPlayer;
class TUniQuery;

class TFrmWorkLog : public TFormBase2 {
public:
    // The filters of "插入音乐" and "另存为".
    static const QString kMusicFilter;
    static const QString kSaveFilter;

    explicit TFrmWorkLog(TComponent* owner);
    ~TFrmWorkLog() override;

    // Set by the page before it shows the editor.
    TFrameWorkLog* Page = nullptr;
    TUniQuery* DataSet = nullptr;
    std::optional<std::string> PendingBlob; // the stored message of the entry to load
    std::optional<std::int64_t> LogNo;      // the row saving writes; none for a new entry before its first save

    QString MusicFile;
    QString BackgroundFile;
    std::string TempFolder; // the data folder's "Restemp/"
    std::vector<std::pair<std::string, std::string>> CidMap; // content id, unpacked file name

    TMainMenu* MainMenu1;
    TKvMenuBar* KvMenuBar1;
    TKvToolBar* KvToolBar1;
    TKvPanel* KvPanel1;
    TKvLabel* KvLabel1; // the entry's date, "YYYY-MM-DD"
    TKvLabel* KvLabel2;
    TKvSkinEdit* EdtWether;
    TKvLabel* KvLabel3;
    TKvSkinEdit* EdtSubject;
    TKvToolBar* KvToolBar2;
    TKvSkinCombobox* CmbFont;
    TKvSkinCombobox* CmbFontSize;
    TKvHtmlEditor* KvHtmlEditor1;
    TKvMenu* KvMenu1; // block formats
    std::unique_ptr<TMusicPlayer> MusicPlayer; // plays the background music (the hidden browser of the design)

    // Writes the entry into its row; false when it refused (a message said why).
    bool SaveEntry();
    // Writes the entry's message into a file the user chooses; false when none was chosen or it refused.
    bool SaveAs();
    // The entry's message: the editor's HTML, its text, the music and the background. None while the editor's page
    // is not there or cannot be read, which the error box has told.
    std::optional<std::string> BuildMessage();
    // Unpacks the stored message into the temporary folder and puts it into the editor. Raises Exception when a part
    // cannot be written.
    void LoadEntry(const std::string& message);
    bool Loaded() const { return loaded_; }

    // The block format a menu caption names: cut before its first "(", without its "&".
    static QString BlockFormatName(const QString& caption);
    // The editor's font size (1..7) of an item of the size box, and the item of a size.
    static int FontSizeOfItem(int itemIndex) { return itemIndex + 1; }
    static int ItemOfFontSize(int size) { return size - 1; }

    // ---- handlers
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void SaveAndCloseClick(TObject* sender);
    void SaveAsClick(TObject* sender);
    void SaveClick(TObject* sender);
    void ExitClick(TObject* sender);
    void InsertBackgroundClick(TObject* sender);
    void ClearBackgroundClick(TObject* sender);
    void InsertMusicClick(TObject* sender);
    void ClearMusicClick(TObject* sender);
    void NormalPictureClick(TObject* sender);
    void CmbFontChange(TObject* sender);
    void CmbFontSizeChange(TObject* sender);
    void BlockFormatClick(TObject* sender);
    void KvHtmlEditor1DisplayChanged(TObject* sender);
    void KvHtmlEditor1DocumentComplete(TObject* sender, const QString& url);
    void FormatButtonClick(TObject* sender);

private:
    void BuildMenu();
    void BuildControls();
    void BuildFormatBar();
    void PlaceFontBoxes();
    void RefreshFormatButtons();
    void ChooseColor(int position);
    void InsertTable();
    void PlayMusic(const QString& file);
    void StopMusic();
    TKvToolButton* FormatButton(int position) const;
    void LoadPendingEntry();
    void ReportLater(const QString& message);

    bool loaded_ = false;
    QString loadError_; // why the entry did not load; saving would write over the stored one
    bool updating_ = false;
};
