#pragma once

#include "util/ScaledIntervals.h"

// The waits of the reachability probes, named once, with the one scale hook that only tests
// call (0.1 turns the 3-second connect bound into 300 ms).
class ReachabilityTimings : public ScaledIntervals<ReachabilityTimings> {
public:
    ReachabilityTimings() = delete;

    // How long one probe waits for a TCP connection to one address of a public host.
    static Duration probeConnectBound() { return scaled(3'000); }
};
