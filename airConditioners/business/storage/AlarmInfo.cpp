#include "AlarmInfo.h"

#include "AlarmTbl.h"
#include "StorageContext.h"

#include "util/Log.h"

namespace {

}  // namespace

std::optional<std::vector<AlarmTbl>> AlarmInfo::getAllAlarmsInfo()
{
    std::vector<std::string> macs;
    if (StorageContext::loginAccount()) {
        macs = StorageContext::unitMacs();
    } else {
        Log::info("you did not login yet, use name of NorvoVirtual");
        macs.emplace_back(kDemoMac);
    }
    return AlarmTbl::getAllAlarmInfos(macs);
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
