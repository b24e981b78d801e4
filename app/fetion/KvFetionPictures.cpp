/*
 * Builds graphics from a verification picture's bytes or from an embedded resource. Any failure
 * gives nullptr, so callers need only a null check.
 */
#include "KvFetionPictures.h"

#include <QByteArray>

#include "PngImage.h"
#include "Resources.h"

// The embedded pictures live in this static library; they are registered before the first look-up.
static void InitFetionResources()
{
    // A function-local static makes the resource registration run once, on the first call of Png.
    static const bool registered = [] {
        Q_INIT_RESOURCE(fetion);
        return true;
    }();
    (void)registered;
}

namespace KvFetionPictures {

std::unique_ptr<TGraphic> Decode(const TKvPicture& picture)
{
    const QByteArray bytes = QByteArray::fromStdString(picture.Bytes);
    // Any kind other than PNG is tried as a bitmap.
    if (picture.Kind == Kv_PicPng) {
        auto png = std::make_unique<TPngImage>();
        if (png->LoadFromData(bytes))
            return png;
        return nullptr;
    }
    auto bitmap = std::make_unique<TBitmap>();
    if (bitmap->LoadFromData(bytes))
        return bitmap;
    return nullptr;
}

std::unique_ptr<TGraphic> Png(const QString& name)
{
    InitFetionResources();
    auto png = std::make_unique<TPngImage>();
    if (png->LoadFromResourceName(HInstance, name))
        return png;
    return nullptr;
}

} // namespace KvFetionPictures
