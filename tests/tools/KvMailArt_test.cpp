// The mail windows' pictures: each file has the kind and size the windows load, the animation loops, and the
// committed files are what the generator draws.
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <gtest/gtest.h>

#include "KvArtTest.h"
#include "KvGuiTest.h"
#include "KvTestSupport.h"

namespace {

// All paths below are relative to the resources folder of the source tree, so the checks read the
// committed files themselves.
QString Resources() { return QString::fromStdString(kvtest::SourceDir()) + "/resources"; }

struct Picture {
    const char* path;  // under resources/
    // Format name as QImageReader reports it, compared as a byte string.
    const char* format;
    int w, h;
    bool alpha;
};

// Each entry becomes one test case; FormatBar is a strip 26 * 16 = 416 pixels wide and 16 high.
const Picture kPictures[] = {
    {"IconRes/MailInfo/SendMail.Png", "png", 24, 24, true},
    {"IconRes/MailInfo/SaveMailCg.png", "png", 24, 24, true},
    {"IconRes/MailInfo/Attach.png", "png", 24, 24, true},
    {"IconRes/MailInfo/SendMailData.gif", "gif", 32, 32, true},
    {"mail/GetMails.png", "png", 32, 32, true},
    {"mail/FormatBar.png", "png", 26 * 16, 16, true},
};

class MailArt : public ::testing::TestWithParam<Picture> {};

TEST_P(MailArt, HasItsKindAndSizeAndClearCorners)
{
    const Picture& p = GetParam();
    QImageReader reader(Resources() + "/" + p.path);
    EXPECT_EQ(reader.format(), QByteArray(p.format));
    // Converting to ARGB32 gives the GIF the same pixel layout as the PNGs; a failed read yields a
    // null image, which the assertion reports with the reader's error text.
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(p.w, p.h));
    // The top-left pixel must be fully transparent.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(image.hasAlphaChannel(), p.alpha);
}

INSTANTIATE_TEST_SUITE_P(Files, MailArt, ::testing::ValuesIn(kPictures), [](const auto& info) {
    // Names each case by the file's base name, e.g. "IconRes/MailInfo/SendMail.Png" gives
    // "SendMail".
    QString name = QString::fromLatin1(info.param.path).section('/', -1).section('.', 0, 0);
    return name.toStdString();
});

TEST(MailArtFiles, TheSendAnimationHasEightFramesAndLoopsForEver)
{
    QMovie movie(Resources() + "/IconRes/MailInfo/SendMailData.gif");
    ASSERT_TRUE(movie.isValid());
    EXPECT_EQ(movie.frameCount(), 8);
    // QMovie reports -1 for an animation that repeats without end.
    EXPECT_EQ(movie.loopCount(), -1);
    // A second reader is used because the frame delay is known only once a frame has been read;
    // 120 is milliseconds per frame.
    QImageReader reader(Resources() + "/IconRes/MailInfo/SendMailData.gif");
    reader.read();
    EXPECT_EQ(reader.nextImageDelay(), 120);
}

TEST(MailArtFiles, TheComposeIconHoldsSixteenAndThirtyTwoPixels)
{
    QImageReader reader(Resources() + "/program/vorazu.ico");
    ASSERT_EQ(reader.imageCount(), 2);
    std::vector<QSize> sizes;
    // The do-while reads the first image before any jump, so sizes lists the images in file order:
    // 16 then 32.
    do sizes.push_back(reader.read().size());
    while (reader.jumpToNextImage());
    EXPECT_EQ(sizes, (std::vector<QSize>{QSize(16, 16), QSize(32, 32)}));
}

#ifdef KV_MAILART
TEST(MailArtFiles, CommittedFilesAreWhatTheGeneratorDrawsOnAnyCpu)
{
    using kvtest::FileBytes;
    kvtest::TempDir dir;
    // The generator runs twice, once normally and once without vector paths; both outputs must
    // match byte for byte, so the result does not depend on the processor's instructions.
    const QString plain = kvtest::RunPictureGenerator(KV_MAILART, dir, "plain");
    const QString scalar = kvtest::RunPictureGenerator(KV_MAILART, dir, "scalar", kvtest::kWithoutVectorPaths);
    ASSERT_FALSE(plain.isEmpty());
    ASSERT_FALSE(scalar.isEmpty());
    const QStringList names = {"IconRes/MailInfo/SendMail.Png",     "IconRes/MailInfo/SaveMailCg.png",
                               "IconRes/MailInfo/Attach.png",       "IconRes/MailInfo/SendMailData.gif",
                               "program/vorazu.ico",                "mail/GetMails.png",
                               "mail/FormatBar.png"};
    for (const QString& name : names) {
        const QByteArray fresh = FileBytes(plain + "/" + name), kept = FileBytes(Resources() + "/" + name);
        ASSERT_FALSE(fresh.isEmpty()) << name.toStdString();
        EXPECT_EQ(fresh, FileBytes(scalar + "/" + name)) << name.toStdString();
        // GIF and ICO files must match the committed ones byte for byte; PNG files only need the
        // same pixels.
        if (name.endsWith(".gif") || name.endsWith(".ico"))
            EXPECT_EQ(fresh, kept) << name.toStdString() << " differs: run KvMailArt resources";
        else
            EXPECT_TRUE(kvtest::SamePixels(fresh, kept)) << name.toStdString() << " differs: run KvMailArt resources";
    }
}
#endif

}  // namespace
