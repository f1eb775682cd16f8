#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>

// The web clients' fixed numbers, named once.
namespace NetworkConstants {

// Every operation's address is the cloud base address, this prefix and the operation's path.
inline constexpr const char* kServicePath = "/domix/webservice/";
// Time-out of every web request, connection included.
inline constexpr std::chrono::seconds kRequestTimeout{10};

// The time-out every web request runs with: kRequestTimeout, unless a test shortened it.
inline std::atomic<long long>& requestTimeoutOverrideMs()
{
    static std::atomic<long long> milliseconds{0};
    return milliseconds;
}
inline std::chrono::milliseconds requestTimeout()
{
    const long long overridden = requestTimeoutOverrideMs().load(std::memory_order_relaxed);
    return overridden > 0 ? std::chrono::milliseconds(overridden) : std::chrono::milliseconds(kRequestTimeout);
}
// The one test hook of the web time-out, so a test of what a time-out leads to need not wait
// the real ten seconds; zero restores kRequestTimeout. Production never calls it.
inline void setRequestTimeoutForTests(std::chrono::milliseconds timeout)
{
    requestTimeoutOverrideMs().store(timeout.count() > 0 ? timeout.count() : 0);
}
// How long an idle connection of the web clients' connection cache may be reused.
inline constexpr std::chrono::seconds kIdleConnectionReuse{600};
// Idle connections the cache keeps at most: a few for the cloud host and the rare other one.
inline constexpr long kIdleConnectionsKept = 4;
// Replies above this size are not read as XML (nor kept whole by the clients).
inline constexpr std::size_t kMaxReplyBytes = 4 * 1024 * 1024;
// A web page or document (help, About, a message's icon) may take this long and be this large.
inline constexpr std::chrono::seconds kPageTimeout{30};
inline constexpr std::size_t kMaxPageBytes = 32 * 1024 * 1024;
// The longest the web engine's driver waits inside libcurl at a time; libcurl shortens it to
// its transfers' own deadlines, and a start or cancel ends it.
inline constexpr std::chrono::milliseconds kTransportLongestWait{std::chrono::minutes(10)};

}  // namespace NetworkConstants
