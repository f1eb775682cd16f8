#pragma once

#include <string>
#include <vector>

typedef void CURL;
struct curl_slist;

// One libcurl easy transfer, run by the shared transport, set up the way both web clients
// post: POST of the body, exactly the given headers (curl's own optional ones removed),
// HTTP/1.1, the request time-out, http and https only, no redirects followed, reply body kept
// up to the limit.
class CurlTransfer {
public:
    CurlTransfer(const std::string& address, std::string body, const std::vector<std::string>& headers);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Whether the address can be made into a request at all (absolute http or https URL).
    static bool isUsableAddress(const std::string& address);
    // libcurl's process-wide set-up; called before the first handle is made.
    static void globalInit();

    CURL* handle() const { return m_handle; }

    const std::string& replyBody() const { return m_reply; }
    std::string replyContentType() const;

private:
    static std::size_t collect(char* data, std::size_t size, std::size_t count, void* self);

    CURL* m_handle = nullptr;
    curl_slist* m_headers = nullptr;
    std::string m_body;
    std::string m_reply;
};
