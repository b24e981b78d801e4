// A work-log entry's stored message taken apart for the editor and the page's preview: every part with a file name
// or a content id unpacked into a folder, and the body's HTML with its "cid:" references pointing at those files.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TKvWorkLogBody {
    std::string Html;  // UTF-8; pictures as file addresses of the unpacked parts
    // Content id (without angle brackets) and the bare name of its unpacked file, in the order found.
    std::vector<std::pair<std::string, std::string>> CidMap;
    std::string BackgroundFile;  // the path of the body's background picture, empty without one
    std::string MusicFile;       // the path of the background music, empty without one
    // No text part could be read from stored bytes that are not blank: the body shows those bytes as text.
    bool Damaged = false;
};

namespace KvWorkLogEntry {

// The bare name an unpacked part gets: the upper-case MD5 digits of its content id, "_" and its file name.
std::string UnpackedName(std::string_view contentId, std::string_view fileName);

// The user's own temporary folder of the page's preview (made 0700 when missing): $XDG_RUNTIME_DIR/Quillmate, else
// Quillmate-<uid> in the system's temporary folder. Raises Exception when it cannot be made or is not the user's
// alone (another owner, a link, open to others).
std::string PrivateTempFolder();

// Unpacks the parts of the message into the folder (each written anew, through a temporary file renamed over) and
// answers the body: the HTML part, else the plain text shown as HTML, else the top part. Each "cid:" reference of
// img, body, table, td and embed points at its file; a bgsound's source is emptied and its file becomes the music.
// A broken message gives what could be read; one without any text gives its own bytes as text, marked Damaged.
// Raises Exception when a file cannot be written.
TKvWorkLogBody UnpackParts(std::string_view message, const std::string& folder);

}  // namespace KvWorkLogEntry
