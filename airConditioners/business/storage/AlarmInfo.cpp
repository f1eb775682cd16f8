/*
 * Puts the login state in front of the alarm table: without a login, listing falls back to the
 * demo MAC and the summary is refused, while marking as read and deleting go straight to AlarmTbl
 * with no login check.
 */
#include "AlarmInfo.h"

#include "AlarmTbl.h"
#include "StorageContext.h"

#include "util/Log.h"

std::vector<std::string> AlarmInfo::listedMacs()
{
    if (StorageContext::loginAccount())
        return StorageContext::unitMacs();
    Log::info("you did not login yet, use name of NorvoVirtual");
    return {kDemoMac};
}

std::optional<std::vector<AlarmTbl>> AlarmInfo::getAllAlarmsInfo()
{
    // A logged-in account without units passes an empty list, which AlarmTbl answers with nullopt.
    return AlarmTbl::getAllAlarmInfos(listedMacs());
}

std::optional<std::map<std::string, std::string>> AlarmInfo::getAlarmSummary()
{
    if (!StorageContext::loginAccount()) {
        Log::info("you can't get Alarm message because not login");
        return std::nullopt;
    }
    return AlarmTbl::getAlarmSummer(StorageContext::unitMacs());
}

bool AlarmInfo::setRead(const std::string& code, const std::string& mac)
{
    return AlarmTbl::setRead(code, mac);
}

bool AlarmInfo::delAlarmInfo(const std::string& code, const std::string& mac)
{
    return AlarmTbl::delAlarmInfo(code, mac);
}
