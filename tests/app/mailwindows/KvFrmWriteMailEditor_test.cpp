// The compose window's editor driven as the user does, with the mouse on the format bar, the menu bar and the
// dialogs they open, and with the keyboard: the colour, link and picture dialogs, the block-format menu, and cut,
// copy and paste, each checked in the HTML the editor holds afterwards.
#include "KvWriteMailTest.h"
#include "KvComboTest.h"
#include "KvTestWaits.h"

#include "KvDialogs.h"
#include "KvHSVControls.h"
#include "KvHtmlDialogs.h"
#include "MusicPlayer.h"
#include "WebDocument.h"

#include <QClipboard>
#include <QGuiApplication>

#include <memory>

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
        // The focus reaches the page on another way than the selection: it has both before a command comes.
        EXPECT_TRUE(kvtest::WaitFor([length] { return Browser()->GetSelectionLength() == length; }));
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
    // An item of a submenu: the entry of the menu bar clicked, the submenu opened by resting on its item, its item
    // clicked.
    static void ChooseSubmenu(const QString& entry, const QString& submenu, const QString& item)
    {
        TKvMenuBar* bar = window->KvMenuBar1;
        int index = -1;
        for (int i = 0; i < bar->EntryCount(); ++i)
            if (bar->Entry(i).Menu->Items()->Caption() == entry) index = i;
        ASSERT_GE(index, 0);
        kvtest::MouseMove(bar, TPoint(bar->Width() - 5, 5));
        kvtest::MouseClick(bar, kvtest::CentreOf(bar->Entry(index).ItemRect));
        TKvMenuItem* parent = kvtest::MenuItemCalled(bar->Entry(index).Menu->Items(), submenu);
        ASSERT_NE(parent, nullptr);
        kvtest::MouseMove(parent->OwnerWindow, kvtest::CentreOf(parent->ItemRect) - TPoint(1, 0));
        kvtest::MouseMove(parent->OwnerWindow, kvtest::CentreOf(parent->ItemRect));
        ASSERT_TRUE(kvtest::WaitFor([parent] { return parent->SubWindow != nullptr; }));
        TKvMenuItem* chosen = kvtest::MenuItemCalled(parent, item);
        ASSERT_NE(chosen, nullptr);
        kvtest::ClickMenuItem(chosen);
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

// The colour is picked with the mouse, then the keys are in the page again.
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
        // A command the cancel still gave would be queued before this marker, and reach the page before the HTML
        // is asked for.
        ASSERT_TRUE(kvtest::PassPostedEvents());
        EXPECT_FALSE(Html().contains("00cc99", Qt::CaseInsensitive)) << Html().toStdString();
        EXPECT_FALSE(Html().contains("204, 153")) << Html().toStdString();
    }
    // The keys are back in the page: what is typed into the window replaces the selection.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, kvtest::WaitLimitMs()));
    for (const char c : std::string("xyz")) QTest::keyClick(window->windowHandle(), c);
    EXPECT_TRUE(BodyTextIs("xyz")) << Browser()->GetBodyText().toStdString();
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
    // The page hands the text to the clipboard on a way of its own: the cut may show in the document first.
    EXPECT_TRUE(kvtest::WaitFor([] { return QGuiApplication::clipboard()->text() == "abc"; }))
        << QGuiApplication::clipboard()->text().toStdString();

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
    // A second word would have been queued by the player's reports before this marker, and answered before it
    // comes back.
    ASSERT_TRUE(kvtest::PassPostedEvents());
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
    ASSERT_TRUE(kvtest::PassPostedEvents());
    kvtest::RenderToPng(window, "FrmWriteMail_editor-least");
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fields[i]->Parent()->ClientWidth() - fields[i]->BoundsRect().Right, margins[i])
            << fields[i]->Name().toStdString();
    for (TControl* font : {static_cast<TControl*>(window->CmbFont), static_cast<TControl*>(window->CmbFontSize)})
        EXPECT_LE(font->BoundsRect().Right, font->Parent()->ClientWidth());
    window->SetBoundsRect(designed);
    kvtest::Pump(50);
}

// ---- the font boxes

// A window just opened shows the body's font in its font box before anything is clicked: the font a caret at the
// start of the body has.
TEST_F(WriteMailEditor, AWindowJustOpenedShowsTheBodysFont)
{
    std::unique_ptr<TFrmWriteMail> opened(OpenWindow());
    ASSERT_TRUE(kvtest::WaitFor([&] { return !opened->CmbFont->Text().isEmpty(); }));
    const QString shown = opened->CmbFont->Text();
    kvtest::RenderToPng(opened.get(), "FrmWriteMail_font-box-at-start");
    opened->KvHtmlEditor1->GetEmbeddedWB()->SelectRange(0, 0);
    EXPECT_EQ(shown, opened->KvHtmlEditor1->GetFontName().remove(QLatin1Char('"')));
}

