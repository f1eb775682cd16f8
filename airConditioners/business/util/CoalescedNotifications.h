#pragma once

#include "NotificationCenter.h"

#include <cstddef>
#include <memory>
#include <string>

// Notifications posted on the main queue from a thread that may receive them faster than the
// main thread runs: at most one main-queue task waits at a time, and a notification whose name
// and key already wait there is not queued again, the waiting one taking the newer payload
// (the newest state wins). So a flood costs one task and bounded memory, and the last
// notification of each name and key still arrives. Thread-safe; the tasks hold the state they
// need, so the object may go while one waits.
class CoalescedNotifications {
public:
    // At most maxWaiting different names and keys wait at once; more are dropped (and logged).
    explicit CoalescedNotifications(std::size_t maxWaiting);
    ~CoalescedNotifications();
    CoalescedNotifications(const CoalescedNotifications&) = delete;
    CoalescedNotifications& operator=(const CoalescedNotifications&) = delete;

    // Posts name on the main queue with object and info, or updates the one waiting under the
    // same name and key. False when dropped.
    bool post(const std::string& name, std::string key, const void* object, UserInfo info);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
