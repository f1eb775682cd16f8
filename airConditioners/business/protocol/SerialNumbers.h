#pragma once

#include <cstdint>

// Serial numbers of unit commands. Ordinary commands draw a random number; the reserved
// values below carry meaning to the unit objects and are never drawn.
namespace unitproto::serial {

inline constexpr int32_t kRandomMax = 2147483636;    // ordinary commands: 1 .. kRandomMax
inline constexpr int32_t kCloudModeEnd = 2147483600; // a report accepted as awaited; ends cloud mode
inline constexpr int32_t kKeepWaiting = 2147483642;  // leaves the awaited serial number unchanged
inline constexpr int32_t kKeepAlive = 2147483646;    // keep-alives and status queries
inline constexpr int32_t kResent = 2147483647;       // commands sent twice, cloud smart mode

bool isReserved(int32_t sn);

// A random serial number in 1 .. kRandomMax that is none of the reserved values. Thread-safe.
int32_t random();

}  // namespace unitproto::serial
