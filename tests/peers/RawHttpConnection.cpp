/*
 * Talks HTTP over one blocking loopback socket, keeping received bytes in a buffer that outlives
 * each call. The reading methods turn their time-out into a single deadline and pull bytes through
 * fill(), which appends to that buffer. readResponse() cuts one response off its front, while
 * readAvailable() takes everything. Once fill() has seen the connection end, it reads no more.
 */
#include "RawHttpConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

std::optional<std::string> RawHttpConnection::Response::header(const std::string& name) const
{
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    const std::string wanted = lower(name) + ":";
    std::size_t pos = 0;
    // Starting at the first CRLF skips the status line. The stored head keeps its last CRLF, so
    // the final pass sees an empty line, which matches no name.
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        const auto end = head.find("\r\n", pos);
        const std::string line = head.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (lower(line).rfind(wanted, 0) == 0) {
            std::string value = line.substr(wanted.size());
            value.erase(0, value.find_first_not_of(' '));
            return value;
        }
    }
    return std::nullopt;
}

RawHttpConnection::RawHttpConnection(std::uint16_t port)
    : m_port(port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RawHttpConnection::~RawHttpConnection()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RawHttpConnection::sendBytes(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed peer
        // a failed call instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string RawHttpConnection::post(const std::string& target, const std::string& body)
{
    const std::string bytes = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port)
        + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"
        + body;
    sendBytes(bytes);
    return bytes;
}

bool RawHttpConnection::fill(std::chrono::steady_clock::time_point deadline)
{
    if (m_closed)
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    pollfd pfd{m_fd, POLLIN, 0};
    // A time-out returns false with m_closed still unset; waitForClose() relies on this to tell a
    // silent peer from a closed one.
    if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
        return false;
    char chunk[65536];
    const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
        m_closed = true;
        return false;
    }
    m_buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::optional<RawHttpConnection::Response> RawHttpConnection::readResponse(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t headEnd;
    while ((headEnd = m_buffer.find("\r\n\r\n")) == std::string::npos)
        if (!fill(deadline))
            return std::nullopt;
    Response response;
    // Keeps the CRLF of the last header line but not the blank line, so the body starts at headEnd
    // + 4.
    response.head = m_buffer.substr(0, headEnd + 2);
    // In "HTTP/1.1 200 OK" the code is the three characters from index 9.
    response.status = std::atoi(response.head.substr(9, 3).c_str());
    const std::size_t length = std::stoul(response.header("Content-Length").value_or("0"));
    // Giving up here leaves the buffer untouched, so a later call can finish the same response.
    while (m_buffer.size() < headEnd + 4 + length)
        if (!fill(deadline))
            return std::nullopt;
    response.body = m_buffer.substr(headEnd + 4, length);
    // Bytes beyond this response stay for the next call.
    m_buffer.erase(0, headEnd + 4 + length);
    return response;
}

bool RawHttpConnection::waitForClose(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_closed)
        if (!fill(deadline))
            break;
    return m_closed && m_buffer.empty();
}

std::string RawHttpConnection::readAvailable(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Runs until the deadline or the end of the connection, not just to the first bytes, so an
    // open connection costs the whole time-out.
    while (fill(deadline)) {
    }
    return std::exchange(m_buffer, std::string());
}
