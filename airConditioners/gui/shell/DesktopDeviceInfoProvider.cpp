/*
 * Passes each question on to one system provider, except the Wi-Fi name, which has three sources
 * tried in order: the setting, NetworkManager, then the system provider.
 */
#include "DesktopDeviceInfoProvider.h"

#include "NetworkManagerWifiName.h"

#include "util/Settings.h"
#include "util/SystemDeviceInfoProvider.h"

DesktopDeviceInfoProvider::DesktopDeviceInfoProvider() : m_system(std::make_shared<SystemDeviceInfoProvider>()) {}

std::optional<std::vector<unsigned char>> DesktopDeviceInfoProvider::wifiHardwareAddress() const
{
    return m_system->wifiHardwareAddress();
}

std::optional<std::string> DesktopDeviceInfoProvider::wifiNetworkName() const
{
    const std::string configured = Settings::shared().text("device", "wifi_name");
    // An empty setting counts as not set.
    if (!configured.empty())
        return configured;
    const NetworkManagerWifiName::Answer answer = NetworkManagerWifiName::read(Settings::shared().wifiInterface());
    // Whether the manager runs decides, not whether it gave a name: while it runs its answer is
    // final and the driver is not asked.
    if (answer.managerRuns)
        return answer.name;
    // No NetworkManager: the wireless driver tells.
    return m_system->wifiNetworkName();
}

std::string DesktopDeviceInfoProvider::machineIdentifier() const
{
    return m_system->machineIdentifier();
}

std::string DesktopDeviceInfoProvider::systemName() const
{
    return m_system->systemName();
}

std::string DesktopDeviceInfoProvider::systemVersion() const
{
    return m_system->systemVersion();
}

std::string DesktopDeviceInfoProvider::deviceName() const
{
    return m_system->deviceName();
}
