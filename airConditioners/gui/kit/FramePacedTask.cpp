/*
 * Brings requests from any thread to the main queue and runs the task there, spaced by kFrame.
 * Queued closures share ownership of the state, so they may outlive the object and then find alive
 * false.
 */
#include "FramePacedTask.h"

#include "util/MainQueue.h"

#include <atomic>

struct FramePacedTask::Shared {
    std::function<void()> task;
    std::atomic<bool> pending{false};
    // Main thread only.
    bool alive = true;
    std::chrono::steady_clock::time_point lastRun{};

    static void run(const std::shared_ptr<Shared>& shared)
    {
        if (!shared->alive)
            return;
        shared->lastRun = std::chrono::steady_clock::now();
        // Cleared before the task: news that comes while it runs asks for the next frame.
        shared->pending.store(false);
        shared->task();
    }

    static void schedule(const std::shared_ptr<Shared>& shared)
    {
        if (!shared->alive)
            return;
        const auto due = shared->lastRun + kFrame;
        const auto now = std::chrono::steady_clock::now();
        if (due <= now) {
            run(shared);
            return;
        }
        // Rounded up so the run is never early: 5 ms after the last run it waits 11 ms. pending
        // stays set meanwhile, so further requests join this run.
        MainQueue::after(std::chrono::ceil<std::chrono::milliseconds>(due - now), [shared] { run(shared); });
    }
};

FramePacedTask::FramePacedTask(std::function<void()> task) : m_shared(std::make_shared<Shared>())
{
    m_shared->task = std::move(task);
}

FramePacedTask::~FramePacedTask()
{
    m_shared->alive = false;
    m_shared->task = nullptr;
}

void FramePacedTask::request()
{
    // Only the request that turns pending from false to true queues anything.
    if (m_shared->pending.exchange(true))
        return;
    MainQueue::async([shared = m_shared] { Shared::schedule(shared); });
}
