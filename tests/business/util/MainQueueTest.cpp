/*
 * Checks how tasks reach the main thread through the static MainQueue functions and the backend
 * installed behind them. Most tests post from the test body or a worker and then pump
 * TestEnvironment's queue on the test's own thread, because a posted task waits until that thread
 * pumps. The installed backend is shared by all threads and outlasts a test, so the two tests that
 * install something else finish by installing TestEnvironment's queue again.
 */
#include "TestEnvironment.h"
#include "util/MainQueue.h"
#include "util/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {
constexpr auto kWait = 10s;  // generous bound for work that finishes at once
}

TEST(MainQueue, PostedTasksRunOnlyWhenPumpedAndInOrder)
{
    std::vector<int> order;
    MainQueue::async([&] { order.push_back(1); });
    MainQueue::async([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    // pumpOnce() returns how many tasks it ran. Both were still queued, although the thread that
    // posted them is the main thread itself.
    EXPECT_EQ(TestEnvironment::mainQueue().pumpOnce(), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MainQueue, TaskPostedByATaskWaitsForTheNextPump)
{
    int ran = 0;
    MainQueue::async([&] {
        ++ran;
        // Queued while a pump is running. The first pump must answer 1, not 2: it takes the tasks
        // present when it began, so a task that posts itself again cannot keep one pump going for
        // ever.
        MainQueue::async([&] { ++ran; });
    });
    EXPECT_EQ(TestEnvironment::mainQueue().pumpOnce(), 1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(TestEnvironment::mainQueue().pumpOnce(), 1);
    EXPECT_EQ(ran, 2);
}

TEST(MainQueue, IsMainThreadOnlyOnTheThreadThatMadeTheQueue)
{
    EXPECT_TRUE(MainQueue::isMainThread());
    bool onWorker = true;
    std::thread([&] { onWorker = MainQueue::isMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

TEST(MainQueue, SyncOnTheMainThreadRunsDirectly)
{
    bool ran = false;
    // There is no pump here. If sync() queued the task and waited, it would block the one thread
    // that can run it.
    MainQueue::sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(MainQueue, SyncFromAWorkerRunsOnTheMainThreadWhileItPumps)
{
    std::atomic<bool> workerDone{false};
    std::thread::id ranOn;
    int value = 0;
    std::thread worker([&] {
        MainQueue::sync([&] {
            ranOn = std::this_thread::get_id();
            value = 42;
        });
        // sync() returned, so the task has run and its writes are visible here.
        EXPECT_EQ(value, 42);
        workerDone = true;
    });
    // The worker stays blocked in sync() until this thread pumps, so pumping has to come before
    // join(); the other order would deadlock.
    EXPECT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return workerDone.load(); }, kWait));
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MainQueue, SyncPassesTheTasksExceptionToTheCaller)
{
    std::atomic<bool> workerDone{false};
    bool caught = false;
    std::thread worker([&] {
        try {
            MainQueue::sync([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        // Set outside the try block, so the pump below ends even if sync() returns without
        // throwing; the failure then shows in caught instead of as a timeout.
        workerDone = true;
    });
    EXPECT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return workerDone.load(); }, kWait));
    worker.join();
    EXPECT_TRUE(caught);
}

namespace {
// A backend that keeps posted tasks until the test drops them.
class HoldingBackend final : public MainQueueBackend {
public:
    void post(std::function<void()> task) override
    {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
        posted.notify_all();
    }
    void postAfter(std::chrono::milliseconds, std::function<void()> task) override { post(std::move(task)); }
    // False on every thread, so no caller is taken for the main thread.
    bool isMainThread() const override { return false; }

    std::mutex mutex;
    std::condition_variable posted;
    std::vector<std::function<void()>> tasks;
};
}  // namespace

TEST(MainQueue, SyncReturnsWhenTheBackendDropsTheTaskUnrun)
{
    HoldingBackend backend;
    MainQueue::install(&backend);
    bool ran = false;
    std::thread worker([&] { MainQueue::sync([&] { ran = true; }); });
    {
        std::unique_lock lock(backend.mutex);
        ASSERT_TRUE(backend.posted.wait_for(lock, kWait, [&] { return !backend.tasks.empty(); }));
        // Destroys the held function without calling it, and that destruction is what must release
        // the worker in sync(). The lock is needed because post() changes the same vector.
        backend.tasks.clear();  // as a backend does when it shuts down
    }
    worker.join();  // would hang if the waiter were not released
    EXPECT_FALSE(ran);
    // The local backend is about to go out of scope, so the installed pointer must not keep
    // pointing at it.
    MainQueue::install(&TestEnvironment::mainQueue());
}

TEST(MainQueue, DelayedTaskRunsOnlyOnceDue)
{
    bool late = false;
    MainQueue::after(1h, [&] { late = true; });
    bool soon = false;
    MainQueue::after(1ms, [&] { soon = true; });
    EXPECT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return soon; }, kWait));
    // One more pump gives a task that was wrongly taken as due the chance to run before the check.
    TestEnvironment::mainQueue().pumpOnce();
    EXPECT_FALSE(late);
}

TEST(MainQueue, DelayedTasksRunInTheOrderTheyFallDue)
{
    std::vector<int> order;
    // Posted first but due last: running in posting order would give {2, 1}.
    MainQueue::after(40ms, [&] { order.push_back(2); });
    MainQueue::after(1ms, [&] { order.push_back(1); });
    EXPECT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return order.size() == 2; }, kWait));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MainQueue, PumpUntilAnswersFalseWhenThePredicateNeverHolds)
{
    EXPECT_FALSE(TestEnvironment::mainQueue().pumpUntil([] { return false; }, 10ms));
}

TEST(MainQueue, WithoutABackendAsyncIsDroppedAndSyncRunsInline)
{
    MainQueue::install(nullptr);
    bool asyncRan = false;
    MainQueue::async([&] { asyncRan = true; });
    bool syncRan = false;
    MainQueue::sync([&] { syncRan = true; });
    MainQueue::install(&TestEnvironment::mainQueue());
    // Pumping after the queue is back shows that the task was dropped, not kept for a later
    // backend.
    TestEnvironment::mainQueue().pumpOnce();
    EXPECT_FALSE(asyncRan);
    EXPECT_TRUE(syncRan);
}
