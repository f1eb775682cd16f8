#pragma once

#include <optional>
#include <string>

// The blocking web client: posts one body to one operation address and waits for the reply
// on the calling thread (up to the request time-out), or starts the request and forgets it.
class HttpClass {
public:
    static constexpr const char* kTransportFailure = "-1";
    static constexpr const char* kUnreadableReply = "-2";

    // The reply text, or nothing when the request failed ("-1") or the reply is not text ("-2").
    // Any HTTP status with a readable body is a reply. Call from worker threads only.
    static std::optional<std::string> RequestWithAddrAndGetResponse(const std::string& address, const std::string& body);
    // Sends the request on the global queue and returns the empty text at once; the reply is
    // never read. Nothing only when the request could not be built.
    static std::optional<std::string> RequestWithAsynchronousRequest(const std::string& address, const std::string& body);

    HttpClass() = default;
    HttpClass(const HttpClass&) = delete;
    HttpClass& operator=(const HttpClass&) = delete;

    // Blocking post of the body to the server address; sets the error text.
    std::string sendLoadBalenceRequest(const std::string& body);
    // Fire-and-forget post with only "Content-Type" and "Content-Length"; sets the error text
    // only when the request cannot be built.
    std::string sendAsynchronousRequest(const std::string& body);

    void setServer(const std::string& address) { m_serURL = address; }
    const std::string& getErrStr() const { return m_popErrMes; }
    void setReturnGoodHeader(const std::string& header) { m_goodStrHeader = header; }

private:
    std::string m_serURL;
    std::string m_popErrMes;
    std::string m_goodStrHeader;  // kept for callers that set it; nothing reads it
};
