#include "PumpedMainQueue.h"

#include <algorithm>

namespace {
// Upper bound of one wait inside pumpUntil(), so a predicate that turns true without a
// task being posted (a flag set by a worker) is still seen promptly.
constexpr std::chrono::milliseconds kPumpPollInterval{5};
}

PumpedMainQueue::PumpedMainQueue()
    : m_mainThread(std::this_thread::get_id())
{
}

PumpedMainQueue::~PumpedMainQueue()
{
    std::deque<std::function<void()>> ready;
    std::vector<Delayed> delayed;
    {
        std::lock_guard lock(m_mutex);
        ready.swap(m_ready);
        delayed.swap(m_delayed);
    }
    // Destroyed outside the lock: a task's captures may post or end a waiting sync().
}

void PumpedMainQueue::post(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    m_ready.push_back(std::move(task));
    m_wake.notify_all();
}

void PumpedMainQueue::postAfter(std::chrono::milliseconds delay, std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    m_delayed.push_back({std::chrono::steady_clock::now() + delay, std::move(task)});
    m_wake.notify_all();
}

bool PumpedMainQueue::isMainThread() const
{
    return std::this_thread::get_id() == m_mainThread;
}

int PumpedMainQueue::pumpOnce()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        // Due delayed tasks join the ready queue in the order they fall due.
        std::stable_sort(m_delayed.begin(), m_delayed.end(),
                         [](const Delayed& a, const Delayed& b) { return a.due < b.due; });
        auto firstLater = std::find_if(m_delayed.begin(), m_delayed.end(),
                                       [&](const Delayed& d) { return d.due > now; });
        for (auto it = m_delayed.begin(); it != firstLater; ++it)
            m_ready.push_back(std::move(it->task));
        m_delayed.erase(m_delayed.begin(), firstLater);
        // Tasks posted by the tasks of this batch wait for the next pump.
        batch.swap(m_ready);
    }
    int count = 0;
    while (!batch.empty()) {
        auto task = std::move(batch.front());
        batch.pop_front();
        if (task)
            task();
        ++count;
    }
    return count;
}

bool PumpedMainQueue::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pumpOnce();
        if (done())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return done();
        std::unique_lock lock(m_mutex);
        auto wakeAt = std::min(deadline, now + kPumpPollInterval);
        for (const auto& d : m_delayed)
            wakeAt = std::min(wakeAt, d.due);
        m_wake.wait_until(lock, wakeAt, [&] { return !m_ready.empty(); });
    }
}

void PumpedMainQueue::pumpFor(std::chrono::milliseconds duration)
{
    pumpUntil([] { return false; }, duration);
}
