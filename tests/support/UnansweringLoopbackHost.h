#pragma once

#include <vector>

// A host on loopback that takes no connection and refuses none: a listener whose backlog is
// full and which never accepts, so the kernel drops every new connection attempt and the
// caller waits as for a host whose packets are lost on the way. Needs no privilege and no
// network beyond 127.0.0.1.
class UnansweringLoopbackHost {
public:
    UnansweringLoopbackHost();
    ~UnansweringLoopbackHost();
    UnansweringLoopbackHost(const UnansweringLoopbackHost&) = delete;
    UnansweringLoopbackHost& operator=(const UnansweringLoopbackHost&) = delete;

    static constexpr const char* kAddress = "127.0.0.1";
    int port() const { return m_port; }
    // True when the listener is up and its backlog taken.
    bool ready() const { return m_port > 0; }
    // Connection attempts dropped since the host was ready (each resent handshake counts
    // again), as the network namespace counts them for all its full listeners; -1 when the
    // count cannot be read.
    long attemptsDropped() const;

private:
    static long listenOverflows();

    int m_listener = -1;
    int m_port = -1;
    long m_overflowsWhenReady = 0;
    std::vector<int> m_fillers;
};
