#include "EspeakVoice.h"

#include "util/Log.h"

#include <espeak-ng/speak_lib.h>

#include <cstring>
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

int EspeakSynthesis::rateForSpeed(int speed)
{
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
    std::lock_guard lock(g_espeakMutex);
    if (!g_initialised) {
        if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) != kSampleRate) {
            Log::error("speech synthesis cannot start");
            return result;
        }
        espeak_SetSynthCallback(collect);
        g_initialised = true;
    }
    if (espeak_SetVoiceByName(espeakVoiceFor(voiceName)) != EE_OK) {
        Log::error("speech synthesis has no Mandarin voice");
        return result;
    }
    espeak_SetParameter(espeakRATE, rateForSpeed(speed), 0);
    espeak_SetParameter(espeakVOLUME, volumeFor(volume), 0);
    Collecting target{&result.samples, &cancelled};
    const espeak_ERROR error = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                                            nullptr, &target);
    result.ok = error == EE_OK && !cancelled.load();
    return result;
}
