#pragma once

#include <optional>
#include <string>
#include <vector>

// What the helpers need to know about the machine: its Wi-Fi interface's hardware address
// and network name, and the system's identity. The app uses SystemDeviceInfoProvider;
// tests install fakes with Util::setDeviceInfoProvider().
class DeviceInfoProvider {
public:
    virtual ~DeviceInfoProvider() = default;

    // Hardware address of the Wi-Fi interface (six bytes), absent when unknown.
    virtual std::optional<std::vector<unsigned char>> wifiHardwareAddress() const = 0;
    // Name of the network the Wi-Fi interface is joined to, absent when not joined or not wireless.
    virtual std::optional<std::string> wifiNetworkName() const = 0;
    virtual std::string machineIdentifier() const = 0;  // e.g. "x86_64"
    virtual std::string systemName() const = 0;         // e.g. "Linux"
    virtual std::string systemVersion() const = 0;      // e.g. "6.1.0-13-amd64"
    virtual std::string deviceName() const = 0;         // the host name
};
