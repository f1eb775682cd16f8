#pragma once

#include <memory>
#include <vector>

class Aircon;
class AirconMng;

// The status from which the main control screen (and the main menu) chooses what to show:
// whether the user has any unit group, and the state of the current group's focused unit.
// It reads the unit manager on every check and keeps nothing else across calls.
class commonAirconGroup {
public:
    // User status.
    static constexpr int kNoGroup = 1;
    static constexpr int kHasGroups = 2;
    // Selected-unit status.
    static constexpr int kOffline = 0;
    static constexpr int kPoweredOn = 1;
    static constexpr int kPoweredOff = 2;
    static constexpr int kNoUnit = 3;

    // The manager may be null (no user logged in): everything then reads as "no group".
    explicit commonAirconGroup(AirconMng* manager);

    static std::unique_ptr<commonAirconGroup> initCurrentGroupStatus(AirconMng* manager);

    void loadData();
    void checkUserGroupStatus();
    void checkAirconStatus(int groupIndex);
    bool checkAirconIsOnline(int groupIndex);
    int checkAirPowerMode() const;

    int getUserGroupStatus() const { return m_userGStatus; }
    int getAirconStatus() const { return m_currentAiconStatus; }
    const std::vector<std::shared_ptr<Aircon>>& airconOfCurentGAry() const { return m_airconOfCurentGAry; }

private:
    AirconMng* m_manager;
    std::vector<std::shared_ptr<Aircon>> m_airconOfCurentGAry;
    int m_userGStatus = kNoGroup;
    int m_currentAiconStatus = kOffline;
};
