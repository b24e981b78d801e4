// What the tests of the picture generators share: running a generator into a folder of the test's own (also without
// the CPU's vector code paths) and comparing what it draws with the committed files by their pixels. Link Qt6::Gui.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "KvTestSupport.h"

namespace kvtest {

// The environment that turns Qt's vector code paths for this CPU off.
inline const QStringList kWithoutVectorPaths = {"QT_NO_CPU_FEATURE=avx2 avx sse4.2 sse4.1 ssse3"};

// Runs the generator with the folder Dir/Folder as its argument and the environment extended by "NAME=value" pairs;
// that folder, or empty when the generator failed or did not end within the wait limit.
inline QString RunPictureGenerator(const QString& generator, const TempDir& dir, const QString& folder,
                                   const QStringList& environment = {})
{
    const QString out = QString::fromStdString(dir.File(folder.toStdString()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : environment)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(generator, {out});
    const bool ok = process.waitForFinished(WaitLimitMs()) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    return ok ? out : QString();
}

// The bytes of a file, empty when it cannot be read.
inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether two encoded pictures hold the same pixels, compared as ARGB32 whatever the bytes of their files.
inline ::testing::AssertionResult SamePixels(const QByteArray& a, const QByteArray& b)
{
    const QImage x = QImage::fromData(a).convertToFormat(QImage::Format_ARGB32);
    const QImage y = QImage::fromData(b).convertToFormat(QImage::Format_ARGB32);
    if (x == y)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the pixels differ";
}

}  // namespace kvtest
