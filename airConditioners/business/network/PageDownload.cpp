#include "PageDownload.h"

#include "CurlLibrary.h"
#include "CurlTransfer.h"
#include "HttpTransport.h"
#include "NetworkConstants.h"
#include "util/Log.h"

#include <chrono>
#include <exception>

bool PageDownload::isUsableAddress(const std::string& address)
{
    return CurlTransfer::isUsableAddress(address);
}

PageDownload::Result PageDownload::get(const std::string& address)
{
    Result result;
    if (!isUsableAddress(address)) {
        Log::warn("%s: refused an address that is not http or https", __func__);
        result.status = Status::BadAddress;
        return result;
    }
    try {
        auto transfer = CurlTransfer::get(address, {}, NetworkConstants::kMaxPageBytes,
                                          std::chrono::duration_cast<std::chrono::milliseconds>(NetworkConstants::kPageTimeout));
        HttpTransport::Outcome outcome = HttpTransport::shared().perform(std::move(transfer));
        if (outcome.curlCode != CURLE_OK) {
            Log::warn("%s %s failed: %s", __func__, address.c_str(), CurlLibrary::get().easy_strerror(static_cast<CURLcode>(outcome.curlCode)));
            return result;
        }
        result.httpStatus = outcome.httpStatus;
        if (outcome.truncated) {
            Log::warn("%s %s: the page is larger than %zu bytes", __func__, address.c_str(), NetworkConstants::kMaxPageBytes);
            result.status = Status::TooLarge;
            return result;
        }
        if (result.httpStatus < 200 || result.httpStatus > 299) {
            Log::warn("%s %s: HTTP status %ld", __func__, address.c_str(), result.httpStatus);
            result.status = Status::HttpError;
            return result;
        }
        result.status = Status::Ok;
        result.body = std::move(outcome.body);
        result.contentType = std::move(outcome.contentType);
        return result;
    } catch (const std::exception& error) {
        Log::error("%s %s: %s", __func__, address.c_str(), error.what());
        return result;
    }
}
