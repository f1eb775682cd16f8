#pragma once

#include <chrono>
#include <optional>
#include <string>

// The name of the Wi-Fi network the machine is joined to, as NetworkManager knows it, asked
// over the system D-Bus. Blocking, but bounded: each call waits at most `callTimeout`; meant
// for the workers that need the name, never the main thread.
class NetworkManagerWifiName {
public:
    enum class Source { Answered, NotRunning };
    struct Answer {
        Source source = Source::NotRunning;
        std::optional<std::string> name;  // with Answered: empty when the device is not joined
    };

    // The joined network of the Wi-Fi device `interfaceName` (its IP interface), or of the
    // first Wi-Fi device when the name is empty. NotRunning when no NetworkManager owns its
    // name on the system bus (or the bus cannot be reached).
    static Answer ask(const std::string& interfaceName,
                      std::chrono::milliseconds callTimeout = std::chrono::milliseconds(1000));
};
