// The HTML editor over a fake browser: state queries and enabled tests, block formats, the actions and the commands
// they send, tables and HTML replacement, the dialogs, and the document's HTML.
#include <QInputMethodEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvTestWaits.h"
#include "KvHtmlDialogs.h"
#include "KvWebFakes.h"

namespace {

const QStringList kBlockFormats = {"普通", "已编排格式", "地址", "标题 1", "标题 2", "标题 3", "标题 4", "标题 5",
                                   "标题 6", "编号列表", "项目符号列表", "定义术语", "定义"};

class HtmlEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(10, 10, 420, 320));
        editor = new TFakeHtmlEditor(form.get());
        editor->SetParent(form.get());
        editor->SetBounds(0, 0, 300, 200);
        doc().blockFormats = kBlockFormats;
    }
    TFakeWebDocument& doc() { return editor->Doc(); }

    std::unique_ptr<TForm> form;
    TFakeHtmlEditor* editor = nullptr;
};

TEST_F(HtmlEditor, StartsAsDesigned)
{
    EXPECT_EQ(editor->DOCTYPE, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">");
    EXPECT_EQ(editor->Timeout(), 30);
    editor->SetTimeout(0);
    EXPECT_EQ(editor->Timeout(), 30);
    EXPECT_NE(editor->GetEmbeddedWB(), nullptr);
    EXPECT_EQ(editor->GetEmbeddedWB()->ProfileKind(), wpEditor);
    editor->SetShowDetails(true);
    EXPECT_TRUE(editor->ShowDetails());
    EXPECT_TRUE(doc().calls.isEmpty()) << "the tag glyphs are stored only";
}

struct StateCase {
    const char* name;
    QVariant value;
    bool latched;
    bool triLatched;
    bool expected;
};

class BoldState : public HtmlEditor, public ::testing::WithParamInterface<StateCase> {};

