/*
 * Checks the process-wide task queue: tasks run in parallel off the main thread, shutdown() waits
 * for queued tasks and for those they add, and a later async() starts the queue afresh. The tests
 * call shutdown() before they return because their tasks refer to locals.
 */
#include "util/GlobalQueue.h"
#include "util/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {
constexpr auto kWait = 10s;
}

TEST(GlobalQueue, RunsAtLeastTwoTasksAtOnceOffTheMainThread)
{
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    std::atomic<int> sawBoth{0};
    std::atomic<int> onMain{0};
    for (int i = 0; i < 2; ++i) {
        GlobalQueue::async([&] {
            onMain += MainQueue::isMainThread() ? 1 : 0;
            std::unique_lock lock(mutex);
            ++arrived;
            changed.notify_all();
            // Each task waits for the other: with a single worker neither would see 2.
            if (changed.wait_for(lock, kWait, [&] { return arrived == 2; }))
                ++sawBoth;
        });
    }
    GlobalQueue::shutdown();
    EXPECT_EQ(sawBoth, 2);
    EXPECT_EQ(onMain, 0);
}

TEST(GlobalQueue, ShutdownDrainsQueuedAndFollowUpTasks)
{
    std::atomic<int> count{0};
    for (int i = 0; i < 200; ++i)
        GlobalQueue::async([&] {
            ++count;
            GlobalQueue::async([&] { ++count; });
        });
    GlobalQueue::shutdown();
    // 200 tasks that each add one more: 200 + 200. Work added while shutdown drains must count
    // too.
    EXPECT_EQ(count, 400);
}

TEST(GlobalQueue, AsyncAfterShutdownStartsANewPool)
{
    GlobalQueue::async([] {});
    GlobalQueue::shutdown();
    std::promise<void> done;
    GlobalQueue::async([&] { done.set_value(); });
    EXPECT_EQ(done.get_future().wait_for(kWait), std::future_status::ready);
    // The future can be ready before set_value() has returned in the worker, so shutdown has to
    // finish before the promise goes.
    GlobalQueue::shutdown();
}

TEST(GlobalQueue, ThrowingTaskDoesNotStopTheWorkers)
{
    // Were a worker lost with each exception, none might be left to fulfil the promise.
    for (int i = 0; i < 64; ++i)
        GlobalQueue::async([] { throw std::runtime_error("task failed"); });
    std::promise<void> done;
    GlobalQueue::async([&] { done.set_value(); });
    EXPECT_EQ(done.get_future().wait_for(kWait), std::future_status::ready);
    GlobalQueue::shutdown();
}
