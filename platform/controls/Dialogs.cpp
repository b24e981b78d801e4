#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QWidget>

std::function<bool(TOpenDialog& dialog)> TOpenDialog::Answer;

QStringList FileDialogFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
    }
    return filters;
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
