/*
 * Keeps a table from call name to a pair of counts in one function-local object, where note() adds
 * and the two readers look up under the same mutex.
 */
#include "BlockingCalls.h"

#include "MainQueue.h"

#include <map>
#include <mutex>

namespace {

struct Counts {
    int made = 0;
    int onMainThread = 0;
};

struct Notes {
    std::mutex mutex;
    std::map<std::string, Counts, std::less<>> calls;
};

Notes& notes()
{
    static Notes all;
    return all;
}

Counts countsOf(const std::string& call)
{
    std::lock_guard lock(notes().mutex);
    const auto found = notes().calls.find(call);
    // A name that was never noted reads as zero and gets no entry, since find() does not insert.
    return found == notes().calls.end() ? Counts{} : found->second;
}

}  // namespace

void BlockingCalls::note(const char* call)
{
    // Asked before the lock is taken, so the mutex covers only the table.
    const bool onMainThread = MainQueue::isMainThread();
    std::lock_guard lock(notes().mutex);
    Counts& counts = notes().calls[call];
    ++counts.made;
    if (onMainThread)
        ++counts.onMainThread;
}

int BlockingCalls::made(const std::string& call)
{
    return countsOf(call).made;
}

int BlockingCalls::madeOnMainThread(const std::string& call)
{
    return countsOf(call).onMainThread;
}

void BlockingCalls::resetForTests()
{
    std::lock_guard lock(notes().mutex);
    notes().calls.clear();
}
