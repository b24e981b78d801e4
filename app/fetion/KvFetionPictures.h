// The pictures of the Fetion page and its dialogs: the verification picture as the service sent it and the
// embedded pictures the dialogs show.
#pragma once

#include <QString>
#include <memory>

#include "Graphics.h"
#include "KvFetion.h"

namespace KvFetionPictures {

// The picture decoded by its kind (PNG with its alpha, the other kinds as bitmaps); nullptr when it does not decode.
std::unique_ptr<TGraphic> Decode(const TKvPicture& picture);
// An embedded PNG picture by name ("SeriNumTip"); nullptr when there is none.
std::unique_ptr<TGraphic> Png(const QString& name);

} // namespace KvFetionPictures
