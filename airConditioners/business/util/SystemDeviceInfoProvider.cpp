/*
 * Answers questions about the device from the running Linux system: the Wi-Fi interface's hardware
 * address, the network name and the fields of the uname record. The address is looked up in the
 * interface list first and in sysfs second; the network name comes from the settings first and
 * from the wireless driver second. Both lookups take the interface's name from the settings, and
 * an address or network name that cannot be found comes back absent. No answer is kept here
 * between calls.
 */
#include "SystemDeviceInfoProvider.h"

#include "Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
// net/if.h must come before the kernel headers, which then skip their copies of its types.
#include <net/if.h>
#include <linux/if_packet.h>
#include <linux/wireless.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

constexpr std::size_t kHardwareAddressLength = 6;

std::optional<std::vector<unsigned char>> addressFromInterfaceList(const std::string& interfaceName)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<std::vector<unsigned char>> result;
    for (ifaddrs* item = list; item; item = item->ifa_next) {
        // An interface may be listed without an address, so the pointer is tested before the
        // family is read. Entries of other families, such as the IP ones of the same interface,
        // are passed over.
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_PACKET || interfaceName != item->ifa_name)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(item->ifa_addr);
        // A hardware address of another length leaves the result absent. The loop ends either way,
        // and by break, so that the list is still freed.
        if (link->sll_halen == kHardwareAddressLength)
            result = std::vector<unsigned char>(link->sll_addr, link->sll_addr + kHardwareAddressLength);
        break;
    }
    ::freeifaddrs(list);
    return result;
}

// "aa:bb:cc:dd:ee:ff" from sysfs, for systems where the interface list lacks AF_PACKET entries.
std::optional<std::vector<unsigned char>> addressFromSysfs(const std::string& interfaceName)
{
    // The name becomes part of a path, so one like ".." or "a/b", which would lead to another
    // directory, is refused.
    if (interfaceName.empty() || interfaceName.find('/') != std::string::npos || interfaceName.starts_with("."))
        return std::nullopt;
    std::ifstream in("/sys/class/net/" + interfaceName + "/address");
    std::string text;
    if (!std::getline(in, text))
        return std::nullopt;
    unsigned values[kHardwareAddressLength];
    char tail = 0;
    // The closing %c catches surplus text: six octets give exactly 6 conversions, a shorter
    // address gives fewer, and "aa:bb:cc:dd:ee:ff:00" gives 7 and is refused.
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &values[0], &values[1], &values[2], &values[3],
                    &values[4], &values[5], &tail) != static_cast<int>(kHardwareAddressLength))
        return std::nullopt;
    std::vector<unsigned char> bytes;
    for (unsigned v : values)
        bytes.push_back(static_cast<unsigned char>(v));
    return bytes;
}

utsname systemRecord()
{
    // Zeroed first, so the fields read as empty texts should uname fail.
    utsname record{};
    ::uname(&record);
    return record;
}

}  // namespace

std::optional<std::vector<unsigned char>> SystemDeviceInfoProvider::wifiHardwareAddress() const
{
    const std::string name = Settings::shared().wifiInterface();
    if (auto address = addressFromInterfaceList(name))
        return address;
    return addressFromSysfs(name);
}

std::optional<std::string> SystemDeviceInfoProvider::wifiNetworkName() const
{
    // Where the interface cannot tell (no wireless driver, a run against stand-ins), the
    // configured name stands for it.
    const std::string configured = Settings::shared().text("device", "wifi_name");
    if (!configured.empty())
        return configured;
    const std::string name = Settings::shared().wifiInterface();
    // ifr_name needs room for a terminator; a longer name would be cut and could then match a
    // different interface.
    if (name.empty() || name.size() >= IFNAMSIZ)
        return std::nullopt;
    // The ioctl only asks the local driver; nothing is sent on the network.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    char essid[IW_ESSID_MAX_SIZE + 1] = {};
    iwreq request{};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    // The driver writes the name through this pointer and replaces the length, which first tells
    // it the room available, with the length of the name.
    request.u.essid.pointer = essid;
    request.u.essid.length = IW_ESSID_MAX_SIZE;
    const int status = ::ioctl(fd, SIOCGIWESSID, &request);
    ::close(fd);
    // Fails with EOPNOTSUPP/ENODEV when the interface is not wireless or missing.
    if (status != 0 || request.u.essid.length == 0)
        return std::nullopt;
    // The name is raw bytes, so it is taken by its length and not up to the first zero byte, and
    // never beyond the buffer.
    const std::size_t length = std::min<std::size_t>(request.u.essid.length, IW_ESSID_MAX_SIZE);
    return std::string(essid, length);
}

std::string SystemDeviceInfoProvider::machineIdentifier() const
{
    return systemRecord().machine;
}

std::string SystemDeviceInfoProvider::systemName() const
{
    return systemRecord().sysname;
}

std::string SystemDeviceInfoProvider::systemVersion() const
{
    return systemRecord().release;
}

std::string SystemDeviceInfoProvider::deviceName() const
{
    return systemRecord().nodename;
}
