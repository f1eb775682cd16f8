#pragma once

#include "MenuUnitAccess.h"

class AirconMng;

// The menu's view of the app's one unit manager: the home's groups, the kinds of its units and
// whether the focused unit is online, read from the manager's unit objects; the emptying and
// the start-up are the manager's own.
class AirconMngUnitAccess final : public MenuUnitAccess {
public:
    explicit AirconMngUnitAccess(AirconMng* manager) : m_manager(manager) {}

    Home home() const override;
    void SwitchAirconGroupTo(int index) override;
    void clearData() override;
    void initData() override;
    bool powerOnForAirQuality(const std::string& mac) override;
    bool powerOffForAirQuality(const std::string& mac) override;

private:
    AirconMng* m_manager;
};
