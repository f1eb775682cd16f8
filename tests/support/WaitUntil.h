#pragma once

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
