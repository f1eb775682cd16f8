/*
 * Runs web requests and reports each to the delegate on the main thread. Starting fills one
 * pending slot per request and hands the transfers to the transport; its callbacks decode the
 * reply and post a report back to the main queue. The slots and the generation number are touched
 * on the main thread alone, apart from the destructor, so they need no lock. The generation ties a
 * report to the start it belongs to, and a slot's reported flag keeps it from reporting twice.
 */
#include "RequestData.h"

#include "HttpTransport.h"
#include "CurlTransfer.h"
#include "LanguageHeader.h"
#include "ReplyDecoder.h"
#include "httpRequestDelegate.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <curl/curl.h>

#include <exception>
#include <map>

namespace {

constexpr const char* kContentTypeHeader = "Content-Type: text/xml; charset=utf-8";

// Folds libcurl's codes into the class's own: a time-out gives 2, a request that could not be set
// up gives 5, and whatever else, such as an unresolved host, gives 1.
int failureCodeOf(int curlCode)
{
    switch (curlCode) {
    case CURLE_OPERATION_TIMEDOUT:
        return RequestData::kTimedOut;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
        return RequestData::kUnusableAddress;
    default:
        return RequestData::kConnectionFailure;
    }
}

std::string descriptionOf(int code)
{
    switch (code) {
    case RequestData::kTimedOut: return LocalizedStrings::text("httpErrorTimedOut");
    case RequestData::kCancelled: return LocalizedStrings::text("httpErrorCancelled");
    case RequestData::kUnusableAddress: return LocalizedStrings::text("httpErrorBadAddress");
    default: return LocalizedStrings::text("httpErrorConnectionFailure");
    }
}

// The tasks capture the caller's locals by reference, so this must not return before the task has
// run.
void runOnMainThread(const std::function<void()>& task)
{
    if (MainQueue::isMainThread())
        task();
    else
        MainQueue::sync(task);
}

}  // namespace

// One slot per request, found by the request's index in the current group.
struct RequestData::Pending {
    std::string key;
    std::uint64_t transferId = 0;  // 0: never handed to the transport
    bool reported = false;
};

std::shared_ptr<RequestData> RequestData::init()
{
    std::shared_ptr<RequestData> request;
    // Creating it through make_shared gives the shared ownership that shared_from_this needs in
    // cancel and startRequests.
    runOnMainThread([&] { request = std::make_shared<RequestData>(Token{}); });
    return request;
}

RequestData::RequestData(Token) {}

RequestData::~RequestData()
{
    // Normally every request has reported by now; whatever still runs ends without reports.
    dropPending();
}

std::shared_ptr<httpRequestDelegate> RequestData::delegate() const
{
    std::lock_guard lock(m_mutex);
    // The caller gets an owning pointer, so the delegate stays alive while it is being called; it
    // is null once the delegate is gone.
    return m_delegate.lock();
}

