// The entry point of the speech library (libnorvo-air-speech.so): espeak-ng and the sound
// libraries it is linked with are loaded the first time the assistant speaks, not at every
// start. EspeakSynthesis::kEngineSymbol names it; the library holds no logging of its own,
// the caller reads the result.
#include "EspeakVoice.h"

#include <espeak-ng/speak_lib.h>

#include <mutex>

namespace {

std::mutex g_espeakMutex;   // espeak-ng's state is process-wide; guards memory and CPU work only
bool g_initialised = false;

struct Collecting {
    std::vector<std::int16_t>* samples;
    const std::atomic<bool>* cancelled;
};

int collect(short* wave, int count, espeak_EVENT* events)
{
    auto* target = static_cast<Collecting*>(events ? events->user_data : nullptr);
    if (!target)
        return 0;
    if (target->cancelled->load())
        return 1;   // stops the synthesis
    if (wave && count > 0)
        target->samples->insert(target->samples->end(), wave, wave + count);
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) EspeakSynthesis::EngineStatus norvo_air_espeak_synthesize(
    const char* text, std::size_t size, const char* espeakVoice, int rate, int volume, const std::atomic<bool>* cancelled,
    std::vector<std::int16_t>* samples)
{
    std::lock_guard lock(g_espeakMutex);
    if (!g_initialised) {
        if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) != EspeakSynthesis::kSampleRate)
            return EspeakSynthesis::EngineStatus::CannotStart;
        espeak_SetSynthCallback(collect);
        g_initialised = true;
    }
    if (espeak_SetVoiceByName(espeakVoice) != EE_OK)
        return EspeakSynthesis::EngineStatus::NoVoice;
    espeak_SetParameter(espeakRATE, rate, 0);
    espeak_SetParameter(espeakVOLUME, volume, 0);
    Collecting target{samples, cancelled};
    const espeak_ERROR error = espeak_Synth(text, size, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &target);
    return error == EE_OK ? EspeakSynthesis::EngineStatus::Done : EspeakSynthesis::EngineStatus::Failed;
}
