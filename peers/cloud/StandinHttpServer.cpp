/*
 * Accepts TCP connections on one thread and serves each on a thread of its own, which turns
 * received bytes into requests, passes them to the handler and carries out the action the handler
 * picked. The connection list is shared under m_mutex, while a connection's buffer stays local to
 * serve(). Blocking waits for input are cut into short polls so that a stop request is noticed
 * soon. A connection thread only marks itself finished; the accept thread or stop() later joins it
 * and closes its socket.
 */
#include "StandinHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace cloudstandin {

namespace {

// The longest a single poll blocks, and so roughly how late a waiting thread sees a stop request.
constexpr std::chrono::milliseconds kPollStep{100};
// Checked only while the blank line that ends the headers has not been found yet.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 8 * 1024 * 1024;
// Cap on holding a silent or dripped connection open; a hang-up or a stop ends the wait earlier.
constexpr std::chrono::hours kSilenceLimit{1};

std::string lowered(std::string text)
{
    // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
    // above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

const char* reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
    }
}

bool sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, so the loop goes on from the count already sent.
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that could end the process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string responseBytes(const HttpResponse& response, bool keepAlive)
{
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) + "\r\n";
    if (response.contentType)
        out += "Content-Type: " + *response.contentType + "\r\n";
    for (const auto& [name, value] : response.extraHeaders)
        out += name + ": " + value + "\r\n";
    // Written even for an empty body: on a kept-alive connection the length is how the peer knows
    // where this response ends.
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    if (!keepAlive)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += response.body;
    return out;
}

// Parses request line and headers; false when malformed.
bool parseHead(const std::string& head, HttpRequest& request)
{
    const auto lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto sp1 = requestLine.find(' ');
    // If there is no first space, searching from npos finds nothing either, and both cases fail
    // below. In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters
    // from 4.
    const auto sp2 = requestLine.find(' ', sp1 == std::string::npos ? sp1 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos)
        return false;
    request.method = requestLine.substr(0, sp1);
    request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    request.version = requestLine.substr(sp2 + 1);
    // The caller passes a head that ends in a blank line, so lineEnd was found and adding 2 steps
    // over its line break.
    std::size_t pos = lineEnd + 2;
    while (pos < head.size()) {
        const auto end = head.find("\r\n", pos);
        const std::string line = head.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? head.size() : end + 2;
        if (line.empty())
            break;
        // Only the first colon splits the line, so "Host: a:80" keeps "a:80" as its value.
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            return false;
        request.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
    }
    return true;
}

}  // namespace

std::optional<std::string> HttpRequest::header(const std::string& name) const
{
    const std::string wanted = lowered(name);
    for (const auto& [key, value] : headers)
        if (lowered(key) == wanted)
            return value;
    return std::nullopt;
}

// State of one accepted socket, shared by its serving thread and the server. That thread holds a
// reference to it, so the object must stay at one address until the thread has been joined.
struct StandinHttpServer::Connection {
    int fd = -1;
    std::uint64_t serial = 0;
    // Atomic because the connection's own thread sets it without taking m_mutex, while other
    // threads read it.
    std::atomic<bool> finished{false};
    std::jthread thread;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // The socket is closed only after the thread ended, so stop() never touches a reused number.
    ~Connection()
    {
        if (thread.joinable()) {
            thread.request_stop();
            thread.join();
        }
        if (fd >= 0)
            ::close(fd);
    }
};

StandinHttpServer::StandinHttpServer(Handler handler)
    : m_handler(std::move(handler))
{
}

// Runs before any member is destroyed, since the threads still use the handler, the list and the
// mutex.
StandinHttpServer::~StandinHttpServer() { stop(); }