TEST_P(BoldState, Decide)
{
    const StateCase& c = GetParam();
    doc().values["bold"] = c.value;
    doc().status[IDM_BOLD] = OLECMDF_SUPPORTED | OLECMDF_ENABLED | (c.latched ? OLECMDF_LATCHED : 0);
    doc().status[IDM_TRISTATEBOLD] = OLECMDF_SUPPORTED | OLECMDF_ENABLED | (c.triLatched ? OLECMDF_LATCHED : 0);
    EXPECT_EQ(editor->IsBold(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(HtmlEditor, BoldState,
                         ::testing::Values(StateCase{"AllBold", true, true, true, true},
                                           StateCase{"MixedLatches", true, true, false, false},
                                           StateCase{"MixedTheOtherWay", false, false, true, false},
                                           StateCase{"NotBold", false, false, false, false},
                                           StateCase{"ValueDisagreesWithTheLatch", true, false, false, false},
                                           StateCase{"LatchDisagreesWithTheValue", false, true, true, false},
                                           StateCase{"ValueNotABoolean", QString("true"), true, true, false}),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST_F(HtmlEditor, ItalicAndUnderlineUseTheirOwnCommands)
{
    doc().values["italic"] = true;
    doc().status[IDM_ITALIC] = doc().status[IDM_TRISTATEITALIC] = OLECMDF_LATCHED;
    EXPECT_TRUE(editor->IsItalic());
    EXPECT_FALSE(editor->IsUnderline());
    doc().values["underline"] = true;
    doc().status[IDM_UNDERLINE] = doc().status[IDM_TRISTATEUNDERLINE] = OLECMDF_LATCHED;
    EXPECT_TRUE(editor->IsUnderline());
}

TEST_F(HtmlEditor, BoldIsNotForHeadingsNorItalicForAddresses)
{
    doc().enabled["bold"] = doc().enabled["italic"] = true;
    const struct {
        const char* format;
        bool bold, italic;
    } rows[] = {{"普通", true, true}, {"标题 1", false, true}, {"标题 6", false, true}, {"地址", true, false},
                {"已编排格式", true, true}, {"编号列表", true, true}};
    for (const auto& row : rows) {
        doc().values["formatblock"] = QString::fromUtf8(row.format);
        EXPECT_EQ(editor->CanBold(), row.bold) << row.format;
        EXPECT_EQ(editor->CanItalic(), row.italic) << row.format;
    }
    doc().enabled["bold"] = false;
    doc().values["formatblock"] = QString::fromUtf8("普通");
    EXPECT_FALSE(editor->CanBold());
    doc().status[IDM_BOLD] = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    EXPECT_TRUE(editor->CanBold(false)) << "by number the command's status decides";
}

TEST_F(HtmlEditor, BlockFormatsAreAskedOnce)
{
    QStringList first, second;
    ASSERT_TRUE(editor->GetBlockFormats(first));
    ASSERT_TRUE(editor->GetBlockFormats(second));
    EXPECT_EQ(first, kBlockFormats);
    EXPECT_EQ(second, kBlockFormats);
    EXPECT_EQ(doc().Count(QString("Exec %1").arg(IDM_GETBLOCKFMTS)), 1);
}

TEST_F(HtmlEditor, BlockFormatsThatFailAreAskedAgain)
{
    doc().blockFormatsFail = true;
    QStringList list;
    EXPECT_FALSE(editor->GetBlockFormats(list));
    doc().blockFormatsFail = false;
    EXPECT_TRUE(editor->GetBlockFormats(list));
    EXPECT_EQ(doc().Count(QString("Exec %1").arg(IDM_GETBLOCKFMTS)), 2);
}

TEST_F(HtmlEditor, JustifyIsNotForHorizontalRules)
{
    doc().status[IDM_JUSTIFYLEFT] = doc().status[IDM_JUSTIFYCENTER] = doc().status[IDM_JUSTIFYRIGHT] =
        OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    EXPECT_TRUE(editor->CanJustifyLeft());
    doc().selectionTag = "HR";
    EXPECT_FALSE(editor->CanJustifyLeft());
    EXPECT_FALSE(editor->CanJustifyCenter());
    EXPECT_FALSE(editor->CanJustifyRight());
}

TEST_F(HtmlEditor, JustifyIsTheFirstAlignmentThatHolds)
{
    EXPECT_EQ(editor->GetJustify(), 0);
    doc().values["justifycenter"] = true;
    doc().values["justifyright"] = true;
    EXPECT_EQ(editor->GetJustify(), 2);
}

TEST_F(HtmlEditor, ValueQueriesTakeOnlyTheirTypes)
{
    doc().values["fontsize"] = 4;
    doc().values["fontname"] = QString("Tahoma");
    EXPECT_EQ(editor->GetFontSize(), 4);
    EXPECT_EQ(editor->GetFontName(), "Tahoma");
    doc().values["fontsize"] = QString("4");
    doc().values["fontname"] = 3;
    doc().values["formatblock"] = 7;
    EXPECT_EQ(editor->GetFontSize(), 0);
    EXPECT_EQ(editor->GetFontName(), "");
    EXPECT_EQ(editor->GetBlockFormat(), "ERROR");
    doc().values["insertorderedlist"] = true;
    EXPECT_TRUE(editor->IsNumberList());
    EXPECT_FALSE(editor->IsBulletList());
    doc().selectionTag = "IMG";
    EXPECT_EQ(editor->GetSelectedTagName(), "img");
    editor->SourceCodePreservation = true;
    EXPECT_EQ(editor->GetSelectedTagName(), "IMG");
}

TEST_F(HtmlEditor, WithoutADocumentNothingHappens)
{
    editor->Fake()->hasDocument = false;
    EXPECT_FALSE(editor->ToggleBold());
    EXPECT_FALSE(editor->IsBold());
    EXPECT_FALSE(editor->CanBold());
    EXPECT_EQ(editor->GetFontSize(), 0);
    EXPECT_EQ(editor->GetHtml(), "BUSY");
    EXPECT_EQ(editor->GetBlockFormat(), "BUSY");
    EXPECT_FALSE(editor->InsertTable(1, 1, ""));
    QStringList list;
    EXPECT_FALSE(editor->GetBlockFormats(list));
}

struct ActionCase {
    const char* name;
    std::function<void(TKvHtmlEditor*)> action;
    const char* call;
};

class EditorActions : public HtmlEditor, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(EditorActions, Send)
{
    doc().enabled["insertunorderedlist"] = doc().enabled["insertorderedlist"] = true;
    GetParam().action(editor);
    EXPECT_TRUE(doc().calls.contains(QString::fromUtf8(GetParam().call))) << doc().calls.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    HtmlEditor, EditorActions,
    ::testing::Values(
        ActionCase{"BoldByName", [](TKvHtmlEditor* e) { e->ToggleBold(); }, "ExecCommand Bold"},
        ActionCase{"BoldByNumber", [](TKvHtmlEditor* e) { e->ToggleBold(false); }, "Exec 52"},
        ActionCase{"ItalicByNumber", [](TKvHtmlEditor* e) { e->ToggleItalic(false); }, "Exec 56"},
        ActionCase{"UnderlineByNumber", [](TKvHtmlEditor* e) { e->ToggleUnderline(false); }, "Exec 63"},
        ActionCase{"StrikeThroughByNumber", [](TKvHtmlEditor* e) { e->ToggleStrikeThrough(false); }, "Exec 91"},
        ActionCase{"BulletList", [](TKvHtmlEditor* e) { e->ToggleBulletList(); }, "ExecCommand InsertUnorderedList"},
        ActionCase{"NumberList", [](TKvHtmlEditor* e) { e->ToggleNumberList(); }, "ExecCommand InsertOrderedList"},
        ActionCase{"Indent", [](TKvHtmlEditor* e) { e->Indent(); }, "ExecCommand Indent"},
        ActionCase{"JustifyRight", [](TKvHtmlEditor* e) { e->SetJustify(3); }, "ExecCommand JustifyRight"},
        ActionCase{"FontName", [](TKvHtmlEditor* e) { e->SetFontName("黑体"); }, "ExecCommand FontName 黑体"},
        ActionCase{"FontSize", [](TKvHtmlEditor* e) { e->SetFontSize(5); }, "ExecCommand FontSize 5"},
        ActionCase{"ForeColour", [](TKvHtmlEditor* e) { e->SetForeColor(clBlue); }, "ExecCommand ForeColor 16711680"},
        ActionCase{"NoForeColour", [](TKvHtmlEditor* e) { e->SetForeColor(clNone); }, "ExecCommand ForeColor"},
        ActionCase{"PageColour", [](TKvHtmlEditor* e) { e->SetPageColor(RGB(1, 2, 255)); }, "SetBgColor #0102FF"},
        ActionCase{"Background", [](TKvHtmlEditor* e) { e->SetBackground("/p/b.png"); },
                   "SetBodyAttribute background /p/b.png"},
        ActionCase{"HorizontalLine", [](TKvHtmlEditor* e) { e->InsertHorizontalLine("03-07_09:05:02:007"); },
                   "Exec 2150 03-07_09:05:02:007"},
        ActionCase{"Undo", [](TKvHtmlEditor* e) { e->Undo(); }, "Exec 43"},
        ActionCase{"Redo", [](TKvHtmlEditor* e) { e->Redo(); }, "Exec 29"},
        ActionCase{"WriteHtml", [](TKvHtmlEditor* e) { e->WriteHtml("<p>x</p>"); }, "Write <p>x</p>"},
        ActionCase{"PasteHtml", [](TKvHtmlEditor* e) { e->PasteHtml("<b>x</b>"); }, "PasteHtml <b>x</b>"}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

TEST_F(HtmlEditor, BackgroundIsSetOnlyWhenItDiffers)
{
    doc().bodyAttributes["background"] = "/p/b.png";
    EXPECT_TRUE(editor->SetBackground("/p/b.png"));
    EXPECT_TRUE(doc().calls.isEmpty());
    EXPECT_EQ(editor->GetBackground(), "/p/b.png");
}

TEST_F(HtmlEditor, BlockFormatWithBreaksOnReturn)
{
    doc().enabled["formatblock"] = true;
    doc().values["formatblock"] = QString::fromUtf8("标题 1");
    editor->UseBrOnCarriageReturn = true;
    editor->SetBlockFormat(QString::fromUtf8("标题 1"));
    EXPECT_TRUE(doc().calls.isEmpty()) << "the current format again does nothing";
    doc().selectionHtml = "<h1>x</h1>";
    editor->SetBlockFormat(QString::fromUtf8("普通"));
    EXPECT_TRUE(doc().calls.contains(QString::fromUtf8("ExecCommand FormatBlock 普通")));
    EXPECT_TRUE(doc().calls.filter("PasteHtml").isEmpty()) << "a heading is not wrapped in a paragraph";
    doc().values["formatblock"] = QString::fromUtf8("普通");
    doc().calls.clear();
    doc().selectionHtml = "x";
    editor->SetBlockFormat(QString::fromUtf8("地址"));
    EXPECT_EQ(doc().calls.first(), "PasteHtml <P>x</P>");
}

TEST_F(HtmlEditor, TableGoesInPlaceOfTheSelection)
{
    editor->TableAttrs().CellPadding = 0;
    ASSERT_TRUE(editor->InsertTable(1, 1, "T"));
    ASSERT_EQ(doc().calls.size(), 1);
    EXPECT_TRUE(doc().calls.first().startsWith("PasteHtml <TABLE style="));
    EXPECT_TRUE(doc().calls.first().contains("<CAPTION>T</CAPTION>"));
}

TEST_F(HtmlEditor, ReplacingASelectionWithTheSameHtmlTouchesNothing)
{
    doc().selectionType = "Text";
    doc().selectionHtml = "<b>x</b>";
    EXPECT_TRUE(editor->ReplaceSelectionHtml("<b>x</b>"));
    EXPECT_TRUE(doc().calls.isEmpty());
    doc().selectionType = "Control";
    doc().controlHtml = "<img src=\"a\">";
    EXPECT_TRUE(editor->ReplaceSelectionHtml("<img src=\"b\">"));
    EXPECT_EQ(doc().calls, QStringList{"SetControlOuterHtml <img src=\"b\">"});
}

TEST_F(HtmlEditor, ABaseFontMovesIntoTheHeadAndTheDocumentIsRewritten)
{
    doc().elementCounts["basefont"] = 1;
    doc().elementCounts["head"] = 1;
    doc().documentHtml = "<html><head></head><body><p>x</p></body></html>";
    EXPECT_TRUE(editor->ReplaceSelectionHtml("<i>y</i>"));
    ASSERT_EQ(doc().calls.size(), 3);
    EXPECT_EQ(doc().calls[0], "PasteHtml <i>y</i>");
    EXPECT_EQ(doc().calls[1], "MoveElementIntoHead basefont");
    EXPECT_TRUE(doc().calls[2].startsWith("Write <html>\r\n  <head></head>"));
}

// A document that cannot be written out is not written over by the writer's placeholder: one unreadable from the
// start is not touched, one whose page stops answering after the paste keeps what it has.
TEST_F(HtmlEditor, ADocumentThatCannotBeWrittenOutIsNotRewrittenWithThePlaceholder)
{
    const struct {
        const char* name;
        int reads;
        QStringList calls;
    } rows[] = {{"unreadable", 0, {}},
                {"gone after the paste", 1, {"PasteHtml <i>y</i>", "MoveElementIntoHead basefont"}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        doc().calls.clear();
        doc().elementCounts["basefont"] = 1;
        doc().elementCounts["head"] = 1;
        doc().documentHtmlReads = row.reads;
        EXPECT_FALSE(editor->ReplaceSelectionHtml("<i>y</i>"));
        EXPECT_EQ(doc().calls, row.calls);
    }
}

TEST_F(HtmlEditor, HtmlIsTheSerialisedDocument)
{
    doc().documentHtml = "<html><head><title>t</title></head><body><p>x</p></body></html>";
    EXPECT_EQ(editor->GetHtml(), "<html>\r\n  <head>\r\n    <title>t</title>\r\n  </head>\r\n  <body>\r\n    "
                                 "<p>x</p>\r\n  </body>\r\n</html>");
}

TEST_F(HtmlEditor, DisplayChangesReachTheWindowAndTheirFailuresStayThere)
{
    int changes = 0;
    editor->OnDisplayChanged = [&](TObject* sender) {
        EXPECT_EQ(sender, editor);
        ++changes;
        throw std::runtime_error("tool bar");
    };
    editor->Browser()->OnUpdateUI(editor->Browser());
    EXPECT_EQ(changes, 1);
}

// ---- the dialogs, driven by the keyboard and the mouse while they are modal

// Types into an edit of a dialog through the dialog's window, after a key that moves the caret.
void Type(TCustomForm* dialog, TWinControl* edit, const char* text, Qt::Key first = Qt::Key_unknown)
{
    edit->SetFocus();
    ASSERT_TRUE(kvtest::WaitFor([edit] { return edit->Focused(); }));
    QWindow* window = kvtest::WindowOf(dialog);
    if (first != Qt::Key_unknown)
        QTest::keyClick(window, first);
    for (const char* c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// Runs Step once the dialog of that class is up and showing.
template <class Dialog>
void WhenShown(std::function<void(Dialog*)> step)
{
    QTimer::singleShot(0, [step] {
        Dialog* dialog = nullptr;
        ASSERT_TRUE(kvtest::WaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if ((dialog = dynamic_cast<Dialog*>(w)) && w->isVisible())
                    return true;
            return false;
        }));
        (void)QTest::qWaitForWindowExposed(dialog, kvtest::WaitLimitMs());
        // A check of Step that fails ends the dialog's modal run, so the test goes on to its end.
        kvtest::EndModalOnFatalFailure guard(dialog);
        step(dialog);
    });
}

TEST_F(HtmlEditor, LinkDialogMakesALinkOfTheSelection)
{
    WhenShown<TFrmHtmlLink>([](TFrmHtmlLink* dialog) {
        EXPECT_EQ(dialog->EdtUrl->Text(), "http://");
        Type(dialog, dialog->EdtUrl, "a.cn/x", Qt::Key_End);
        kvtest::RenderToPng(dialog, "html-link-dialog");
        kvtest::MouseClick(dialog->BtnOk, TPoint(10, 10));
    });
    EXPECT_TRUE(editor->ShowHyperlinkDialog());
    EXPECT_EQ(doc().calls, QStringList{"ExecCommand CreateLink http://a.cn/x"});
}

TEST_F(HtmlEditor, LinkDialogCancelledChangesNothing)
{
    WhenShown<TFrmHtmlLink>([](TFrmHtmlLink* dialog) { kvtest::MouseClick(dialog->BtnCancel, TPoint(10, 10)); });
    EXPECT_TRUE(editor->ShowHyperlinkDialog());
    EXPECT_TRUE(doc().calls.isEmpty());
}

TEST_F(HtmlEditor, PictureDialogInsertsThePictureWithItsText)
{
    WhenShown<TFrmHtmlPicture>([](TFrmHtmlPicture* dialog) {
        Type(dialog, dialog->EdtSource, "/p/a\"b.png");
        // Chinese arrives from the input method as committed text.
        dialog->EdtAlt->SetFocus();
        QInputMethodEvent typed;
        typed.setCommitString(QString::fromUtf8("图"));
        QCoreApplication::sendEvent(dialog->EdtAlt->EditorWidget(), &typed);
        const QImage shot = kvtest::RenderToPng(dialog, "html-picture-dialog");
        EXPECT_FALSE(shot.isNull());
        kvtest::MouseClick(dialog->BtnOk, TPoint(10, 10));
    });
    EXPECT_TRUE(editor->ShowImageDialog());
    EXPECT_EQ(doc().calls, QStringList{QString::fromUtf8("ExecCommand InsertHTML <img src=\"/p/a&quot;b.png\" alt=\"图\">")});
}

TEST_F(HtmlEditor, FindDialogFindsUntilClosedAndSaysWhenNothingIsFound)
{
    doc().findAnswer = false;
    QString status;
    WhenShown<TFrmHtmlFind>([&](TFrmHtmlFind* dialog) {
        Type(dialog, dialog->EdtText, "abc");
        kvtest::MouseClick(dialog->ChkMatchCase, TPoint(5, 8));
        kvtest::MouseClick(dialog->BtnFindNext, TPoint(10, 10));
        status = dialog->LblStatus->Caption();
        kvtest::RenderToPng(dialog, "html-find-dialog");
        kvtest::MouseClick(dialog->BtnCancel, TPoint(10, 10));
    });
    EXPECT_TRUE(editor->ShowFindDialog());
    EXPECT_EQ(doc().calls, QStringList{"Find abc 1 0 0"});
    EXPECT_EQ(status, QString::fromUtf8("找不到“abc”。"));
}

// Ends a dialog the keys left open, so that a case fails instead of waiting for ever.
void EndIfStillOpen(TCustomForm* dialog)
{
    if (dialog->ModalResult() == mrNone)
        dialog->SetModalResult(mrCancel);
}

// Enter chooses a dialog's default button, Esc its cancel button, from the edits the user types in.
TEST_F(HtmlEditor, EnterInTheLinkDialogMakesTheLinkAndEscCancels)
{
    bool closedByEsc = false;
    WhenShown<TFrmHtmlLink>([](TFrmHtmlLink* dialog) {
        Type(dialog, dialog->EdtUrl, "a.cn", Qt::Key_End);
        QTest::keyClick(kvtest::WindowOf(dialog), Qt::Key_Return);
        EndIfStillOpen(dialog);
    });
    EXPECT_TRUE(editor->ShowHyperlinkDialog());
    EXPECT_EQ(doc().calls, QStringList{"ExecCommand CreateLink http://a.cn"});
    doc().calls.clear();
    WhenShown<TFrmHtmlLink>([&closedByEsc](TFrmHtmlLink* dialog) {
        Type(dialog, dialog->EdtUrl, "b.cn", Qt::Key_End);
        QTest::keyClick(kvtest::WindowOf(dialog), Qt::Key_Escape);
        closedByEsc = dialog->ModalResult() == mrCancel;
        EndIfStillOpen(dialog);
    });
    EXPECT_TRUE(editor->ShowHyperlinkDialog());
    EXPECT_TRUE(doc().calls.isEmpty());
    EXPECT_TRUE(closedByEsc);
}

TEST_F(HtmlEditor, EnterInThePictureDialogInsertsAndEscCancels)
{
    bool closedByEsc = false;
    WhenShown<TFrmHtmlPicture>([&closedByEsc](TFrmHtmlPicture* dialog) {
        Type(dialog, dialog->EdtSource, "/p/a.png");
        QTest::keyClick(kvtest::WindowOf(dialog), Qt::Key_Escape);
        closedByEsc = dialog->ModalResult() == mrCancel;
        EndIfStillOpen(dialog);
    });
    EXPECT_TRUE(editor->ShowImageDialog());
    EXPECT_TRUE(doc().calls.isEmpty());
    EXPECT_TRUE(closedByEsc);
    WhenShown<TFrmHtmlPicture>([](TFrmHtmlPicture* dialog) {
        Type(dialog, dialog->EdtSource, "/p/a.png");
        Type(dialog, dialog->EdtAlt, "x");
        QTest::keyClick(kvtest::WindowOf(dialog), Qt::Key_Return);
        EndIfStillOpen(dialog);
    });
    EXPECT_TRUE(editor->ShowImageDialog());
    EXPECT_EQ(doc().calls, QStringList{"ExecCommand InsertHTML <img src=\"/p/a.png\" alt=\"x\">"});
}

TEST_F(HtmlEditor, EnterInTheFindDialogFindsTheNextAndEscCloses)
{
    doc().findAnswer = true;
    bool stillOpen = false, closedByEsc = false;
    WhenShown<TFrmHtmlFind>([&](TFrmHtmlFind* dialog) {
        Type(dialog, dialog->EdtText, "abc");
        QTest::keyClick(kvtest::WindowOf(dialog), Qt::Key_Return);
        QTest::keyClick(kvtest::WindowOf(dialog), Qt::Key_Return);
        stillOpen = dialog->isVisible();
        QTest::keyClick(kvtest::WindowOf(dialog), Qt::Key_Escape);
        closedByEsc = dialog->ModalResult() == mrCancel;
        EndIfStillOpen(dialog);
    });
    EXPECT_TRUE(editor->ShowFindDialog());
    EXPECT_EQ(doc().calls, (QStringList{"Find abc 0 0 0", "Find abc 0 0 0"}));
    EXPECT_TRUE(stillOpen) << "the find dialog stays for the next";
    EXPECT_TRUE(closedByEsc);
}

// Alt and the underlined letter of a button choose it, as Enter and Esc do.
TEST_F(HtmlEditor, AnAcceleratorOfAButtonChoosesIt)
{
    WhenShown<TFrmHtmlLink>([](TFrmHtmlLink* dialog) {
        dialog->BtnCancel->SetCaption(QStringLiteral("取消(&C)"));
        Type(dialog, dialog->EdtUrl, "c.cn", Qt::Key_End);
        QTest::keyClick(kvtest::WindowOf(dialog), Qt::Key_C, Qt::AltModifier);
        EndIfStillOpen(dialog);
    });
    EXPECT_TRUE(editor->ShowHyperlinkDialog());
    EXPECT_TRUE(doc().calls.isEmpty());
}

} // namespace
