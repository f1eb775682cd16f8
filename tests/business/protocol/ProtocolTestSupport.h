#pragma once

#include "ClaimedPort.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace protocoltest {

using Bytes = std::vector<uint8_t>;

// "FF FF 0A 00" -> bytes.
inline Bytes hex(const std::string& text)
{
    Bytes out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte)
        out.push_back(static_cast<uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
    return out;
}

inline std::string toHex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

inline uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void put32(Bytes& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}

// A port no other test process of the run draws (the processes share one namespace).
inline int freePort()
{
    return ClaimedPort::claimForProcess();
}

// Both ends of a connected local stream; closed on destruction.
struct SocketPair {
    int app = -1;
    int peer = -1;
    SocketPair()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            app = fds[0];
            peer = fds[1];
        }
    }
    ~SocketPair()
    {
        if (app >= 0)
            ::close(app);
        if (peer >= 0)
            ::close(peer);
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    // Everything the app end wrote so far (the peer end reads without waiting).
    Bytes drainPeer() const
    {
        Bytes out;
        uint8_t buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got <= 0)
                break;
            out.insert(out.end(), buffer, buffer + got);
        }
        return out;
    }
    void feed(const Bytes& bytes) const { (void)!::write(peer, bytes.data(), bytes.size()); }
    void closePeer()
    {
        ::close(peer);
        peer = -1;
    }
};

}  // namespace protocoltest
