/*
 * Loads the program's embedded PNG pictures: the shared image list is cut from one horizontal
 * strip, and a single picture is wrapped in a TPicture. Both register the resources first.
 */
#include "KvAppPictures.h"

#include "ImgList.h"
#include "PngImage.h"
#include "Resources.h"

// The embedded pictures live in this static library; they are registered before the first look-up.
static void InitAppResources()
{
    // The static local's initializer runs once, so the resources are registered on the first call
    // only.
    static const bool registered = [] {
        Q_INIT_RESOURCE(app);
        return true;
    }();
    (void)registered;
}

namespace KvAppPictures {

std::shared_ptr<TImageList> MakeImageList1()
{
    InitAppResources();
    auto list = std::make_shared<TImageList>(kImageSize, kImageSize);
    TPngImage strip;
    // Without the strip, the list comes back empty.
    if (!strip.LoadFromResourceName(HInstance, QStringLiteral("ImageList1")))
        return list;
    // Takes squares of kImageSize from the left; a strip 576 wide gives 24 images.
    for (int i = 0; i * kImageSize < strip.Width(); ++i)
        list->AddImage(strip.Image().copy(i * kImageSize, 0, kImageSize, kImageSize));
    return list;
}

TPicture Picture(const QString& name)
{
    InitAppResources();
    TPicture picture;
    auto png = std::make_unique<TPngImage>();
    if (png->LoadFromResourceName(HInstance, name))
        picture.SetGraphic(std::move(png));
    return picture;
}

} // namespace KvAppPictures
