// The compose window's editor driven as the user does, with the mouse on the format bar, the menu bar and the
// dialogs they open, and with the keyboard: the colour, link and picture dialogs, the block-format menu, and cut,
// copy and paste, each checked in the HTML the editor holds afterwards.
#include "KvWriteMailTest.h"

#include "KvDialogs.h"
#include "KvHSVControls.h"
#include "KvHtmlDialogs.h"
#include "WebDocument.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

using kvtest::ModalDriver;

// Types into an edit of a dialog through the dialog's window, after a key that moves the caret.
void TypeInto(TCustomForm* dialog, TWinControl* edit, const char* text, Qt::Key first = Qt::Key_unknown)
{
    edit->SetFocus();
    ASSERT_TRUE(kvtest::WaitFor([edit] { return edit->Focused(); }));
    QWindow* shown = kvtest::WindowOf(dialog);
    if (first != Qt::Key_unknown) QTest::keyClick(shown, first);
    for (const char* c = text; *c; ++c) QTest::keyClick(shown, *c);
}

class WriteMailEditor : public kvtest::WriteMailWindow {
protected:
    // The body, the editor focused, and the characters [start, start + length) selected.
    static void Write(const QString& body, int start, int length)
    {
        window->KvHtmlEditor1->WriteHtml("<html><head></head><body>" + body + "</body></html>");
        ActivateWindow();
        Browser()->View()->setFocus();
        Browser()->SelectRange(start, length);
    }
    static QString Html() { return window->KvHtmlEditor1->GetHtml(); }
    static bool HtmlHas(const QString& part)
    {
        return kvtest::WaitFor([&] { return Html().contains(part); });
    }
    static bool BodyTextIs(const QString& text)
    {
        return kvtest::WaitFor([&] { return Browser()->GetBodyText().trimmed() == text; });
    }
};

// ---- the colour dialog of the format bar

struct ColourRow {
    const char* name;
    int button;        // 11 text, 12 background, 13 page
    bool ok;           // OK after picking the swatch, else Cancel
    const char* html;  // what the editor's HTML holds afterwards
};

class WriteMailColours : public WriteMailEditor, public ::testing::WithParamInterface<ColourRow> {};

