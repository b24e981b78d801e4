// The Fetion page's pictures: each file has the kind and size the page and the picture-code dialog load, the group
// arrows stand in their parts of "Expand.png", and the committed files are what the generator draws.
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

#include "KvArtTest.h"
#include "KvGuiTest.h"
#include "KvTestSupport.h"

namespace {

QString Resources() { return QString::fromStdString(kvtest::SourceDir()) + "/resources/fetion"; }

struct Picture {
    const char* name;
    const char* format;
    int w, h;
    bool alpha;
};

const Picture kPictures[] = {
    {"Face.bmp", "bmp", 40, 40, false},   {"Busy.png", "png", 11, 11, true},
    {"Out.png", "png", 11, 11, true},     {"Expand.png", "png", 9, 14, true},
    {"SeriNumTip.png", "png", 32, 32, true},
};

class FetionArt : public ::testing::TestWithParam<Picture> {};

TEST_P(FetionArt, HasItsKindAndSize)
{
    const Picture& p = GetParam();
    QImageReader reader(Resources() + "/" + p.name);
    EXPECT_EQ(reader.format(), QByteArray(p.format));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(p.w, p.h));
    EXPECT_EQ(image.hasAlphaChannel(), p.alpha);
}

INSTANTIATE_TEST_SUITE_P(Files, FetionArt, ::testing::ValuesIn(kPictures), [](const auto& info) {
    return QString::fromLatin1(info.param.name).section('.', 0, 0).toStdString();
});

TEST(FetionArtFiles, TheFaceIsATwentyFourBitBitmap)
{
    const QByteArray bmp = kvtest::FileBytes(Resources() + "/Face.bmp");
    ASSERT_GE(bmp.size(), 30);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(quint8(bmp[28]) | quint8(bmp[29]) << 8, 24) << "bits per pixel";
}

// Opaque pixels only in the two arrows' parts: pointing down in rows 9 to 13 (9 x 5), pointing right in the top-left
// 5 x 9; each part holds an arrow.
TEST(FetionArtFiles, TheArrowsStandInTheirParts)
{
    const QImage expand = QImage(Resources() + "/Expand.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(expand.size(), QSize(9, 14));
    const QRect down(0, 9, 9, 5), right(0, 0, 5, 9);
    int inDown = 0, inRight = 0;
    for (int y = 0; y < expand.height(); ++y)
        for (int x = 0; x < expand.width(); ++x) {
            if (qAlpha(expand.pixel(x, y)) == 0)
                continue;
            EXPECT_TRUE(down.contains(x, y) || right.contains(x, y)) << x << "," << y;
            inDown += down.contains(x, y);
            inRight += right.contains(x, y);
        }
    EXPECT_GT(inDown, 0);
    EXPECT_GT(inRight, 0);
}

// The overlays are round: their corners are clear, their middle is not.
TEST(FetionArtFiles, TheOverlaysAreDiscs)
{
    for (const char* name : {"Busy.png", "Out.png"}) {
        const QImage image = QImage(Resources() + "/" + name).convertToFormat(QImage::Format_ARGB32);
        for (const QPoint corner : {QPoint(0, 0), QPoint(10, 0), QPoint(0, 10), QPoint(10, 10)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << name;
        EXPECT_EQ(qAlpha(image.pixel(5, 5)), 255) << name;
    }
}

#ifdef KV_FETIONART
TEST(FetionArtFiles, CommittedFilesAreWhatTheGeneratorDrawsOnAnyCpu)
{
    using kvtest::FileBytes;
    kvtest::TempDir dir;
    const QString plain = kvtest::RunPictureGenerator(KV_FETIONART, dir, "plain");
    const QString scalar = kvtest::RunPictureGenerator(KV_FETIONART, dir, "scalar", kvtest::kWithoutVectorPaths);
    ASSERT_FALSE(plain.isEmpty());
    ASSERT_FALSE(scalar.isEmpty());
    for (const Picture& p : kPictures) {
        const QString name = QString::fromLatin1(p.name);
        const QByteArray fresh = FileBytes(plain + "/" + name), kept = FileBytes(Resources() + "/" + name);
        ASSERT_FALSE(fresh.isEmpty()) << p.name;
        EXPECT_EQ(fresh, FileBytes(scalar + "/" + name)) << p.name;
        if (name.endsWith(".bmp"))
            EXPECT_EQ(fresh, kept) << p.name << " differs: run KvFetionArt resources/fetion";
        else
            EXPECT_TRUE(kvtest::SamePixels(fresh, kept)) << p.name << " differs: run KvFetionArt resources/fetion";
    }
}
#endif

} // namespace
