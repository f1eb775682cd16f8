#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CurlTransfer;
struct CurlLibrary;

// The engine under both web clients: one libcurl multi handle, driven by one owned I/O thread.
// Its connection cache is the one place connections live, so the blocking and the asynchronous
// client reuse each other's idle connections (http and https alike) instead of opening one per
// request. A blocking request that finds the engine idle drives it on its own thread, which
// spares the two hand-offs to the I/O thread and back; the engine passes back to the I/O
// thread as soon as anything else is asked of it. One thread at a time drives the engine.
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
        long httpStatus = 0;       // the reply's status; 0 when none came
        bool truncated = false;    // more than the reply limit arrived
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
    // Starts a transfer set up by the caller (a GET, for example).
    std::uint64_t start(std::unique_ptr<CurlTransfer> curl, Completion completion);
    // Posts and waits for the outcome on the calling thread (never the I/O thread); when
    // nothing else runs, the transfer runs on the calling thread. The request time-out bounds
    // the wait.
    Outcome perform(const std::string& address, std::string body, const std::vector<std::string>& headers);
    // Runs the caller's transfer and waits for it the same way; its time-out bounds the wait.
    Outcome perform(std::unique_ptr<CurlTransfer> curl);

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
    struct Engine;
    void run();
    void wake();
    // The driver's steps: the I/O thread takes the queued starts and cancels, then both let
    // libcurl work and finish the transfers it reports done.
    void takeQueued();
    void add(std::unique_ptr<Transfer> transfer);
    void work();
    // Takes the transfer out of the multi handle; null when it is not there (any more).
    std::unique_ptr<Transfer> detach(std::uint64_t id);
    void finish(std::uint64_t id, int code);
    // Runs the transfer on the calling thread when the engine is idle; false when it is not.
    bool performHere(std::unique_ptr<Transfer>& transfer);
    bool hasQueuedWorkLocked() const { return !m_toStart.empty() || !m_toCancel.empty(); }

    const Limits m_limits;
    const CurlLibrary* m_libcurl;
    void* m_multi = nullptr;  // CURLM*
    std::unique_ptr<Engine> m_engine;  // the transfers in the multi handle; its driver's alone
    std::mutex m_mutex;
    std::condition_variable m_ioWake;  // the I/O thread waits on it while another drives or nothing runs
    std::uint64_t m_nextId = 1;
    std::vector<std::unique_ptr<Transfer>> m_toStart;
    std::vector<std::uint64_t> m_toCancel;
    std::size_t m_running = 0;    // transfers in the multi handle
    bool m_ioDriving = false;     // the I/O thread drives the engine
    bool m_callerDriving = false;  // a blocking caller drives it
    bool m_stopping = false;      // the transport is ending: a caller hands the engine back
    bool m_ended = false;  // the I/O thread has ended: later starts are dropped unrun
    std::jthread m_thread;
};