// A font chosen from the box's list with the mouse goes to the selected text, and the box shows it; every name the
// list offers is one the editor's font command takes, each once (the font list names a family that several makers'
// fonts share with the maker in brackets, which no page knows).
TEST_F(WriteMailEditor, AFontChosenFromTheListGoesToTheSelection)
{
    TKvSkinCombobox* box = window->CmbFont;
    QStringList names;
    for (int i = 0; i < box->GetCount(); ++i) {
        const QString name = box->Items()[i];
        EXPECT_FALSE(name.contains(QLatin1Char('['))) << name.toStdString();
        EXPECT_FALSE(names.contains(name)) << name.toStdString() << " twice";
        names.append(name);
    }
    Write("<p>hello</p>", 0, 5);
    ASSERT_TRUE(kvtest::WaitFor([] { return Browser()->GetSelectionLength() == 5; }));
    ASSERT_NO_FATAL_FAILURE(kvtest::PressTheListOpen(box));
    // An item in view other than the box's own font.
    const int index = box->List()->TopRow() + (box->GetItemIndex() == box->List()->TopRow() + 1 ? 2 : 1);
    const QString chosen = box->Items()[index];
    ASSERT_NO_FATAL_FAILURE(kvtest::ReleaseOnItem(box, index));
    EXPECT_TRUE(kvtest::WaitFor([&] { return Html().contains(chosen); }))
        << chosen.toStdString() << " is not in " << Html().toStdString();
    EXPECT_TRUE(kvtest::WaitFor(
        [&] { return window->KvHtmlEditor1->GetFontName().remove(QLatin1Char('"')) == chosen; }))
        << chosen.toStdString() << " gave " << window->KvHtmlEditor1->GetFontName().toStdString();
    EXPECT_EQ(box->Text().toStdString(), chosen.toStdString());
}

// ---- the commands of the menus and the format bar, clicked and their effect checked

TEST_F(WriteMailEditor, SaveBodyAsWritesTheTextOfTheEditorLineByLine)
{
    Write("<p>first line</p><p>第二行</p>", 0, 0);
    const std::string file = files->File("body.txt");
    QString filter;
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        filter = dialog.Filter;
        dialog.FileName = QString::fromStdString(file);
        return true;
    };
    ChooseMenu("邮件", "保存邮件正文为");
    EXPECT_EQ(filter, QStringLiteral("文本文件(*.txt)|*.txt"));
    EXPECT_EQ(kvtest::ReadFile(file), "first line\r\n\r\n第二行\r\n");
    EXPECT_TRUE(window->HtmlShown()) << "the editor stays";
}

TEST_F(WriteMailEditor, TheFormatMenuSwitchesToTextAndBackKeepingWhatWasWritten)
{
    Write("<p>abc</p>", 0, 0);
    ChooseMenu("格式", "纯文本邮件");
    EXPECT_FALSE(window->HtmlShown());
    EXPECT_TRUE(window->KvMemo1->Visible());
    EXPECT_FALSE(window->KvToolBar2->Visible()) << "no format bar for plain text";
    EXPECT_EQ(window->KvMemo1->Memo()->Text().trimmed(), "abc");
    window->KvMemo1->Memo()->SetText(QStringLiteral("a<b> & 中"));
    ChooseMenu("格式", "HTML邮件");
    EXPECT_TRUE(window->HtmlShown());
    EXPECT_TRUE(window->KvToolBar2->Visible());
    EXPECT_TRUE(BodyTextIs(QStringLiteral("a<b> & 中"))) << Html().toStdString();
}


