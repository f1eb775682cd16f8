#pragma once

#include <string>
#include <vector>

namespace cloudstandin {

// The service's own way to a unit: a short link to the relay server that carries the
// commands of the service's smart mode. A real service runs a unit in smart mode by setting
// it itself; the unit's answers, marked with the smart-mode serial number, reach the apps
// through the relay.
class RelayServiceLink {
public:
    // The serial number of the service's smart-mode commands.
    static constexpr unsigned kSmartModeSerial = 2147483647u;

    RelayServiceLink(std::string host, int port);

    // Sets each unit to smart mode (24 degrees, wind and mode automatic); false when the relay
    // could not be reached or took not every command.
    bool startSmartMode(const std::vector<std::string>& macs) const;

    // The link message of one smart-mode command for the unit: the 80-byte header and the
    // unit's serial frame (class, command, two value bytes).
    static std::vector<unsigned char> commandMessage(const std::string& mac, unsigned char frameClass,
                                                     unsigned char command, unsigned char value);

private:
    std::string m_host;
    int m_port;
};

}  // namespace cloudstandin
