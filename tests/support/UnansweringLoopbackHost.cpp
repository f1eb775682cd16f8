/*
 * Builds a loopback listener that stops answering by filling its accept queue with connections of
 * its own and never accepting them. The constructor does all the work and returns early on
 * failure, leaving the port at -1, so callers check ready() before using port(). Dropped attempts
 * are measured as the growth of a kernel counter since the end of construction. The listener and
 * the fillers stay open until the destructor closes them.
 */
#include "UnansweringLoopbackHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// A loopback handshake the queue takes completes at once; one it drops never does.
constexpr int kHandshakeWaitMs = 200;
constexpr int kMaxFillers = 16;

}  // namespace

UnansweringLoopbackHost::UnansweringLoopbackHost()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, kAddress, &address.sin_addr);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel pick a free port; getsockname writes it back into address, which the
    // fillers then connect to.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 0) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    // Connections fill the accept queue until one is dropped; that one is closed, so that no
    // handshake of ours is resent and counted later.
    bool full = false;
    for (int i = 0; i < kMaxFillers && !full; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        // A failed connect also wakes poll, so SO_ERROR must be zero before the socket counts as a
        // filler.
        if (::poll(&p, 1, kHandshakeWaitMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
            m_fillers.push_back(fd);
        } else {
            ::close(fd);
            full = true;
        }
    }
    if (!full)
        return;
    // Read after the dropped filler, so that its own overflow is part of the baseline. The port is
    // set last because ready() depends on it.
    m_overflowsWhenReady = listenOverflows();
    m_port = ntohs(address.sin_port);
}

UnansweringLoopbackHost::~UnansweringLoopbackHost()
{
    for (const int fd : m_fillers)
        ::close(fd);
    if (m_listener >= 0)
        ::close(m_listener);
}

long UnansweringLoopbackHost::attemptsDropped() const
{
    const long now = listenOverflows();
    return now < 0 ? -1 : now - m_overflowsWhenReady;
}

long UnansweringLoopbackHost::listenOverflows()
{
    // Two "TcpExt:" lines: the counters' names, then their values.
    std::ifstream file("/proc/net/netstat");
    std::string names;
    std::string values;
    while (std::getline(file, names)) {
        if (names.rfind("TcpExt:", 0) != 0)
            continue;
        if (!std::getline(file, values))
            return -1;
        std::istringstream nameWords(names);
        std::istringstream valueWords(values);
        std::string name;
        std::string value;
        // Names and values pair up by position, so both streams advance together, starting with
        // the "TcpExt:" label on each line.
        while (nameWords >> name && valueWords >> value)
            if (name == "ListenOverflows")
                return std::stol(value);
        return -1;
    }
    return -1;
}
