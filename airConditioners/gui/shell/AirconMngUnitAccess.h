#pragma once

#include "MenuUnitAccess.h"

class AirconMng;

// The menu's view of the app's one unit manager. The manager empties itself and keeps its
// groups already; the unit objects and its start-up are not there yet, so until they are
// the kinds of units read as none and initData() stands in for the start-up: it posts
// "InitFinished" and sets the run state as a start-up with an empty bound list does.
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
