// The insert-table dialog driven by real clicks and keys over an editor on a fake browser: its defaults, the
// alignment codes, the limits of rows and columns, the table the editor inserts, and Cancel.
#include "KvMailDialogsTest.h"

#include "KvCheckBox.h"
#include "KvFrmInsertTable.h"
#include "KvRadioButton.h"
#include "KvSkinCombobox.h"
#include "KvWebFakes.h"

using namespace kvmailtest;

namespace {

class InsertTableDialog : public MailDialogs {
protected:
    void SetUp() override
    {
        MailDialogs::SetUp();
        window = Create<TForm>(nullptr);
        window->SetBounds(40, 40, 500, 400);
        editor = new TFakeHtmlEditor(window);
        editor->SetParent(window);
        editor->SetBounds(0, 0, 480, 360);
        window->Show();
    }
    void TearDown() override
    {
        delete window;
        MailDialogs::TearDown();
    }
    TFakeWebDocument& doc() { return editor->Doc(); }
    QStringList Pasted() const
    {
        QStringList pasted;
        for (const QString& call : editor->Doc().calls)
            if (call.startsWith("PasteHtml "))
                pasted << call.mid(10);
        return pasted;
    }
    // The window's table button, for a mail's body.
    bool Insert() { return InsertTableByDialog(window, editor, QStringLiteral("邮件正文")); }
    bool RunDialog(const std::function<void(TFrmTableProp*)>& act)
    {
        script.On<TFrmTableProp>(act);
        return script.Run<bool>([this] { return Insert(); });
    }

