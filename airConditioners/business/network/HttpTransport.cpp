#include "HttpTransport.h"

#include "CurlLibrary.h"
#include "CurlTransfer.h"
#include "NetworkConstants.h"

#include <algorithm>
#include <future>
#include <map>

struct HttpTransport::Transfer {
    std::uint64_t id = 0;
    std::unique_ptr<CurlTransfer> curl;
    Completion completion;
};

struct HttpTransport::Engine {
    std::map<std::uint64_t, std::unique_ptr<Transfer>> active;
    std::map<CURL*, std::uint64_t> byHandle;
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

HttpTransport::HttpTransport(Limits limits)
    : m_limits(limits), m_libcurl(&CurlLibrary::get()), m_engine(std::make_unique<Engine>())
{
    m_multi = m_libcurl->multi_init();
    m_libcurl->multi_setopt(static_cast<CURLM*>(m_multi), CURLMOPT_MAXCONNECTS, m_limits.idleConnections);
    m_thread = std::jthread([this] { run(); });
}

HttpTransport::~HttpTransport()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
    m_libcurl->multi_cleanup(static_cast<CURLM*>(m_multi));
}

void HttpTransport::wake()
{
    // The I/O thread waits outside libcurl while it does not drive; the driver waits inside it.
    m_ioWake.notify_all();
    if (m_multi)
        m_libcurl->multi_wakeup(static_cast<CURLM*>(m_multi));
}

std::uint64_t HttpTransport::start(const std::string& address, std::string body,
                                        const std::vector<std::string>& headers, Completion completion)
{
    return start(std::make_unique<CurlTransfer>(address, std::move(body), headers), std::move(completion));
}

std::uint64_t HttpTransport::start(std::unique_ptr<CurlTransfer> curl, Completion completion)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->curl = std::move(curl);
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
    return perform(std::make_unique<CurlTransfer>(address, std::move(body), headers));
}

HttpTransport::Outcome HttpTransport::perform(std::unique_ptr<CurlTransfer> curl)
{
    // Shared with the completion: a transfer dropped unrun (the transport ending) breaks the
    // promise, which get() reports as an exception instead of waiting for ever.
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> outcome = promise->get_future();
    auto transfer = std::make_unique<Transfer>();
    transfer->curl = std::move(curl);
    transfer->completion = [promise](Outcome done) { promise->set_value(std::move(done)); };
    if (!performHere(transfer))
        start(std::move(transfer->curl), std::move(transfer->completion));
    return outcome.get();
}

bool HttpTransport::performHere(std::unique_ptr<Transfer>& transfer)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_ended || m_stopping || m_ioDriving || m_callerDriving || m_running > 0 || hasQueuedWorkLocked())
            return false;
        m_callerDriving = true;
        transfer->id = m_nextId++;
    }
    const std::uint64_t id = transfer->id;
    add(std::move(transfer));
    for (;;) {
        work();
        const bool mine = m_engine->active.count(id) != 0;
        bool handBack = false;
        bool ioHasWork = false;
        {
            std::lock_guard lock(m_mutex);
            // Done, or wanted by others: the I/O thread takes the engine (and this transfer,
            // whose completion then ends the caller's wait from there).
            handBack = !mine || hasQueuedWorkLocked() || m_stopping;
            if (handBack) {
                m_callerDriving = false;
                ioHasWork = m_running > 0 || hasQueuedWorkLocked() || m_stopping;
            }
        }
        if (handBack) {
            if (ioHasWork)
                m_ioWake.notify_all();
            return true;
        }
        // libcurl shortens the wait to its own next deadline; a start or cancel of another
        // thread wakes it.
        m_libcurl->multi_poll(static_cast<CURLM*>(m_multi), nullptr, 0,
                        static_cast<int>(NetworkConstants::kTransportLongestWait.count()), nullptr);
    }
}

