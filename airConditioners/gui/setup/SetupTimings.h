#pragma once

#include "util/ScaledIntervals.h"

// Every wait of the provisioning road, named once, with the one scale hook that only tests
// call (0.01 turns the 1-second polls into 10 ms). Counts are not scaled.
class SetupTimings : public ScaledIntervals<SetupTimings> {
public:
    SetupTimings() = delete;

    // Configuration attempts before the run gives up.
    static constexpr int configAttempts = 3;
    // The wait to leave the module's network: one look per poll, up to [module] leave_timeout.
    static Duration leavePoll() { return scaled(1'000); }
    static Duration leaveTimeout(int seconds) { return scaled(1'000LL * seconds); }
    // The wait for the internet: tries, one pause after each failed try.
    static constexpr int internetTries = 30;
    static Duration internetTryPause() { return scaled(1'000); }
    // The cloud binding: the pause between attempts, and after the last stage.
    static Duration bindRetryPause() { return scaled(1'000); }
    static Duration afterBindPause() { return scaled(300); }
    // The network list screen searches this long after its searching alert appears.
    static Duration searchDelay() { return scaled(500); }
};