TEST_F(WriteMailEditor, TheFormatShownAlreadyChosenAgainKeepsTheBody)
{
    Write("<p>abc</p>", 0, 0);
    ChooseMenu("格式", "HTML邮件");
    EXPECT_TRUE(window->HtmlShown());
    EXPECT_TRUE(BodyTextIs(QStringLiteral("abc"))) << "the memo's empty text took the page's place: " << Html().toStdString();
    ChooseMenu("格式", "纯文本邮件");
    window->KvMemo1->Memo()->SetText(QStringLiteral("written in the memo"));
    ChooseMenu("格式", "纯文本邮件");
    EXPECT_FALSE(window->HtmlShown());
    EXPECT_EQ(window->KvMemo1->Memo()->Text().toStdString(), "written in the memo")
        << "the hidden page's older text took the memo's place";
}
TEST_F(WriteMailEditor, ClearBackgroundTakesThePictureOffThePage)
{
    const std::string picture = files->File("ground.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(qRgb(0, 200, 0));
    image.save(QString::fromStdString(picture), "PNG");
    Write("<p>abc</p>", 0, 0);
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        dialog.FileName = QString::fromStdString(picture);
        return true;
    };
    ChooseSubmenu("插入", "背景图片", "插入背景图片");
    ASSERT_EQ(window->BgFile(), QString::fromStdString(picture));
    ASSERT_TRUE(kvtest::WaitFor([] { return !window->KvHtmlEditor1->GetBackground().isEmpty(); }));
    ChooseSubmenu("插入", "背景图片", "清空背景");
    EXPECT_TRUE(window->BgFile().isEmpty());
    EXPECT_TRUE(kvtest::WaitFor([] { return window->KvHtmlEditor1->GetBackground().isEmpty(); }))
        << Html().toStdString();
}

TEST_F(WriteMailEditor, ClearBackgroundMusicStopsItAndTheMailGoesWithout)
{
    const std::string music = kvtest::SourceDir() + "/tests/platform/media/data/tone.mid";
    TOpenDialog::Answer = [&](TOpenDialog& dialog) {
        dialog.FileName = QString::fromStdString(music);
        return true;
    };
    ChooseSubmenu("插入", "背景音乐", "插入背景音乐");
    ASSERT_EQ(window->BgMusicFile(), QString::fromStdString(music));
    EXPECT_EQ(window->MusicPlayer->FileName(), QString::fromStdString(music));
    ChooseSubmenu("插入", "背景音乐", "清除背景音乐");
    EXPECT_TRUE(window->BgMusicFile().isEmpty());
    EXPECT_EQ(window->MusicPlayer->Status(), TMusicPlayer::TStatus::Stopped);
    EXPECT_TRUE(window->MusicPlayer->FileName().isEmpty());
}

// The format bar's own buttons, each on "abc" selected in a paragraph.
struct FormatRow {
    const char* name;
    int button;
    const char* html; // a part of the editor's HTML afterwards
};

class WriteMailFormats : public WriteMailEditor, public ::testing::WithParamInterface<FormatRow> {};

TEST_P(WriteMailFormats, TheButtonFormatsTheSelection)
{
    const FormatRow& row = GetParam();
    Write("<p>abc</p>", 0, 3);
    kvtest::ClickToolButton(window->KvToolBar2, row.button);
    EXPECT_TRUE(kvtest::WaitFor([&] { return Html().contains(QString::fromUtf8(row.html), Qt::CaseInsensitive); }))
        << Html().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, WriteMailFormats,
    ::testing::Values(FormatRow{"Bold", 6, "<b>abc</b>"}, FormatRow{"Italic", 7, "<i>abc</i>"},
                      FormatRow{"Underline", 8, "<u>abc</u>"}, FormatRow{"StrikeOut", 9, "<strike>abc</strike>"},
                      FormatRow{"AlignCenter", 16, "text-align: center;"},
                      FormatRow{"AlignRight", 17, "text-align: right;"}, FormatRow{"Numbers", 18, "<ol>"},
                      FormatRow{"Bullets", 19, "<ul>"}, FormatRow{"Indent", 20, "<blockquote"},
                      FormatRow{"HorizontalLine", 22, "<hr"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteMailEditor, OutdentAndAlignLeftUndoWhatTheirButtonsOpposite)
{
    Write("<p>abc</p>", 0, 3);
    kvtest::ClickToolButton(window->KvToolBar2, 20);
    ASSERT_TRUE(HtmlHas("<blockquote")) << Html().toStdString();
    kvtest::ClickToolButton(window->KvToolBar2, 21);
    EXPECT_TRUE(kvtest::WaitFor([] { return !Html().contains("<blockquote"); })) << Html().toStdString();
    kvtest::ClickToolButton(window->KvToolBar2, 17);
    ASSERT_TRUE(HtmlHas("text-align: right;")) << Html().toStdString();
    kvtest::ClickToolButton(window->KvToolBar2, 15);
    EXPECT_TRUE(kvtest::WaitFor([] { return !Html().contains("text-align: right;"); })) << Html().toStdString();
}

}  // namespace
