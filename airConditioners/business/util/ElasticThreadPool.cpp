/*
 * Runs each task on a thread of its own, reusing idle threads and making new ones when too few are
 * free. run() queues a task and either starts a thread or wakes one; work() takes tasks until it
 * has been idle for the whole lifetime, then records its id as ended and returns. Ended threads
 * stay in the list until a later run() or the destructor joins them. One mutex guards the queue,
 * the lists and the counters, and it is released while a task runs.
 */
#include "ElasticThreadPool.h"

#include "Log.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

class ElasticThreadPool::Workers {
public:
    explicit Workers(std::chrono::milliseconds idleLifetime) : m_idleLifetime(idleLifetime) {}

    // Lets every queued and running task finish before the threads are told to stop. It must not
    // run inside one of the pool's own tasks, as m_running would then never reach 0.
    ~Workers()
    {
        std::list<std::thread> threads;
        {
            std::unique_lock lock(m_mutex);
            m_drained.wait(lock, [&] { return m_queue.empty() && m_running == 0; });
            m_stopping = true;
            // Moved out so that the joins happen without the mutex, which each worker needs to
            // leave its wait.
            threads = std::move(m_threads);
        }
        m_wake.notify_all();
        for (auto& thread : threads)
            thread.join();
    }

    TaskCompletion run(std::function<void()> task)
    {
        TaskCompletion completion = TaskCompletion::forNewTask();
        std::vector<std::thread> ended;
        bool started = false;
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back({std::move(task), completion});
            // Every queued task must have a thread of its own waiting for it: an idle one, or
            // one that has been made and has not yet looked at the queue.
            if (m_queue.size() > m_idle + m_starting) {
                // With one idle thread and one task already queued for it, a second push makes 2 >
                // 1 + 0, so a thread is made.
                try {
                    m_threads.emplace_back(&Workers::work, this);
                } catch (const std::system_error& e) {
                    // Out of threads: the caller hears it from the completion, and the task
                    // goes unrun rather than waiting for a thread that may never come.
                    m_queue.pop_back();
                    Log::error("ElasticThreadPool: no thread for a task (%s)", e.what());
                    return TaskCompletion();
                }
                // Cannot come too late: the new thread's first step is to take the mutex, held
                // here, before it lowers the count.
                ++m_starting;
                started = true;
            }
            ended = takeEndedLocked();
        }
        // A new thread looks at the queue by itself, so only an idle one needs waking.
        if (!started)
            m_wake.notify_one();
        // Joined after the mutex is released, since a thread that has just recorded its id may
        // still have to let go of it.
        for (auto& thread : ended)
            thread.join();
        return completion;
    }

    std::size_t threadCount() const
    {
        std::lock_guard lock(m_mutex);
        // Ended threads remain in m_threads until joined, so they are subtracted.
        return m_threads.size() - m_ended.size();
    }

    std::size_t idleThreadCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_idle;
    }

private:
    struct Item {
        std::function<void()> task;
        TaskCompletion completion;
    };

    void work()
    {
        std::unique_lock lock(m_mutex);
        --m_starting;
        for (;;) {
            if (m_queue.empty()) {
                ++m_idle;
                const bool woken = m_wake.wait_for(lock, m_idleLifetime, [&] { return m_stopping || !m_queue.empty(); });
                --m_idle;
                // Ends on a timeout, or on a stop with nothing queued; a stop with a task still
                // waiting would run that task first.
                if (!woken || m_queue.empty()) {
                    // Joined by the next run() or by the pool's end.
                    m_ended.push_back(std::this_thread::get_id());
                    return;
                }
            }
            Item item = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_running;
            lock.unlock();
            runItem(item);
            // The task's captures go before it counts as ended.
            item.task = nullptr;
            // Signalled before m_running drops, so the destructor cannot get past its wait while a
            // completion is still to be marked.
            item.completion.ended();
            lock.lock();
            --m_running;
            if (m_running == 0 && m_queue.empty())
                m_drained.notify_all();
        }
    }

    static void runItem(const Item& item)
    {
        item.completion.began();
        // An exception leaving a thread's function would end the process, so it is logged here and
        // the worker goes on to the next task.
        try {
            if (item.task)
                item.task();
        } catch (const std::exception& e) {
            Log::error("ElasticThreadPool: task ended with an exception: %s", e.what());
        } catch (...) {
            Log::error("ElasticThreadPool: task ended with an unknown exception");
        }
    }

    // Call with the mutex held. Moves the finished threads out for the caller to join, because
    // destroying a thread object that is still joinable terminates the process.
    std::vector<std::thread> takeEndedLocked()
    {
        std::vector<std::thread> ended;
        for (const auto id : m_ended) {
            for (auto it = m_threads.begin(); it != m_threads.end(); ++it) {
                if (it->get_id() == id) {
                    ended.push_back(std::move(*it));
                    m_threads.erase(it);
                    break;
                }
            }
        }
        m_ended.clear();
        return ended;
    }

    const std::chrono::milliseconds m_idleLifetime;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<Item> m_queue;
    std::list<std::thread> m_threads;
    std::vector<std::thread::id> m_ended;
    std::size_t m_idle = 0;
    std::size_t m_starting = 0;
    std::size_t m_running = 0;
    bool m_stopping = false;
};

ElasticThreadPool::ElasticThreadPool(std::chrono::milliseconds idleLifetime)
    : m_workers(std::make_unique<Workers>(idleLifetime))
{
}

ElasticThreadPool::~ElasticThreadPool() = default;

TaskCompletion ElasticThreadPool::run(std::function<void()> task)
{
    return m_workers->run(std::move(task));
}

std::size_t ElasticThreadPool::threadCount() const
{
    return m_workers->threadCount();
}

std::size_t ElasticThreadPool::idleThreadCount() const
{
    return m_workers->idleThreadCount();
}
