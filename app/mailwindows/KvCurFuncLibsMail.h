// The common routines' part in the mail windows: the compose window as the pages' opener of mail to write; the
// background music the user chose, played with a word when it cannot be.
#pragma once

class QObject;
class QString;
class TMusicPlayer;

namespace KvCurFuncLibs {

// Plays the background music the user has just chosen; when the player cannot play it (no decoder for its
// sound, no such file) a message says so, once, while the window (context) stands. The file stays chosen.
void PlayChosenMusic(TMusicPlayer& player, const QString& file, QObject* context);

// Registers the compose window as the opener (RegisterComposeOpener) of the pages and the help menu.
void RegisterComposeWindow();

}  // namespace KvCurFuncLibs
