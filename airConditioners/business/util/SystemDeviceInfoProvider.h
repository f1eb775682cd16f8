#pragma once

#include "DeviceInfoProvider.h"

// Device facts of this Linux machine; the Wi-Fi interface is the one named in the
// settings ([device] wifi_interface).
class SystemDeviceInfoProvider : public DeviceInfoProvider {
public:
    std::optional<std::vector<unsigned char>> wifiHardwareAddress() const override;
    std::optional<std::string> wifiNetworkName() const override;
    std::string machineIdentifier() const override;
    std::string systemName() const override;
    std::string systemVersion() const override;
    std::string deviceName() const override;
};
