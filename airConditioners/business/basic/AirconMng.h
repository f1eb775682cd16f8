#pragma once

#include "GroupInfo.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class Aircon;
struct _dev_st;

// The one manager of the logged-in user's units, created by the shell at launch and kept for
// the life of the process (AppState::pAirconMng). Its groups, units, relay link, searches and
// the rest of its operations join this class with the features that build them.
class AirconMng {
public:
    AirconMng();
    ~AirconMng();
    AirconMng(const AirconMng&) = delete;
    AirconMng& operator=(const AirconMng&) = delete;

    // Empties the manager (logout, expired session, re-login). Safe to call at any time and
    // from any thread.
    void clearData();

    // The phone's Wi-Fi MAC text, taken once at creation; sent with every login.
    std::optional<std::string> localMac() const { return m_localMac; }

    // ---- Groups and focus, as far as the units use them. Every access is under the
    // recursive group lock; none of these posts, waits or calls a unit's link.
    std::optional<std::string> getCurrentGroupID() const;
    // The focused unit of the current group, or nothing.
    std::shared_ptr<Aircon> getSelectedDevice() const;
    // Index of the first group of that name, -1 when none.
    int getGroupIndexByGroupName(const std::string& name) const;
    // Index of the last group of that id, -1 when none.
    int getIndexOfGroupID(const std::string& id) const;
    // A copy of the group records, in group order.
    std::vector<GroupInfo> AirconGroups() const;
    // Places the unit into the group of that id (the default group for none or empty),
    // taking it out of its previous group. A non-empty id that names no group makes that
    // group at the end.
    void addAircon2GroupArr(const std::shared_ptr<Aircon>& unit, const std::optional<std::string>& groupId,
                            const std::string& groupName);
    // Makes the group at that index current; false for an index out of range. The status
    // refresh of the newly focused unit is left to the caller here.
    bool SwitchAirconGroupTo(int index);

    // ---- Start-up bookkeeping the units ask for.
    static bool isFinishedInit();
    // Puts the unit into cloud mode when the server's list of cloud-mode units names it.
    static void reflectAircon(Aircon* unit);
    // Takes a share of a server-only unit's record, so that it lives as long as the list.
    void AppendDeviceInfo(std::shared_ptr<_dev_st> record);
    std::size_t appendedRecordCount() const;

private:
    const std::optional<std::string> m_localMac;

    mutable std::recursive_mutex m_groupMutex;  // group_mutex
    std::vector<std::vector<std::shared_ptr<Aircon>>> m_airconArr;
    std::vector<GroupInfo> m_groups;
    std::optional<std::string> m_currentGroupID;
    int m_currentGroupIndex = -1;

    mutable std::mutex m_recordMutex;  // the records of server-only units
    std::vector<std::shared_ptr<_dev_st>> m_appendedRecords;
};
