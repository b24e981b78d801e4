// The common routines' part in the mail windows: the compose window as the pages' opener of mail to write; the
// background music the user chose, played with a word when it cannot be; what the editor windows (the compose window
// and the work-log editor) read from their HTML editor's page.
#pragma once

class QObject;
class QString;
class QWidget;
class TKvHtmlEditor;
class TMusicPlayer;

namespace KvCurFuncLibs {

// Plays the background music the user has just chosen; when the player cannot play it (no decoder for its
// sound, no such file) a message says so, once, while the window (context) stands. The file stays chosen.
void PlayChosenMusic(TMusicPlayer& player, const QString& file, QObject* context);

// The editor's page as HTML, and its text when asked. False when the page is not there yet, cannot be read, or still
// waits for what was typed before it was ready: the error box above owner says so, naming the page's content
// (content, "邮件正文") and what was refused (refused, "邮件未发送。"), and html and text keep what they held.
bool ReadEditorPage(TKvHtmlEditor& editor, const QString& content, const QString& refused, QWidget* owner,
                    QString& html, QString* text = nullptr);

// Whether the editor's page takes a command now. When it does not (not there yet, not answering, or gone) the error
// box above owner says so, in the words of ReadEditorPage, and the command is not given.
bool EditorTakesCommands(TKvHtmlEditor& editor, const QString& content, const QString& refused, QWidget* owner);

// The font name at the editor's selection as a font box shows it, without the quotes a name with spaces comes in;
// empty when the page tells none (also when it is not there yet or cannot be read).
QString EditorFontName(TKvHtmlEditor& editor);

// Registers the compose window as the opener (RegisterComposeOpener) of the pages and the help menu.
void RegisterComposeWindow();

}  // namespace KvCurFuncLibs
