#include "GlobalQueue.h"

#include "Log.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr unsigned kMinimumWorkers = 2;

thread_local bool t_isWorker = false;

class Pool {
public:
    Pool()
    {
        const unsigned count = std::max(kMinimumWorkers, std::thread::hardware_concurrency());
        m_workers.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            m_workers.emplace_back([this](std::stop_token stop) { run(stop); });
    }
    // jthread's destructor asks each worker to stop and joins it; workers drain the queue first.
    ~Pool() { stop(); }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void push(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
    }

    void stop()
    {
        for (auto& worker : m_workers)
            worker.request_stop();
        for (auto& worker : m_workers)
            if (worker.joinable())
                worker.join();
    }

    // Tasks queued after the last worker left (only during shutdown).
    std::deque<std::function<void()>> takeLeftovers()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_tasks, {});
    }

private:
    void run(std::stop_token stop)
    {
        t_isWorker = true;
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, stop, [&] { return !m_tasks.empty(); });
                if (m_tasks.empty())
                    return;  // stop requested and nothing left to drain
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            try {
                if (task)
                    task();
            } catch (const std::exception& e) {
                Log::error("GlobalQueue: task ended with an exception: %s", e.what());
            } catch (...) {
                Log::error("GlobalQueue: task ended with an unknown exception");
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::jthread> m_workers;
};

struct PoolHolder {
    std::mutex mutex;          // guards pool
    std::mutex shutdownMutex;  // one shutdown at a time
    std::shared_ptr<Pool> pool;
};

PoolHolder& holder()
{
    static PoolHolder instance;
    return instance;
}

}  // namespace

void GlobalQueue::async(std::function<void()> task)
{
    PoolHolder& h = holder();
    std::lock_guard lock(h.mutex);
    if (!h.pool)
        h.pool = std::make_shared<Pool>();
    h.pool->push(std::move(task));
}

void GlobalQueue::shutdown()
{
    if (t_isWorker) {
        // A worker cannot join itself; the owner of the pool shuts it down.
        Log::error("GlobalQueue: shutdown() called from a worker, ignored");
        return;
    }
    PoolHolder& h = holder();
    std::lock_guard shutdownLock(h.shutdownMutex);
    std::shared_ptr<Pool> pool;
    {
        std::lock_guard lock(h.mutex);
        pool = h.pool;
    }
    if (!pool)
        return;
    // The pool stays installed while it drains, so tasks that queue follow-up work
    // still have it run before shutdown() returns.
    pool->stop();
    {
        std::lock_guard lock(h.mutex);
        if (h.pool == pool)
            h.pool.reset();
    }
    // Queued by another thread between the workers' exit and the reset: run them here
    // rather than lose them.
    for (auto& task : pool->takeLeftovers())
        if (task)
            task();
}
