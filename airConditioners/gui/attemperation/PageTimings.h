#pragma once

#include <atomic>
#include <chrono>

// The intervals of the control pages, named once. Tests shrink them together through
// setScaleForTests(); the app never calls it.
class PageTimings {
public:
    using Duration = std::chrono::milliseconds;

    PageTimings() = delete;

    // How long the powered-on page shows the word of a newly shown mode.
    static Duration modeWord() { return scaled(5'000); }
    // How long the temperature slider stays up after it was shown or released.
    static Duration sliderHide() { return scaled(3'000); }
    // One step of the purifier's flashing filter alert.
    static Duration filterFlash() { return scaled(300); }
    // The pause of a demo unit before its mode clip starts.
    static Duration demoClipDelay() { return scaled(1'000); }

    // The one test hook: every interval above times factor (1.0 restores them). A non-zero
    // interval never drops below 1 ms.
    static void setScaleForTests(double factor) { scale().store(factor > 0 ? factor : 1.0); }

private:
    static std::atomic<double>& scale()
    {
        static std::atomic<double> factor{1.0};
        return factor;
    }
    static Duration scaled(long long ms)
    {
        const double f = scale().load(std::memory_order_relaxed);
        const auto v = static_cast<long long>(static_cast<double>(ms) * f);
        return Duration(v < 1 ? 1 : v);
    }
};
