#pragma once

#include "UnitStandIn.h"

#include <chrono>
#include <memory>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A unit's Wi-Fi module in access-point mode: answers the information request (26001) with
// its identity and the access points it sees, and takes the home Wi-Fi configuration (26003)
// with a scripted result. Once it accepted a configuration it leaves access-point mode and,
// when it has a unit address, answers there as the unit it became: its MAC, the configured
// type id and nickname, found by the LAN search and taking commands. That unit then comes
// online at the relay server the configuration names (a loopback one), so that the commands
// the service and the apps send through the relay reach it as well.
class ModuleStandIn {
public:
    enum class InfoReply {
        Normal,
        WrongBodyLength,     // announces 300 body bytes
        TooManyAccessPoints, // names 1001 access points
        TruncatedList,       // names more access points than it sends, then closes
        Close,               // closes without answering
    };

    struct Config {
        std::string address = "127.0.0.1";
        int port = 56797;
        std::string typeId = "0000000000000000C040000000041410";
        std::string mac = "c8934612ab01";
        std::string ip = "192.168.0.1";
        std::string name = "Norvo-zAC";
        std::string room = "Living";
        std::string password = "780915";
        std::vector<std::pair<std::string, int32_t>> accessPoints = {{"HomeNet", -40}, {"Neighbour", -75}};
        bool typeIdStartsWithZero = false;  // first type id byte 00
        bool nameIsFF = false;              // first name byte FF
        // Where the configured unit answers afterwards; empty: it does not.
        std::string unitAddress;
        int unitPort = 56800;
        int discoveryPort = 7083;
        std::string broadcastAddress = "127.255.255.255";
    };

    explicit ModuleStandIn(Config config);
    ~ModuleStandIn();
    ModuleStandIn(const ModuleStandIn&) = delete;
    ModuleStandIn& operator=(const ModuleStandIn&) = delete;

    bool start();
    void stop();

    void setInfoReply(InfoReply reply);
    // While held, information requests are counted but answered only once released.
    void holdInfoAnswers(bool hold);
    void setConfigResult(uint32_t result);
    void setCloseBeforeConfigResult(bool close);
    // The networks of the next answers; names are raw bytes (any, also not UTF-8).
    void setAccessPoints(std::vector<std::pair<std::string, int32_t>> accessPoints);
    // Answers with an empty MAC field.
    void setAnswerWithoutMac(bool without);
    // Refuses (result 1) this many configurations before it takes one.
    void setRefuseConfigurations(int count);

    // Information exchanges answered, configuration messages received.
    int infoExchanges() const;
    int configMessages() const;
    bool waitForConfigMessages(int n, std::chrono::milliseconds wait) const;
    // The unit the accepted configuration made, once there is one.
    UnitStandIn* configuredUnit() const;
    bool waitForConfiguredUnit(std::chrono::milliseconds wait) const;

    int infoRequests() const;
    bool waitForInfoRequests(int n, std::chrono::milliseconds wait) const;
    // Body of the last configuration message (652 bytes expected) and its header.
    std::vector<uint8_t> lastConfigBody() const;
    std::vector<uint8_t> lastConfigHeader() const;
    bool waitForConfig(std::chrono::milliseconds wait) const;

private:
    void run(std::stop_token stop);
    void serve(int fd);
    std::vector<uint8_t> infoReply(InfoReply reply) const;
    // The unit the configuration made, when it made one now.
    UnitStandIn* becomeUnit(const std::vector<uint8_t>& configBody);

    Config m_config;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    InfoReply m_infoReply = InfoReply::Normal;
    uint32_t m_configResult = 0;
    bool m_closeBeforeResult = false;
    bool m_withoutMac = false;
    bool m_accessPointMode = true;
    bool m_holdInfoAnswers = false;
    bool m_stopping = false;
    int m_refuseConfigurations = 0;
    int m_infoRequests = 0;
    int m_infoExchanges = 0;
    int m_configMessages = 0;
    std::unique_ptr<UnitStandIn> m_unit;
    std::vector<uint8_t> m_configHeader;
    std::vector<uint8_t> m_configBody;
    int m_listenFd = -1;
    std::jthread m_thread;
};
