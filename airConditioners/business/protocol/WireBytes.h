#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Big-endian numbers and bounded text fields, the only ways the library touches wire bytes.
namespace unitproto {

inline void putU32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

inline uint32_t getU32(const uint8_t* in)
{
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
}

inline uint16_t getU16(const uint8_t* in)
{
    return static_cast<uint16_t>((in[0] << 8) | in[1]);
}

// Length of the text in a field that may lack a terminating zero.
inline size_t fieldLength(const char* field, size_t size)
{
    return field ? strnlen(field, size) : 0;
}

// Copies the text of src (at most srcSize bytes, stopping at a zero) into dst and zero-fills
// the rest of dst. A text as long as dst fills it without a terminator.
inline void copyTextField(char* dst, size_t dstSize, const char* src, size_t srcSize)
{
    size_t n = src ? strnlen(src, srcSize < dstSize ? srcSize : dstSize) : 0;
    if (n > 0)
        std::memcpy(dst, src, n);
    std::memset(dst + n, 0, dstSize - n);
}

template <size_t N>
inline void copyTextField(char (&dst)[N], const char* src, size_t srcSize)
{
    copyTextField(dst, N, src, srcSize);
}

template <size_t N>
inline void setTextField(char (&dst)[N], const std::string& text)
{
    copyTextField(dst, N, text.data(), text.size());
}

// The text of a fixed field, read bounded.
template <size_t N>
inline std::string fieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

}  // namespace unitproto
