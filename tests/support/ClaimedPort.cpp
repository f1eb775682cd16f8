/*
 * Finds a port free for both TCP and UDP, then reserves its number through an abstract Unix socket
 * instead of holding the port itself. The test can therefore bind the port, while other claimants
 * fail on the name and draw again.
 */
#include "ClaimedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A port no TCP or UDP socket holds right now (the kernel's pick for an unbound socket).
int unusedPort()
{
    const int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    int port = -1;
    // The TCP bind asks for port 0; getsockname() writes the chosen number into address, so the
    // UDP bind tries that same port.
    if (tcp >= 0 && udp >= 0 && ::bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(tcp, reinterpret_cast<sockaddr*>(&address), &length) == 0
        && ::bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        port = ntohs(address.sin_port);
    if (tcp >= 0)
        ::close(tcp);
    if (udp >= 0)
        ::close(udp);
    return port;
}

// The namespace-wide claim on a port: an abstract socket address, freed with its descriptor
// even when the process dies.
int claim(int port)
{
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const std::string name = "norvo-air-test-port-" + std::to_string(port);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);  // sun_path[0] == 0: abstract
    // The length sets where an abstract name ends: for port 40000, the leading zero byte plus 25
    // characters.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

ClaimedPort::ClaimedPort()
{
    constexpr int kAttempts = 64;
    // Another process may claim the number between the draw and the claim, so a failure draws
    // again. After 64 failures both members stay -1.
    for (int i = 0; i < kAttempts && m_claim < 0; ++i) {
        const int port = unusedPort();
        if (port <= 0)
            continue;
        m_claim = claim(port);
        if (m_claim >= 0)
            m_port = port;
    }
}

ClaimedPort::~ClaimedPort()
{
    if (m_claim >= 0)
        ::close(m_claim);
}

int ClaimedPort::claimForProcess()
{
    static std::mutex mutex;
    // Static storage keeps the descriptors, and so the claims, open until exit. A failed claim is
    // stored too and yields -1.
    static std::vector<std::unique_ptr<ClaimedPort>> claims;
    std::lock_guard lock(mutex);
    claims.push_back(std::make_unique<ClaimedPort>());
    return claims.back()->port();
}
