#pragma once

#include <string>

// A GET of one web page, document or picture with the app's own client: http and https only,
// no redirects followed, the page time-out and size cap. Blocks: worker threads only.
class PageDownload {
public:
    enum class Status {
        Ok,                // a 2xx reply; body and content type are set
        BadAddress,        // not an absolute http or https address
        TransportFailure,  // no connection, time-out or a broken transfer
        HttpError,         // any status outside 2xx (httpStatus says which)
        TooLarge,          // more than the size cap arrived
    };
    struct Result {
        Status status = Status::TransportFailure;
        long httpStatus = 0;
        std::string body;
        std::string contentType;  // the reply's Content-Type value, as sent
        bool ok() const { return status == Status::Ok; }
    };

    PageDownload() = delete;

    static Result get(const std::string& address);
    // The scheme check alone, for callers that refuse an address before starting anything.
    static bool isUsableAddress(const std::string& address);
};
