#pragma once

#include "Alarm.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class AlarmTbl;

// A unit's alarm history (network/AlarmHistory fetches it), and the alarm operations that
// work on the unit manager's units.
class AlarmInfo {
public:
    // The MAC the demo units' alarms are stored under.
    static constexpr const char* kDemoMac = "FFFFFFFFFFFF";

    // Unresolved alarms of every unit of the unit manager (of the demo units when nobody
    // is logged in).
    static std::optional<std::vector<AlarmTbl>> getAllAlarmsInfo();
    // The MACs whose alarms those are.
    static std::vector<std::string> listedMacs();
    // Per-unit counts of unresolved alarms; nullopt when nobody is logged in.
    static std::optional<std::map<std::string, std::string>> getAlarmSummary();
    static bool setRead(const std::string& code, const std::string& mac);
    static bool delAlarmInfo(const std::string& code, const std::string& mac);

    const std::string& pDevMac() const { return m_pDevMac; }
    void setPDevMac(const std::string& value) { m_pDevMac = value; }
    const std::string& from() const { return m_from; }
    void setFrom(const std::string& value) { m_from = value; }
    const std::string& to() const { return m_to; }
    void setTo(const std::string& value) { m_to = value; }
    const std::optional<std::vector<Alarm>>& alarms() const { return m_alarms; }
    void setAlarms(std::optional<std::vector<Alarm>> value) { m_alarms = std::move(value); }

private:
    std::string m_pDevMac;
    std::string m_from;
    std::string m_to;
    std::optional<std::vector<Alarm>> m_alarms;
};
