#pragma once

#include "RecordedRequest.h"
#include "StandinReply.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cloudstandin {

class StandinHttpServer;
struct HttpRequest;
struct HttpResponse;

// Stand-in for the cloud web service: routes POSTs by exact operation path under
// "/domix/webservice/" to registered operations, records every request, and can be
// scripted per path to answer with any result code or fault.
class CloudStandin {
public:
    static constexpr const char* kServicePrefix = "/domix/webservice/";

    using OperationHandler = std::function<StandinReply(const RecordedRequest&)>;

    CloudStandin();
    ~CloudStandin();
    CloudStandin(const CloudStandin&) = delete;
    CloudStandin& operator=(const CloudStandin&) = delete;

    bool start(const std::string& host = "127.0.0.1", std::uint16_t port = 0);
    void stop();
    std::uint16_t port() const;
    // "http://127.0.0.1:<port>" and that followed by the service prefix and the path.
    std::string baseAddress() const;
    std::string address(const std::string& operationPath) const;

    // Operations: a handler per exact path (e.g. "userauth/login").
    void addOperation(const std::string& path, OperationHandler handler);
    void removeOperation(const std::string& path);
    // The handler registered for the path (empty when none), so a test can wrap it.
    OperationHandler operation(const std::string& path) const;
    // A request to the operation with the body, read as a received one is.
    static RecordedRequest requestFor(const std::string& operationPath, const std::string& body);
    // Runs the operation's handler on the request without recording it or consulting the
    // scripts (a journal's replay); nothing when no handler is registered for it.
    std::optional<StandinReply> replay(const RecordedRequest& request);

    // Requests outside the service prefix (GET of static pages): one handler per path prefix
    // (e.g. "/public/"), the longest matching prefix answers.
    void addPages(const std::string& prefix, OperationHandler handler);
    void removePages(const std::string& prefix);

    // Scripts win over handlers: script() answers every later request to the path
    // until clearScripts(); scriptOnce() answers the next one only (queued first).
    void script(const std::string& path, StandinReply reply);
    void scriptOnce(const std::string& path, StandinReply reply);
    void clearScripts();

    // TCP connections the clients opened to the stand-in since it started.
    std::uint64_t connectionsOpened() const;
    // Connections open now: a client's idle kept-alive ones among them.
    std::size_t connectionsOpen() const;

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // Waits until at least count requests were recorded; false on time-out.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    void clearRequests();

private:
    HttpResponse handle(const HttpRequest& request);

    std::string m_host = "127.0.0.1";
    std::unique_ptr<StandinHttpServer> m_server;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_recorded;
    std::map<std::string, OperationHandler> m_operations;
    std::map<std::string, OperationHandler> m_pages;
    std::map<std::string, StandinReply> m_scripts;
    std::map<std::string, std::deque<StandinReply>> m_onceScripts;
    std::vector<RecordedRequest> m_requests;
};

}  // namespace cloudstandin
