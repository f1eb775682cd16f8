#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A sink for sound to play: the loudspeaker through Qt Multimedia in the app, a recording
// buffer in tests. Plays interleaved signed 16-bit PCM; the finished handler runs once per
// play() on the owner's thread when the sound has been played, stopped or could not be played.
class AudioOutput {
public:
    using FinishedHandler = std::function<void(bool played)>;

    virtual ~AudioOutput() = default;

    virtual bool isOutputAvailable() const = 0;
    // Plays the samples; a play while another sound plays stops that one first (its handler
    // runs with false).
    virtual void play(std::vector<std::int16_t> samples, int sampleRate, int channels, FinishedHandler finished) = 0;
    // Plays a sound file (the alternative engine's MP3 speech); a file that cannot be opened or
    // decoded still ends, with false.
    virtual void playFile(const std::string& path, FinishedHandler finished) = 0;
    virtual void stop() = 0;
};
