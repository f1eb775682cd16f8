#pragma once

#include <atomic>
#include <chrono>

// Every wait and interval of the talking assistant, named once. Tests shrink them together
// through setScaleForTests(); production never calls it. Animations and delayed actions of the
// assistant's views run through these too, so a test waits for what a user would see.
class AssistantTimings {
public:
    using Duration = std::chrono::milliseconds;

    AssistantTimings() = delete;

    // Recording: the longest request, and the quiet after speech that ends it.
    static Duration recordingLimit() { return scaled(5'000); }
    static constexpr int kSilenceAfterSpeechMs = 1'000;   // measured in recorded audio, not scaled
    // Test microphones hand over one buffer per this interval (0.5 s of audio).
    static Duration inputBufferInterval() { return scaled(500); }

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

    static void setScaleForTests(double factor) { scale().store(factor > 0 ? factor : 1.0); }
    static double scaleFactor() { return scale().load(); }

private:
    static std::atomic<double>& scale()
    {
        static std::atomic<double> factor{1.0};
        return factor;
    }

    static Duration scaled(long long ms)
    {
        const auto value = static_cast<long long>(static_cast<double>(ms) * scale().load());
        return Duration(ms > 0 && value < 1 ? 1 : value);
    }
};
