#pragma once

#include "util/SystemDeviceInfoProvider.h"

// The app's machine facts on a desktop: the joined Wi-Fi network's name comes from the
// "[device] wifi_name" setting when given, else from NetworkManager where it runs, else from
// the wireless driver itself.
class NetworkManagerDeviceInfoProvider : public SystemDeviceInfoProvider {
public:
    std::optional<std::string> wifiNetworkName() const override;
};
