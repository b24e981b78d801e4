// The pictures of the mail page: each has its size and kind, loads from the embedded resources and lies in the
// program folder's "IconRes", and the committed files are what tools/KvMailPageArt draws.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "ImgList.h"
#include "KvArtTest.h"
#include "KvGuiTest.h"
#include "KvMailPictures.h"
#include "KvTestSupport.h"

namespace {

// One expected picture: its path under IconRes, its size, and whether the committed file carries
// an alpha channel.
struct Picture {
    const char* path; // under IconRes
    int w, h;
    bool alpha; // a PNG or GIF with transparency; the bitmaps are opaque RGB
};

// Every test walks this list; its fifteen entries plus one are the number of files the generator
// must write.
const Picture kPictures[] = {
    {"EmailManager.gif", 16, 16, true},           {"Up.png", 16, 16, true},
    {"Down.png", 16, 16, true},                   {"MailInfo/GetMail.Png", 24, 24, true},
    {"MailInfo/WriteMail.Png", 24, 24, true},
    {"MailInfo/ReciveMail.Png", 24, 24, true},    {"MailInfo/ForwardMail.Png", 24, 24, true},
    {"MailInfo/DelMail.Png", 24, 24, true},       {"MailInfo/mail.bmp", 14, 11, false},
    {"MailInfo/unReadMail.bmp", 14, 11, false},   {"MailInfo/ReadMail.bmp", 14, 11, false},
    {"MailInfo/AttatchFile.bmp", 6, 11, false},   {"MailInfo/UnImportant.bmp", 12, 12, false},
    {"MailInfo/unReadMailBj.bmp", 8, 8, false},   {"MailInfo/ReadMailBj.bmp", 8, 8, false},
};

// Points into the source tree's resources folder, where the committed files live, as opposed to
// the copies in the program folder.
QString Source(const QString& path) { return QString::fromStdString(kvtest::SourceDir()) + "/resources/" + path; }

TEST(MailPictures, EachPictureHasItsSizeAndKind)
{
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.path);
        const TPicture& picture = KvMailPictures::IconRes(p.path);
        EXPECT_EQ(picture.Width(), p.w);
        EXPECT_EQ(picture.Height(), p.h);
        // The same address on a second call shows IconRes keeps each picture after its first load
        // instead of loading it again.
        EXPECT_EQ(&picture, &KvMailPictures::IconRes(p.path)) << "loaded once";
        // The kind is read from the committed file through QImage, not from the loaded TPicture.
        const QImage image(Source("IconRes/") + p.path);
        EXPECT_EQ(image.hasAlphaChannel(), p.alpha);
    }
    // An unknown name gives an empty picture of width 0 rather than a failure.
    EXPECT_EQ(KvMailPictures::IconRes("Nothing.png").Width(), 0);
}

TEST(MailPictures, TransparentBitmapsStandOnMagentaAndTheUnreadEnvelopeOnWhite)
{
    for (const char* name : {"mail.bmp", "ReadMail.bmp", "AttatchFile.bmp", "UnImportant.bmp", "unReadMailBj.bmp",
                             "ReadMailBj.bmp"}) {
        const QImage image(Source("IconRes/MailInfo/") + name);
        // These are the last pixel indexes: for the 14×11 mail.bmp the corners checked are (0,10),
        // (13,10) and (0,0).
        const int w = image.width() - 1, h = image.height() - 1;
        // The corners the drawing takes its key colour from: bottom-left (default), bottom-right, top-left.
        for (QPoint corner : {QPoint(0, h), QPoint(w, h), QPoint(0, 0)})
            EXPECT_EQ(image.pixel(corner), qRgb(255, 0, 255)) << name;
    }
    const QImage unread(Source("IconRes/MailInfo/unReadMail.bmp"));
    // unReadMail.bmp is left out of the loop above; the mask drops the alpha byte, so only the
    // colour is compared.
    EXPECT_EQ(unread.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu & qRgb(255, 255, 255)) << "drawn opaque on the white rows";
}

TEST(MailPictures, TheTreeListHoldsFivePictures)
{
    const auto tree = KvMailPictures::TreeImages();
    EXPECT_EQ(tree->Count(), 5);
    EXPECT_EQ(tree->Width(), 16);
}

TEST(MailPictures, TheProgramFolderHoldsTheSamePictures)
{
    for (const Picture& p : kPictures) {
        // The comparison is byte for byte, so the program folder must hold exact copies of the
        // committed files.
        QFile kept(Source("IconRes/") + p.path);
        QFile copied(QString::fromStdString(kvtest::ProgramDir()) + "/IconRes/" + p.path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << p.path;
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly)) << p.path;
        EXPECT_EQ(kept.readAll(), copied.readAll()) << p.path;
    }
}

#ifdef KV_MAILPAGEART
TEST(MailPictures, CommittedFilesAreWhatTheGeneratorDraws)
{
    kvtest::TempDir dir;
    // The generator draws into the temporary folder; an empty result means it produced no output
    // folder.
    const QString out = kvtest::RunPictureGenerator(KV_MAILPAGEART, dir, "art");
    ASSERT_FALSE(out.isEmpty());
    QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext()) {
        const QString fresh = it.next();
        const QString relative = QDir(out).relativeFilePath(fresh);
        // Each drawn file must be committed, and SamePixels compares the decoded pixels rather
        // than the file bytes.
        ASSERT_TRUE(QFile::exists(Source(relative))) << relative.toStdString() << " is not committed";
        EXPECT_TRUE(kvtest::SamePixels(kvtest::FileBytes(fresh), kvtest::FileBytes(Source(relative))))
            << relative.toStdString() << " differs: run KvMailPageArt resources";
        ++count;
    }
    // The generator writes one file more than kPictures lists.
    EXPECT_EQ(count, int(std::size(kPictures)) + 1);
}
#endif

} // namespace
