#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

typedef void CURL;
struct curl_slist;

// One libcurl easy transfer, run by the shared transport, set up the way both web clients
// post: POST of the body, exactly the given headers (curl's own optional ones removed),
// HTTP/1.1, the request time-out, http and https only, no redirects followed, reply body kept
// up to the limit. The page download uses the same set-up for a GET with its own limit and
// time-out.
class CurlTransfer {
public:
    CurlTransfer(const std::string& address, std::string body, const std::vector<std::string>& headers);
    // A GET of the address, keeping at most replyLimit bytes of the reply (one more marks it
    // as too large) and ending after the time-out.
    static std::unique_ptr<CurlTransfer> get(const std::string& address, const std::vector<std::string>& headers,
                                             std::size_t replyLimit, std::chrono::milliseconds timeout);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Whether the address can be made into a request at all (absolute http or https URL).
    static bool isUsableAddress(const std::string& address);

    CURL* handle() const { return m_handle; }

    const std::string& replyBody() const { return m_reply; }
    std::string replyContentType() const;
    // The HTTP status of the reply; 0 before one came.
    long responseCode() const;
    // Whether more than the reply limit arrived (only the limit and one byte were kept).
    bool replyTruncated() const { return m_reply.size() > m_replyLimit; }

private:
    static std::size_t collect(char* data, std::size_t size, std::size_t count, void* self);

    CurlTransfer(const std::string& address, const std::vector<std::string>& headers, std::size_t replyLimit,
                 std::chrono::milliseconds timeout);
    void setUp(const std::string& address, const std::vector<std::string>& headers, std::chrono::milliseconds timeout);

    CURL* m_handle = nullptr;
    curl_slist* m_headers = nullptr;
    std::string m_body;
    std::string m_reply;
    std::size_t m_replyLimit;
};