void HttpTransport::add(std::unique_ptr<Transfer> transfer)
{
    CURL* handle = transfer->curl->handle();
    if (handle) {
        // Idle connections of the multi handle's cache stay usable this long.
        m_libcurl->easy_setopt(handle, CURLOPT_MAXAGE_CONN, static_cast<long>(m_limits.idleReuse.count()));
        // Keeping no idle connection means closing each one after its transfer.
        if (m_limits.idleConnections <= 0)
            m_libcurl->easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
        std::lock_guard lock(testAuthority().mutex);
        if (!testAuthority().pem.empty()) {
            curl_blob authority{testAuthority().pem.data(), testAuthority().pem.size(), CURL_BLOB_COPY};
            m_libcurl->easy_setopt(handle, CURLOPT_CAINFO_BLOB, &authority);
        }
    }
    if (!handle || m_libcurl->multi_add_handle(static_cast<CURLM*>(m_multi), handle) != CURLM_OK) {
        Outcome outcome;
        // Without libcurl the call fails the way one to an unreachable server does.
        outcome.curlCode = m_libcurl->loaded ? CURLE_FAILED_INIT : CURLE_COULDNT_CONNECT;
        transfer->completion(std::move(outcome));
        return;
    }
    m_engine->byHandle[handle] = transfer->id;
    m_engine->active[transfer->id] = std::move(transfer);
    std::lock_guard lock(m_mutex);
    ++m_running;
}

std::unique_ptr<HttpTransport::Transfer> HttpTransport::detach(std::uint64_t id)
{
    auto found = m_engine->active.find(id);
    if (found == m_engine->active.end())
        return nullptr;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    m_engine->active.erase(found);
    m_engine->byHandle.erase(transfer->curl->handle());
    m_libcurl->multi_remove_handle(static_cast<CURLM*>(m_multi), transfer->curl->handle());
    std::lock_guard lock(m_mutex);
    --m_running;
    return transfer;
}

void HttpTransport::finish(std::uint64_t id, int code)
{
    const std::unique_ptr<Transfer> transfer = detach(id);
    if (!transfer)
        return;
    Outcome outcome;
    outcome.curlCode = code;
    outcome.body = transfer->curl->replyBody();
    outcome.contentType = transfer->curl->replyContentType();
    outcome.httpStatus = transfer->curl->responseCode();
    outcome.truncated = transfer->curl->replyTruncated();
    transfer->curl.reset();
    transfer->completion(std::move(outcome));
}

void HttpTransport::takeQueued()
{
    std::vector<std::unique_ptr<Transfer>> starting;
    std::vector<std::uint64_t> cancelling;
    {
        std::lock_guard lock(m_mutex);
        starting.swap(m_toStart);
        cancelling.swap(m_toCancel);
    }
    for (auto& transfer : starting)
        add(std::move(transfer));
    // A transfer already finished is not found: starts always reach this point before their
    // cancels. A cancelled one's completion is dropped unrun.
    for (const auto id : cancelling)
        detach(id);
}

void HttpTransport::work()
{
    auto* multi = static_cast<CURLM*>(m_multi);
    int running = 0;
    m_libcurl->multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = m_libcurl->multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const auto found = m_engine->byHandle.find(message->easy_handle);
        if (found != m_engine->byHandle.end())
            finish(found->second, message->data.result);
    }
}

void HttpTransport::run()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_ioWake.wait(lock, [&] { return !m_callerDriving && (m_stopping || m_running > 0 || hasQueuedWorkLocked()); });
            if (m_stopping)
                break;
            m_ioDriving = true;
        }
        for (;;) {
            takeQueued();
            work();
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping || (m_running == 0 && !hasQueuedWorkLocked())) {
                    m_ioDriving = false;
                    break;
                }
            }
            // libcurl shortens the wait to its own next deadline while transfers run.
            m_libcurl->multi_poll(static_cast<CURLM*>(m_multi), nullptr, 0,
                            static_cast<int>(NetworkConstants::kTransportLongestWait.count()), nullptr);
        }
    }

    // Nobody drives any more: callers refuse to once the transport is stopping.
    for (auto& [id, transfer] : m_engine->active)
        m_libcurl->multi_remove_handle(static_cast<CURLM*>(m_multi), transfer->curl->handle());
    m_engine->active.clear();
    m_engine->byHandle.clear();
    std::vector<std::unique_ptr<Transfer>> unstarted;
    {
        std::lock_guard lock(m_mutex);
        m_running = 0;
        unstarted.swap(m_toStart);
        m_ended = true;
    }
    unstarted.clear();  // outside the lock: dropping a completion may call cancel()
}
