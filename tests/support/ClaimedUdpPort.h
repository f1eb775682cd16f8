#pragma once

// A UDP port kept for one test process's discovery traffic while this object lives.
// The search and the unit stand-ins bind the discovery port shared (SO_REUSEADDR), and the
// test processes of a run share one network namespace: two tests on one port would hear
// each other's units. Each claim holds an abstract socket named after its port, which no
// other claim in the namespace can take.
class ClaimedUdpPort {
public:
    ClaimedUdpPort();
    ~ClaimedUdpPort();
    ClaimedUdpPort(const ClaimedUdpPort&) = delete;
    ClaimedUdpPort& operator=(const ClaimedUdpPort&) = delete;

    // The port, or -1 when none could be claimed.
    int port() const { return m_port; }

private:
    int m_port = -1;
    int m_claim = -1;
};
