// The font names the windows and pages ask for, as resources/fontconfig maps them: every character of the
// program's own texts (tips, help pages, the message-history page, the messages and captions in the code) draws
// ink at every pixel size in use, in every name the program asks for, both as the widgets draw it (Qt) and as the
// browser views do (FreeType with the face fontconfig gives, its embedded bitmaps used when the face has them).
// A glyph is blank when its outline has area but the drawn box has no ink: a bitmap strike without it, or a face
// that lacks it.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QSet>
#include <map>
#include <gtest/gtest.h>

#include "KvGuiTest.h"
#include "KvTestSupport.h"

namespace {

QString Source(const QString& relative) { return QString::fromStdString(kvtest::SourceDir()) + '/' + relative; }

void AddCharacters(QSet<char32_t>& set, const QString& text)
{
    for (char32_t c : text.toUcs4())
        if (c > 0x20 && c != 0x7f && c != 0x3000 && c != 0xfeff) set.insert(c);
}

void AddFiles(QSet<char32_t>& set, const QString& folder, const QStringList& patterns, bool recursive)
{
    QDirIterator it(Source(folder), patterns, QDir::Files,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext())
        AddCharacters(set, QString::fromStdString(kvtest::ReadFile(it.next().toStdString())));
}

// Every character the program shows: its data texts whole, and the code's texts (its comments are English, so
// every character beyond ASCII in a source file is one it shows).
QList<char32_t> ProgramCharacters()
{
    QSet<char32_t> set;
    AddFiles(set, "resources/db", {"tips.sql"}, false);
    AddFiles(set, "resources/help", {"*.htm"}, false);
    AddFiles(set, "resources/fetion", {"*.htm"}, false);
    for (const char* folder : {"app", "controls", "skin", "platform"}) AddFiles(set, folder, {"*.cpp", "*.h", "*.inc"}, true);
    for (char32_t c = 0x21; c < 0x7f; ++c) set.insert(c);
    QList<char32_t> list = set.values();
    std::sort(list.begin(), list.end());
    return list;
}

bool HasInk(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    const QRect box = metrics.boundingRect(text).adjusted(-2, -2, 2, 2);
    QImage image(std::max(box.width(), 4), std::max(box.height(), 4), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(-box.left(), -box.top(), text);
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qGray(line[x]) < 200) return true;
    }
    return false;
}

// The outline as the shaper lays it out (with the same fallback as drawing): ink is expected where it has area.
bool OutlineHasArea(const QFont& font, const QString& text)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    return box.width() > 0.5 && box.height() > 0.5;
}

// A face as fontconfig gives it for a name at a pixel size, opened in FreeType the way a browser view opens it.
class MatchedFace {
public:
    MatchedFace(FT_Library library, const QString& family, int pixelSize)
    {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
        FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        fonts_ = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        pattern_ = pattern;
        library_ = library;
        pixelSize_ = pixelSize;
    }
    ~MatchedFace()
    {
        for (auto& [index, face] : faces_) FT_Done_Face(face);
        if (fonts_) FcFontSetDestroy(fonts_);
        FcPatternDestroy(pattern_);
    }

    // The family of the first face, the one that draws what it has.
    QString Family()
    {
        FcPattern* first = Rendered(0);
        FcChar8* name = nullptr;
        FcPatternGetString(first, FC_FAMILY, 0, &name);
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(name));
        FcPatternDestroy(first);
        return text;
    }

    // Whether the character's glyph, from the first face that has it (the fallback a view makes), draws ink when
    // its outline has area. True for characters no face has (nothing to draw) and outlines without area.
    bool Draws(char32_t c)
    {
        for (int i = 0; fonts_ && i < fonts_->nfont; ++i) {
            FcCharSet* set = nullptr;
            if (FcPatternGetCharSet(fonts_->fonts[i], FC_CHARSET, 0, &set) != FcResultMatch || !FcCharSetHasChar(set, c))
                continue;
            FT_Face face = Face(i);
            if (!face) return true;
            const FT_UInt glyph = FT_Get_Char_Index(face, c);
            if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP) != 0) return true;
            FT_BBox box{};
            FT_Outline_Get_CBox(&face->glyph->outline, &box);
            if (box.xMax - box.xMin < 32 || box.yMax - box.yMin < 32) return true;
            // The box the shaper gives the glyph: its outline's advance, as the text is laid out.
            const int advance = std::max<int>(1, int((face->glyph->metrics.horiAdvance + 32) >> 6));
            const FT_Int32 flags = embedded_[i] ? FT_LOAD_DEFAULT : FT_LOAD_NO_BITMAP;
            if (FT_Load_Glyph(face, glyph, flags | FT_LOAD_RENDER) != 0) return false;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            for (unsigned y = 0; y < bitmap.rows; ++y)
                for (unsigned x = 0; x < bitmap.width; ++x) {
                    const int column = face->glyph->bitmap_left + int(x);
                    if (column < 0 || column >= advance) continue;
                    const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
                    const bool ink = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - x % 8)) & 1
                                                                           : row[x] > 55;
                    if (ink) return true;
                }
            return false;
        }
        return true;
    }

    // Whether the first face carries bitmap strikes that a view would draw in place of its outlines.
    bool FirstUsesBitmaps()
    {
        FT_Face face = Face(0);
        return face && embedded_[0] && face->num_fixed_sizes > 0;
    }

