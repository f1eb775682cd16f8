#pragma once

#include "util/MainQueue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A main queue for tests and tools: the thread that makes it is the main thread,
// and tasks run only while that thread pumps.
class PumpedMainQueue final : public MainQueueBackend {
public:
    PumpedMainQueue();
    ~PumpedMainQueue() override;
    PumpedMainQueue(const PumpedMainQueue&) = delete;
    PumpedMainQueue& operator=(const PumpedMainQueue&) = delete;

    void post(std::function<void()> task) override;
    void postAfter(std::chrono::milliseconds delay, std::function<void()> task) override;
    bool isMainThread() const override;

    // Runs every task that is due now; returns how many ran.
    int pumpOnce();
    // Pumps until the predicate holds or the time-out passes; returns the predicate's last value.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Pumps for the whole duration.
    void pumpFor(std::chrono::milliseconds duration);

private:
    struct Delayed {
        std::chrono::steady_clock::time_point due;
        std::function<void()> task;
    };
    std::thread::id m_mainThread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_ready;
    std::vector<Delayed> m_delayed;
};
