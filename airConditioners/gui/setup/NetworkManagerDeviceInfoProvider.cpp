#include "NetworkManagerDeviceInfoProvider.h"

#include "NetworkManagerWifiName.h"

#include "util/Settings.h"

std::optional<std::string> NetworkManagerDeviceInfoProvider::wifiNetworkName() const
{
    if (const std::string configured = Settings::shared().text("device", "wifi_name"); !configured.empty())
        return configured;
    const NetworkManagerWifiName::Answer answer = NetworkManagerWifiName::ask(Settings::shared().wifiInterface());
    if (answer.source == NetworkManagerWifiName::Source::Answered && answer.name)
        return answer.name;
    // No NetworkManager, or an interface it does not manage: the driver may still know.
    return SystemDeviceInfoProvider::wifiNetworkName();
}
