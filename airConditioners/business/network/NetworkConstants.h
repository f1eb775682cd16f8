#pragma once

#include <chrono>
#include <cstddef>

// The web clients' fixed numbers, named once.
namespace NetworkConstants {

// Every operation's address is the cloud base address, this prefix and the operation's path.
inline constexpr const char* kServicePath = "/domix/webservice/";
// Time-out of every web request, connection included.
inline constexpr std::chrono::seconds kRequestTimeout{10};
// How long an idle persistent connection of the asynchronous client may be reused.
inline constexpr std::chrono::seconds kIdleConnectionReuse{600};
// Replies above this size are not read as XML (nor kept whole by the clients).
inline constexpr std::size_t kMaxReplyBytes = 4 * 1024 * 1024;
// A web page or document (help, About, a message's icon) may take this long and be this large.
inline constexpr std::chrono::seconds kPageTimeout{30};
inline constexpr std::size_t kMaxPageBytes = 32 * 1024 * 1024;
// How long the asynchronous client's I/O thread sleeps in one poll when nothing happens.
inline constexpr std::chrono::milliseconds kTransportPollInterval{1000};

}  // namespace NetworkConstants
