#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CurlTransfer;

// The asynchronous client's engine: one libcurl multi handle driven by one owned I/O thread.
// The multi handle keeps the connection cache, so idle connections are reused.
class AsyncHttpTransport {
public:
    struct Outcome {
        int curlCode = 0;          // CURLcode of the transfer
        std::string body;          // raw reply bytes (up to the reply limit)
        std::string contentType;   // the reply's Content-Type value
    };
    // Called on the I/O thread, without locks held; must not block.
    using Completion = std::function<void(Outcome)>;

    static AsyncHttpTransport& shared();

    // Starts a POST; the completion runs once unless cancel() comes first. Any thread.
    std::uint64_t start(const std::string& address, std::string body, const std::vector<std::string>& headers,
                        Completion completion);
    // Stops the transfer; its completion is dropped unless it already ran. Any thread.
    void cancel(std::uint64_t id);

    AsyncHttpTransport();
    ~AsyncHttpTransport();
    AsyncHttpTransport(const AsyncHttpTransport&) = delete;
    AsyncHttpTransport& operator=(const AsyncHttpTransport&) = delete;

private:
    struct Transfer;
    void run(std::stop_token stop);
    void wake();

    void* m_multi = nullptr;  // CURLM*
    std::mutex m_mutex;
    std::uint64_t m_nextId = 1;
    std::vector<std::unique_ptr<Transfer>> m_toStart;
    std::vector<std::uint64_t> m_toCancel;
    std::jthread m_thread;
};