bool StandinHttpServer::start(const std::string& host, std::uint16_t port)
{
    // One listener at a time: a second start is refused until stop() has reset the descriptor.
    if (m_listenFd >= 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Read back from the socket, because with port 0 the system chose the number.
    m_port = ntohs(address.sin_port);
    // Set before the thread starts, as acceptLoop polls this descriptor.
    m_listenFd = fd;
    m_acceptThread = std::jthread([this](std::stop_token stop) { acceptLoop(stop); });
    return true;
}

void StandinHttpServer::stop()
{
    // The accept thread goes first: once it is joined, no connection can be added behind the sweep
    // below, and nobody polls the listening socket while it is closed.
    if (m_acceptThread.joinable()) {
        m_acceptThread.request_stop();
        m_acceptThread.join();
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
    std::list<Connection> connections;
    {
        std::lock_guard lock(m_mutex);
        // Moved out under the lock and joined without it, so that connectionsOpen() does not wait
        // for the joins. Splicing moves list nodes without relocating the connections their
        // threads refer to.
        connections.splice(connections.end(), m_connections);
    }
    // All connections are told to stop before the first join, so they wind down together. The
    // shutdown also wakes a thread blocked in send or receive.
    for (auto& connection : connections) {
        connection.thread.request_stop();
        ::shutdown(connection.fd, SHUT_RDWR);
    }
    connections.clear();  // joins every connection thread
}

void StandinHttpServer::acceptLoop(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        pollfd pfd{m_listenFd, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(kPollStep.count())) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Must come before the lock below, because reapFinished takes the same non-recursive
        // mutex. Finished connections therefore stay in the list until the next accept or stop().
        reapFinished();
        std::lock_guard lock(m_mutex);
        // A list keeps its elements in place while others come and go, which the reference
        // captured by the thread relies on.
        auto& connection = m_connections.emplace_back();
        connection.fd = fd;
        connection.serial = m_nextConnection++;
        connection.thread = std::jthread([this, &connection](std::stop_token connectionStop) {
            // Named, so that a process's thread list tells them from its own.
            ::pthread_setname_np(::pthread_self(), kConnectionThreadName);
            serve(connectionStop, connection);
        });
    }
}

std::size_t StandinHttpServer::connectionsOpen() const
{
    std::lock_guard lock(m_mutex);
    // Finished entries may still await reaping, so the list's size would count too many.
    return std::size_t(std::count_if(m_connections.begin(), m_connections.end(),
                                     [](const Connection& connection) { return !connection.finished; }));
}

void StandinHttpServer::reapFinished()
{
    // Finished entries are collected under the lock but joined and closed after it is released, so
    // a thread still on its way out holds nobody up.
    std::list<Connection> done;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            // Fetched before the splice, after which the node's successor would be looked up in
            // the other list.
            auto next = std::next(it);
            if (it->finished)
                done.splice(done.end(), m_connections, it);
            it = next;
        }
    }
    done.clear();
}

// Sleeps in steps of at most kPollStep, looking for a stop or a hang-up between them: a delay of
// 250 ms takes about 100, 100 and 50. A delay of zero returns true at once unless a stop was
// requested.
bool StandinHttpServer::waitWhileOpen(std::stop_token stop, int fd, std::chrono::milliseconds delay)
{
    const auto deadline = std::chrono::steady_clock::now() + delay;
    while (!stop.stop_requested()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min(left, kPollStep).count()));
        if (ready > 0) {
            char byte;
            // Peeking leaves the byte in the socket for the next request to read. A result of 0
            // means the peer closed its side.
            const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return false;  // the peer hung up
            // With unread bytes waiting, poll returns immediately, and without this sleep the loop
            // would spin until the deadline.
            std::this_thread::sleep_for(std::min(left, kPollStep));  // pipelined bytes wait their turn
        }
    }
    return false;
}

