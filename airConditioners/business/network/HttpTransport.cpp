#include "HttpTransport.h"

#include "CurlTransfer.h"
#include "NetworkConstants.h"

#include <curl/curl.h>

#include <algorithm>
#include <future>
#include <map>

struct HttpTransport::Transfer {
    std::uint64_t id = 0;
    std::unique_ptr<CurlTransfer> curl;
    Completion completion;
};

namespace {

struct TestAuthority {
    std::mutex mutex;
    std::string pem;
};

TestAuthority& testAuthority()
{
    static TestAuthority authority;
    return authority;
}

}  // namespace

void HttpTransport::setCertificateAuthorityForTests(std::string pem)
{
    std::lock_guard lock(testAuthority().mutex);
    testAuthority().pem = std::move(pem);
}

HttpTransport::Limits HttpTransport::defaultLimits()
{
    return {NetworkConstants::kIdleConnectionReuse, NetworkConstants::kIdleConnectionsKept};
}

HttpTransport& HttpTransport::shared()
{
    static HttpTransport transport;
    return transport;
}

HttpTransport::HttpTransport(Limits limits) : m_limits(limits)
{
    CurlTransfer::globalInit();
    m_multi = curl_multi_init();
    curl_multi_setopt(static_cast<CURLM*>(m_multi), CURLMOPT_MAXCONNECTS, m_limits.idleConnections);
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

HttpTransport::~HttpTransport()
{
    m_thread.request_stop();
    wake();
    if (m_thread.joinable())
        m_thread.join();
    curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

void HttpTransport::wake()
{
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

std::uint64_t HttpTransport::start(const std::string& address, std::string body,
                                        const std::vector<std::string>& headers, Completion completion)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->curl = std::make_unique<CurlTransfer>(address, std::move(body), headers);
    transfer->completion = std::move(completion);
    std::uint64_t id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
        transfer->id = id;
        if (m_ended)
            return id;  // dropped unrun (outside the lock, with transfer): the process is ending
        m_toStart.push_back(std::move(transfer));
    }
    wake();
    return id;
}

void HttpTransport::cancel(std::uint64_t id)
{
    {
        std::lock_guard lock(m_mutex);
        m_toCancel.push_back(id);
    }
    wake();
}

HttpTransport::Outcome HttpTransport::perform(const std::string& address, std::string body,
                                             const std::vector<std::string>& headers)
{
    // Shared with the completion: a transfer dropped unrun (the transport ending) breaks the
    // promise, which get() reports as an exception instead of waiting for ever.
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> outcome = promise->get_future();
    start(address, std::move(body), headers, [promise](Outcome done) { promise->set_value(std::move(done)); });
    return outcome.get();
}

void HttpTransport::run(std::stop_token stop)
{
    auto* multi = static_cast<CURLM*>(m_multi);
    std::map<std::uint64_t, std::unique_ptr<Transfer>> active;
    std::map<CURL*, std::uint64_t> byHandle;

    auto finish = [&](std::uint64_t id, int code) {
        auto found = active.find(id);
        if (found == active.end())
            return;
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        active.erase(found);
        byHandle.erase(transfer->curl->handle());
        curl_multi_remove_handle(multi, transfer->curl->handle());
        Outcome outcome;
        outcome.curlCode = code;
        outcome.body = transfer->curl->replyBody();
        outcome.contentType = transfer->curl->replyContentType();
        transfer->curl.reset();
        transfer->completion(std::move(outcome));
    };

    while (!stop.stop_requested()) {
        std::vector<std::unique_ptr<Transfer>> starting;
        std::vector<std::uint64_t> cancelling;
        {
            std::lock_guard lock(m_mutex);
            starting.swap(m_toStart);
            cancelling.swap(m_toCancel);
        }
        for (auto& transfer : starting) {
            CURL* handle = transfer->curl->handle();
            // Idle connections of the multi handle's cache stay usable this long.
            if (handle) {
                curl_easy_setopt(handle, CURLOPT_MAXAGE_CONN, static_cast<long>(m_limits.idleReuse.count()));
                // Keeping no idle connection means closing each one after its transfer.
                if (m_limits.idleConnections <= 0)
                    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
                std::lock_guard lock(testAuthority().mutex);
                if (!testAuthority().pem.empty()) {
                    curl_blob authority{testAuthority().pem.data(), testAuthority().pem.size(), CURL_BLOB_COPY};
                    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &authority);
                }
            }
            if (!handle || curl_multi_add_handle(multi, handle) != CURLM_OK) {
                Outcome outcome;
                outcome.curlCode = CURLE_FAILED_INIT;
                transfer->completion(std::move(outcome));
                continue;
            }
            byHandle[handle] = transfer->id;
            active[transfer->id] = std::move(transfer);
        }
        for (const auto id : cancelling) {
            auto found = active.find(id);
            if (found == active.end())
                continue;  // already finished: starts always reach this loop before their cancels
            curl_multi_remove_handle(multi, found->second->curl->handle());
            byHandle.erase(found->second->curl->handle());
            active.erase(found);  // the completion is dropped unrun
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            const auto found = byHandle.find(message->easy_handle);
            if (found != byHandle.end())
                finish(found->second, message->data.result);
        }
        // libcurl shortens the wait to its own next deadline while transfers run; when none
        // runs, only a wakeup (a start, a cancel, the end) has anything to do.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(NetworkConstants::kTransportIdleWait.count()), nullptr);
    }

    for (auto& [id, transfer] : active)
        curl_multi_remove_handle(multi, transfer->curl->handle());
    active.clear();
    std::vector<std::unique_ptr<Transfer>> unstarted;
    {
        std::lock_guard lock(m_mutex);
        unstarted.swap(m_toStart);
        m_ended = true;
    }
    unstarted.clear();  // outside the lock: dropping a completion may call cancel()
}
