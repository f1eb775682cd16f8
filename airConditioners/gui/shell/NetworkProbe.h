#pragma once

#include <string>

// Synchronous answers to "can the internet be reached?": each call makes a fresh probe and
// blocks its caller while it waits, so callers run it off the main thread or accept the wait.
class NetworkProbe {
public:
    // Reachability flags as the probe reads them.
    enum Flags : unsigned {
        kReachable = 1u << 1,
        kTransientConnection = 1u << 0,
        kConnectionRequired = 1u << 2,
    };

    // The two public web hosts that isReachable() tries (settings [network] probe_host_1 and
    // probe_host_2, port probe_port).
    static constexpr const char* kDefaultFirstHost = "www.example.com";
    static constexpr const char* kDefaultSecondHost = "www.example.org";
    static constexpr int kDefaultPort = 80;
    // The name each probe of a host is noted under (kit/WorkThreads.h): it may wait for seconds.
    static constexpr const char* kProbeWork = "reachability probe";

    // Reachable, unless a transient connection would be required as well.
    static bool isReachableWithFlags(unsigned flags);
    // Resolves the host and tries a TCP connection to the probe port; logs the flags found.
    static bool isReachableWithHostName(const std::string& hostName);
    // Probes both public hosts (always both); true when either answers.
    static bool isReachable();
    // The zero address is reachable: some interface other than loopback is up.
    static bool isNetworkReachable();
    // The first public host answers.
    static bool checkNowNetWork();

    NetworkProbe() = delete;
};
