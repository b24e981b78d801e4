// The program's own pictures: each embedded one has its size and kind, the shared image list cuts into 24 pictures
// of 24 x 24, and the committed files are what the generator draws, on any CPU.
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "ImgList.h"
#include "KvArtTest.h"
#include "KvAppPictures.h"
#include "KvGuiTest.h"
#include "KvTestSupport.h"
#include "Resources.h"

namespace {

// One embedded picture: the resource name it is loaded by and the width and height its PNG must
// decode to.
struct Picture {
    const char* name;
    int width, height;
};

// Sixteen entries. The third test expects the generator to write exactly this many files.
// ImageList1 is 576 wide because it holds 24 pictures of 24 pixels side by side (24 × 24 = 576),
// which the second test cuts apart.
const Picture kPictures[] = {
    {"ImageList1", 576, 24},       {"Tip", 48, 48},               {"About", 64, 64},
    {"MainContacts", 32, 32},      {"MainMail", 32, 32},          {"MainFetion", 32, 32},
    {"MainLeadSearch", 32, 32},    {"MainLeads", 32, 32},         {"MainFollowUp", 32, 32},
    {"MainFeedback", 32, 32},      {"MainFollowUpQuery", 32, 32}, {"MainFeedbackQuery", 32, 32},
    {"MainWorkLog", 32, 32},       {"MainAccounts", 32, 32},      {"MainImprove", 32, 32},
    {"MainExit", 32, 32},
};

// Pixels that show something (not wholly transparent).
int Shown(const QImage& image)
{
    // An image that failed to decode has no rows, so it counts 0 and fails the "more than an
    // eighth" checks below.
    int shown = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            shown += qAlpha(image.pixel(x, y)) > 0;
    return shown;
}

} // namespace

TEST(AppPictures, EveryPictureIsAnAlphaPngOfItsSize)
{
    (void)KvAppPictures::MakeImageList1(); // registers the embedded pictures
    for (const Picture& p : kPictures) {
        // MakeImageList1 has registered the resources by this point, so an empty result means the
        // name itself is missing.
        const QByteArray bytes = LoadResource(HInstance, p.name, RT_PNG);
        ASSERT_FALSE(bytes.isEmpty()) << p.name;
        // Size above 26 guarantees that byte 25 exists. In a PNG, byte 25 is the IHDR colour type:
        // 8 signature bytes, then 4 length, 4 type, 4 width, 4 height and 1 bit depth. Type 6
        // means truecolour with alpha.
        ASSERT_TRUE(bytes.startsWith("\x89PNG") && bytes.size() > 26) << p.name;
        EXPECT_EQ(bytes[25], 6) << p.name << " is not RGBA";
        const QImage image = QImage::fromData(bytes);
        EXPECT_EQ(image.size(), QSize(p.width, p.height)) << p.name;
        // For a 32 × 32 picture this demands more than 128 of its 1024 pixels with any alpha.
        EXPECT_GT(Shown(image), p.width * p.height / 8) << p.name;
        EXPECT_EQ(KvAppPictures::Picture(p.name).Width(), p.width) << p.name;
    }
    // An unknown name yields a picture with no graphic rather than failing.
    EXPECT_EQ(KvAppPictures::Picture("NoSuchPicture").Graphic(), nullptr);
}

TEST(AppPictures, TheSharedImageListHolds24PicturesOf24)
{
    const auto list = KvAppPictures::MakeImageList1();
    EXPECT_EQ(list->Width(), 24);
    EXPECT_EQ(list->Height(), 24);
    ASSERT_EQ(list->Count(), 24);
    for (int i = 0; i < list->Count(); ++i) {
        EXPECT_GT(Shown(list->Image(i)), 24 * 24 / 8) << i;
        // The top-left pixel of each cut-out must be fully transparent, so neighbouring pictures
        // do not bleed into one another's cells.
        EXPECT_EQ(qAlpha(list->Image(i).pixel(0, 0)), 0) << i << ": corners stay clear";
    }
}

#ifdef KV_APPART
TEST(AppPictures, CommittedFilesAreWhatTheGeneratorDrawsOnAnyCpu)
{
    using kvtest::FileBytes;
    kvtest::TempDir dir;
    // The generator writes the program folder's pictures beside its output folder, into ../IconRes.
    const QString plain = kvtest::RunPictureGenerator(KV_APPART, dir, "plain/app");
    // A second run through kWithoutVectorPaths. Its output must match the first byte for byte,
    // which is what makes the drawing independent of the CPU.
    const QString scalar = kvtest::RunPictureGenerator(KV_APPART, dir, "scalar/app", kvtest::kWithoutVectorPaths);
    ASSERT_FALSE(plain.isEmpty());
    ASSERT_FALSE(scalar.isEmpty());
    const QDir committed(QString::fromStdString(kvtest::SourceDir()) + "/resources/app");
    const QStringList names = QDir(plain).entryList(QDir::Files);
    EXPECT_EQ(names.size(), int(std::size(kPictures)));
    // Both runs must have written the same file names, in the same order.
    EXPECT_EQ(QDir(scalar).entryList(QDir::Files), names);
    for (const QString& name : names) {
        const QByteArray fresh = FileBytes(plain + "/" + name);
        EXPECT_EQ(fresh, FileBytes(scalar + "/" + name)) << name.toStdString();
        ASSERT_TRUE(committed.exists(name)) << name.toStdString() << " is not committed";
        // The fresh files are compared with the committed ones by pixels, not bytes, so a
        // different encoding of the same image still passes.
        EXPECT_TRUE(kvtest::SamePixels(fresh, FileBytes(committed.filePath(name))))
            << name.toStdString() << " differs: run KvAppArt resources/app";
    }
    const QByteArray title = FileBytes(plain + "/../IconRes/RM.bmp");
    ASSERT_FALSE(title.isEmpty());
    // Unlike the PNGs, the title bitmap must match the committed file byte for byte.
    EXPECT_EQ(title, FileBytes(scalar + "/../IconRes/RM.bmp"));
    EXPECT_EQ(title, FileBytes(committed.filePath("../IconRes/RM.bmp")))
        << "RM.bmp differs: run KvAppArt resources/app";
}
#endif

TEST(AppPictures, TheContactsTitlePictureIsA16By16BitmapKeyedInMagenta)
{
    const QString file = QString::fromStdString(kvtest::SourceDir()) + "/resources/IconRes/RM.bmp";
    const QByteArray bytes = kvtest::FileBytes(file);
    ASSERT_TRUE(bytes.startsWith("BM")) << "a BMP";
    const QImage image = QImage::fromData(bytes);
    ASSERT_EQ(image.size(), QSize(16, 16));
    // The mask drops the alpha byte, so only RGB is compared with magenta. (0, 15) is the
    // lower-left pixel of the 16 × 16 image.
    EXPECT_EQ(image.pixel(0, 15) & 0xFFFFFF, 0xFF00FFu) << "the key colour at the lower left";
    int shown = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            shown += (image.pixel(x, y) & 0xFFFFFF) != 0xFF00FFu;
    // More than 32 of the 256 pixels must differ from the key colour.
    EXPECT_GT(shown, 16 * 16 / 8);
}
