#pragma once

#include "util/DeviceInfoProvider.h"

#include <memory>

// The machine's facts as the app reads them on a Linux desktop: the joined Wi-Fi network's
// name from NetworkManager where it runs, else from the wireless driver; [device] wifi_name
// overrides both. Everything else as the system provider reads it.
class DesktopDeviceInfoProvider final : public DeviceInfoProvider {
public:
    DesktopDeviceInfoProvider();

    std::optional<std::vector<unsigned char>> wifiHardwareAddress() const override;
    std::optional<std::string> wifiNetworkName() const override;
    std::string machineIdentifier() const override;
    std::string systemName() const override;
    std::string systemVersion() const override;
    std::string deviceName() const override;

private:
    std::shared_ptr<DeviceInfoProvider> m_system;
};
