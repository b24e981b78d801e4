#include "MusicPlayer.h"

#include "MMSystem.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// Qt's FFmpeg back end decodes every format the compose window offers but MIDI with the libraries Debian installs
// beside it; the GStreamer back end needs plug-ins that are not there. A choice made in the environment stands.
void ChooseBackEnd()
{
    static const bool chosen = [] {
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return true;
    }();
    (void)chosen;
}

struct InSignal {
    explicit InSignal(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~InSignal() { flag_ = was_; }
    bool& flag_;
    bool was_;
};

}  // namespace

TMusicPlayer::TMusicPlayer() = default;

TMusicPlayer::~TMusicPlayer()
{
    OnStatusChange = nullptr;
    Stop();
}

void TMusicPlayer::Play(const QString& fileName)
{
    Stop();
    if (fileName.isEmpty()) return;
    fileName_ = fileName;
    if (!QFileInfo(fileName).isFile()) {
        SetStatus(TStatus::Unplayable);
        return;
    }
    ChooseBackEnd();
    player_ = std::make_unique<QMediaPlayer>();
    // Without an audio device the file is only looked at: a player with an output and no device never plays.
    if (HasAudioOutput()) {
        output_ = std::make_unique<QAudioOutput>();
        player_->setAudioOutput(output_.get());
    }
    player_->setLoops(QMediaPlayer::Infinite);
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
        InSignal guard(inSignal_);
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) Loaded();
        if (status == QMediaPlayer::InvalidMedia) Failed();
    });
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, [this](QMediaPlayer::Error error, const QString&) {
        InSignal guard(inSignal_);
        if (error != QMediaPlayer::NoError) Failed();
    });
    SetStatus(TStatus::Loading);
    player_->setSource(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
    if (output_) player_->play();
}

void TMusicPlayer::Loaded()
{
    if (status_ != TStatus::Loading) return;
    if (!player_->hasAudio()) {
        Failed();
        return;
    }
    SetStatus(output_ ? TStatus::Playing : TStatus::Silent);
}

void TMusicPlayer::Failed()
{
    if (status_ == TStatus::Unplayable) return;
    if (player_) player_->stop();
    SetStatus(TStatus::Unplayable);
}

void TMusicPlayer::Stop()
{
    if (player_) {
        player_->disconnect();
        player_->stop();
        // Stopped from one of its own signals, the player goes once that signal has returned.
        if (inSignal_) {
            player_.release()->deleteLater();
            if (output_) output_.release()->deleteLater();
        }
    }
    player_.reset();
    output_.reset();
    fileName_.clear();
    SetStatus(TStatus::Stopped);
}

void TMusicPlayer::SetStatus(TStatus status)
{
    if (status == status_) return;
    status_ = status;
    if (OnStatusChange) OnStatusChange(status);
}
