// The file dialogs: the class library's filters in the chooser's form, each pattern list shown once, Qt's own
// dialog texts in Chinese once the program has loaded Qt's translation, and the chooser's list of files in the
// program's Chinese locale with whole values.
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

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

// ---- the chooser's list, opened as the program opens it

bool HasChinese(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff) return true;
    return false;
}

bool HasLatinLetter(const QString& text)
{
    for (QChar c : text)
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return true;
    return false;
}

// The program's start-up for Qt's own dialogs (its Chinese texts and locale), and a folder that holds a folder, a
// small picture and a larger file; both undone at the end. The chooser remembers its columns in the user's Qt
// settings: here they start empty, as a new user's do.
class FileChooserList : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settings_.Path()));
        translator_ = InstallQtTranslation();
        ASSERT_NE(translator_, nullptr) << "qtbase_zh_CN missing: install qt6-translations-l10n";
        UseChineseLocale();
        ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("客户资料")));
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(Folder() + "/logo.png"));
        kvtest::WriteFile(folder_.File("KvUseData.DB"), std::string(1234567, 'x'));
    }
    void TearDown() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        QLocale::setDefault(savedLocale_);
        if (translator_) QCoreApplication::removeTranslator(translator_);
        delete translator_;
    }
    QString Folder() const { return QString::fromStdString(folder_.Path()); }

    // Runs the save dialog as the program does and, once it lists the folder's three entries with their details,
    // hands its list to `check`; the dialog is cancelled afterwards (also when a check fails).
    void InspectList(const std::function<void(QFileDialog*, QTreeView*)>& check)
    {
        bool inspected = false;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                if (waited.elapsed() > kvtest::WaitLimitMs()) {
                    poll.stop();
                    ADD_FAILURE() << "the file dialog did not come";
                    kvtest::EndModal(QApplication::activeModalWidget());
                }
                return;
            }
            poll.stop();
            kvtest::EndModalOnFatalFailure guard(dialog);
            const auto cancel = qScopeGuard([dialog] { kvtest::EndModal(dialog); });
            auto* list = dialog->findChild<QTreeView*>();
            ASSERT_NE(list, nullptr);
            // The detail view, as a user would pick it when the chooser remembered the other one.
            dialog->setViewMode(QFileDialog::Detail);
            ASSERT_TRUE(kvtest::RunLoopUntil([list] { return Listed(list); }))
                << "the folder's entries and their details did not come";
            check(dialog, list);
            inspected = true;
        });
        poll.start();
        TSaveDialog save(nullptr);
        save.FileName = Folder();
        EXPECT_FALSE(save.Execute());
        EXPECT_TRUE(inspected);
    }

    // The row of a name in the list's folder.
    static QModelIndex Row(QTreeView* list, const QString& name)
    {
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, list->rootIndex());
            if (index.data().toString() == name) return index;
        }
        return {};
    }

private:
    // Three entries, each with its date, the files with their sizes, laid out.
    static bool Listed(QTreeView* list)
    {
        const QAbstractItemModel* model = list->model();
        if (model->rowCount(list->rootIndex()) != 3) return false;
        for (int row = 0; row < 3; ++row)
            if (model->index(row, 3, list->rootIndex()).data().toString().isEmpty() ||
                model->index(row, 2, list->rootIndex()).data().toString().isEmpty())
                return false;
        return list->isVisible() && list->viewport()->width() > 0;
    }

    kvtest::TempDir settings_;
    kvtest::TempDir folder_;
    QTranslator* translator_ = nullptr;
    QLocale savedLocale_;
};

TEST_F(FileChooserList, SizesTypesAndDatesAreChineseAndWhole)
{
    InspectList([this](QFileDialog* dialog, QTreeView* list) {
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        struct Entry {
            QString name;
            bool folder;
        };
        const Entry entries[] = {{QStringLiteral("客户资料"), true},
                                 {QStringLiteral("logo.png"), false},
                                 {QStringLiteral("KvUseData.DB"), false}};
        for (const Entry& entry : entries) {
            const QModelIndex name = Row(list, entry.name);
            ASSERT_TRUE(name.isValid()) << entry.name.toStdString();
            const QFileInfo info(Folder() + '/' + entry.name);
            const QString size = name.siblingAtColumn(1).data().toString();
            const QString type = name.siblingAtColumn(2).data().toString();
            const QString date = name.siblingAtColumn(3).data().toString();
            SCOPED_TRACE(QStringLiteral("%1: [%2] [%3] [%4]").arg(entry.name, size, type, date).toStdString());
            EXPECT_EQ(size.toStdString(), entry.folder ? "" : chinese.formattedDataSize(info.size()).toStdString());
            EXPECT_TRUE(HasChinese(type));
            EXPECT_EQ(date.toStdString(), chinese.toString(info.lastModified(), QLocale::ShortFormat).toStdString());
            EXPECT_FALSE(HasLatinLetter(date));
        }
        EXPECT_EQ(Row(list, QStringLiteral("客户资料")).siblingAtColumn(2).data().toString().toStdString(), "文件夹");
        const QString pictureSize = Row(list, QStringLiteral("logo.png")).siblingAtColumn(1).data().toString();
        EXPECT_TRUE(pictureSize.endsWith(QStringLiteral(" 字节"))) << pictureSize.toStdString();

        // Each value fits its column (as the item view lays out a text: a margin each side), and the columns lie
        // inside the list at the dialog's own size.
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        const QFontMetrics metrics(list->font());
        QHeaderView* header = list->header();
        for (int column = 1; column <= 3; ++column) {
            int needed = 0;
            for (const Entry& entry : entries)
                needed = std::max(needed, metrics.horizontalAdvance(
                                              Row(list, entry.name).siblingAtColumn(column).data().toString()));
            EXPECT_GE(header->sectionSize(column), needed + 2 * margin)
                << "column " << column << " (" << header->model()->headerData(column, Qt::Horizontal).toString().toStdString()
                << ")";
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), list->viewport()->width())
                << "column " << column;
        }
        kvtest::RenderToPng(dialog, "file-chooser-list-chinese");
    });
}

}  // namespace
