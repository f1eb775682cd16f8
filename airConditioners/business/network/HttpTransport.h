#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CurlTransfer;

// The engine under both web clients: one libcurl multi handle driven by one owned I/O thread.
// Its connection cache is the one place connections live, so the blocking and the asynchronous
// client reuse each other's idle connections (http and https alike) instead of opening one per
// request.
class HttpTransport {
public:
    struct Limits {
        // An idle connection older than this is closed instead of reused.
        std::chrono::seconds idleReuse;
        // Idle connections kept at most; the oldest goes first. 0: every connection is closed
        // after its transfer.
        long idleConnections;
    };
    static Limits defaultLimits();

    struct Outcome {
        int curlCode = 0;          // CURLcode of the transfer
        std::string body;          // raw reply bytes (up to the reply limit)
        std::string contentType;   // the reply's Content-Type value
    };
    // Called on the I/O thread, without locks held; must not block.
    using Completion = std::function<void(Outcome)>;

    // The app's transport, with the default limits.
    static HttpTransport& shared();

    // Starts a POST; the completion runs once unless cancel() comes first. Any thread.
    std::uint64_t start(const std::string& address, std::string body, const std::vector<std::string>& headers,
                        Completion completion);
    // Stops the transfer; its completion is dropped unless it already ran. Any thread.
    void cancel(std::uint64_t id);
    // Posts and waits for the outcome on the calling thread (never the I/O thread). The
    // request time-out bounds the wait.
    Outcome perform(const std::string& address, std::string body, const std::vector<std::string>& headers);

    // The one test hook: https peers are checked against this certificate (PEM) alone instead
    // of the system's authorities, so a test can run an https stand-in with a certificate of
    // its own; the empty text restores the system's. Production never calls it.
    static void setCertificateAuthorityForTests(std::string pem);

    explicit HttpTransport(Limits limits = defaultLimits());
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

private:
    struct Transfer;
    void run(std::stop_token stop);
    void wake();

    const Limits m_limits;
    void* m_multi = nullptr;  // CURLM*
    std::mutex m_mutex;
    std::uint64_t m_nextId = 1;
    std::vector<std::unique_ptr<Transfer>> m_toStart;
    std::vector<std::uint64_t> m_toCancel;
    bool m_ended = false;  // the I/O thread has ended: later starts are dropped unrun
    std::jthread m_thread;
};
