#include "MMSystem.h"

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>
#include <map>

#include "Resources.h"

namespace {

QUrl SourceUrl(const QString& path)
{
    if (path.startsWith(u':'))
        return QUrl(QStringLiteral("qrc") + path);
    return QUrl::fromLocalFile(path);
}

// The audio device: one sound effect per sound, made on first use and freed with the application.
class TDeviceSoundSink : public TSoundSink {
public:
    void PlayWave(const QString&, const QString& path) override
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || !HasAudioOutput())
            return;
        QPointer<QSoundEffect>& effect = effects_[path];
        if (!effect) {
            effect = new QSoundEffect(app);
            effect->setSource(SourceUrl(path));
        }
        effect->play(); // starts once loaded; returns at once
    }

private:
    std::map<QString, QPointer<QSoundEffect>> effects_;
};

TSoundSink* CurrentSink = nullptr;

TSoundSink& DeviceSink()
{
    static TDeviceSoundSink sink;
    return sink;
}

} // namespace

// The first question starts Qt's audio back end, which complains on the console when there is no sound server; that
// complaint is kept quiet, and the question is asked once.
bool HasAudioOutput()
{
    static const bool hasOutput = [] {
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            QCoreApplication* app = QCoreApplication::instance();
            const bool mainThread = app && QThread::currentThread() == app->thread();
            if (!mainThread && previous)
                previous(type, context, text);
        });
        const bool found = !QMediaDevices::audioOutputs().isEmpty();
        qInstallMessageHandler(previous);
        return found;
    }();
    return hasOutput;
}

TSoundSink& SoundSink() { return CurrentSink ? *CurrentSink : DeviceSink(); }

TSoundSink* SetSoundSink(TSoundSink* sink)
{
    TSoundSink* previous = CurrentSink;
    CurrentSink = sink;
    return previous;
}

bool PlayWaveResource(const QString& module, const QString& name)
{
    const QString path = FindResource(module, name, RT_WAVE);
    if (path.isEmpty())
        return false;
    SoundSink().PlayWave(name, path);
    return true;
}
