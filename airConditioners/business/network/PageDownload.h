#pragma once

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>

// A GET of one web page, document or picture with the app's own client: http and https only,
// no redirects followed, the page time-out and size cap, or the caller's own. Blocks: worker
// threads only.
class PageDownload {
public:
    enum class Status {
        Ok,                // a 2xx reply; body and content type are set
        BadAddress,        // not an absolute http or https address
        TransportFailure,  // no connection, time-out or a broken transfer
        HttpError,         // any status outside 2xx (httpStatus says which)
        TooLarge,          // more than the size cap arrived
        Abandoned,         // the caller's stop came first; the transfer was cancelled
    };
    struct Result {
        Status status = Status::TransportFailure;
        long httpStatus = 0;
        std::string body;
        std::string contentType;  // the reply's Content-Type value, as sent
        bool ok() const { return status == Status::Ok; }
    };

    // What one GET may take: how long, connection included, and how many bytes.
    struct Limits {
        std::chrono::milliseconds timeout;
        std::size_t maxBytes = 0;
    };

    PageDownload() = delete;

    // Within the page time-out and size cap.
    static Result get(const std::string& address);
    // Within the limits; a stop asked on the token ends the wait at once and cancels the
    // transfer, so the thread that waits can be joined without waiting for the host.
    static Result get(const std::string& address, const Limits& limits, std::stop_token stop);
    // The scheme check alone, for callers that refuse an address before starting anything.
    static bool isUsableAddress(const std::string& address);
};