void RequestData::setDelegate(std::weak_ptr<httpRequestDelegate> delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

std::string RequestData::command() const
{
    std::lock_guard lock(m_mutex);
    return m_command;
}

void RequestData::setCommand(const std::string& command)
{
    std::lock_guard lock(m_mutex);
    m_command = command;
}

std::string RequestData::picUrl() const
{
    std::lock_guard lock(m_mutex);
    return m_picUrl;
}

void RequestData::setPicUrl(const std::string& picUrl)
{
    std::lock_guard lock(m_mutex);
    m_picUrl = picUrl;
}

void RequestData::asyncQueueRequest(const std::vector<std::string>& addresses, const std::vector<std::string>& bodies)
{
    runOnMainThread([&] { startRequests(Group, addresses, bodies); });
}

void RequestData::asyncRequest(const std::string& address, const std::string& body)
{
    runOnMainThread([&] { startRequests(Single, {address}, {body}); });
}

void RequestData::cancel()
{
    // Captured by the task, so that the object outlives a cancel still waiting in the queue.
    auto self = shared_from_this();
    if (MainQueue::isMainThread())
        MainQueue::async([self] { self->cancelNow(); });
    else
        MainQueue::sync([self] { self->cancelNow(); });
}

// Reports nothing to the delegate. Reports already queued for these slots are turned away later by
// the checks in report.
void RequestData::dropPending()
{
    for (auto& pending : m_pending)
        if (!pending.reported && pending.transferId != 0)
            HttpTransport::shared().cancel(pending.transferId);
    m_pending.clear();
}

void RequestData::startRequests(NumType type, const std::vector<std::string>& addresses,
                                const std::vector<std::string>& bodies)
{
    Log::info("%s start.", type == Group ? "asyncQueueRequest" : "asyncRequest");
    if (addresses.size() != bodies.size())
        Log::warn("asyncQueueRequest: %zu addresses but %zu bodies; the extra entries are left out",
                  addresses.size(), bodies.size());
    // Three addresses with two bodies start two requests.
    const std::size_t count = std::min(addresses.size(), bodies.size());

    // An earlier group or single request is dropped without reports.
    dropPending();
    // Without a new number, a late report of the earlier start could be taken for the request now
    // at the same index.
    ++m_generation;
    m_numType = type;
    // With nothing to start, the delegate gets no call at all.
    if (count == 0) {
        m_running = false;
        return;
    }
    m_running = true;

    const std::vector<std::string> headers = {kContentTypeHeader, "language: " + languageHeaderValue()};
    const std::uint64_t generation = m_generation;
    // Sized before the first start and not resized in the loop. Reports go through the main queue,
    // which this function occupies, so none can run before the transfer ids are stored.
    m_pending.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        m_pending[i].key = type == Group ? std::to_string(i) : std::string(kSingleKey);

    auto self = shared_from_this();
    for (std::size_t i = 0; i < count; ++i) {
        Log::info("asyncRequest %zu: %s", i, addresses[i].c_str());
        if (!CurlTransfer::isUsableAddress(addresses[i])) {
            // Queued like a real outcome, so the delegate is not called from inside the start. The
            // transfer id stays 0, which tells the cancelling code that there is nothing to
            // cancel.
            MainQueue::async([self, generation, i] { self->report(generation, i, CURLE_URL_MALFORMAT, {}); });
            continue;
        }
        m_pending[i].transferId = HttpTransport::shared().start(
            addresses[i], bodies[i], headers, [self, generation, i](HttpTransport::Outcome outcome) {
                // A reply of megabytes takes long to decode: that is done here, off the main thread.
                std::optional<std::string> text;
                // On a failed transfer the text stays empty, and report looks at the code first.
                if (outcome.curlCode == CURLE_OK)
                    text = ReplyDecoder::decode(outcome.body, outcome.contentType);
                MainQueue::async([self, generation, i, code = outcome.curlCode, text = std::move(text)]() mutable {
                    self->report(generation, i, code, std::move(text));
                });
            });
    }
}

void RequestData::report(std::uint64_t generation, std::size_t index, int curlCode, std::optional<std::string> text)
{
    if (generation != m_generation || index >= m_pending.size() || m_pending[index].reported)
        return;  // from a dropped group, or already reported as cancelled
    Pending& pending = m_pending[index];
    if (curlCode != CURLE_OK) {
        reportFailure(pending, failureCodeOf(curlCode));
        return;
    }
    // Set before the delegate runs, so that nothing it triggers can report this request again.
    pending.reported = true;
    const std::string key = pending.key;  // the delegate may start again, which drops pending
    if (!text)
        Log::warn("asyncRequest %zu: the reply is not readable text", index);
    std::map<std::string, std::string> data;
    // Unreadable text still counts as finished: the delegate gets an empty string under the key,
    // not an error. In a group, the second request arrives under "1".
    data.emplace(key, text ? std::move(*text) : std::string());
    if (auto target = delegate()) {
        try {
            target->httpRequestDidFinish(*this, data);
        } catch (const std::exception& error) {
            Log::error("httpRequestDidFinish: %s", error.what());
        }
    }
    if (generation == m_generation)  // not when the delegate started new requests
        m_running = false;
}

// Used for failed transfers and for cancelled requests alike. The slot must not be touched after
// the delegate call, since a new start made there clears the vector that holds it.
void RequestData::reportFailure(Pending& pending, int code)
{
    pending.reported = true;
    const std::string description = "ERROR:" + descriptionOf(code);
    Log::info("asyncRequest %s failed: %d %s", pending.key.c_str(), code, description.c_str());
    const std::uint64_t generation = m_generation;
    if (auto target = delegate()) {
        try {
            target->httpRequestError(*this, code, description);
        } catch (const std::exception& error) {
            Log::error("httpRequestError: %s", error.what());
        }
    }
    if (generation == m_generation)  // not when the delegate started new requests
        m_running = false;
}

void RequestData::cancelNow()
{
    // Reporting may run the delegate, which may start or cancel again: walk by index.
    const std::uint64_t generation = m_generation;
    // When the delegate starts new requests in answer to a report, the generation changes and the
    // loop ends, leaving the new ones running.
    for (std::size_t i = 0; i < m_pending.size() && generation == m_generation; ++i) {
        if (m_pending[i].reported)
            continue;
        if (m_pending[i].transferId != 0)
            HttpTransport::shared().cancel(m_pending[i].transferId);
        // Marks the slot as reported, so an outcome that was already on its way is ignored when it
        // arrives.
        reportFailure(m_pending[i], kCancelled);
    }
}
