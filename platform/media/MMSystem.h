// Stands in for the platform's multimedia sound call: a WAV sound held in the program, played without waiting.
#pragma once

#include <QString>

// Where sounds go: the audio device by default; tests put a recorder in its place.
class TSoundSink {
public:
    virtual ~TSoundSink() = default;
    // Starts the WAV at Path (a resource of the program or a file) and returns at once. Name is the sound's name.
    virtual void PlayWave(const QString& name, const QString& path) = 0;
};

// Whether the machine has somewhere to play sound (asked once).
bool HasAudioOutput();

// The sink in use.
TSoundSink& SoundSink();
// Puts a sink in place (not owned; nullptr goes back to the audio device) and gives back the one it replaced, or
// nullptr when that was the audio device.
TSoundSink* SetSoundSink(TSoundSink* sink);

// Plays the WAV resource Name of the module (empty: the program's own) without waiting; false, and silence, when
// the module has no such sound.
bool PlayWaveResource(const QString& module, const QString& name);
