#include "HttpClass.h"

#include "CurlTransfer.h"
#include "LanguageHeader.h"
#include "ReplyDecoder.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <vector>

#ifndef AIR_APP_VERSION
#error "AIR_APP_VERSION must be defined by the build"
#endif

namespace {

// The separator after "text/xml" is the full-width semicolon U+FF1B, as the service expects.
constexpr const char* kContentTypeHeader = "Content-Type: text/xml\xEF\xBC\x9B" "charset=utf-8";

std::vector<std::string> forgettingHeaders(const std::string& body)
{
    return {kContentTypeHeader, "Content-Length: " + std::to_string(body.size())};
}

}  // namespace

std::optional<std::string> HttpClass::RequestWithAddrAndGetResponse(const std::string& address, const std::string& body)
{
    HttpClass client;
    client.setServer(address);
    std::string reply = client.sendLoadBalenceRequest(body);
    if (!client.getErrStr().empty())
        return std::nullopt;
    return reply;
}

std::optional<std::string> HttpClass::RequestWithAsynchronousRequest(const std::string& address, const std::string& body)
{
    HttpClass client;
    client.setServer(address);
    client.sendAsynchronousRequest(body);
    if (!client.getErrStr().empty())
        return std::nullopt;
    return std::string();
}

std::string HttpClass::sendLoadBalenceRequest(const std::string& body)
{
    m_popErrMes.clear();
    Log::info("%s start. %s", __func__, m_serURL.c_str());
    try {
        CurlTransfer transfer(m_serURL, body,
                              {kContentTypeHeader, "Content-Length: " + std::to_string(body.size()),
                               "language: " + languageHeaderValue(), std::string("version: ") + AIR_APP_VERSION});
        const int code = transfer.perform();
        if (code != CURLE_OK) {
            Log::warn("%s %s failed: %s", __func__, m_serURL.c_str(), curl_easy_strerror(static_cast<CURLcode>(code)));
            m_popErrMes = kTransportFailure;
            return {};
        }
        auto text = ReplyDecoder::decode(transfer.replyBody(), transfer.replyContentType());
        if (!text) {
            Log::warn("%s %s: the reply is not readable text", __func__, m_serURL.c_str());
            m_popErrMes = kUnreadableReply;
            return {};
        }
        return std::move(*text);
    } catch (const std::exception& error) {
        Log::error("%s %s: %s", __func__, m_serURL.c_str(), error.what());
        m_popErrMes = kTransportFailure;
        return {};
    }
}

std::string HttpClass::sendAsynchronousRequest(const std::string& body)
{
    m_popErrMes.clear();
    Log::info("%s start. %s", __func__, m_serURL.c_str());
    try {
        auto transfer = std::make_shared<CurlTransfer>(m_serURL, body, forgettingHeaders(body));
        if (!transfer->isReady()) {
            m_popErrMes = kTransportFailure;
            return {};
        }
        GlobalQueue::async([transfer, address = m_serURL] {
            const int code = transfer->perform();
            if (code != CURLE_OK)
                Log::info("sendAsynchronousRequest %s: %s", address.c_str(),
                          curl_easy_strerror(static_cast<CURLcode>(code)));
        });
    } catch (const std::exception& error) {
        Log::error("%s %s: %s", __func__, m_serURL.c_str(), error.what());
        m_popErrMes = kTransportFailure;
    }
    return {};
}