// Runs a connection from its first byte to its shutdown. Each pass of the loop either reads more
// bytes or handles one complete request from the front of the buffer; leaving the loop ends the
// connection.
void StandinHttpServer::serve(std::stop_token stop, Connection& connection)
{
    const int fd = connection.fd;
    std::string buffer;
    // True means carry on, even if a timeout or an interrupted call added nothing, so the caller
    // gets to test its stop token again. False means the peer closed or the socket failed.
    auto readMore = [&]() -> bool {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(kPollStep.count()));
        if (ready <= 0)
            return ready == 0 || errno == EINTR;
        char chunk[16384];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return n < 0 && errno == EINTR;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    };

    while (!stop.stop_requested()) {
        const auto headEnd = buffer.find("\r\n\r\n");
        if (headEnd == std::string::npos) {
            if (buffer.size() > kMaxHeaderBytes || !readMore())
                break;
            continue;
        }
        HttpRequest request;
        request.connection = connection.serial;
        request.rawHeader = buffer.substr(0, headEnd + 4);
        HttpResponse refusal;
        // Refusals have no body, so the default content type is removed.
        refusal.contentType.reset();
        if (!parseHead(request.rawHeader, request)) {
            refusal.status = 400;
            sendAll(fd, responseBytes(refusal, false));
            break;
        }
        // Only bodies measured by Content-Length are read. With another framing the start of the
        // next request would be unknown, so the connection ends here.
        if (request.header("Transfer-Encoding")) {
            refusal.status = 501;
            sendAll(fd, responseBytes(refusal, false));
            break;
        }
        std::size_t length = 0;
        if (const auto text = request.header("Content-Length")) {
            const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), length);
            if (ec != std::errc() || ptr != text->data() + text->size() || length > kMaxBodyBytes) {
                refusal.status = ec == std::errc() ? 413 : 400;
                sendAll(fd, responseBytes(refusal, false));
                break;
            }
        }
        // The buffer stays untouched until the whole body is in, and the head is parsed again on
        // each pass. A head of 100 bytes with its blank line and a length of 50 needs 150 bytes.
        if (buffer.size() < headEnd + 4 + length) {
            if (!readMore())
                break;
            continue;
        }
        request.body = buffer.substr(headEnd + 4, length);
        // Removes just this request; bytes of a following one that arrived with it stay for the
        // next pass.
        buffer.erase(0, headEnd + 4 + length);

        // Called on the connection's thread without a lock, so the handler may run for several
        // connections at the same time.
        const HttpResponse response = m_handler(request);
        if (response.delay.count() > 0 && !waitWhileOpen(stop, fd, response.delay))
            break;
        if (response.action == HttpResponse::Action::Drop)
            break;
        if (response.action == HttpResponse::Action::Silence) {
            waitWhileOpen(stop, fd, kSilenceLimit);
            break;
        }
        if (response.action == HttpResponse::Action::Drip) {
            const std::string bytes = responseBytes(response, false);
            const std::size_t head = bytes.size() - response.body.size();
            if (!sendAll(fd, bytes.substr(0, head)))
                break;
            // Stops one short of the end: of a 5-byte body 4 bytes go out, and the peer keeps
            // waiting for the length it was promised.
            for (std::size_t at = head; at + 1 < bytes.size(); ++at)
                if (!waitWhileOpen(stop, fd, response.dripInterval) || !sendAll(fd, bytes.substr(at, 1)))
                    break;
            waitWhileOpen(stop, fd, kSilenceLimit);
            break;
        }
        const auto connectionHeader = request.header("Connection");
        // Connections persist by default in HTTP/1.1 unless the client asks to close; with another
        // version string the connection closes after one answer.
        const bool keepAlive = request.version == "HTTP/1.1"
            && !(connectionHeader && lowered(*connectionHeader) == "close");
        if (!sendAll(fd, responseBytes(response, keepAlive)) || !keepAlive)
            break;
    }
    ::shutdown(fd, SHUT_RDWR);
    // Comes last, because from here on another thread may join and destroy this entry. The
    // shutdown above lets the peer know now, as the descriptor may not be closed until much later.
    connection.finished = true;
}

}  // namespace cloudstandin
