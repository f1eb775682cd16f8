/*
 * Checks a thread pool that grows with demand: a task gets a free thread or a new one, idle
 * threads are reused and end after a set lifetime, and the pool's end waits for running tasks.
 * run() hands back a TaskCompletion whose join() waits for that task. Gate holds tasks in the
 * middle so that a test decides the order of events. Tasks refer to the test's locals, so these
 * must live until the tasks are over.
 */
#include "util/ElasticThreadPool.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Far longer than a test should take, so idle threads stay and threadCount() can be compared
// exactly.
constexpr auto kLongIdle = std::chrono::milliseconds(60000);

// A gate tasks wait at until the test opens it (bounded, so a fault fails rather than hangs).
class Gate {
public:
    void open()
    {
        {
            // Set under the mutex: otherwise a waiter could test m_open, miss the notification and
            // sleep until its bound.
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool pass()
    {
        std::unique_lock lock(m_mutex);
        // The predicate lets a task through at once if the gate was opened before it came. False
        // means the bound ran out.
        return m_changed.wait_for(lock, kWaitUntilBound, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

}  // namespace

// Every task waits until all have started: with fewer threads than tasks none would see all.
TEST(ElasticThreadPool, TasksHandedOverTogetherAllRunAtOnceEachOnItsOwnThread)
{
    constexpr int kTasks = 6;
    ElasticThreadPool pool(kLongIdle);
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    std::vector<std::thread::id> threads;
    std::atomic<int> sawAll{0};
    std::vector<TaskCompletion> completions;
    for (int i = 0; i < kTasks; ++i) {
        completions.push_back(pool.run([&] {
            std::unique_lock lock(mutex);
            ++started;
            threads.push_back(std::this_thread::get_id());
            changed.notify_all();
            if (changed.wait_for(lock, kWaitUntilBound, [&] { return started == kTasks; }))
                ++sawAll;
        }));
    }
    for (auto& completion : completions)
        completion.join();
    EXPECT_EQ(sawAll.load(), kTasks);
    EXPECT_EQ(pool.threadCount(), size_t(kTasks));
    std::lock_guard lock(mutex);
    for (size_t i = 0; i < threads.size(); ++i) {
        EXPECT_NE(threads[i], std::this_thread::get_id());
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(threads[i], threads[j]);
    }
}

TEST(ElasticThreadPool, AThreadThatEndedItsTaskRunsTheNextOne)
{
    ElasticThreadPool pool(kLongIdle);
    std::thread::id first;
    std::thread::id second;
    pool.run([&] { first = std::this_thread::get_id(); }).join();
    // join() tells that the task is over, not that its thread is idle again. Without this wait the
    // second run could find no free thread and start another.
    ASSERT_TRUE(waitUntil([&] { return pool.idleThreadCount() == 1; }));
    pool.run([&] { second = std::this_thread::get_id(); }).join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(pool.threadCount(), size_t(1));
}

// A task that holds its thread gets no second task: the next one gets a thread of its own.
TEST(ElasticThreadPool, ABusyThreadIsNeverHandedASecondTask)
{
    ElasticThreadPool pool(kLongIdle);
    Gate gate;
    std::atomic<bool> secondRan{false};
    TaskCompletion holding = pool.run([&] { gate.pass(); });
    pool.run([&] { secondRan = true; }).join();
    EXPECT_TRUE(secondRan.load());
    gate.open();
    holding.join();
    // Queued behind the first task, the second would still have run once the gate's bound ran out;
    // the count of 2 shows that it had a thread of its own.
    EXPECT_EQ(pool.threadCount(), size_t(2));
}

TEST(ElasticThreadPool, IdleThreadsEndAfterTheirLifetime)
{
    ElasticThreadPool pool(50ms);
    Gate gate;
    TaskCompletion a = pool.run([&] { gate.pass(); });
    TaskCompletion b = pool.run([&] { gate.pass(); });
    gate.open();
    a.join();
    b.join();
    EXPECT_TRUE(waitUntil([&] { return pool.threadCount() == 0; }));
    // A pool that has let its threads go makes a new one for the next task.
    std::atomic<bool> ran{false};
    pool.run([&] { ran = true; }).join();
    EXPECT_TRUE(ran.load());
}

TEST(ElasticThreadPool, JoinWaitsForTheTaskAndLetsGoOfIt)
{
    ElasticThreadPool pool(kLongIdle);
    Gate gate;
    std::atomic<bool> finished{false};
    TaskCompletion completion = pool.run([&] {
        gate.pass();
        std::this_thread::yield();
        finished = true;
    });
    EXPECT_TRUE(completion.joinable());
    std::thread opener([&] { gate.open(); });
    completion.join();
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(completion.joinable());
    opener.join();
    EXPECT_FALSE(TaskCompletion().joinable());
}

TEST(ElasticThreadPool, ATaskJoiningItselfDoesNotWaitForever)
{
    ElasticThreadPool pool(kLongIdle);
    Gate gate;
    auto self = std::make_shared<TaskCompletion>();
    std::atomic<bool> pastJoin{false};
    TaskCompletion completion = pool.run([&] {
        // Holds the task until *self has been assigned below, so that it joins its own completion
        // and not an empty one.
        gate.pass();
        self->join();
        pastJoin = true;
    });
    *self = completion;
    gate.open();
    completion.join();
    EXPECT_TRUE(pastJoin.load());
}

TEST(ElasticThreadPool, ATaskThatThrowsStillEndsAndItsThreadRunsOn)
{
    ElasticThreadPool pool(kLongIdle);
    pool.run([] { throw std::runtime_error("refused"); }).join();
    ASSERT_TRUE(waitUntil([&] { return pool.idleThreadCount() == 1; }));
    std::atomic<bool> ran{false};
    pool.run([&] { ran = true; }).join();
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(pool.threadCount(), size_t(1));
}

TEST(ElasticThreadPool, ThePoolsEndWaitsForItsRunningTasks)
{
    // Gate and flag are declared before the pool's block because the running task still uses them
    // while the pool is being destroyed.
    Gate gate;
    std::atomic<bool> finished{false};
    std::thread opener;
    {
        ElasticThreadPool pool(kLongIdle);
        pool.run([&] {
            gate.pass();
            finished = true;
        });
        // Opened from another thread, since this one goes on to the pool's destructor and waits
        // there.
        opener = std::thread([&] { gate.open(); });
    }
    EXPECT_TRUE(finished.load());
    opener.join();
}
