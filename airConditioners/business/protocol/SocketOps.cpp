/*
 * Opens IPv4 TCP connections and moves bytes over them with plain POSIX calls, so that callers
 * deal with whole transfers instead of partial ones. The tcp_connect functions check the address,
 * create a close-on-exec socket, set its time-outs and run a bounded non-blocking connect; when
 * one of the last two steps fails they close the socket and return -1. The read and write loops
 * carry on after short transfers and interrupted calls. The only state kept between calls is in
 * the socket itself, whose time-outs govern later blocking reads and writes.
 */
#include "SocketOps.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr int kLinkTimeoutSeconds = 5;
constexpr int kConnectTimeoutSeconds = 30;
constexpr size_t kMaxHostLength = 63;

void closeQuietly(int fd)
{
    if (fd > 0)
        ::close(fd);
}

}  // namespace

int set_sock_timeout(int fd, int recvSeconds, int sendSeconds)
{
    if (fd <= 0)
        return -1;
    // A zero timeval switches the time-out off, so 0 or a negative number of seconds lets later
    // calls block without limit.
    timeval recv{recvSeconds > 0 ? recvSeconds : 0, 0};
    timeval send{sendSeconds > 0 ? sendSeconds : 0, 0};
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &recv, sizeof recv) != 0)
        return -1;
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) != 0)
        return -1;
    return 0;
}

long sock_read_all(int fd, void* buffer, size_t n)
{
    if (fd <= 0 || (!buffer && n > 0))
        return -1;
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    // A stream that ends leaves the loop with a short count: n = 10, six bytes and then a close
    // give 6. A receive time-out set on the socket arrives as EAGAIN and gives -1 instead.
    while (done < n) {
        const ssize_t got = ::recv(fd, out + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long>(done);
}

long sock_read_all_within(int fd, void* buffer, size_t n, int totalMs)
{
    if (fd <= 0 || (!buffer && n > 0))
        return -1;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(totalMs > 0 ? totalMs : 0);
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < n) {
        // The remaining time is worked out anew on each pass, so trickling bytes do not extend the
        // total: with totalMs 10000 and a first piece after 9000 ms, the next poll waits at most
        // about 1000 ms. Less than a whole millisecond rounds down to 0 and counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return -1;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;
        // poll can report a socket as readable although recv then finds nothing. MSG_DONTWAIT
        // turns that into EAGAIN and another timed wait, where a blocking recv could overrun the
        // deadline.
        const ssize_t got = ::recv(fd, out + done, n - done, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long>(done);
}

long sock_write_all(int fd, const void* data, size_t n)
{
    if (fd <= 0 || !data)
        return -1;
    const auto* in = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < n) {
        const ssize_t put = ::send(fd, in + done, n - done, MSG_NOSIGNAL);
        // A send time-out arrives here as EAGAIN and gives -1 even when part of the data has gone
        // out, so after a failure the peer may hold a truncated message.
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<size_t>(put);
    }
    return static_cast<long>(done);
}

long sock_write_now(int fd, const void* data, size_t n)
{
    if (fd <= 0 || !data)
        return -1;
    for (;;) {
        const ssize_t put = ::send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put >= 0)
            return static_cast<long>(put);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

namespace {

// cancelFd, when 0 or more, ends the wait as soon as it is readable.
int connectWithin(int fd, int waitMs, const sockaddr_in* address, int cancelFd = -1)
{
    if (fd <= 0 || !address)
        return -1;
    // The original flags are kept so that the last step can restore them. Failure paths after the
    // switch leave the socket non-blocking, which does not matter to the tcp_connect functions
    // because they close it.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return -1;
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(address), sizeof *address);
    if (rc != 0) {
        if (errno != EINPROGRESS)
            return -1;
        pollfd p[2] = {{fd, POLLIN | POLLOUT, 0}, {cancelFd, POLLIN, 0}};
        do {
            rc = ::poll(p, cancelFd >= 0 ? 2 : 1, waitMs);
        } while (rc < 0 && errno == EINTR);
        // Cancelling wins over a connection that completes in the same wait. Callers clamp waitMs
        // to 0 or more, since poll takes a negative value as no limit.
        if (rc <= 0 || (cancelFd >= 0 && p[1].revents != 0))
            return -1;
        // A wake-up only says that the attempt has ended; a refused connection makes the socket
        // ready too. SO_ERROR tells the two apart.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return -1;
    }
    if (::fcntl(fd, F_SETFL, flags) != 0)
        return -1;
    return 0;
}

}  // namespace

int connect_timeout(int fd, int seconds, const sockaddr_in* address)
{
    return connectWithin(fd, (seconds > 0 ? seconds : 0) * 1000, address);
}

int tcp_connect_ip(const char* ip, int port)
{
    return tcp_connect_ip_within(ip, port, kConnectTimeoutSeconds * 1000);
}

int tcp_connect_ip_within(const char* ip, int port, int connectMs)
{
    if (!ip || port < 1 || port > 65535)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, ip, &address.sin_addr) != 1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd <= 0) {
        closeQuietly(fd);
        return -1;
    }
    if (set_sock_timeout(fd, kLinkTimeoutSeconds, kLinkTimeoutSeconds) != 0 ||
        connectWithin(fd, connectMs > 0 ? connectMs : 0, &address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int tcp_connect_host_within(const char* hostAndPort, int defaultPort, int connectMs, int cancelFd)
{
    if (!hostAndPort || defaultPort < 1)
        return -1;
    std::string host = hostAndPort;
    int port = defaultPort;
    // A usable port in the text overrides defaultPort: "relay:9000" gives host "relay" and port
    // 9000. With "relay:90x" or "relay:" the suffix is still cut off, but defaultPort stays.
    if (const size_t colon = host.find(':'); colon != std::string::npos) {
        const std::string portText = host.substr(colon + 1);
        host.resize(colon);
        char* end = nullptr;
        const long parsed = std::strtol(portText.c_str(), &end, 10);
        if (!portText.empty() && *end == '\0' && parsed >= 1 && parsed <= 65535)
            port = static_cast<int>(parsed);
    }
    if (host.empty() || host.size() > kMaxHostLength || port > 65535)
        return -1;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return -1;
    sockaddr_in address{};
    // The hints ask for AF_INET only, so the first result is a sockaddr_in. The lookup was given
    // no service name, which is why the port is filled in separately.
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);
    address.sin_port = htons(static_cast<uint16_t>(port));

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd <= 0) {
        closeQuietly(fd);
        return -1;
    }
    if (set_sock_timeout(fd, kLinkTimeoutSeconds, kLinkTimeoutSeconds) != 0 ||
        connectWithin(fd, connectMs > 0 ? connectMs : 0, &address, cancelFd) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
