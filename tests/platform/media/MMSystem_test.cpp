// Sounds: a WAV resource found by name goes to the sink in use; the audio device plays without waiting and stays
// quiet on a machine without sound.
#include <gtest/gtest.h>

#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>

#include "KvGuiTest.h"
#include "KvTestWaits.h"
#include "MMSystem.h"
#include "Resources.h"

namespace {

class Recorder : public TSoundSink {
public:
    void PlayWave(const QString& name, const QString& path) override { played.push_back({name, path}); }
    std::vector<std::pair<QString, QString>> played;
};

// A module folder holding one sound, "Chime.WAV": a short silent RIFF WAVE.
class Sounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath("Chime.WAV"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SilentWave(2205));
    }
    void TearDown() override { SetSoundSink(nullptr); }

    static QByteArray SilentWave(int samples)
    {
        QByteArray wav;
        auto u32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
        wav.append("RIFF");
        u32(36 + samples * 2);
        wav.append("WAVEfmt ");
        u32(16);
        u16(1);
        u16(1);
        u32(22050);
        u32(44100);
        u16(2);
        u16(16);
        wav.append("data");
        u32(samples * 2);
        wav.append(QByteArray(samples * 2, '\0'));
        return wav;
    }

    QTemporaryDir folder;
    Recorder recorder;
};

TEST_F(Sounds, AResourceFoundByNameWithoutCaseGoesToTheSinkInUse)
{
    EXPECT_EQ(SetSoundSink(&recorder), nullptr);
    EXPECT_EQ(&SoundSink(), &recorder);
    EXPECT_TRUE(PlayWaveResource(folder.path(), "chime"));
    ASSERT_EQ(recorder.played.size(), 1u);
    EXPECT_EQ(recorder.played[0].first, "chime");
    EXPECT_EQ(recorder.played[0].second, folder.filePath("Chime.WAV"));
}

TEST_F(Sounds, AMissingSoundPlaysNothing)
{
    SetSoundSink(&recorder);
    EXPECT_FALSE(PlayWaveResource(folder.path(), "floader"));
    EXPECT_FALSE(PlayWaveResource(folder.path(), ""));
    EXPECT_TRUE(recorder.played.empty());
}

TEST_F(Sounds, PuttingTheDeviceBackGivesTheReplacedSink)
{
    SetSoundSink(&recorder);
    EXPECT_EQ(SetSoundSink(nullptr), &recorder);
    EXPECT_NE(&SoundSink(), &recorder);
}

// Whatever the machine has (a sound server or none), playing returns and writes nothing on the console.
TEST_F(Sounds, TheAudioDevicePlaysWithoutWaitingAndQuietly)
{
    static std::vector<QString> messages;
    messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { messages.push_back(text); });
    EXPECT_TRUE(PlayWaveResource(folder.path(), "Chime"));
    EXPECT_TRUE(PlayWaveResource(folder.path(), "Chime"));
    // The sound loads and plays in the background (with an audio device): waited for until it has loaded, or failed
    // to, and has played to its end.
    QList<QSoundEffect*> effects = qApp->findChildren<QSoundEffect*>(Qt::FindDirectChildrenOnly);
    effects.removeIf([this](const QSoundEffect* effect) {
        return effect->source() != QUrl::fromLocalFile(folder.filePath("Chime.WAV"));
    });
    EXPECT_EQ(effects.size(), HasAudioOutput() ? 1 : 0);
    EXPECT_TRUE(kvtest::RunLoopUntil([&effects] {
        for (const QSoundEffect* effect : effects)
            if (effect->status() == QSoundEffect::Loading || effect->isPlaying())
                return false;
        return true;
    }));
    qInstallMessageHandler(previous);
    for (const QString& m : messages)
        ADD_FAILURE() << m.toStdString();
}

} // namespace
