/*
 * Connects the assistant to test devices and a loopback speech service, then undoes the device and
 * timing changes. Starting has to come first, since the settings need the ports the service really
 * got. The two willHear methods then pair the sound fed to the microphone with the text the
 * service answers.
 */
#include "AssistantTestServices.h"

#include "AssistantTimings.h"
#include "AudioDevices.h"

#include "util/Settings.h"

#include <cmath>
#include <string>

KeywordRequestParams AssistantTestServices::keywordParams()
{
    return {QString::fromLatin1(kDeveloperId), QString::fromLatin1(kCommunicationPassword), QStringLiteral("BUS_ZNYYKT"),
            QStringLiteral("DEV_AC")};
}

// A false return comes after the timing scale and the devices have been changed, so
// stopAssistantServices is still needed to restore them.
bool AssistantTestServices::startAssistantServices()
{
    AssistantTimings::setScaleForTests(kTimingScale);
    AudioDevices::install(&input, &output);
    speech.setCredentials(kDeveloperId, kCommunicationPassword);
    speech.setAppId(kAppId);
    speech.addDefaultKeywords();
    // Port 0 lets the system choose a free port, so the real numbers are read back only after this
    // succeeds.
    if (!speech.start("127.0.0.1", 0, 0))
        return false;
    const std::string speechBase = "http://127.0.0.1:" + std::to_string(speech.speechPort());
    Settings& settings = Settings::shared();
    settings.set("semantics", "host", "127.0.0.1");
    settings.set("semantics", "port", std::to_string(speech.semanticsPort()));
    settings.set("semantics", "developer_id", kDeveloperId);
    settings.set("semantics", "communication_password", kCommunicationPassword);
    settings.set("speech", "service_url", speechBase + "/index.htm");
    settings.set("speech", "appid", kAppId);
    settings.set("speech", "recognition_base", speechBase);
    settings.set("speech", "tts_base", speechBase);
    // Loopback's address signs the keyword requests.
    settings.set("device", "wifi_interface", "lo");
    return true;
}

void AssistantTestServices::stopAssistantServices()
{
    AudioDevices::install(nullptr, nullptr);
    AssistantTimings::setScaleForTests(1.0);
}

WaveFixture AssistantTestServices::willHear(const std::string& fixture, const std::string& text, bool quietAfter)
{
    WaveFixture utterance = WaveFixture::load(fixture);
    // The key is computed from the same samples that are fed, which ties the text to this
    // utterance.
    speech.addRecognition(speechstandin::SpeechStandin::audioKey(utterance.pcm), text);
    input.feed(utterance.pcm);
    input.silenceAfterEnd = quietAfter;
    return utterance;
}

std::vector<std::uint8_t> AssistantTestServices::willHearTenSecondsOfTone(const std::string& text)
{
    // A separate copy is needed because a vector must not insert a range of its own elements into
    // itself.
    const std::vector<std::uint8_t> fiveSeconds = WaveFixture::load("tone_5s").pcm;
    std::vector<std::uint8_t> tone = fiveSeconds;
    tone.insert(tone.end(), fiveSeconds.begin(), fiveSeconds.end());
    input.feed(tone);
    speech.setScriptedAnswer(text);
    return tone;
}

double rms(const std::vector<std::int16_t>& samples)
{
    double sum = 0;
    for (const auto s : samples)
        sum += static_cast<double>(s) * s;
    // Without the check, no samples would mean dividing by zero. For 3 and -3 the sum is 18, the
    // mean 9 and the result 3.
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}
