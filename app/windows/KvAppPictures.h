// The program's own pictures, drawn by tools/KvAppArt and embedded: the data module's shared image list and the
// pictures of the main window, the tip of the day and the about box.
#pragma once

#include <QString>
#include <memory>

#include "Graphics.h"

class TImageList;

namespace KvAppPictures {

// The shared image list: 24 pictures of 24 x 24, cut from the strip "ImageList1".
constexpr int kImageCount = 24;
constexpr int kImageSize = 24;
std::shared_ptr<TImageList> MakeImageList1();

// An embedded PNG picture by name ("Tip", "About", "MainContacts", ...); empty when there is none.
TPicture Picture(const QString& name);

} // namespace KvAppPictures