    TForm* window = nullptr;
    TFakeHtmlEditor* editor = nullptr;
};

TEST_F(InsertTableDialog, StartsWithItsDefaults)
{
    RunDialog([](TFrmTableProp* d) {
        EXPECT_EQ(d->Caption(), "表格属性");
        EXPECT_EQ(d->Height(), 318 + 34 - 30);
        EXPECT_EQ(d->EditCaption->Text(), "");
        EXPECT_EQ(d->EditRows->Text(), "2");
        EXPECT_EQ(d->EditCols->Text(), "5");
        EXPECT_EQ(d->EditBorderWidth->Text(), "1");
        EXPECT_EQ(d->EditTableWidth->Text(), "75");
        EXPECT_TRUE(d->CheckBoxTableWidthPercent->Checked());
        EXPECT_EQ(d->CmbBorderColor->Text(), "黑色");
        EXPECT_EQ(d->CmbBorderColor->ColorValue(), clBlack);
        EXPECT_EQ(d->CmbBgColor->Text(), "白色");
        EXPECT_EQ(d->CmbBgColor->ColorValue(), clWhite);
        EXPECT_TRUE(d->HRadioBtnDef->Checked());
        EXPECT_TRUE(d->VRadioBtnDef->Checked());
        EXPECT_EQ(d->HAlign, 0);
        EXPECT_EQ(d->VAlign, 0);
        EXPECT_NE(d->Editor, nullptr);
        kvtest::RenderToPng(d, "insert-table-dialog");
        Click(d->BtnCancle);
    });
}

TEST_F(InsertTableDialog, DefaultsAndOkInsertTwoRowsOfFiveCells)
{
    EXPECT_TRUE(RunDialog([](TFrmTableProp* d) { Click(d->BtnOk); }));
    ASSERT_EQ(Pasted().size(), 1);
    const QString html = Pasted().first();
    EXPECT_TRUE(html.startsWith("<TABLE style=\"BORDER-RIGHT: medium none;")) << html.toStdString();
    EXPECT_TRUE(html.contains(
        "border=1 cellSpacing=0 cellPadding=2 width=75% bgcolor=\"#FFFFFF\" bordercolor=\"#000000\">"))
        << html.toStdString();
    EXPECT_EQ(html.count("<TR>"), 2);
    EXPECT_EQ(html.count("<TD "), 10);
    EXPECT_FALSE(html.contains("<CAPTION>"));
    EXPECT_FALSE(html.contains("Align=")) << "the editor's default alignment";
    EXPECT_EQ(editor->TableCellAttrs().Align, haDefault);
    EXPECT_EQ(editor->TableCellAttrs().VAlign, haVDefault);
}

TEST_F(InsertTableDialog, EachAlignmentRadioGivesItsCode)
{
    struct Row {
        const char* name;
        TKvRadioButton* TFrmTableProp::*radio;
        bool horizontal;
        int code;
        const char* attribute;
    };
    const Row rows[] = {
        {"左对齐", &TFrmTableProp::HRadioBtnLeft, true, 1, " Align=\"left\""},
        {"居中对齐", &TFrmTableProp::HRadioBtnCenter, true, 3, " Align=\"center\""},
        {"右对齐", &TFrmTableProp::KvRadioButton4, true, 2, " Align=\"right\""},
        {"顶部对齐", &TFrmTableProp::VRadioBtnTop, false, 1, " VAlign=\"top\""},
        {"垂直居中对齐", &TFrmTableProp::VRadioBtnCenter, false, 2, " VAlign=\"middle\""},
        {"底部对齐", &TFrmTableProp::KvRadioButton8, false, 3, " VAlign=\"bottom\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        doc().calls.clear();
        kvtest::ModalScript rowScript;
        int h = -1, v = -1;
        rowScript.On<TFrmTableProp>([&](TFrmTableProp* d) {
            Click(d->*row.radio);
            EXPECT_TRUE((d->*row.radio)->Checked());
            EXPECT_TRUE(row.horizontal ? d->VRadioBtnDef->Checked() : d->HRadioBtnDef->Checked())
                << "the other group keeps its choice";
            Click(d->BtnOk);
            h = d->HAlign;
            v = d->VAlign;
        });
        ASSERT_TRUE(rowScript.Run<bool>([this] { return Insert(); }));
        EXPECT_EQ(row.horizontal ? h : v, row.code);
        EXPECT_EQ(row.horizontal ? v : h, 0);
        ASSERT_EQ(Pasted().size(), 1);
        EXPECT_TRUE(Pasted().first().contains(row.attribute)) << Pasted().first().toStdString();
    }
}

TEST_F(InsertTableDialog, TypedValuesReachTheTable)
{
    EXPECT_TRUE(RunDialog([](TFrmTableProp* d) {
        TypeInto(d->EditCaption, "季度");
        TypeInto(d->EditRows, "3");
        TypeInto(d->EditCols, "2");
        TypeInto(d->EditBorderWidth, "2");
        TypeInto(d->EditTableWidth, "400");
        Click(d->CheckBoxTableWidthPercent);
        TypeInto(d->EditBackground, "back.png");
        TypeInto(d->EditCellBackground, "cell.png");
        Click(d->BtnOk);
    }));
    ASSERT_EQ(Pasted().size(), 1);
    const QString html = Pasted().first();
    EXPECT_TRUE(html.contains("border=2 cellSpacing=0 cellPadding=2 width=400 ")) << html.toStdString();
    EXPECT_TRUE(html.contains("<CAPTION>季度</CAPTION>"));
    EXPECT_EQ(html.count("<TR>"), 3);
    EXPECT_EQ(html.count("<TD "), 6);
    EXPECT_EQ(editor->TableAttrs().Background, "back.png");
    EXPECT_EQ(editor->TableCellAttrs().Background, "cell.png");
}

TEST_F(InsertTableDialog, RowsAndColumnsStayWithinOneHundred)
{
    EXPECT_TRUE(RunDialog([](TFrmTableProp* d) {
        TypeInto(d->EditRows, "5000");
        TypeInto(d->EditCols, "101");
        EXPECT_EQ(d->EditRows->Text(), "100");
        EXPECT_EQ(d->EditCols->Text(), "100");
        TypeInto(d->EditBorderWidth, "300");
        EXPECT_EQ(d->EditBorderWidth->Text(), "255");
        Click(d->BtnOk);
    }));
    ASSERT_EQ(Pasted().size(), 1);
    EXPECT_EQ(Pasted().first().count("<TR>"), 100);
    EXPECT_EQ(Pasted().first().count("<TD "), 100 * 100);
    EXPECT_EQ(editor->TableAttrs().BorderSize, 255);
}

TEST_F(InsertTableDialog, CancelInsertsNothing)
{
    EXPECT_FALSE(RunDialog([](TFrmTableProp* d) {
        Click(d->KvRadioButton4);
        Click(d->BtnCancle);
    }));
    EXPECT_TRUE(Pasted().isEmpty());
    EXPECT_EQ(editor->TableCellAttrs().Align, haDefault);
}

// An editor whose page is not there yet, or cannot be written out: the error box says so before the dialog would ask
// for a table, and nothing goes into the page.
TEST_F(InsertTableDialog, APageThatCannotBeReadTakesNoTableAndSaysSo)
{
    const struct {
        const char* name;
        bool hasDocument;
        const char* told;
    } rows[] = {{"not there", false, "编辑器中的邮件正文尚未载入完成，表格未插入。"},
                {"unreadable", true, "无法读取编辑器中的邮件正文，表格未插入。"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor->Fake()->hasDocument = row.hasDocument;
        doc().documentHtmlReads = 0;
        doc().elementCounts["basefont"] = 1;
        doc().elementCounts["head"] = 1;
        doc().calls.clear();
        kvtest::ModalScript refusal;
        PressOk(refusal);
        EXPECT_FALSE(refusal.Run<bool>([this] { return Insert(); }));
        EXPECT_EQ(refusal.boxCaptions, std::vector<QString>{"错误"});
        EXPECT_EQ(refusal.boxTexts, std::vector<QString>{QString::fromUtf8(row.told)});
        EXPECT_EQ(doc().calls, QStringList{});
    }
}

// A page that can be read but takes no table (its script fails to paste it): the error box says that the table was
// not inserted, after the dialog asked for it.
TEST_F(InsertTableDialog, APageThatTakesNoTableSaysSo)
{
    doc().pasteFails = true;
    kvtest::ModalScript script;
    script.On<TFrmTableProp>([](TFrmTableProp* d) { Click(d->BtnOk); }).Box(mbOK);
    EXPECT_FALSE(script.Run<bool>([this] { return Insert(); }));
    EXPECT_EQ(script.boxCaptions, std::vector<QString>{"错误"});
    EXPECT_EQ(script.boxTexts, std::vector<QString>{QString::fromUtf8("编辑器中的邮件正文没有接受插入的表格，表格未插入。")});
    EXPECT_TRUE(Pasted().isEmpty());
}

} // namespace
