/*
 * Answers whether the network can be used, in two ways. The host checks resolve a configured name
 * and try a TCP connection to its addresses in turn, turning the result into flags that
 * isReachableWithFlags judges; they block the calling thread. The interface check only reads the
 * machine's own interface list and contacts nobody.
 */
#include "NetworkProbe.h"

#include "ReachabilityTimings.h"

#include "kit/WorkThreads.h"

#include "util/Log.h"
#include "util/Settings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char* kSection = "network";

// Tries a TCP connection to one address, waiting at most the time-out.
bool connects(const addrinfo& address)
{
    // Non-blocking, so that connect returns at once with EINPROGRESS and the wait can be bounded
    // by poll.
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0)
        return false;
    bool ok = false;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
        ok = true;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        // A time-out gives 0 and an error -1; both count as not connected.
        if (::poll(&p, 1, int(ReachabilityTimings::probeConnectBound().count())) == 1) {
            int error = 0;
            socklen_t length = sizeof error;
            // A socket also becomes writable when its connection fails, so only a pending error of
            // 0 proves success.
            ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    ::close(fd);
    return ok;
}

// Gives kReachable when one of the host's addresses accepts a connection, and 0 for an empty name,
// a failed lookup or no answer. The connection bound applies to each address, so a host with three
// silent addresses costs three waits.
unsigned probeFlags(const std::string& hostName)
{
    if (hostName.empty())
        return 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(Settings::shared().integer(kSection, "probe_port", NetworkProbe::kDefaultPort));
    if (::getaddrinfo(hostName.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        return 0;
    unsigned flags = 0;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (connects(*a)) {
            flags = NetworkProbe::kReachable;
            break;
        }
    }
    ::freeaddrinfo(found);
    return flags;
}

}  // namespace

bool NetworkProbe::isReachableWithFlags(unsigned flags)
{
    if (!(flags & kReachable))
        return false;
    // Reachable alone passes, and so does reachable with one of the two other flags; only both
    // together turn it down.
    return !((flags & kTransientConnection) && (flags & kConnectionRequired));
}

bool NetworkProbe::isReachableWithHostName(const std::string& hostName)
{
    WorkThreads::note(kProbeWork);
    const unsigned flags = probeFlags(hostName);
    Log::info("Reachable flags :%u", flags);
    return isReachableWithFlags(flags);
}

bool NetworkProbe::isReachable()
{
    const Settings& settings = Settings::shared();
    // Both are always probed, so the second host's answer is known even when the first answers.
    const bool first = isReachableWithHostName(settings.text(kSection, "probe_host_1", kDefaultFirstHost));
    const bool second = isReachableWithHostName(settings.text(kSection, "probe_host_2", kDefaultSecondHost));
    return first || second;
}

bool NetworkProbe::isNetworkReachable()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool up = false;
    for (const ifaddrs* i = list; i && !up; i = i->ifa_next) {
        // An interface appears once per address and may have an entry without one. A link-layer
        // entry leaves the result false and the loop goes on to the same interface's IPv4 or IPv6
        // entry.
        if (i->ifa_addr && (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK))
            up = i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6;
    }
    ::freeifaddrs(list);
    return up;
}

// Probes only the first host, so it can answer false where isReachable() would still succeed
// through the second.
bool NetworkProbe::checkNowNetWork()
{
    return isReachableWithHostName(Settings::shared().text(kSection, "probe_host_1", kDefaultFirstHost));
}
