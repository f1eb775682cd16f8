#pragma once

#include <optional>
#include <string>

// The name of the Wi-Fi network the machine is joined to, as NetworkManager knows it, asked
// over D-Bus on the system bus: the first active wireless connection (on the named interface
// when one is given) and the SSID of its access point. Local IPC with a short time-out;
// callable from any thread.
class NetworkManagerWifiName {
public:
    NetworkManagerWifiName() = delete;

    struct Answer {
        // NetworkManager answered on the bus; when it did not, another source must tell.
        bool managerRuns = false;
        // The joined network's name; absent when no Wi-Fi connection is active.
        std::optional<std::string> name;
    };

    // `interfaceName` empty: any wireless device.
    static Answer read(const std::string& interfaceName);
    // Tests point the reader at a bus of their own (a D-Bus address); empty: the system bus.
    static void setBusAddressForTests(const std::string& address);
};