private:
    FcPattern* Rendered(int i) { return FcFontRenderPrepare(nullptr, pattern_, fonts_->fonts[i]); }

    FT_Face Face(int i)
    {
        if (auto it = faces_.find(i); it != faces_.end()) return it->second;
        FcPattern* rendered = Rendered(i);
        FcChar8* file = nullptr;
        int index = 0;
        FcBool embedded = FcTrue;
        FcPatternGetString(rendered, FC_FILE, 0, &file);
        FcPatternGetInteger(rendered, FC_INDEX, 0, &index);
        FcPatternGetBool(rendered, FC_EMBEDDED_BITMAP, 0, &embedded);
        FT_Face face = nullptr;
        if (!file || FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &face) != 0) face = nullptr;
        if (face) FT_Set_Pixel_Sizes(face, 0, pixelSize_);
        FcPatternDestroy(rendered);
        faces_[i] = face;
        embedded_[i] = embedded;
        return face;
    }

    FT_Library library_ = nullptr;
    FcPattern* pattern_ = nullptr;
    FcFontSet* fonts_ = nullptr;
    int pixelSize_ = 0;
    std::map<int, FT_Face> faces_;
    std::map<int, bool> embedded_;
};

struct FaceCase {
    const char* name;
    const char* family;
};

// Every family the code names, at the pixel sizes the windows, pages, hints and help pages use.
const FaceCase kFaces[] = {{"Song", "宋体"}, {"SimSun", "SimSun"}, {"Hei", "黑体"}, {"Tahoma", "Tahoma"},
                           {"Arial", "Arial"}, {"Fixedsys", "Fixedsys"}};
const int kPixelSizes[] = {11, 12, 13, 14, 15, 16};

class FontFaces : public ::testing::TestWithParam<FaceCase> {};

// The mapping comes from the project's own files, read before the system's configuration: what /etc/fonts holds of
// the same names (an older copy of the aliases) does not change the faces.
TEST(FontFacesConfig, TheProgramsOwnMappingIsRead)
{
    const QString ours = QFileInfo(Source("resources/fontconfig/60-quillmate-fonts.conf")).canonicalFilePath();
    ASSERT_FALSE(ours.isEmpty());
    QStringList read;
    FcStrList* files = FcConfigGetConfigFiles(nullptr);
    while (const FcChar8* file = FcStrListNext(files))
        read << QFileInfo(QString::fromUtf8(reinterpret_cast<const char*>(file))).canonicalFilePath();
    FcStrListDone(files);
    ASSERT_TRUE(read.contains(ours)) << read.join(' ').toStdString();
    for (const char* name : {"宋体", "SimSun", "新宋体", "黑体", "SimHei"})
        EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8(name))).family().toStdString(), "WenQuanYi Zen Hei") << name;
    for (const char* name : {"Tahoma", "Arial", "MS Sans Serif"})
        EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8(name))).family().toStdString(), "DejaVu Sans") << name;
}

TEST_P(FontFaces, EveryCharacterOfTheProgramDrawsAtEverySizeInUse)
{
    const QList<char32_t> characters = ProgramCharacters();
    ASSERT_GT(characters.size(), 500);
    for (const bool bold : {false, true}) {
        for (const int size : kPixelSizes) {
            QFont font(QString::fromUtf8(GetParam().family));
            font.setPixelSize(size);
            font.setBold(bold);
            QStringList blank;
            for (char32_t c : characters) {
                const QString text = QString::fromUcs4(&c, 1);
                if (OutlineHasArea(font, text) && !HasInk(font, text)) blank << text;
            }
            EXPECT_TRUE(blank.isEmpty()) << size << " px" << (bold ? " bold" : "") << " in "
                                         << QFontInfo(font).family().toStdString() << ": " << blank.size()
                                         << " blank: " << blank.mid(0, 40).join(' ').toStdString();
        }
    }
}

TEST_P(FontFaces, EveryCharacterOfTheProgramDrawsInTheBrowserViews)
{
    const QList<char32_t> characters = ProgramCharacters();
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const auto done = qScopeGuard([library] { FT_Done_FreeType(library); });
    for (const int size : kPixelSizes) {
        MatchedFace face(library, QString::fromUtf8(GetParam().family), size);
        EXPECT_FALSE(face.FirstUsesBitmaps()) << size << " px: " << face.Family().toStdString() << " draws bitmaps";
        QStringList blank;
        for (char32_t c : characters)
            if (!face.Draws(c)) blank << QString::fromUcs4(&c, 1);
        EXPECT_TRUE(blank.isEmpty()) << size << " px in " << face.Family().toStdString() << ": " << blank.size()
                                     << " blank: " << blank.mid(0, 40).join(' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, FontFaces, ::testing::ValuesIn(kFaces),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
