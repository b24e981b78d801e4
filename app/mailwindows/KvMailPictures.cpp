/*
 * Gives the mail page its pictures from an embedded resource bundle, which the first look-up
 * registers once. TreeImages cuts a new image list from one horizontal strip on every call.
 * IconRes keeps each picture it is asked for in a map for the life of the program.
 */
#include "KvMailPictures.h"

#include <QFileInfo>
#include <map>

#include "ImgList.h"
#include "KvDataModule.h"
#include "PngImage.h"

// The embedded pictures live in a static library; they are registered before the first look-up.
static void InitMailPageResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(mailpage);
        return true;
    }();
    (void)registered;
}

namespace KvMailPictures {

std::shared_ptr<TImageList> TreeImages()
{
    InitMailPageResources();
    constexpr int kSize = 16;
    auto list = std::make_shared<TImageList>(kSize, kSize);
    TPngImage strip;
    if (!strip.LoadFromFile(QStringLiteral(":/kvmailpage/MailTree.png")))
        return list;
    // Only whole squares are taken: a strip 85 pixels wide gives five images and drops the last 5
    // columns.
    for (int i = 0; (i + 1) * kSize <= strip.Width(); ++i)
        list->AddImage(strip.Image().copy(i * kSize, 0, kSize, kSize));
    return list;
}

const TPicture& IconRes(const QString& path)
{
    InitMailPageResources();
    static std::map<QString, TPicture> loaded;
    auto it = loaded.find(path);
    if (it != loaded.end())
        return it->second;
    // The entry goes in before loading, so a path with no file stays an empty picture and is not
    // searched again; map entries do not move, so the returned references stay valid.
    it = loaded.emplace(path, TPicture()).first;
    const QString embedded = QStringLiteral(":/kvmailpage/IconRes/") + path;
    if (QFileInfo::exists(embedded)) {
        it->second.LoadFromFile(embedded);
    } else if (KvDModule) {
        const QString folder = QString::fromStdString(KvDModule->Folders().Program);
        it->second.LoadFromFile(folder + QStringLiteral("IconRes/") + path);
    }
    return it->second;
}

} // namespace KvMailPictures
