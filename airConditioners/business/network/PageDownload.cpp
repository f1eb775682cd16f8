/*
 * Fetches one page and sorts its outcome into a status. Both forms of get check the address first,
 * hand a transfer to the shared transport and pass its outcome through the same classification.
 * The short form blocks in the transport's perform; the form with limits starts the transfer and
 * waits on a shared arrival slot, so that a stop token can end the wait early.
 */
#include "PageDownload.h"

#include "CurlLibrary.h"
#include "CurlTransfer.h"
#include "HttpTransport.h"
#include "NetworkConstants.h"
#include "util/Log.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// A transfer's outcome as the caller reads it.
PageDownload::Result resultOf(const std::string& address, HttpTransport::Outcome outcome, std::size_t maxBytes)
{
    // The default status is TransportFailure, so the early return below needs to set nothing.
    PageDownload::Result result;
    if (outcome.curlCode != CURLE_OK) {
        Log::warn("PageDownload %s failed: %s", address.c_str(),
                  CurlLibrary::get().easy_strerror(static_cast<CURLcode>(outcome.curlCode)));
        return result;
    }
    result.httpStatus = outcome.httpStatus;
    // Size is judged before the HTTP status: an oversized 404 reply comes back as TooLarge with
    // httpStatus 404 and an empty body.
    if (outcome.truncated) {
        Log::warn("PageDownload %s: the page is larger than %zu bytes", address.c_str(), maxBytes);
        result.status = PageDownload::Status::TooLarge;
        return result;
    }
    // Redirects land here too: a 301 gives HttpError with httpStatus 301.
    if (result.httpStatus < 200 || result.httpStatus > 299) {
        Log::warn("PageDownload %s: HTTP status %ld", address.c_str(), result.httpStatus);
        result.status = PageDownload::Status::HttpError;
        return result;
    }
    result.status = PageDownload::Status::Ok;
    result.body = std::move(outcome.body);
    result.contentType = std::move(outcome.contentType);
    return result;
}

// Where a started transfer's outcome arrives: the transport's thread puts it, the caller waits.
struct Arrival {
    std::mutex mutex;
    // The _any variant is needed for the wait that takes a stop token.
    std::condition_variable_any arrived;
    std::optional<HttpTransport::Outcome> outcome;
};

PageDownload::Result withStatus(PageDownload::Status status)
{
    PageDownload::Result result;
    result.status = status;
    return result;
}

// Room beyond a transfer's own time-out for the transport to report it.
constexpr std::chrono::seconds kReportRoom{2};

}  // namespace

bool PageDownload::isUsableAddress(const std::string& address)
{
    return CurlTransfer::isUsableAddress(address);
}

PageDownload::Result PageDownload::get(const std::string& address)
{
    if (!isUsableAddress(address)) {
        Log::warn("%s: refused an address that is not http or https", __func__);
        return withStatus(Status::BadAddress);
    }
    try {
        auto transfer = CurlTransfer::get(address, {}, NetworkConstants::kMaxPageBytes,
                                          std::chrono::duration_cast<std::chrono::milliseconds>(NetworkConstants::kPageTimeout));
        return resultOf(address, HttpTransport::shared().perform(std::move(transfer)), NetworkConstants::kMaxPageBytes);
    } catch (const std::exception& error) {
        Log::error("%s %s: %s", __func__, address.c_str(), error.what());
        // An exception reaches the caller as the default TransportFailure result, not as a throw.
        return Result{};
    }
}

PageDownload::Result PageDownload::get(const std::string& address, const Limits& limits, std::stop_token stop)
{
    if (!isUsableAddress(address)) {
        Log::warn("%s: refused an address that is not http or https", __func__);
        return withStatus(Status::BadAddress);
    }
    // With the stop already requested, no transfer is started at all.
    if (stop.stop_requested())
        return withStatus(Status::Abandoned);
    try {
        // Started on the transport's own thread rather than run here, so that the wait below
        // can end on the stop while the host keeps silent.
        auto arrival = std::make_shared<Arrival>();
        HttpTransport& transport = HttpTransport::shared();
        // The callback holds its own reference to the arrival, so an outcome that comes after this
        // function has returned still writes into live memory.
        const std::uint64_t id = transport.start(CurlTransfer::get(address, {}, limits.maxBytes, limits.timeout),
                                                 [arrival](HttpTransport::Outcome outcome) {
                                                     {
                                                         std::lock_guard lock(arrival->mutex);
                                                         arrival->outcome = std::move(outcome);
                                                     }
                                                     // Notified after the inner block has released the
                                                     // mutex, so the woken thread can take it at once.
                                                     arrival->arrived.notify_all();
                                                 });
        std::unique_lock lock(arrival->mutex);
        // The transfer ends itself after its time-out; the wait's own bound only covers a
        // transport that is going away and drops what it is given.
        const bool arrived = arrival->arrived.wait_for(lock, stop, limits.timeout + kReportRoom,
                                                       [&] { return arrival->outcome.has_value(); });
        if (!arrived) {
            // Released before cancelling, so that a callback running at this moment can take the
            // mutex and finish.
            lock.unlock();
            transport.cancel(id);
            // The wait ended without an outcome for one of two reasons; the token tells a stop
            // from an expired bound.
            if (stop.stop_requested())
                return withStatus(Status::Abandoned);
            Log::warn("%s %s: no outcome within the time-out", __func__, address.c_str());
            return Result{};
        }
        HttpTransport::Outcome outcome = std::move(*arrival->outcome);
        lock.unlock();
        return resultOf(address, std::move(outcome), limits.maxBytes);
    } catch (const std::exception& error) {
        Log::error("%s %s: %s", __func__, address.c_str(), error.what());
        return Result{};
    }
}
