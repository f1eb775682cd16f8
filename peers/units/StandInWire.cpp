#include "StandInWire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace standin {

bool readFull(int fd, void* buffer, size_t n)
{
    auto* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::recv(fd, p + done, n - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed. A receive timeout ends here too, and bytes already read stay
        // in the buffer.
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

bool writeFull(int fd, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < n) {
        // Writing to a closed link then returns an error instead of killing the process with
        // SIGPIPE.
        const ssize_t put = ::send(fd, p + done, n - done, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += size_t(put);
    }
    return true;
}

int bindSocket(int type, const std::string& address, int port)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (type == SOCK_DGRAM)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    // Only dotted IPv4 addresses pass; a host name gives -1.
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // Listening already here lets clients connect before the first accept.
    if (type == SOCK_STREAM && ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace standin
