#pragma once

#include <string>

// What the main menu and the settings screen ask of the unit manager: the shape of the home
// for the tab rules and the layouts, the group focus, the emptying and refilling of the
// manager around a re-login, and the two air-quality commands of pushed messages.
class MenuUnitAccess {
public:
    struct Home {
        int groupCount = 0;
        int airConditioners = 0;  // units that are neither purifiers nor desktop units
        int purifiers = 0;
        int desktopUnits = 0;
        bool focusedUnitOnline = false;  // the current group's focused unit reports a status
    };

    virtual ~MenuUnitAccess() = default;
    virtual Home home() const = 0;
    virtual void SwitchAirconGroupTo(int index) = 0;
    // Any thread.
    virtual void clearData() = 0;
    // Rebuilds groups and units after a re-login (blocking; worker thread).
    virtual void initData() = 0;
    // Sends the unit with the MAC on / off for the air quality; false when no unit has it.
    virtual bool powerOnForAirQuality(const std::string& mac) = 0;
    virtual bool powerOffForAirQuality(const std::string& mac) = 0;
};
