#pragma once

#include "storage/Alarm.h"
#include "storage/AlarmInfo.h"

#include <optional>
#include <string>
#include <vector>

// A unit's alarm history from the cloud service ("alarm/get_alarm/"). Class operations only.
class AlarmHistory {
public:
    AlarmHistory() = delete;

    // Blocks on the web request: worker threads only.
    static std::optional<AlarmInfo> getAlarmsOfDevice(const std::string& mac, const std::string& startDate,
                                                      const std::string& endDate);
    // The alarms of an alarm-history reply; nullopt (after posting "netWorkError" where the
    // reply calls for it) when the reply is not a valid success.
    static std::optional<std::vector<Alarm>> AlarmXMLParase(const std::optional<std::string>& reply);
};
