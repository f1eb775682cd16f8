#include "CurlTransfer.h"

#include "CurlLibrary.h"
#include "NetworkConstants.h"

#include <algorithm>

bool CurlTransfer::isUsableAddress(const std::string& address)
{
    const CurlLibrary& libcurl = CurlLibrary::get();
    // Without libcurl no address can be judged; the web call then fails in the transport, as
    // one to an unreachable server does.
    if (!libcurl.loaded)
        return true;
    CURLU* url = libcurl.url();
    if (!url)
        return false;
    bool usable = libcurl.url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK;
    char* scheme = nullptr;
    if (usable && libcurl.url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
        const std::string text = scheme;
        usable = text == "http" || text == "https";
    } else {
        usable = false;
    }
    libcurl.free(scheme);
    libcurl.url_cleanup(url);
    return usable;
}

CurlTransfer::CurlTransfer(const std::string& address, std::string body, const std::vector<std::string>& headers)
    : m_body(std::move(body)), m_replyLimit(NetworkConstants::kMaxReplyBytes)
{
    setUp(address, headers, NetworkConstants::requestTimeout());
    if (!m_handle)
        return;
    const CurlLibrary& libcurl = CurlLibrary::get();
    libcurl.easy_setopt(m_handle, CURLOPT_POST, 1L);
    libcurl.easy_setopt(m_handle, CURLOPT_POSTFIELDS, m_body.data());
    libcurl.easy_setopt(m_handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size()));
}

CurlTransfer::CurlTransfer(const std::string& address, const std::vector<std::string>& headers, std::size_t replyLimit,
                           std::chrono::milliseconds timeout)
    : m_replyLimit(replyLimit)
{
    setUp(address, headers, timeout);
    if (m_handle)
        CurlLibrary::get().easy_setopt(m_handle, CURLOPT_HTTPGET, 1L);
}

std::unique_ptr<CurlTransfer> CurlTransfer::get(const std::string& address, const std::vector<std::string>& headers,
                                                std::size_t replyLimit, std::chrono::milliseconds timeout)
{
    return std::unique_ptr<CurlTransfer>(new CurlTransfer(address, headers, replyLimit, timeout));
}

void CurlTransfer::setUp(const std::string& address, const std::vector<std::string>& headers,
                         std::chrono::milliseconds timeout)
{
    const CurlLibrary& libcurl = CurlLibrary::get();
    m_handle = libcurl.easy_init();
    if (!m_handle)
        return;
    for (const auto& header : headers)
        m_headers = libcurl.slist_append(m_headers, header.c_str());
    // curl adds "Accept: */*" on its own and "Expect: 100-continue" for large bodies; an empty
    // value removes them. It sends no User-Agent unless asked. What remains besides the given
    // headers is "Host" (required by HTTP/1.1) and, when the caller does not give it,
    // "Content-Length" (required for a POST body).
    m_headers = libcurl.slist_append(m_headers, "Accept:");
    m_headers = libcurl.slist_append(m_headers, "Expect:");

    libcurl.easy_setopt(m_handle, CURLOPT_URL, address.c_str());
    libcurl.easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, "http,https");
    libcurl.easy_setopt(m_handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    libcurl.easy_setopt(m_handle, CURLOPT_HTTPHEADER, m_headers);
    libcurl.easy_setopt(m_handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    libcurl.easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    // Redirects are never followed, so an https exchange cannot be moved to plain http;
    // certificate checks keep libcurl's defaults (on).
    libcurl.easy_setopt(m_handle, CURLOPT_FOLLOWLOCATION, 0L);
    libcurl.easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &CurlTransfer::collect);
    libcurl.easy_setopt(m_handle, CURLOPT_WRITEDATA, this);
    libcurl.easy_setopt(m_handle, CURLOPT_PRIVATE, this);
}

CurlTransfer::~CurlTransfer()
{
    const CurlLibrary& libcurl = CurlLibrary::get();
    if (m_handle)
        libcurl.easy_cleanup(m_handle);
    libcurl.slist_free_all(m_headers);
}

std::string CurlTransfer::replyContentType() const
{
    char* type = nullptr;
    if (m_handle && CurlLibrary::get().easy_getinfo(m_handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        return type;
    return {};
}

long CurlTransfer::responseCode() const
{
    long code = 0;
    if (m_handle)
        CurlLibrary::get().easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::size_t CurlTransfer::collect(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    const std::size_t bytes = size * count;
    // Keep one byte past the limit, so an oversized reply stays recognisable as such
    // without holding all of it.
    const std::size_t room = transfer->m_replyLimit + 1 - std::min(transfer->m_reply.size(), transfer->m_replyLimit + 1);
    transfer->m_reply.append(data, std::min(bytes, room));
    return bytes;
}
