#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// A plain TCP connection to a loopback HTTP server, for tests that need exact bytes.
class RawHttpConnection {
public:
    struct Response {
        int status = 0;
        std::string head;  // status line and headers
        std::string body;
        std::optional<std::string> header(const std::string& name) const;
    };

    explicit RawHttpConnection(std::uint16_t port);
    ~RawHttpConnection();
    RawHttpConnection(const RawHttpConnection&) = delete;
    RawHttpConnection& operator=(const RawHttpConnection&) = delete;

    bool isConnected() const { return m_fd >= 0; }
    bool sendBytes(const std::string& bytes);
    // Sends a POST with Host, Content-Type and Content-Length; returns the bytes sent.
    std::string post(const std::string& target, const std::string& body);
    // Reads one response; nothing when the connection closed or the time-out passed first.
    std::optional<Response> readResponse(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Whether the peer closed the connection (with no bytes pending) within the time-out.
    bool waitForClose(std::chrono::milliseconds timeout);
    // Bytes pending after waiting up to the time-out (empty when none came).
    std::string readAvailable(std::chrono::milliseconds timeout);

private:
    bool fill(std::chrono::steady_clock::time_point deadline);
    int m_fd = -1;
    std::uint16_t m_port;
    std::string m_buffer;
    bool m_closed = false;
};
