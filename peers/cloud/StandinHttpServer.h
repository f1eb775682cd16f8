#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cloudstandin {

// One HTTP/1.1 request as it arrived on the wire.
struct HttpRequest {
    std::uint64_t connection = 0;   // serial number of the TCP connection it came on
    std::string method;
    std::string target;             // request target as sent ("/domix/webservice/userauth/login")
    std::string version;            // "HTTP/1.1"
    std::string rawHeader;          // request line and header lines, up to and including the blank line
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Value of the first header of that name (case-insensitive), or nothing.
    std::optional<std::string> header(const std::string& name) const;
};

// What the connection does with a request.
struct HttpResponse {
    // Drip: the head (with the body's length), then the body one byte per dripInterval, the
    // last byte never, until the peer hangs up.
    enum class Action { Answer, Drop, Silence, Drip };
    Action action = Action::Answer;
    std::chrono::milliseconds delay{0};  // wait before acting (the peer may hang up meanwhile)
    std::chrono::milliseconds dripInterval{0};
    int status = 200;
    std::optional<std::string> contentType = std::string("text/xml; charset=utf-8");
    std::string body;
    std::vector<std::pair<std::string, std::string>> extraHeaders;  // written after Content-Type
};

// A small HTTP/1.1 server on POSIX sockets: one accept thread, one thread per connection,
// keep-alive, Content-Length bodies. Written by hand rather than taken from a library because
// tests need the raw header bytes and faults (dropped connections, silence) that libraries hide.
class StandinHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit StandinHttpServer(Handler handler);
    ~StandinHttpServer();
    StandinHttpServer(const StandinHttpServer&) = delete;
    StandinHttpServer& operator=(const StandinHttpServer&) = delete;

    // Binds and listens (port 0 picks a free port); false when that fails.
    bool start(const std::string& host, std::uint16_t port);
    std::uint16_t port() const { return m_port; }
    // TCP connections accepted since start.
    std::uint64_t connectionsOpened() const { return m_nextConnection.load() - 1; }
    // Connections open now (a client's idle kept-alive ones among them), each served by a thread
    // of its own named kConnectionThreadName.
    std::size_t connectionsOpen() const;
    static constexpr const char* kConnectionThreadName = "standin-conn";
    // Closes the listening socket and every connection, and joins all threads.
    void stop();

private:
    struct Connection;
    void acceptLoop(std::stop_token stop);
    void serve(std::stop_token stop, Connection& connection);
    // Waits up to the delay; false when the server stops or the peer hangs up first.
    bool waitWhileOpen(std::stop_token stop, int fd, std::chrono::milliseconds delay);
    void reapFinished();

    Handler m_handler;
    int m_listenFd = -1;
    std::uint16_t m_port = 0;
    std::atomic<std::uint64_t> m_nextConnection{1};
    mutable std::mutex m_mutex;
    std::list<Connection> m_connections;
    std::jthread m_acceptThread;
};

}  // namespace cloudstandin
