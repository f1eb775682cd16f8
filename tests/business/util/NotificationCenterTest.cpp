/*
 * Checks the value helpers of Notification and the delivery rules of NotificationCenter: who is
 * called, on which thread, and what adding or removing observers during a post does. Callbacks run
 * inside post(), so the single-threaded tests read their counters as soon as it returns. Each
 * delivery test makes its own center and so starts without observers. The last two use threads to
 * check that removeObserver() leaves no callback of that observer running or still to come.
 */
#include "util/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {
constexpr auto kWait = 10s;
}

TEST(Notification, HelpersReadEveryValueKind)
{
    const Notification n{"x", nullptr,
                         {{"text", std::string("AB12")},
                          {"number", 40017LL},
                          {"numericText", std::string("-7")},
                          {"bytes", std::vector<unsigned char>{'h', 'i'}}}};
    struct Case {
        const char* key;
        std::string text;
        long long integer;
        bool has;
    };
    // The integer column is what integer(key, -1) must answer, so -1 marks the fallback. Text
    // holding a number is converted, "-7" to -7, and the number 40017 reads as the text "40017".
    // An absent key gives empty text instead of an error.
    const Case cases[] = {
        {"text", "AB12", -1, true},        // not a number: the fallback
        {"number", "40017", 40017, true},
        {"numericText", "-7", -7, true},
        {"bytes", "hi", -1, true},
        {"missing", "", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(n.text(c.key), c.text);
        EXPECT_EQ(n.integer(c.key, -1), c.integer);
        EXPECT_EQ(n.has(c.key), c.has);
    }
}

TEST(NotificationCenter, DeliversSynchronouslyOnThePostingThreadToObserversOfTheName)
{
    NotificationCenter center;
    int sender = 0;
    int calls = 0;
    std::thread::id deliveredOn;
    center.addObserver("report", nullptr, [&](const Notification& n) {
        ++calls;
        deliveredOn = std::this_thread::get_id();
        EXPECT_EQ(n.name, "report");
        EXPECT_EQ(n.object, &sender);
        EXPECT_EQ(n.text("sender"), "ACCF23000001");
    });
    center.addObserver("other", nullptr, [&](const Notification&) { ADD_FAILURE() << "wrong name"; });
    center.post("report", &sender, {{"sender", std::string("ACCF23000001")}});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST(NotificationCenter, ObserverMayRemoveItselfDuringDelivery)
{
    NotificationCenter center;
    int calls = 0;
    // Declared before the observer so that the callback can capture it by reference; it holds the
    // real token by the time of the first post.
    NotificationCenter::Token token = 0;
    token = center.addObserver("n", nullptr, [&](const Notification&) {
        ++calls;
        center.removeObserver(token);  // must not wait for itself
    });
    center.post("n");
    center.post("n");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserverRemovedByAnEarlierOneOfTheSameDeliveryIsNotCalled)
{
    NotificationCenter center;
    NotificationCenter::Token second = 0;
    int secondCalls = 0;
    // second is still 0 here, but it is captured by reference and set before the post. The test
    // relies on observers being called in the order they were added. A post that called everyone
    // registered at its start would make secondCalls 1.
    center.addObserver("n", nullptr, [&](const Notification&) { center.removeObserver(second); });
    second = center.addObserver("n", nullptr, [&](const Notification&) { ++secondCalls; });
    center.post("n");
    EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenter, ObserverAddedDuringDeliveryJoinsFromTheNextPost)
{
    NotificationCenter center;
    int lateCalls = 0;
    bool added = false;
    center.addObserver("n", nullptr, [&](const Notification&) {
        // This callback runs in both posts; the flag keeps it from adding a second late observer.
        if (!added) {
            added = true;
            center.addObserver("n", nullptr, [&](const Notification&) { ++lateCalls; });
        }
    });
    center.post("n");
    EXPECT_EQ(lateCalls, 0);
    center.post("n");
    EXPECT_EQ(lateCalls, 1);
}

TEST(NotificationCenter, RemoveObserversOfDropsOnlyThatOwnersObservers)
{
    NotificationCenter center;
    int a = 0;
    int b = 0;
    int ownerA = 0;
    int ownerB = 0;
    // An owner is only an address to match, so the values of these ints do not matter. ownerA
    // observes two names, and one removeObserversOf() call must drop both.
    center.addObserver("n", &ownerA, [&](const Notification&) { ++a; });
    center.addObserver("m", &ownerA, [&](const Notification&) { ++a; });
    center.addObserver("n", &ownerB, [&](const Notification&) { ++b; });
    center.removeObserversOf(&ownerA);
    center.post("n");
    center.post("m");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST(NotificationCenter, RemoveFromAnotherThreadWaitsForTheRunningCallback)
{
    NotificationCenter center;
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool removing = false;
    std::atomic<bool> callbackFinished{false};
    std::atomic<int> calls{0};

    const auto token = center.addObserver("n", nullptr, [&](const Notification&) {
        ++calls;
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        // Keeps the callback open until the remover has started. Waiting releases the mutex, which
        // the remover needs in order to set removing.
        changed.wait_for(lock, kWait, [&] { return removing; });
        lock.unlock();
        // Still inside the callback after the remover has started: removeObserver() must
        // not return before this line has run.
        std::this_thread::sleep_for(20ms);
        callbackFinished = true;
    });

    std::thread poster([&] { center.post("n"); });
    {
        std::unique_lock lock(mutex);
        // Removal must not begin before the callback is running, or removeObserver() could return
        // with nothing to wait for and the test would prove nothing.
        ASSERT_TRUE(changed.wait_for(lock, kWait, [&] { return entered; }));
    }
    bool finishedWhenRemoveReturned = false;
    std::thread remover([&] {
        {
            std::lock_guard lock(mutex);
            removing = true;
        }
        changed.notify_all();
        center.removeObserver(token);
        // Read straight after removeObserver() returns: true only if that call waited out the
        // callback's sleep.
        finishedWhenRemoveReturned = callbackFinished.load();
    });
    remover.join();
    poster.join();
    EXPECT_TRUE(finishedWhenRemoveReturned);
    center.post("n");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ConcurrentPostsAndRemovalsStaySafe)
{
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i)
        posters.emplace_back([&] {
            while (!stop)
                center.post("n");
        });
    for (int round = 0; round < 200; ++round) {
        // The posters keep posting throughout, so adding and removing happen at any point of a
        // delivery. A round may pass without a single call; the test does not demand one.
        const auto token = center.addObserver("n", nullptr, [&](const Notification&) { ++calls; });
        center.removeObserver(token);
        // Two reads in a row must agree: a callback still running after the removal could raise
        // the count between them.
        const int after = calls.load();
        // Nothing of a removed observer runs once removeObserver() has returned.
        EXPECT_EQ(after, calls.load());
        // The reset cannot race with a callback, because no observer is registered at this point.
        calls = 0;
    }
    stop = true;
    for (auto& t : posters)
        t.join();
}
