/*
 * Turns a voice name and speed into espeak-ng terms and passes the text to an engine function
 * looked up in a separately loaded library. synthesize looks that function up first and returns an
 * empty result, not ok, when there is none. Otherwise the engine gets the sample buffer to fill,
 * and its status decides what is logged and whether ok may be set.
 */
#include "EspeakVoice.h"

#include "kit/LoadableLibrary.h"
#include "util/Log.h"

#include <espeak-ng/speak_lib.h>  // its rate limits only: the engine is in the speech library

#ifndef AIR_SPEECH_MODULE
#define AIR_SPEECH_MODULE ""
#endif

namespace {

using Engine = EspeakSynthesis::EngineStatus (*)(const char*, std::size_t, const char*, int, int,
                                                 const std::atomic<bool>*, std::vector<std::int16_t>*);

// The static local is built on the first call and kept for later ones. The cast checks nothing, so
// Engine must match the library's exported function exactly.
Engine engine()
{
    static LoadableLibrary library(EspeakSynthesis::kLibraryName, AIR_SPEECH_MODULE, "spoken answers are not offered");
    return reinterpret_cast<Engine>(library.resolve(EspeakSynthesis::kEngineSymbol));
}

}  // namespace

int EspeakSynthesis::rateForSpeed(int speed)
{
    // Speed 10 gives 175 + 125 = 300; speed 0 gives 50, raised to the minimum of 80.
    const int rate = espeakRATE_NORMAL + (speed - 5) * 25;
    return rate < espeakRATE_MINIMUM ? espeakRATE_MINIMUM : rate > espeakRATE_MAXIMUM ? espeakRATE_MAXIMUM : rate;
}

const char* EspeakSynthesis::espeakVoiceFor(const std::string& name)
{
    for (const auto& voice : kVoices)
        if (name == voice.name)
            return voice.espeakVoice;
    return kVoices[0].espeakVoice;
}

EspeakSynthesis::Result EspeakSynthesis::synthesize(const std::string& text, const std::string& voiceName, int speed,
                                                    int volume, const std::atomic<bool>& cancelled)
{
    Result result;
    const Engine synthesizeWith = engine();
    if (!synthesizeWith) {
        Log::error("speech synthesis cannot start");
        return result;
    }
    // The size counts the terminating null byte too.
    switch (synthesizeWith(text.c_str(), text.size() + 1, espeakVoiceFor(voiceName), rateForSpeed(speed),
                           volumeFor(volume), &cancelled, &result.samples)) {
    case EngineStatus::CannotStart:
        Log::error("speech synthesis cannot start");
        break;
    case EngineStatus::NoVoice:
        Log::error("speech synthesis has no Mandarin voice");
        break;
    case EngineStatus::Done:
        // A cancel that came just as the engine finished still leaves ok false.
        result.ok = !cancelled.load();
        break;
    case EngineStatus::Failed:
        break;
    }
    return result;
}
