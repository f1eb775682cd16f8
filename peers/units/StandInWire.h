#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Byte helpers of the stand-ins, kept apart from the app's own so that a fault in one is
// not mirrored in the other.
namespace standin {

inline void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

inline uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void putText(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t room)
{
    std::memcpy(out.data() + at, text.data(), text.size() < room ? text.size() : room);
}

// Reads exactly n bytes; false when the peer closed or the read failed.
bool readFull(int fd, void* buffer, size_t n);
// Writes all n bytes; false on failure.
bool writeFull(int fd, const void* data, size_t n);
// Bound UDP or TCP socket on address:port (address reuse, and port reuse for UDP), or -1.
int bindSocket(int type, const std::string& address, int port);

}  // namespace standin
