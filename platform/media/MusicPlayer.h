// Stands in for the hidden browser page that played a mail's or a work log's background music (a bgsound element
// looping for ever): one file played over and over through Qt Multimedia; silent without an audio device.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMediaPlayer;
class QAudioOutput;

class TMusicPlayer {
public:
    enum class TStatus {
        Stopped,     // no file
        Loading,     // the back end is looking at the file
        Playing,     // its sound plays, over and over
        Silent,      // its sound could play, but the machine has no audio device
        Unplayable,  // no such file, or no decoder for its sound
    };

    TMusicPlayer();
    ~TMusicPlayer();
    TMusicPlayer(const TMusicPlayer&) = delete;
    TMusicPlayer& operator=(const TMusicPlayer&) = delete;

    // Plays the file from its start, over and over; an empty name stops.
    void Play(const QString& fileName);
    void Stop();
    const QString& FileName() const { return fileName_; }
    TStatus Status() const { return status_; }

    // Told on the main thread when the status changes.
    std::function<void(TStatus)> OnStatusChange;

private:
    void Loaded();
    void Failed();
    void SetStatus(TStatus status);

    QString fileName_;
    TStatus status_ = TStatus::Stopped;
    bool inSignal_ = false;
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> output_;
};
