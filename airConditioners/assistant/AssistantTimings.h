#pragma once

#include "util/ScaledIntervals.h"

// Every wait and interval of the talking assistant, named once. Tests shrink them together
// through setScaleForTests(); production never calls it. Animations and delayed actions of the
// assistant's views run through these too, so a test waits for what a user would see.
class AssistantTimings : public ScaledIntervals<AssistantTimings> {
public:
    AssistantTimings() = delete;

    // Recording: the longest request, and the quiet after speech that ends it.
    static constexpr int kRecordingLimitMs = 5'000;       // measured in recorded audio by the recogniser
    static constexpr int kSilenceAfterSpeechMs = 1'000;   // measured in recorded audio, not scaled
    // The recogniser's limit in real time, for a microphone that stops handing over sound: a
    // working one reaches the recorded limit first. Not scaled, so that a test microphone's
    // quickened sound ends by its recorded length however late the event loop runs.
    static Duration recordingStallLimit() { return Duration(kRecordingLimitMs + 1'000); }
    // Test microphones hand over one buffer per this interval (0.5 s of audio).
    static Duration inputBufferInterval() { return scaled(500); }

    // The keyword request's time-out, for the whole exchange.
    static Duration keywordRequestTimeout() { return scaled(30'000); }
    // The speech cloud recognition's upload and answer, in all.
    static Duration recognitionUploadTimeout() { return scaled(15'000); }
    // The alternative engine's recognition upload and speech download, each in all.
    static Duration speechTransferTimeout() { return scaled(30'000); }

    // The assistant view.
    static Duration fade() { return scaled(300); }
    static Duration bubbleFadeIn() { return scaled(500); }
    static Duration bubbleDelay() { return scaled(1'000); }
    static Duration bubbleStay() { return scaled(5'000); }
    static Duration bubbleFadeOut() { return scaled(1'000); }
    static Duration noInputHide() { return scaled(4'000); }
    static Duration blinkInterval() { return scaled(2'000); }
    static Duration blink() { return scaled(300); }
    static Duration shake() { return scaled(500); }
    static Duration tipAutoHide() { return scaled(1'500); }
    static Duration panelAppearRecord() { return scaled(300); }
};
