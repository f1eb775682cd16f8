#pragma once

#include <atomic>

// The wait state of the newest command: whether a screen waits for the unit's reply, and the
// two expected messages still outstanding (the unit's reply; the cloud-mode or sleep-curve
// notification). Written and read from several threads.
class AirconCMDStatus {
public:
    AirconCMDStatus() = default;
    AirconCMDStatus(const AirconCMDStatus&) = delete;
    AirconCMDStatus& operator=(const AirconCMDStatus&) = delete;

    std::atomic<bool> waitCMDResponse{false};
    std::atomic<int> waitMessageNum{1};
    std::atomic<int> wait2MessageNum{1};
    // The second message is the service's cloud-mode answer, not news of a cancelled curve
    // (switching to cloud mode cancels a running curve on its way).
    std::atomic<bool> awaitsCloudMode{false};
};
