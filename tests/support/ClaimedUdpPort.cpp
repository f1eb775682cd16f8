#include "ClaimedUdpPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace {

// A UDP port no socket holds right now (the kernel's pick for an unbound socket).
int unusedUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The namespace-wide claim on a port: an abstract socket address, freed with its descriptor
// even when the process dies.
int claim(int port)
{
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const std::string name = "norvo-air-test-udp-" + std::to_string(port);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);  // sun_path[0] == 0: abstract
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

ClaimedUdpPort::ClaimedUdpPort()
{
    constexpr int kAttempts = 64;
    for (int i = 0; i < kAttempts && m_claim < 0; ++i) {
        const int port = unusedUdpPort();
        if (port <= 0)
            continue;
        m_claim = claim(port);
        if (m_claim >= 0)
            m_port = port;
    }
}

ClaimedUdpPort::~ClaimedUdpPort()
{
    if (m_claim >= 0)
        ::close(m_claim);
}
