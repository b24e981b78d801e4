// The font names the windows and pages ask for, as resources/fontconfig maps them: every character of the
// program's own texts (tips, help pages, the message-history page, the messages and captions in the code) draws
// ink at every pixel size in use, in every name the program asks for, both as the widgets draw it (Qt) and as the
// browser views do (FreeType with the face fontconfig gives, its embedded bitmaps used when the face has them).
// A glyph is blank when its outline has area but the drawn box has no ink: a bitmap strike without it, or a face
// that lacks it. One Chinese face, WenQuanYi Micro Hei, draws the Chinese text of every control (the Latin names fall
// back to it), so full-width punctuation sits in the same place of its cell in a label as in a memo: at its left,
// the comma and the full stop low, as Simplified Chinese sets them.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QScopeGuard>
#include <QSet>
#include <QTextBlock>
#include <QTextLayout>
#include <map>
#include <tuple>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvEdits.h"
#include "KvLabel.h"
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

    // The family of the first face that has the character: the one a view draws it with.
    QString FamilyFor(char32_t c)
    {
        for (int i = 0; fonts_ && i < fonts_->nfont; ++i) {
            FcCharSet* set = nullptr;
            if (FcPatternGetCharSet(fonts_->fonts[i], FC_CHARSET, 0, &set) != FcResultMatch || !FcCharSetHasChar(set, c))
                continue;
            FcChar8* name = nullptr;
            FcPatternGetString(fonts_->fonts[i], FC_FAMILY, 0, &name);
            return QString::fromUtf8(reinterpret_cast<const char*>(name));
        }
        return {};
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
        EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8(name))).family().toStdString(), "WenQuanYi Micro Hei") << name;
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

// ---- one Chinese face

const QString kComma = QStringLiteral("，");
const std::string kOneFace = "WenQuanYi Micro Hei";

// The face that draws the text in the font, as the widgets lay it out (with Qt's fallback).
QString FaceDrawing(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns())
        faces << run.rawFont().familyName();
    return faces.join(QLatin1Char('+'));
}

// The face the Song name maps to.
QString SongFace() { return QFontInfo(QFont(QStringLiteral("宋体"))).family(); }

// The controls' own fonts: a label in the font every control starts with (the forms' "Tahoma"), a skinned edit, a
// skinned memo, and Qt's default font of the application (its own dialogs).
TEST(OneChineseFace, DrawsTheChineseTextOfEveryControl)
{
    EXPECT_EQ(SongFace().toStdString(), kOneFace);
    auto form = kvtest::MakeForm(Bounds(40, 40, 300, 200));
    auto* label = new TKvLabel(form.get());
    auto* edit = new TKvSkinEdit(form.get());
    auto* memo = new TKvSkinMemo(form.get());
    const std::pair<const char*, QFont> fonts[] = {{"label", label->Font().ToQFont()},
                                                   {"edit", edit->EditorWidget()->font()},
                                                   {"memo", memo->EditorWidget()->font()},
                                                   {"application", QApplication::font()}};
    for (const auto& [name, font] : fonts) {
        SCOPED_TRACE(std::string(name) + " in " + font.family().toStdString() + ", resolved to " +
                     QFontInfo(font).family().toStdString());
        EXPECT_EQ(FaceDrawing(font, kComma).toStdString(), kOneFace);
        EXPECT_EQ(FaceDrawing(font, QStringLiteral("联系人：张三。")).toStdString(), kOneFace);
    }
}

// The browser views ask fontconfig for the names their pages use, and for a face of the character when the name's
// own face lacks it; the generic names included, which the system's rules give other Chinese faces.
TEST(OneChineseFace, DrawsTheChineseTextOfTheBrowserViews)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const auto done = qScopeGuard([library] { FT_Done_FreeType(library); });
    for (const char* family : {"宋体", "Tahoma", "Arial", "sans-serif", "serif", "Times New Roman", ""}) {
        MatchedFace face(library, QString::fromUtf8(family), 12);
        EXPECT_EQ(face.FamilyFor(0xff0c).toStdString(), kOneFace) << '"' << family << '"';
    }
}

// Where the ink of a text lies in an image, against a background as light as the image's top left pixel.
QRect InkBox(const QImage& image)
{
    const int background = qGray(image.pixel(0, 0));
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (background - qGray(image.pixel(x, y)) > 96) box |= QRect(x, y, 1, 1);
    return box;
}

