#pragma once

#include <chrono>
#include <cstddef>

// The web clients' fixed numbers, named once.
namespace NetworkConstants {

// Every operation's address is the cloud base address, this prefix and the operation's path.
inline constexpr const char* kServicePath = "/domix/webservice/";
// Time-out of every web request, connection included.
inline constexpr std::chrono::seconds kRequestTimeout{10};
// How long an idle connection of the web clients' connection cache may be reused.
inline constexpr std::chrono::seconds kIdleConnectionReuse{600};
// Idle connections the cache keeps at most: a few for the cloud host and the rare other one.
inline constexpr long kIdleConnectionsKept = 4;
// Replies above this size are not read as XML (nor kept whole by the clients).
inline constexpr std::size_t kMaxReplyBytes = 4 * 1024 * 1024;
// The longest the web clients' I/O thread sleeps when no transfer runs.
inline constexpr std::chrono::milliseconds kTransportIdleWait{std::chrono::minutes(10)};

}  // namespace NetworkConstants
