/*
 * Builds the two demo units and recognises purifiers by type id; the demo units differ only in
 * MAC, type, name and group.
 */
#include "Device.h"

#include "util/Settings.h"

#include <strings.h>

namespace {

// The unit belongs to the demo account and is marked bound but offline; DeviceTable refuses to
// regroup or rename units while that account is logged in.
Device demoDevice(const char* mac, const char* type, const char* name, const char* groupId, const char* groupName)
{
    Device device;
    device.setMac(mac);
    device.setType(type);
    device.setCatalog("00000033");
    device.setName(name);
    device.setGrpID(groupId);
    device.setGrpName(groupName);
    device.setBindUsr(Settings::shared().demoAccountName());
    device.setCityid(Settings::shared().text(Device::kDefaultCitySection, Device::kDefaultCityKey,
                                             Device::kDefaultCityId));
    device.setBBinded(true);
    device.setIsOnline(false);
    return device;
}

}  // namespace

Device Device::virtualAirPurifierDevice()
{
    return demoDevice("FFFFFFFFFFFE", kAirPurifierType, "VirtualAirPurifier", "20120701180VirtualAP", "虚拟净化器");
}

Device Device::virtualDesktopACDevice()
{
    return demoDevice("FFFFFFFFFFFD", "01c1200240008100c100000000000000", "VirtualDesktopAC",
                      "20120701180VirtualDAC", "虚拟桌面净化器");
}

bool Device::isAirPurifierType() const
{
    return strcasecmp(m_type.c_str(), kAirPurifierType) == 0;
}

// A field shorter than the type id never matches, and whatever follows the id in a longer one is
// ignored. Unlike isAirPurifierType(), "01C1..." fails here because case counts.
bool Device::isAirPurifierTypeOfDev(std::string_view typeIdField)
{
    constexpr std::string_view purifier(kAirPurifierType);
    return typeIdField.size() >= purifier.size() && typeIdField.substr(0, purifier.size()) == purifier;
}
