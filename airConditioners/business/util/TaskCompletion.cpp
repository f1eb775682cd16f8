/*
 * Lets a thread wait for one pool task through a state block that copies share under its mutex.
 * The pool's calls record first the running thread and then the end, which wakes the waiting
 * joins.
 */
#include "TaskCompletion.h"

#include <condition_variable>
#include <mutex>
#include <thread>

struct TaskCompletion::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id runner;
    bool done = false;
};

TaskCompletion TaskCompletion::forNewTask()
{
    TaskCompletion completion;
    completion.m_state = std::make_shared<State>();
    return completion;
}

void TaskCompletion::join()
{
    if (!m_state)
        return;
    {
        std::unique_lock lock(m_state->mutex);
        // The condition also covers a task that ended before this join, whose notification nobody
        // was waiting for.
        if (m_state->runner != std::this_thread::get_id())
            m_state->changed.wait(lock, [&] { return m_state->done; });
    }
    m_state.reset();
}

void TaskCompletion::began() const
{
    if (!m_state)
        return;
    std::lock_guard lock(m_state->mutex);
    m_state->runner = std::this_thread::get_id();
}

void TaskCompletion::ended() const
{
    if (!m_state)
        return;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->done = true;
        m_state->runner = std::thread::id();
    }
    m_state->changed.notify_all();
}