// The ink relative to the glyph's cell: its left edge where the pen starts, its rows from the baseline.
QRect FromCell(const QRect& ink, int penX, int baseline) { return ink.translated(-penX, -baseline); }

// Full-width punctuation in a label lands where it lands in a memo, at the same pixel size, at the left of its cell
// (the comma and the full stop low in it): the same face draws both, one that sets the marks as Simplified Chinese
// does.
TEST(OneChineseFace, PunctuationSitsAtTheLowerLeftAlikeInALabelAndAMemo)
{
    auto form = kvtest::MakeForm(Bounds(40, 40, 300, 200));
    auto* memo = new TKvSkinMemo(form.get());
    memo->SetBounds(10, 60, 200, 60);
    memo->SetParent(form.get());
    auto* label = new TKvLabel(form.get());
    label->SetBounds(10, 10, 100, 20);
    label->SetParent(form.get());
    TFont labelFont = label->Font();
    labelFont.Height = memo->Font().Height;
    label->SetFont(labelFont);
    form->Show();
    ASSERT_TRUE(kvtest::WaitFor([&] { return memo->Viewport()->isVisible(); }));
    auto* editor = qobject_cast<QPlainTextEdit*>(memo->EditorWidget());
    ASSERT_NE(editor, nullptr);

    const struct {
        const char* name;
        QString mark;
        bool low; // in the lower half of the line above the baseline
    } marks[] = {{"comma", kComma, true}, {"full-stop", QStringLiteral("。"), true}, {"colon", QStringLiteral("："), false}};
    for (const auto& mark : marks) {
        SCOPED_TRACE(mark.name);
        memo->SetText(mark.mark);
        label->SetCaption(mark.mark);

        // The label draws its caption left-aligned and vertically centred in its client rectangle.
        const QFont inLabel = label->Font().ToQFont();
        QTextLayout line(mark.mark, inLabel);
        line.beginLayout();
        const QTextLine labelLine = line.createLine();
        line.endLayout();
        const int labelBaseline = qRound((label->Height() - labelLine.height()) / 2 + labelLine.ascent());
        const QImage labelShot = form->grab(label->BoundsRect().ToQRect()).toImage();
        const QRect labelInk = FromCell(InkBox(labelShot), 0, labelBaseline);

        // The memo lays the line out itself: the cursor's rectangle is the cell's left edge and the line's top.
        QTextCursor start(editor->document());
        const QRect cursor = editor->cursorRect(start);
        const QTextLine memoLine = editor->document()->firstBlock().layout()->lineAt(0);
        const QImage memoShot = memo->Viewport()->grab().toImage();
        const QRect memoInk = FromCell(InkBox(memoShot), cursor.left(), cursor.top() + qRound(memoLine.ascent()));

        kvtest::RenderToPng(form.get(), QStringLiteral("%1-label-and-memo").arg(QLatin1String(mark.name)));
        ASSERT_FALSE(labelInk.isEmpty());
        ASSERT_FALSE(memoInk.isEmpty());
        SCOPED_TRACE(QStringLiteral("label ink %1..%2 x %3..%4, memo ink %5..%6 x %7..%8 (from the cell's left edge and baseline)")
                         .arg(labelInk.left()).arg(labelInk.right()).arg(labelInk.top()).arg(labelInk.bottom())
                         .arg(memoInk.left()).arg(memoInk.right()).arg(memoInk.top()).arg(memoInk.bottom())
                         .toStdString());
        EXPECT_NEAR(labelInk.left(), memoInk.left(), 1);
        EXPECT_NEAR(labelInk.right(), memoInk.right(), 1);
        EXPECT_NEAR(labelInk.top(), memoInk.top(), 1);
        EXPECT_NEAR(labelInk.bottom(), memoInk.bottom(), 1);

        // Where the ink sits in the full-width cell: its middle in the cell's left third (a centred mark has it
        // in the middle third), and for a low mark its top below half the ascent.
        for (const auto& [where, ink, font] : {std::tuple{"label", labelInk, inLabel},
                                               std::tuple{"memo", memoInk, editor->font()}}) {
            const QFontMetrics metrics(font);
            const int cell = metrics.horizontalAdvance(mark.mark);
            EXPECT_LT((ink.left() + ink.right() + 1) * 3, 2 * cell) << where << ", cell " << cell << " px wide";
            if (mark.low) {
                EXPECT_GT(2 * ink.top(), -metrics.ascent()) << where << ", ascent " << metrics.ascent();
            }
        }
    }
}

} // namespace
