#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class httpRequestDelegate;

// One asynchronous web call: a single request, or a group of requests run side by side, each
// reporting to the delegate on the main thread. Starting and cancelling happen on the main
// thread. Each request in flight holds the object, so it lives until every request has reported.
class RequestData : public std::enable_shared_from_this<RequestData> {
public:
    // Failure codes handed to httpRequestError.
    static constexpr int kConnectionFailure = 1;
    static constexpr int kTimedOut = 2;
    static constexpr int kCancelled = 4;
    static constexpr int kUnusableAddress = 5;
    // Reply key of the single form.
    static constexpr const char* kSingleKey = "SUCCESS";

    enum NumType { NothingStarted = 0, Single = 1, Group = 2 };

    static std::shared_ptr<RequestData> init();
    ~RequestData();
    RequestData(const RequestData&) = delete;
    RequestData& operator=(const RequestData&) = delete;

    // The group form: request i posts bodies[i] to addresses[i] and reports under key "i".
    // From a worker thread this waits until the main thread has started the requests.
    void asyncQueueRequest(const std::vector<std::string>& addresses, const std::vector<std::string>& bodies);
    // The single form: reports under "SUCCESS"; an earlier single request is dropped unreported.
    void asyncRequest(const std::string& address, const std::string& body);
    // Cancels what runs; every request that has not reported reports code 4. On the main thread
    // this takes effect on the queue's next pass; from another thread it waits until done.
    void cancel();

    bool isRunning() const { return m_running.load(); }
    void setRunning(bool running) { m_running.store(running); }
    std::shared_ptr<httpRequestDelegate> delegate() const;
    void setDelegate(std::weak_ptr<httpRequestDelegate> delegate);
    std::string command() const;
    void setCommand(const std::string& command);
    std::string picUrl() const;
    void setPicUrl(const std::string& picUrl);
    int currentRequestNumType() const { return m_numType.load(); }

private:
    struct Token {};
    struct Pending;

public:
    explicit RequestData(Token);

private:
    void startRequests(NumType type, const std::vector<std::string>& addresses,
                       const std::vector<std::string>& bodies);
    void dropPending();
    void report(std::uint64_t generation, std::size_t index, int curlCode, std::optional<std::string> text);
    void reportFailure(Pending& pending, int code);
    void cancelNow();

    std::atomic<bool> m_running{false};
    std::atomic<int> m_numType{NothingStarted};
    mutable std::mutex m_mutex;  // guards the members below it up to the main-thread part
    std::weak_ptr<httpRequestDelegate> m_delegate;
    std::string m_command;
    std::string m_picUrl;
    // Main thread only (and the destructor).
    std::uint64_t m_generation = 0;
    std::vector<Pending> m_pending;
};
