// The file dialogs: the class library's filters in the chooser's form, each pattern list shown once, and Qt's
// own dialog texts in Chinese once the program has loaded Qt's translation.
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "Dialogs.h"

namespace {

struct FilterCase {
    const char* name;
    const char* filter;
    QStringList expected;
};

const FilterCase kFilterCases[] = {
    {"DescriptionShowingItsPatternKeepsItOnce", "文本文件(*.txt)|*.txt", {"文本文件(*.txt)"}},
    {"DescriptionWithoutPatternsGetsThem", "富文本文件|*.mht", {"富文本文件 (*.mht)"}},
    {"SemicolonsBecomeBlanksInsideTheShownList", "所有图片 (*.jpg;*.png)|*.jpg;*.png", {"所有图片 (*.jpg *.png)"}},
    {"PatternAsDescriptionShownAlone", "*.eml|*.eml|所有文件(*.*)|*.*", {"*.eml", "所有文件(*.*)"}},
    {"ShownListThatDiffersIsKept", "草稿(*.mbk)|*.bak", {"草稿(*.mbk) (*.bak)"}},
    {"EveryPairOneEntry", "mp3文件|*.mp3|mid文件|*.mid", {"mp3文件 (*.mp3)", "mid文件 (*.mid)"}},
    {"OddTrailingPartIgnored", "所有文件(*.*)|*.*|孤", {"所有文件(*.*)"}},
};

class FileDialogFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FileDialogFilter, GivesEachPatternListOnce)
{
    EXPECT_EQ(FileDialogFilters(QString::fromUtf8(GetParam().filter)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileDialogFilter, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Qt's widget-drawn file chooser, built the way the program's dialogs open it.
TEST(QtTranslation, FileChooserSpeaksChinese)
{
    QTranslator* translator = InstallQtTranslation();
    ASSERT_NE(translator, nullptr) << "qtbase_zh_CN missing: install qt6-translations-l10n";
    QFileDialog dialog(nullptr, QStringLiteral("保存"), QString(), QStringLiteral("文本文件(*.txt)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    const QString save = buttons->button(QDialogButtonBox::Save)->text();
    const QString cancel = buttons->button(QDialogButtonBox::Cancel)->text();
    EXPECT_TRUE(save.contains(QString::fromUtf8("保存"))) << save.toStdString();
    EXPECT_TRUE(cancel.contains(QString::fromUtf8("取消"))) << cancel.toStdString();
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->text().isEmpty()) labels << label->text();
    EXPECT_TRUE(labels.join(QLatin1Char('|')).contains(QString::fromUtf8("文件"))) << labels.join('|').toStdString();
    dialog.resize(640, 420);
    kvtest::RenderToPng(&dialog, "qt-file-dialog-chinese");
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

}  // namespace
