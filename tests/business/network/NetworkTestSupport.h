#pragma once

#include "network/FieldMap.h"
#include "network/PacketBuilder.h"
#include "network/RequestData.h"
#include "network/httpRequestDelegate.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "network/WebServiceReply.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What a delegate heard, shared so that it outlives the delegate itself.
struct DelegateLog {
    struct Report {
        bool finished = false;
        std::map<std::string, std::string> data;
        int code = 0;
        std::string description;
        bool onMainThread = false;
        bool runningAfter = true;  // isRunning() right after the report, read on the next call
    };
    std::vector<Report> reports;
};

// Records every report; runs on the main thread, so no lock is needed.
class RecordingDelegate : public httpRequestDelegate {
public:
    explicit RecordingDelegate(std::shared_ptr<DelegateLog> log = std::make_shared<DelegateLog>())
        : m_log(std::move(log)) {}

    void httpRequestDidFinish(RequestData&, const std::map<std::string, std::string>& data) override
    {
        DelegateLog::Report report;
        report.finished = true;
        report.data = data;
        report.onMainThread = MainQueue::isMainThread();
        m_log->reports.push_back(report);
    }
    void httpRequestError(RequestData&, int code, const std::string& description) override
    {
        DelegateLog::Report report;
        report.code = code;
        report.description = description;
        report.onMainThread = MainQueue::isMainThread();
        m_log->reports.push_back(report);
    }
    const std::shared_ptr<DelegateLog>& log() const { return m_log; }

private:
    std::shared_ptr<DelegateLog> m_log;
};

// Collects "netWorkError" posts with the thread they came on.
class NetworkErrorRecorder {
public:
    struct Post {
        UserInfo payload;
        const void* object = nullptr;
        std::thread::id thread;
    };

    NetworkErrorRecorder()
    {
        m_token = NotificationCenter::defaultCenter().addObserver(WebServiceReply::kNotificationName, this, [this](const Notification& n) {
            std::lock_guard lock(m_mutex);
            m_posts.push_back({n.userInfo, n.object, std::this_thread::get_id()});
        });
    }
    ~NetworkErrorRecorder() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    NetworkErrorRecorder(const NetworkErrorRecorder&) = delete;
    NetworkErrorRecorder& operator=(const NetworkErrorRecorder&) = delete;

    std::vector<Post> posts() const
    {
        std::lock_guard lock(m_mutex);
        return m_posts;
    }
    // The single payload as texts; empty when there was not exactly one post.
    std::map<std::string, std::string> onlyPayload() const
    {
        std::map<std::string, std::string> out;
        const auto all = posts();
        if (all.size() != 1)
            return out;
        for (const auto& [key, value] : all.front().payload)
            out[key] = std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "<not text>";
        return out;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Post> m_posts;
    NotificationCenter::Token m_token = 0;
};

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback port on which nothing listens (bound once, then released).
inline std::uint16_t unusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A login request's body for the user (the password form is a fixed one).
inline std::string loginRequestBody(const std::string& user)
{
    return PacketBuilder::getSOAPRequestPack("login", FieldMap{{"user", user}, {"pass", "cHc="}}, "");
}
