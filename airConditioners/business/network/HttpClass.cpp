/*
 * Posts a body through the shared HttpTransport, either waiting for the decoded reply or leaving
 * the post to the global queue and ignoring its reply. The static functions use a fresh client per
 * call: set the address, send, then check the error text. Each send clears that text first, so it
 * describes the latest send only.
 */
#include "HttpClass.h"

#include "CurlLibrary.h"
#include "HttpTransport.h"
#include "LanguageHeader.h"
#include "ReplyDecoder.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"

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
    // The length is in bytes, not characters: two characters of three UTF-8 bytes each give 6.
    return {kContentTypeHeader, "Content-Length: " + std::to_string(body.size())};
}

}  // namespace

std::optional<std::string> HttpClass::RequestWithAddrAndGetResponse(const std::string& address, const std::string& body)
{
    HttpClass client;
    client.setServer(address);
    std::string reply = client.sendLoadBalenceRequest(body);
    // An empty reply can be a success, so failure is told by the error text, not by the reply.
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
    // The empty text only says that the post was queued; how the transfer ends is not known here.
    return std::string();
}

std::string HttpClass::sendLoadBalenceRequest(const std::string& body)
{
    m_popErrMes.clear();
    Log::info("%s start. %s", __func__, m_serURL.c_str());
    try {
        // Through the transport shared with the asynchronous client, so an idle connection to
        // the host is reused whichever client opened it.
        const HttpTransport::Outcome outcome = HttpTransport::shared().perform(
            m_serURL, body,
            {kContentTypeHeader, "Content-Length: " + std::to_string(body.size()), "language: " + languageHeaderValue(),
             std::string("version: ") + AIR_APP_VERSION});
        // Only the transfer's own result counts here: a 404 or 500 that arrives whole gives
        // CURLE_OK, and its body is decoded and returned like any other.
        if (outcome.curlCode != CURLE_OK) {
            Log::warn("%s %s failed: %s", __func__, m_serURL.c_str(),
                      CurlLibrary::get().easy_strerror(static_cast<CURLcode>(outcome.curlCode)));
            m_popErrMes = kTransportFailure;
            return {};
        }
        auto text = ReplyDecoder::decode(outcome.body, outcome.contentType);
        if (!text) {
            Log::warn("%s %s: the reply is not readable text", __func__, m_serURL.c_str());
            m_popErrMes = kUnreadableReply;
            return {};
        }
        return std::move(*text);
    } catch (const std::exception& error) {
        // A transfer that the ending transport drops unrun also lands here, because perform then
        // throws for its broken promise.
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
        // Sent from the global queue, so that waiting for the queue waits for the request too.
        GlobalQueue::async([address = m_serURL, body] {
            // The outer catch covers only the queuing, so the task handles its own exceptions. It
            // works on copies of the address and body, because the client may be gone when it
            // runs.
            try {
                // Blocks the queue's worker until the transfer ends; a failure is only logged, as
                // no caller is left to tell.
                const int code = HttpTransport::shared().perform(address, body, forgettingHeaders(body)).curlCode;
                if (code != CURLE_OK)
                    Log::info("sendAsynchronousRequest %s: %s", address.c_str(),
                              CurlLibrary::get().easy_strerror(static_cast<CURLcode>(code)));
            } catch (const std::exception& error) {
                Log::info("sendAsynchronousRequest %s: %s", address.c_str(), error.what());
            }
        });
    } catch (const std::exception& error) {
        Log::error("%s %s: %s", __func__, m_serURL.c_str(), error.what());
        m_popErrMes = kTransportFailure;
    }
    return {};
}
