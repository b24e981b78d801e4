// The background-music player over the samples of each format the compose window offers: what loads with the
// back end and libraries installed, what does not, and stopping.
#include <gtest/gtest.h>

#include "KvGuiTest.h"
#include "KvTestSupport.h"
#include "MMSystem.h"
#include "MusicPlayer.h"
#include "Thread.h"

namespace {

QString Sample(const char* name)
{
    return QString::fromStdString(kvtest::SourceDir()) + "/tests/platform/media/data/" + name;
}

// The status once the back end has looked at the file.
TMusicPlayer::TStatus Settled(TMusicPlayer& player)
{
    kv::WaitPumping([&] { return player.Status() != TMusicPlayer::TStatus::Loading; }, kvtest::WaitLimitMs());
    return player.Status();
}

struct FormatRow {
    const char* file;
    bool plays;
};

class MusicPlayerFormats : public ::testing::TestWithParam<FormatRow> {};

// MP3, WMA, WMV and RealMedia decode through FFmpeg; MIDI needs a synthesiser that neither back end has here.
TEST_P(MusicPlayerFormats, LoadsWhatTheInstalledDecodersPlay)
{
    TMusicPlayer player;
    player.Play(Sample(GetParam().file));
    EXPECT_EQ(player.FileName(), Sample(GetParam().file));
    const TMusicPlayer::TStatus status = Settled(player);
    if (!GetParam().plays)
        EXPECT_EQ(status, TMusicPlayer::TStatus::Unplayable);
    else
        EXPECT_EQ(status, HasAudioOutput() ? TMusicPlayer::TStatus::Playing : TMusicPlayer::TStatus::Silent);
}

INSTANTIATE_TEST_SUITE_P(Samples, MusicPlayerFormats,
                         ::testing::Values(FormatRow{"tone.mp3", true}, FormatRow{"tone.wma", true},
                                           FormatRow{"tone.wmv", true}, FormatRow{"tone.rm", true},
                                           FormatRow{"tone.mid", false}),
                         [](const auto& info) { return QString(info.param.file).replace('.', '_').toStdString(); });

TEST(MusicPlayer, AMissingFileIsUnplayableAtOnce)
{
    TMusicPlayer player;
    player.Play(Sample("none.mp3"));
    EXPECT_EQ(player.Status(), TMusicPlayer::TStatus::Unplayable);
}

TEST(MusicPlayer, StopAndAnEmptyNameEndTheMusic)
{
    TMusicPlayer player;
    std::vector<TMusicPlayer::TStatus> changes;
    player.OnStatusChange = [&](TMusicPlayer::TStatus s) { changes.push_back(s); };
    player.Play(Sample("tone.mp3"));
    Settled(player);
    player.Stop();
    EXPECT_EQ(player.Status(), TMusicPlayer::TStatus::Stopped);
    EXPECT_TRUE(player.FileName().isEmpty());
    player.Play(Sample("tone.wma"));
    Settled(player);
    player.Play(QString());
    EXPECT_EQ(player.Status(), TMusicPlayer::TStatus::Stopped);
    ASSERT_GE(changes.size(), 4u);
    EXPECT_EQ(changes.front(), TMusicPlayer::TStatus::Loading);
    EXPECT_EQ(changes.back(), TMusicPlayer::TStatus::Stopped);
}

TEST(MusicPlayer, StoppedFromItsOwnStatusChangeItGoesQuietly)
{
    TMusicPlayer player;
    player.OnStatusChange = [&](TMusicPlayer::TStatus s) {
        if (s == TMusicPlayer::TStatus::Unplayable) player.Stop();
    };
    player.Play(Sample("tone.mid"));
    kv::WaitPumping([&] { return player.Status() == TMusicPlayer::TStatus::Stopped; }, kvtest::WaitLimitMs());
    EXPECT_EQ(player.Status(), TMusicPlayer::TStatus::Stopped);
    kv::WaitPumping([] { return false; }, 50);
}

}  // namespace
