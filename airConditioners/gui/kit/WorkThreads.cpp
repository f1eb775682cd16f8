/*
 * Counts the runs of named work by thread and can hold them at a gate. The working thread writes
 * its entry in note(), and the readers take a copy under the same lock. One mutex guards the whole
 * map and one condition variable serves every gate, so a waiter checks its own entry on waking.
 */
#include "WorkThreads.h"

#include "util/MainQueue.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

struct Work {
    int runs = 0;
    int onMainThread = 0;
    std::map<std::string, int, std::less<>> byThreadName;
    int held = 0;
    bool gateClosed = false;
};

struct Notes {
    std::mutex mutex;
    std::condition_variable gateOpened;
    // A std::map leaves its nodes in place when others are inserted, which note() relies on while
    // it waits.
    std::map<std::string, Work, std::less<>> works;
};

Notes& notes()
{
    static Notes all;
    return all;
}

// An unknown name gives zero counts and makes no entry.
Work copyOf(const std::string& work)
{
    std::lock_guard lock(notes().mutex);
    const auto found = notes().works.find(work);
    return found == notes().works.end() ? Work{} : found->second;
}

}  // namespace

void WorkThreads::note(const char* work)
{
    const bool onMainThread = MainQueue::isMainThread();
    char name[32] = {};
    // Linux keeps at most 15 characters of a thread name, so the buffer is ample; if the call
    // fails, the zeroed buffer gives an empty name.
    pthread_getname_np(pthread_self(), name, sizeof name);
    const std::string threadName = name;
    Notes& all = notes();
    std::unique_lock lock(all.mutex);
    Work& entry = all.works[work];
    ++entry.runs;
    ++entry.byThreadName[threadName];
    if (onMainThread)
        ++entry.onMainThread;
    if (!entry.gateClosed)
        return;
    ++entry.held;
    // Entries are never erased: the reference stays good while the lock is let go.
    all.gateOpened.wait_for(lock, std::chrono::seconds(kGateBoundSeconds), [&] { return !entry.gateClosed; });
    // Reached when the gate opens or the bound runs out; the lock is held again either way.
    --entry.held;
}

int WorkThreads::runs(const std::string& work)
{
    return copyOf(work).runs;
}

int WorkThreads::runsOnMainThread(const std::string& work)
{
    return copyOf(work).onMainThread;
}

int WorkThreads::runsOnThreadNamed(const std::string& work, const std::string& threadName)
{
    const Work entry = copyOf(work);
    const auto found = entry.byThreadName.find(threadName);
    return found == entry.byThreadName.end() ? 0 : found->second;
}

int WorkThreads::held(const std::string& work)
{
    return copyOf(work).held;
}

void WorkThreads::closeGateForTests(const std::string& work)
{
    std::lock_guard lock(notes().mutex);
    notes().works[work].gateClosed = true;
}

void WorkThreads::openGateForTests(const std::string& work)
{
    {
        std::lock_guard lock(notes().mutex);
        notes().works[work].gateClosed = false;
    }
    notes().gateOpened.notify_all();
}

void WorkThreads::resetForTests()
{
    {
        std::lock_guard lock(notes().mutex);
        // Entries are cleared in place because a waiting note() still refers to its own. The held
        // count is left alone, as each waiter takes itself off it on leaving.
        for (auto& [name, entry] : notes().works) {
            entry.runs = 0;
            entry.onMainThread = 0;
            entry.byThreadName.clear();
            entry.gateClosed = false;
        }
    }
    notes().gateOpened.notify_all();
}