TEST_P(WriteMailColours, TheColourPickedInTheDialogGoesWhereTheButtonSays)
{
    const ColourRow& row = GetParam();
    Write("<p>abc</p>", 0, 3);
    ModalDriver<TFormColor> pick([&](TFormColor* form) {
        const TRect cell = form->KvColorGrid1->CellRect(2, 3);  // RGB(0, 204, 153)
        kvtest::MouseClick(form->KvColorGrid1, cell.TopLeft() + TPoint(4, 4));
        TKvSpeedButton* button = row.ok ? form->KvSpeedButton2 : form->KvSpeedButton3;
        kvtest::MouseClick(button, kvtest::CentreOf(button));
    });
    kvtest::ClickToolButton(window->KvToolBar2, row.button);
    EXPECT_TRUE(pick.Acted());
    if (row.ok) {
        EXPECT_TRUE(HtmlHas(QString::fromUtf8(row.html))) << Html().toStdString();
    } else {
        kvtest::Pump(50);
        EXPECT_FALSE(Html().contains("00cc99", Qt::CaseInsensitive)) << Html().toStdString();
        EXPECT_FALSE(Html().contains("204, 153")) << Html().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, WriteMailColours,
    ::testing::Values(ColourRow{"Text", 11, true, "<font color=\"#00cc99\">abc</font>"},
                      ColourRow{"Background", 12, true, "background-color: rgb(0, 204, 153);\">abc</span>"},
                      ColourRow{"Page", 13, true, "<body bgcolor=\"#00CC99\">"},
                      ColourRow{"TextCancelled", 11, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the link and picture dialogs

TEST_F(WriteMailEditor, TheLinkDialogMakesALinkOfTheSelection)
{
    Write("<p>abc</p>", 0, 3);
    ModalDriver<TFrmHtmlLink> link([](TFrmHtmlLink* dialog) {
        EXPECT_EQ(dialog->EdtUrl->Text(), "http://");
        TypeInto(dialog, dialog->EdtUrl, "a.cn/x", Qt::Key_End);
        kvtest::MouseClick(dialog->BtnOk, kvtest::CentreOf(dialog->BtnOk));
    });
    kvtest::ClickToolButton(window->KvToolBar2, 24);
    EXPECT_TRUE(link.Acted());
    EXPECT_TRUE(HtmlHas("<a href=\"http://a.cn/x\">abc</a>")) << Html().toStdString();
}

TEST_F(WriteMailEditor, ThePictureDialogOfTheInsertMenuPutsThePictureAtTheCaret)
{
    const std::string picture = files->File("blue.png");
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    image.save(QString::fromStdString(picture), "PNG");
    Write("<p>abc</p>", 3, 0);
    ModalDriver<TFrmHtmlPicture> pick([&](TFrmHtmlPicture* dialog) {
        TypeInto(dialog, dialog->EdtSource, picture.c_str());
        dialog->EdtAlt->SetFocus();
        kvtest::CommitText(dialog->EdtAlt->EditorWidget(), QString::fromUtf8("图"));
        kvtest::MouseClick(dialog->BtnOk, kvtest::CentreOf(dialog->BtnOk));
    });
    ChooseMenu("插入", "普通图片");
    EXPECT_TRUE(pick.Acted());
    const QString img = QString::fromStdString("<img src=\"" + picture + "\" alt=\"图\" />");
    ASSERT_TRUE(HtmlHas(img)) << Html().toStdString();
    // After the text, inside its paragraph.
    const QString html = Html();
    EXPECT_LT(html.indexOf("<p>abc"), html.indexOf(img));
    EXPECT_LT(html.indexOf(img), html.indexOf("</p>"));
}

// ---- the block-format menu

TEST_F(WriteMailEditor, TheBlockFormatMenuListsTheEditorsFormatsAndAppliesTheOneClicked)
{
    Write("<p>abc</p>", 0, 3);
    TKvMenuItem* formats = window->KvMenu1->Items();
    ASSERT_TRUE(kvtest::WaitFor([&] { return formats->GetCount() > 0; }));
    QStringList captions;
    for (int i = 0; i < formats->GetCount(); ++i) captions << formats->GetItem(i)->Caption();
    QStringList names;
    for (const TWebBlockFormat& format : WebBlockFormats())
        names << format.Name.section(QLatin1Char('('), 0, 0).remove(QLatin1Char('&'));
    EXPECT_EQ(captions, names);

    kvtest::ClickToolButton(window->KvToolBar2, 4);
    ASSERT_TRUE(kvtest::WaitFor([&] { return window->KvMenu1->RootWindow() != nullptr; }));
    kvtest::RenderToPng(window->KvMenu1->RootWindow(), "FrmWriteMail_block_formats");
    TKvMenuItem* heading = kvtest::MenuItemCalled(formats, QString::fromUtf8("标题 1"));
    ASSERT_NE(heading, nullptr);
    kvtest::ClickMenuItem(heading);
    EXPECT_TRUE(HtmlHas("<h1>abc</h1>")) << Html().toStdString();
    // A heading allows no bold: the format bar says so.
    EXPECT_TRUE(kvtest::WaitFor([] { return !window->FormatButton("Blob")->Enabled(); }));
}

// ---- cut, copy and paste

TEST_F(WriteMailEditor, CutCopyAndPasteOfTheEditMenuWorkOnTheEditorAndTheClipboard)
{
    QGuiApplication::clipboard()->clear();
    Write("<p>abcdef</p>", 0, 3);
    ChooseMenu("编辑", "剪切");
    ASSERT_TRUE(BodyTextIs("def")) << Html().toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");

    Browser()->SelectRange(3, 0);
    ChooseMenu("编辑", "粘贴");
    ASSERT_TRUE(BodyTextIs("defabc")) << Html().toStdString();

    Browser()->SelectRange(0, 3);
    ChooseMenu("编辑", "复制");
    ASSERT_TRUE(kvtest::WaitFor([] { return QGuiApplication::clipboard()->text() == "def"; }));
    Browser()->SelectRange(6, 0);
    ChooseMenu("编辑", "粘贴");
    ASSERT_TRUE(BodyTextIs("defabcdef")) << Html().toStdString();
    EXPECT_TRUE(HtmlHas("<p>defabcdef</p>")) << Html().toStdString();
}

TEST_F(WriteMailEditor, CutAndPasteWithTheKeysOfTheEditor)
{
    QGuiApplication::clipboard()->clear();
    Write("<p>abcdef</p>", 0, 3);
    QTest::keyClick(EditorInput(), Qt::Key_X, Qt::ControlModifier);
    ASSERT_TRUE(BodyTextIs("def")) << Html().toStdString();
    QTest::keyClick(EditorInput(), Qt::Key_End);
    QTest::keyClick(EditorInput(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(BodyTextIs("defabc")) << Html().toStdString();
    EXPECT_TRUE(HtmlHas("<p>defabc</p>")) << Html().toStdString();
}

// ---- background music

// Music of a kind the player has no decoder for (".mid" is in the filter) is chosen with a word, and kept.
TEST_F(WriteMailEditor, MusicThatCannotPlaySaysSoWhenChosenAndStaysChosen)
{
    const QString tune = QString::fromStdString(kvtest::SourceDir() + "/tests/platform/media/data/tone.mid");
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        EXPECT_TRUE(dialog.Filter.contains("*.mid")) << dialog.Filter.toStdString();
        dialog.FileName = tune;
        return true;
    };
    const std::size_t before = boxes.Texts.size();
    window->MenuItem("NSetBgMusic")->Click();
    TOpenDialog::Answer = nullptr;
    ASSERT_TRUE(kvtest::WaitFor([&] { return boxes.Texts.size() > before; })) << "no word on music that cannot play";
    EXPECT_EQ(boxes.Captions[before], QStringLiteral("消息"));
    EXPECT_TRUE(boxes.Texts[before].startsWith(QStringLiteral("本机不能播放所选的背景音乐“tone.mid”")))
        << boxes.Texts[before].toStdString();
    EXPECT_EQ(window->BgMusicFile(), tune);
    kvtest::Pump(20);
    EXPECT_EQ(boxes.Texts.size(), before + 1) << "said once";
    window->MenuItem("NClearBgMusic")->Click();
    EXPECT_TRUE(window->BgMusicFile().isEmpty());
}

TEST_F(WriteMailEditor, TheWindowWithItsEditorAsDrawn)
{
    Write("<p><b>报价</b> abc</p>", 0, 0);
    kvtest::Pump(100);
    kvtest::RenderToPng(window, "FrmWriteMail_editor");
    EXPECT_TRUE(window->KvHtmlEditor1->Visible());
    // At the main window's least size the address fields follow the window's width, the font boxes stay whole.
    const TRect designed = window->BoundsRect();
    const std::vector<TControl*> fields = {window->KvSkinCombobox1, window->EdtSEndTo, window->EdtSubject};
    std::vector<int> margins;
    for (TControl* field : fields)
        margins.push_back(field->Parent()->ClientWidth() - field->BoundsRect().Right);
    window->SetBounds(designed.Left, designed.Top, 500, 416);
    kvtest::Pump(100);
    kvtest::RenderToPng(window, "FrmWriteMail_editor-least");
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fields[i]->Parent()->ClientWidth() - fields[i]->BoundsRect().Right, margins[i])
            << fields[i]->Name().toStdString();
    for (TControl* font : {static_cast<TControl*>(window->CmbFont), static_cast<TControl*>(window->CmbFontSize)})
        EXPECT_LE(font->BoundsRect().Right, font->Parent()->ClientWidth());
    window->SetBoundsRect(designed);
    kvtest::Pump(50);
}

}  // namespace
