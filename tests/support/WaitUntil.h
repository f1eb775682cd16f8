#pragma once

#include <atomic>
#include <chrono>
#include <thread>

// The bound a test gives work on other threads before it calls the work lost: generous, as a
// CI machine may be two busy cores.
inline constexpr std::chrono::milliseconds kWaitUntilBound{20000};

// Polls the condition until it holds or the bound passes; true when it held. For tests without
// an event loop (those with one use QTRY_* or QTest::qWaitFor).
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds bound = kWaitUntilBound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Makes the call on the calling thread, where the app makes it, and tells whether it returned
// within the bound, as a watching thread saw it. The wait the call must not make is to be scaled
// (through the code's test time scale) far beyond the bound, so that only a call that does not
// make it passes, however busy the machine.
template <typename Call>
bool returnsWithin(Call call, std::chrono::milliseconds bound = kWaitUntilBound)
{
    std::atomic<bool> returned{false};
    std::atomic<bool> inTime{false};
    std::thread watcher([&] { inTime.store(waitUntil([&] { return returned.load(); }, bound)); });
    call();
    returned.store(true);
    watcher.join();
    return inTime.load();
}
