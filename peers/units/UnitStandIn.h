#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A simulated unit with its Wi-Fi module: the TCP link on its own loopback address and the
// unit port, and the answers to the LAN discovery. It applies command frames to its state
// and answers with status reports that echo the command's serial number. Tests script its
// refusals, silence, dropped connections, alarms and unasked reports, and read every
// message it received byte for byte.
class UnitStandIn {
public:
    static constexpr const char* kPurifierTypeId = "01c12002400081084040000000000000";

    struct Config {
        std::string address = "127.0.0.2";
        int unitPort = 56800;
        int discoveryPort = 7083;
        std::string broadcastAddress = "127.255.255.255";
        std::string mac = "a0b1c2d3e4f5";
        std::string typeId = "0000000000000000C040000000041410";
        std::string nickname = "Unit";
        std::string room = "Room";
        std::string advertisedAddress;  // the address named in the information answer; empty: own
        bool answerDiscovery = true;
        bool sendInformation = true;    // the 26100 answer after the identity answer
        bool informationFirst = false;  // send the 26100 answer before the identity answer
        bool answerOnce = false;        // answer only the first of the repeated requests
        // When false the unit port's accept queue is kept full and never served: a connect
        // to it neither completes nor is refused, as with a host that drops packets.
        bool acceptLinks = true;
        // The receive buffer of the unit's links in bytes (0: the system's), small for a unit
        // whose buffers a test fills.
        int receiveBufferBytes = 0;
    };

    // The 24 status data bytes of a report (see the report layout).
    using StatusData = std::array<uint8_t, 24>;

    explicit UnitStandIn(Config config);
    ~UnitStandIn();
    UnitStandIn(const UnitStandIn&) = delete;
    UnitStandIn& operator=(const UnitStandIn&) = delete;

    // Binds the unit port and the discovery sockets and starts serving; false when a bind failed.
    bool start();
    void stop();
    const Config& config() const { return m_config; }
    bool isPurifier() const { return m_config.typeId == kPurifierTypeId; }

    // Behaviour.
    void setRefuseCommands(bool refuse);
    void setSilent(bool silent);
    // A unit that stops reading its links (what was sent waits in the socket buffers).
    void setReading(bool reading);
    void setDropOnNextMessage(bool drop);
    void setKeepAliveBodyLength(uint32_t length);  // 48 by default
    void setAlarmBits(std::vector<uint8_t> bits);   // answered to alarm queries
    void setStatusData(const StatusData& data);
    StatusData statusData() const;
    // The serial status frame a unit sends for these 24 data bytes (head, data, checksum).
    static std::vector<uint8_t> statusFrameOf(const StatusData& data);

    // The relay server: a unit comes online there with a login (10009) that names its MAC,
    // which an app's login never does, and carries as its body where the relay reaches the
    // unit's link ("ADDRESS:PORT"; the stand-in relay connects there to pass commands on).
    static std::vector<uint8_t> relayLoginMessage(const std::string& mac, const std::string& address, int port);
    // Where such a login's body says the unit is reached; nothing when it names no place.
    static std::optional<std::pair<std::string, int>> placeInRelayLogin(const std::vector<uint8_t>& body);
    // Comes online at the relay server on host:port, which must be a loopback address: sends
    // the login and waits for its answer. False when the relay was not reached or did not answer.
    bool comeOnlineAtRelay(const std::string& host, int port) const;

    // Unasked messages to every connected client.
    bool sendStatusReport(uint32_t sn);
    bool sendAlarmReport(const std::vector<uint8_t>& bits, uint32_t sn);
    bool sendRaw(const std::vector<uint8_t>& bytes);
    void dropConnections();

    // Observations.
    std::vector<std::vector<uint8_t>> receivedMessages() const;
    // When the message at that index of receivedMessages() was read off its socket; nullopt
    // while it has not arrived.
    std::optional<std::chrono::steady_clock::time_point> receivedAt(size_t index) const;
    int connectionCount() const;
    int discoveryRequests() const;
    int frameErrors() const;
    // Waits until at least n messages arrived or the wait ran out; true when they did.
    bool waitForMessages(size_t n, std::chrono::milliseconds wait) const;
    bool waitForConnections(int n, std::chrono::milliseconds wait) const;

private:
    void run(std::stop_token stop);
    void serveClient(int fd);
    void serveDiscovery(int fd);
    void answerCommand(int fd, uint32_t sn, const std::vector<uint8_t>& frame);
    void answerSpecial(int fd, uint32_t id, uint32_t sn);
    bool applyFrame(const std::vector<uint8_t>& frame);
    std::vector<uint8_t> reportMessage(uint32_t sn, const std::vector<uint8_t>& frame) const;
    std::vector<uint8_t> statusFrame() const;
    std::vector<uint8_t> alarmFrame(const std::vector<uint8_t>& bits) const;
    void closeClient(int fd);
    void record(std::vector<uint8_t> message);

    Config m_config;
    mutable std::mutex m_mutex;  // state, clients and writes
    mutable std::condition_variable m_changed;
    StatusData m_status{};
    std::vector<uint8_t> m_alarmBits;
    std::vector<int> m_clients;
    std::vector<std::vector<uint8_t>> m_received;
    std::vector<std::chrono::steady_clock::time_point> m_receivedAt;
    bool m_refuse = false;
    bool m_silent = false;
    bool m_reading = true;
    bool m_dropNext = false;
    uint32_t m_keepAliveBodyLength = 48;
    int m_discoveryRequests = 0;
    int m_frameErrors = 0;
    int m_listenFd = -1;
    int m_queueFillerFd = -1;  // holds the only place of a never-served accept queue
    int m_ownUdpFd = -1;
    int m_broadcastUdpFd = -1;
    std::jthread m_thread;
};
