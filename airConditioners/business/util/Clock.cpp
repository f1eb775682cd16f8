#include "Clock.h"

#include <atomic>
#include <limits>

namespace {
// Microseconds since the epoch of the fixed moment; the sentinel means "not fixed".
constexpr long long kNotFixed = std::numeric_limits<long long>::min();
std::atomic<long long> g_fixed{kNotFixed};
}  // namespace

Clock::TimePoint Clock::now()
{
    const long long fixed = g_fixed.load();
    if (fixed == kNotFixed)
        return std::chrono::system_clock::now();
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::microseconds(fixed)));
}

void Clock::setNow(std::optional<TimePoint> moment)
{
    g_fixed.store(moment ? std::chrono::duration_cast<std::chrono::microseconds>(moment->time_since_epoch()).count()
                         : kNotFixed);
}
