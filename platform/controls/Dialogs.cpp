#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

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
}  // namespace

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

bool TOpenDialog::Execute()
{
    if (Answer) return Answer(*this);
    const QStringList filters = FileDialogFilters(Filter);
    QString selected = FilterIndex >= 1 && FilterIndex <= filters.size() ? filters[FilterIndex - 1] : QString();
    QWidget* parent = QApplication::activeWindow();
    const QString file = Saving() ? QFileDialog::getSaveFileName(parent, Title, FileName, filters.join(";;"), &selected)
                                  : QFileDialog::getOpenFileName(parent, Title, FileName, filters.join(";;"), &selected);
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
