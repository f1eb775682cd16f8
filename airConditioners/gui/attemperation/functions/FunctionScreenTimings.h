#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>

// The long waits of the extra-functions screen and the running-curves list, named once. Tests
// shrink them together through setScaleForTests(); production never calls it.
class FunctionScreenTimings {
public:
    using Duration = std::chrono::milliseconds;

    FunctionScreenTimings() = delete;

    // How long a function command waits for the unit's answer before the time-out alert.
    static Duration functionAnswerTimeout() { return scaled(20'000); }
    // How often an open running-curves list loads its curves again.
    static Duration runningCurvesRefresh() { return scaled(108'000'000); }
    // How long the running-curves list keeps its wait holder after the overlay in it left.
    static Duration waitViewLinger() { return scaled(600); }

    // The one test hook: every interval above is multiplied by factor; 1.0 restores them.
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
        return Duration(std::max<long long>(1, static_cast<long long>(static_cast<double>(ms) * scale().load())));
    }
};
