#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace cloudstandin {

// An https front for the stand-in: accepts TLS connections on a loopback port and carries each
// one's bytes to and from a connection of its own to the plain stand-in, so the stand-in sees
// (and counts) one connection per TLS connection. Its certificate, for 127.0.0.1, is made
// afresh at start and signed by itself; a client trusts it by taking certificatePem() as its
// only certificate authority.
class TlsFront {
public:
    explicit TlsFront(std::uint16_t backendPort);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    bool start();
    void stop();
    std::uint16_t port() const { return m_port; }
    // "https://127.0.0.1:<port>"
    std::string baseAddress() const;
    const std::string& certificatePem() const { return m_certificatePem; }
    std::uint64_t connectionsAccepted() const { return m_accepted.load(); }

private:
    struct Tls;
    struct Connection;
    void acceptLoop(std::stop_token stop);
    void serve(std::stop_token stop, int clientFd);

    std::uint16_t m_backendPort;
    std::uint16_t m_port = 0;
    int m_listenFd = -1;
    Tls* m_tls = nullptr;
    std::string m_certificatePem;
    std::atomic<std::uint64_t> m_accepted{0};
    std::mutex m_mutex;
    std::list<std::jthread> m_connections;
    std::jthread m_acceptThread;
};

}  // namespace cloudstandin
