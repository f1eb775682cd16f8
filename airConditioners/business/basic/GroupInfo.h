#pragma once

#include <cstdint>
#include <string>

// One group (room) of units: its id from the server ("SYSGRPID" for the default group),
// its name and the index of its focused unit.
class GroupInfo {
public:
    GroupInfo(std::string groupID, std::string groupName);

    // The two groups of the demo start.
    static GroupInfo virtualAirPurifierGroup();
    static GroupInfo virtualDACGroup();

    const std::string& groupID() const { return m_groupID; }
    void setGroupID(const std::string& id) { m_groupID = id; }
    const std::string& groupName() const { return m_groupName; }
    void setGroupName(const std::string& name) { m_groupName = name; }
    int32_t nSelected() const { return m_nSelected; }
    void setNSelected(int32_t index) { m_nSelected = index; }

private:
    std::string m_groupID;
    std::string m_groupName;
    int32_t m_nSelected = 0;
};
