#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Holds a stand-in's answers until the test lets them go, so a test decides the order in which
// replies reach the app. A held answer waits at most the bound, so a failed test never hangs
// the stand-in's thread.
class ReplyGate {
public:
    static constexpr std::chrono::seconds kBound{30};

    void release()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_opened.wait_for(lock, kBound, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};
