#pragma once

// A port kept for one test process while this object lives, for TCP and UDP alike.
// The test processes of a run share one network namespace, and the app and the stand-ins
// bind their ports shared (SO_REUSEADDR) on the same loopback addresses: two tests that drew
// the same port would reach each other's stand-ins. Each claim holds an abstract socket named
// after its port, which no other claim in the namespace can take.
class ClaimedPort {
public:
    ClaimedPort();
    ~ClaimedPort();
    ClaimedPort(const ClaimedPort&) = delete;
    ClaimedPort& operator=(const ClaimedPort&) = delete;

    // The port, or -1 when none could be claimed.
    int port() const { return m_port; }

    // A port claimed until the process ends, for fixtures that keep a plain number.
    static int claimForProcess();

private:
    int m_port = -1;
    int m_claim = -1;
};
