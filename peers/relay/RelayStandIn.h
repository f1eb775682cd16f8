#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// A simulated cloud relay server on loopback. It answers the 80-byte login message 10009
// (at once, after a delay, or never), routes each command 10004 by the MAC in its header to
// a simulated unit reached over TCP (a UnitStandIn: one it was told of, or one that came
// online with a login naming its MAC and place) and returns whatever that unit answers
// (reports 10005) to the client that sent the command (to every client when the cloud
// service sent it, with its smart-mode serial number), pushes texts 10008, drops its
// connections on demand and records every message it received, byte for byte.
class RelayStandIn {
public:
    enum class LoginAnswer { Immediate, Late, Never };

    struct Config {
        std::string address = "127.0.0.1";
        int port = 0;  // 0: any free port
    };

    // One message from a client, split into the link header's fields.
    struct Received {
        int connection = 0;  // 1 for the first accepted client, then counting
        uint32_t id = 0;
        std::string session;
        std::string mac;
        uint32_t sn = 0;
        std::vector<uint8_t> payload;
        std::vector<uint8_t> bytes;  // the whole message as received
    };

    static constexpr uint32_t kCommand = 10004;
    static constexpr uint32_t kReport = 10005;
    static constexpr uint32_t kPush = 10008;
    static constexpr uint32_t kLogin = 10009;
    static constexpr size_t kHeaderSize = 80;
    // The serial number of the cloud service's smart-mode commands: the unit's answers to
    // them go to every client.
    static constexpr uint32_t kServiceSerial = 2147483647;

    RelayStandIn();
    explicit RelayStandIn(Config config);
    ~RelayStandIn();
    RelayStandIn(const RelayStandIn&) = delete;
    RelayStandIn& operator=(const RelayStandIn&) = delete;

    bool start();
    void stop();
    int port() const { return m_port; }
    const std::string& address() const { return m_config.address; }

    // Behaviour.
    void setLoginAnswer(LoginAnswer answer, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Commands for mac go to the unit listening on address:port.
    void addUnit(const std::string& mac, const std::string& address, int port);
    void removeUnit(const std::string& mac);
    // While set, new clients are accepted and closed at once.
    void setRefuseClients(bool refuse);

    // Unasked messages to every connected client.
    bool pushText(const std::string& text);
    bool pushBody(const std::vector<uint8_t>& body);
    bool sendReport(const std::string& mac, uint32_t sn, const std::vector<uint8_t>& frame);
    bool sendRaw(const std::vector<uint8_t>& bytes);
    // One urgent (out-of-band) byte to every connected client.
    bool sendUrgent(uint8_t byte);
    // Ends every client link at once (the clients read the end of the stream).
    void dropConnections();

    // Observations.
    std::vector<Received> received() const;
    std::vector<Received> receivedWithId(uint32_t id) const;
    int loginCount() const;
    int acceptedCount() const;
    int openClientCount() const;
    void clearReceived();
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds wait) const;
    bool waitForLogins(int n, std::chrono::milliseconds wait) const;
    bool waitForCommands(size_t n, std::chrono::milliseconds wait) const;
    bool waitForOpenClients(int n, std::chrono::milliseconds wait) const;

    // Builds a message with the link header (session empty).
    static std::vector<uint8_t> linkMessage(uint32_t id, const std::string& mac, uint32_t sn,
                                            const std::vector<uint8_t>& payload);
    // The push message pushText() sends for the text.
    static std::vector<uint8_t> pushMessage(const std::string& text);

private:
    struct Client {
        int fd = -1;
        int number = 0;
    };
    struct Upstream {
        int fd = -1;
        int clientFd = -1;  // where the unit's answers go
    };
    struct PendingLogin {
        std::chrono::steady_clock::time_point due;
        int clientFd;
        uint32_t sn;
    };

    void run(std::stop_token stop);
    void acceptClient();
    void serveClient(int fd, int number);
    void forwardFromUnit(const std::string& mac);
    void route(int clientFd, const Received& message);
    // A unit's login: commands for its MAC go to the place it names from now on.
    void comeOnline(int fd, const Received& message);
    void answerLogin(int clientFd, uint32_t sn);
    void closeClient(int fd);
    bool writeToClients(const std::vector<uint8_t>& bytes);
    // Each connected client's socket through write; true when every write succeeded.
    bool writeToClients(const std::function<bool(int fd)>& write);
    void wake();

    Config m_config;
    int m_port = 0;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::mutex m_writeMutex;  // whole messages to a client never interleave
    LoginAnswer m_loginAnswer = LoginAnswer::Immediate;
    std::chrono::milliseconds m_loginDelay{0};
    bool m_refuseClients = false;
    std::vector<Client> m_clients;
    std::map<std::string, std::pair<std::string, int>> m_routes;
    std::map<std::string, Upstream> m_upstreams;  // by MAC; used by the serving thread only
    std::vector<PendingLogin> m_pendingLogins;
    std::vector<Received> m_received;
    int m_accepted = 0;
    int m_logins = 0;
    std::jthread m_thread;
};
