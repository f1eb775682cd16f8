#pragma once

#include <string>
#include <vector>

// Opens the machine's Wi-Fi settings, where the user joins the unit's access point or the
// home network: the program of [device] wifi_settings_command, its words taken as the
// program and its fixed arguments, started without a shell and left running on its own.
// With the setting empty it only logs.
class WifiSettingsOpener {
public:
    WifiSettingsOpener() = delete;

    // Words of the setting (split at blanks, no quoting, no expansion).
    static std::vector<std::string> commandWords();
    // true when a program was started.
    static bool open();
};
