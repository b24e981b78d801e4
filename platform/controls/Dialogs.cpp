#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QTranslator>
#include <QTreeView>
#include <QWidget>

#include "Forms.h"

std::function<bool(TOpenDialog& dialog)> TOpenDialog::Answer;

namespace {
// The description without the patterns it already shows at its end ("所有图片 (*.jpg;*.png)" -> "所有图片 "), so
// the chooser's "(patterns)" is given once; empty when it shows none.
QString LeadBeforePatterns(const QString& description, const QStringList& patterns)
{
    if (!description.endsWith(QLatin1Char(')'))) return {};
    const qsizetype open = description.lastIndexOf(QLatin1Char('('));
    if (open <= 0) return {};
    QString shown = description.mid(open + 1, description.size() - open - 2);
    shown.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (shown.split(QLatin1Char(' '), Qt::SkipEmptyParts) != patterns) return {};
    return description.left(open);
}
// The chooser's list as the program shows it. Qt's file model writes sizes and dates in the system's locale and
// leaves the folder type untranslated; here they come in the program's locale (QLocale()).
class FileListTexts : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    enum Column { Name, Size, Type, Date };

    QVariant data(const QModelIndex& index, int role) const override
    {
        const QVariant shown = QIdentityProxyModel::data(index, role);
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return shown;
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case Size: return files->isDir(source) ? shown : QLocale().formattedDataSize(files->size(source));
        case Type: return files->isDir(source) ? QStringLiteral("文件夹") : shown;
        case Date: return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default: return shown;
        }
    }
};

// Size, type and date as wide as their values; the name takes the rest of the list's width.
void FitListColumns(QFileDialog& dialog)
{
    auto* list = dialog.findChild<QTreeView*>();
    if (!list)
        return;
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(FileListTexts::Name, QHeaderView::Stretch);
    for (int column : {FileListTexts::Size, FileListTexts::Type, FileListTexts::Date})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}
}  // namespace

QString ExecFileDialog(QWidget* parent, bool saving, const QString& title, const QString& start,
                       const QStringList& filters, QString* selectedFilter)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title, start, filters.join(QStringLiteral(";;")));
    // The chooser is no form of ours: the window it was opened from takes the activation back as from a form it
    // owns, else no window of the program would have it (without a window manager nobody gives it).
    const auto done = qScopeGuard([&dialog, opener = QPointer<QWidget>(parent)] {
        delete dialog.data();
        if (auto* form = dynamic_cast<TCustomForm*>(opener.data()); form && form->isVisible())
            form->BringToFront();
    });
    dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setProxyModel(new FileListTexts(dialog));
    FitListColumns(*dialog);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog->selectNameFilter(*selectedFilter);
    // The parent may go while the dialog runs, and the dialog with it.
    if (dialog->exec() != QDialog::Accepted || !dialog)
        return {};
    if (selectedFilter)
        *selectedFilter = dialog->selectedNameFilter();
    return dialog->selectedFiles().value(0);
}

QStringList FileDialogFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString joined = parts[i + 1];
        joined.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QStringList patterns = joined.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString list = patterns.join(QLatin1Char(' '));
        const QString description = parts[i].trimmed();
        const QString lead = LeadBeforePatterns(description, patterns);
        if (!lead.isEmpty())
            filters << lead + QLatin1Char('(') + list + QLatin1Char(')');
        else if (description.isEmpty() || description == list)
            filters << list;
        else
            filters << description + QStringLiteral(" (") + list + QLatin1Char(')');
    }
    return filters;
}

QTranslator* InstallQtTranslation()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

void UseChineseLocale() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

bool TOpenDialog::Execute()
{
    if (Answer) return Answer(*this);
    const QStringList filters = FileDialogFilters(Filter);
    QString selected = FilterIndex >= 1 && FilterIndex <= filters.size() ? filters[FilterIndex - 1] : QString();
    const QString file = ExecFileDialog(QApplication::activeWindow(), Saving(), Title, FileName, filters, &selected);
    if (file.isEmpty()) return false;
    FileName = file;
    const int index = filters.indexOf(selected);
    if (index >= 0) FilterIndex = index + 1;
    return true;
}

TOpenPictureDialog::TOpenPictureDialog(TComponent* owner) : TOpenDialog(owner)
{
    Filter = QStringLiteral("所有图片 (*.jpg;*.jpeg;*.gif;*.png;*.bmp)|*.jpg;*.jpeg;*.gif;*.png;*.bmp|"
                            "JPEG 图片 (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF 图片 (*.gif)|*.gif|PNG 图片 (*.png)|*.png|"
                            "位图 (*.bmp)|*.bmp");
}
