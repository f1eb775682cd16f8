/*
 * Collects notifications in a list under a mutex and hands them over as one batch in a main-queue
 * task. post() either refreshes the entry that waits under the same name and key, or appends one
 * and queues the task when none is pending. deliver() takes the whole list and clears taskQueued
 * in the same locked step, so a later post() queues a new task.
 */
#include "CoalescedNotifications.h"

#include "Log.h"
#include "MainQueue.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

struct CoalescedNotifications::State {
    struct Waiting {
        std::string name;
        const void* object = nullptr;
        UserInfo info;
    };

    explicit State(std::size_t max) : maxWaiting(max) {}

    // Main thread: posts whatever waits, in the order the names and keys first arrived.
    void deliver()
    {
        std::vector<Waiting> batch;
        std::size_t lost = 0;
        {
            std::lock_guard lock(mutex);
            batch = std::exchange(waiting, {});
            // The index holds positions in the list, so the two are always emptied together.
            index.clear();
            lost = std::exchange(dropped, 0);
            taskQueued = false;
        }
        if (lost > 0)
            Log::warn("%zu notifications dropped: too many waited for the main thread", lost);
        // Runs without the lock, so an observer may call post() again; its notice goes to the next
        // batch.
        for (auto& notice : batch)
            NotificationCenter::defaultCenter().post(notice.name, notice.object, std::move(notice.info));
    }

    const std::size_t maxWaiting;
    std::mutex mutex;
    std::vector<Waiting> waiting;
    std::map<std::pair<std::string, std::string>, std::size_t> index;  // name and key → waiting
    std::size_t dropped = 0;
    bool taskQueued = false;
};

CoalescedNotifications::CoalescedNotifications(std::size_t maxWaiting) : m_state(std::make_shared<State>(maxWaiting))
{
}

CoalescedNotifications::~CoalescedNotifications() = default;

bool CoalescedNotifications::post(const std::string& name, std::string key, const void* object, UserInfo info)
{
    bool queue = false;
    {
        std::lock_guard lock(m_state->mutex);
        auto found = m_state->index.find({name, key});
        if (found != m_state->index.end()) {
            auto& notice = m_state->waiting[found->second];
            notice.object = object;
            notice.info = std::move(info);
            return true;
        }
        // Tested after the lookup, so a full list still accepts newer payloads for entries already
        // in it.
        if (m_state->waiting.size() >= m_state->maxWaiting) {
            ++m_state->dropped;
            return false;
        }
        // The size before the append is the new entry's position: the first notice gets 0, the
        // second 1.
        m_state->index.emplace(std::make_pair(name, std::move(key)), m_state->waiting.size());
        m_state->waiting.push_back({name, object, std::move(info)});
        queue = !std::exchange(m_state->taskQueued, true);
    }
    if (!queue)
        return true;
    if (!MainQueue::backend()) {
        // No main queue to run the task (start-up, shutdown): dropped as any task would be,
        // without leaving the next notifications waiting for a task that never runs.
        std::lock_guard lock(m_state->mutex);
        m_state->waiting.clear();
        m_state->index.clear();
        m_state->taskQueued = false;
        return false;
    }
    MainQueue::async([state = m_state] { state->deliver(); });
    return true;
}
