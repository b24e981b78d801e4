#include "Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString FindResource(const QString& module, const QString& name, const QString& kind)
{
    if (name.isEmpty())
        return {};
    const QDir folder(module.isEmpty() ? HInstance : module);
    const QStringList entries = folder.entryList(QDir::Files);
    for (const QString& entry : entries) {
        const QFileInfo info(entry);
        if (info.completeBaseName().compare(name, Qt::CaseInsensitive) == 0 &&
            info.suffix().compare(kind, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    }
    return {};
}

QByteArray LoadResource(const QString& module, const QString& name, const QString& kind)
{
    QFile file(FindResource(module, name, kind));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
