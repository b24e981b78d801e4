// The pictures of the mail page, drawn by tools/KvMailPageArt and embedded; each is loaded once.
#pragma once

#include <QString>
#include <memory>

#include "Graphics.h"

class TImageList;

namespace KvMailPictures {

// The account tree's pictures, 16 x 16: 0 account, 1 inbox, 2 outbox, 3 sent mail, 4 junk.
std::shared_ptr<TImageList> TreeImages();
// A picture by its path under "IconRes" ("Up.png", "MailInfo/GetMail.Png"): the embedded one, else the program
// folder's file (the pictures other windows' art draws); empty when neither exists. The same object every time.
const TPicture& IconRes(const QString& path);

} // namespace KvMailPictures
