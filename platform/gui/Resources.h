// Stands in for a module's resource table: each resource is a file in a folder of Qt's resource system, found by
// its name and kind without regard to case.
#pragma once

#include <QByteArray>
#include <QString>

// The program's own module: the folder of its embedded resources.
inline const QString HInstance = QStringLiteral(":/kv");

// Resource kinds, each the file extension it is stored under.
inline const QString RT_BITMAP = QStringLiteral("bmp");
inline const QString RT_PNG = QStringLiteral("png");
inline const QString RT_ICON = QStringLiteral("ico");
inline const QString RT_WAVE = QStringLiteral("wav");

// The path of the resource, or empty when the module has none of that name and kind. An empty module is HInstance.
QString FindResource(const QString& module, const QString& name, const QString& kind);
// The bytes of the resource, empty when it is missing.
QByteArray LoadResource(const QString& module, const QString& name, const QString& kind);
