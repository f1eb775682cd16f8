#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The speech cloud client's voices, speed and volume as espeak-ng's Mandarin voice variants,
// rate and volume: one table, so that a voice name means the same everywhere.
struct EspeakVoice {
    const char* name;          // the client's voice name
    const char* espeakVoice;   // espeak-ng voice and variant
};

// espeak-ng itself lives in a library of its own (libnorvo-air-speech.so), loaded the first
// time the assistant speaks: espeak-ng and the sound libraries behind it stay out of the start.
class EspeakSynthesis {
public:
    static constexpr const char* kLibraryName = "libnorvo-air-speech.so";
    static constexpr const char* kEngineSymbol = "norvo_air_espeak_synthesize";
    // What the library's synthesis ended with.
    enum class EngineStatus { Done, CannotStart, NoVoice, Failed };

    static constexpr int kSampleRate = 22050;   // espeak-ng's own output rate, mono
    static constexpr EspeakVoice kVoices[] = {
        {"xiaoyu", "cmn+m3"},    // male
        {"xiaoyan", "cmn+f2"},   // female
    };
    // Speed 0..10 of the client, 5 being normal speech, to espeak-ng's words per minute.
    static int rateForSpeed(int speed);
    // Volume 0..100 of the client to espeak-ng's 0..200 scale (100 is espeak-ng's normal).
    static int volumeFor(int volume) { return volume; }
    // The espeak-ng voice of a client voice name; unknown names speak with the first voice.
    static const char* espeakVoiceFor(const std::string& name);

    struct Result {
        bool ok = false;
        std::vector<std::int16_t> samples;   // mono, kSampleRate
    };
    // Synthesises the UTF-8 text; one synthesis at a time in the process (espeak-ng keeps global
    // state). Returns early, with ok false, once cancelled becomes true.
    static Result synthesize(const std::string& text, const std::string& voiceName, int speed, int volume,
                             const std::atomic<bool>& cancelled);
};
