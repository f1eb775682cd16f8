#pragma once

#include <atomic>
#include <chrono>

// One scale for a family of named intervals. Production never changes it, so the intervals
// run at their named values; tests shrink a whole family at once (0.01 turns 20 s into
// 200 ms). A scaled non-zero interval never drops below its floor (1 ms unless named).
class IntervalScale {
public:
    using Duration = std::chrono::milliseconds;

    IntervalScale() = default;
    IntervalScale(const IntervalScale&) = delete;
    IntervalScale& operator=(const IntervalScale&) = delete;

    Duration scaled(long long ms, long long floorMs = 1) const
    {
        const double f = m_factor.load(std::memory_order_relaxed);
        if (f == 1.0 || ms == 0)
            return Duration(ms);
        const auto value = static_cast<long long>(static_cast<double>(ms) * f);
        return Duration(value < floorMs ? floorMs : value);
    }

    // A factor of 0 or less restores the named values, as 1.0 does.
    void set(double factor) { m_factor.store(factor > 0 ? factor : 1.0); }
    double factor() const { return m_factor.load(); }

private:
    std::atomic<double> m_factor{1.0};
};

// The base of a family's class of named intervals (class LinkTimings : public
// ScaledIntervals<LinkTimings>): each family has its own scale and the one test hook.
template <typename Family>
class ScaledIntervals {
public:
    using Duration = IntervalScale::Duration;

    ScaledIntervals() = delete;

    // The one test hook: every interval of the family is multiplied by factor. Pass 1.0 to
    // restore the real values.
    static void setScaleForTests(double factor) { scale().set(factor); }
    static double scaleFactor() { return scale().factor(); }

protected:
    static Duration scaled(long long ms) { return scale().scaled(ms); }

private:
    static IntervalScale& scale()
    {
        static IntervalScale familyScale;
        return familyScale;
    }
};
