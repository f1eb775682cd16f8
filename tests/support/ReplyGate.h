#pragma once

#include "CloudStandin.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

// Holds a stand-in's answers until the test lets them go, so a test decides the order in which
// replies reach the app. A held answer waits at most the bound, so a failed test never hangs
// the stand-in's thread.
class ReplyGate {
public:
    static constexpr std::chrono::seconds kBound{30};

    // From now on the stand-in acts on each request to the operation as before, then holds its
    // answer until the gate is released. Null when the stand-in has no such operation. The gate
    // is shared with the stand-in's handler, which may outlive a failed test.
    static std::shared_ptr<ReplyGate> holdAnswersTo(cloudstandin::CloudStandin& standin, const std::string& path)
    {
        const auto operation = standin.operation(path);
        if (!operation)
            return nullptr;
        auto gate = std::make_shared<ReplyGate>();
        standin.addOperation(path, [gate, operation](const cloudstandin::RecordedRequest& request) {
            auto reply = operation(request);
            gate->wait();
            return reply;
        });
        return gate;
    }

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
