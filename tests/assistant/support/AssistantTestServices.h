#pragma once

#include "PacedAudioInput.h"
#include "QSRecognizer.h"
#include "QSSynthesizer.h"
#include "SemanticKeywordRequest.h"
#include "SpeechStandin.h"
#include "WaveFixture.h"

#include <QStringList>

#include <cstdint>
#include <vector>

// What an assistant test runs against, beside its screen fixture: a test microphone and
// loudspeaker installed as the audio devices, the assistant's intervals shrunk, and the speech
// stand-in on loopback (voice semantics and both speech services, the default keyword table)
// with every setting that points the assistant at it.
class AssistantTestServices {
public:
    static constexpr const char* kDeveloperId = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    static constexpr const char* kCommunicationPassword = "quiet-river-stone-ab";
    static constexpr const char* kAppId = "5a3e91c0";
    static constexpr double kTimingScale = 0.05;

    // The keyword request's parameters as the control screen gives them.
    static KeywordRequestParams keywordParams();

protected:
    // False when the stand-in could not listen on loopback.
    bool startAssistantServices();
    // Takes the test devices out again and gives the intervals their own length.
    void stopAssistantServices();

    // The microphone will hear the fixture (then quiet, when asked), which the speech services
    // recognise as the text. Gives the fixture.
    WaveFixture willHear(const std::string& fixture, const std::string& text, bool quietAfter = true);
    // The microphone will hear ten seconds of tone without a pause, which the speech services
    // answer with the text. Gives the tone's samples.
    std::vector<std::uint8_t> willHearTenSecondsOfTone(const std::string& text);

    PacedAudioInput input;
    CapturingAudioOutput output;
    speechstandin::SpeechStandin speech;
};

// Records what the recognizer and the synthesizer report, in order.
class RecognitionEvents : public QSRecognizerDelegate, public QSSynthesizerDelegate {
public:
    void onQSRecognizerEnd(QSRecognizer*) override { events << QStringLiteral("end"); }
    void onQSRecognizer(QSRecognizer*, const QString& text) override { events << QStringLiteral("text:") + text; }
    void onSynthesizerEnd(QSSynthesizer*) override { ++speechEnds; }
    QStringList events;
    int speechEnds = 0;
};

// The samples' root mean square: a few hundred and more for speech, nothing for silence.
double rms(const std::vector<std::int16_t>& samples);
