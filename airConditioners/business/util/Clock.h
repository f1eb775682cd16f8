#pragma once

#include <chrono>
#include <optional>

// The app's one "now". Features whose results depend on the date (periods, titles, paging
// limits) read the time here, so a test can fix the moment and check a year end, a February
// or a week across New Year on any day it runs.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // The fixed moment when one is set, else the system clock. Any thread.
    static TimePoint now();
    // Fixes the moment (tests); nothing returns to the system clock.
    static void setNow(std::optional<TimePoint> moment);
};
