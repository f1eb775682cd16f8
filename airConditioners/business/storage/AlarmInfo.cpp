#include "AlarmInfo.h"

#include "AlarmTbl.h"
#include "StorageContext.h"

#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/WebServiceReply.h"

#include "util/Log.h"

namespace {

constexpr const char* kHistoryPath = "alarm/get_alarm/";
constexpr const char* kHistoryElement = "get_zcell_alarm_info";
constexpr const char* kHistoryResult = "get_zcell_alarm_info_result";
constexpr const char* kHistoryTitleKey = "getInfoFailed";

// The object "netWorkError" names for the class's own posts.
const char kAlarmInfoClass = 0;

std::optional<std::string> firstChildText(const XmlElement& element, const std::string& name)
{
    const auto children = element.elementsForName(name);
    if (children.empty())
        return std::nullopt;
    return children.front().stringValue();
}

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

std::optional<AlarmInfo> AlarmInfo::getAlarmsOfDevice(const std::string& mac, const std::string& startDate,
                                                     const std::string& endDate)
{
    const auto account = StorageContext::loginAccount();
    if (!account || account->session.empty()) {
        Log::warn("you can't get alarm message because not login");
        return std::nullopt;
    }
    const FieldMap fields{{"session", account->session},
                          {"cell_mac", mac},
                          {"begin_time", startDate},
                          {"end_time", endDate},
                          {"alarm_bin", std::string()}};
    const std::string address = operationAddress(kHistoryPath);
    const auto reply = HttpClass::RequestWithAddrAndGetResponse(
        address, PacketBuilder::getSOAPRequestPack(kHistoryElement, fields, address));
    if (!reply || reply->empty())
        return std::nullopt;
    AlarmInfo history;
    history.m_pDevMac = mac;
    history.m_from = startDate;
    history.m_to = endDate;
    history.m_alarms = AlarmXMLParase(reply);
    return history;
}

std::optional<std::vector<Alarm>> AlarmInfo::AlarmXMLParase(const std::optional<std::string>& reply)
{
    WebServiceReply::Options options;
    options.notValidTitleKey = kHistoryTitleKey;
    options.postOnlySessionVoid = true;
    const auto parsed = WebServiceReply::parse(reply, kHistoryResult, kHistoryTitleKey, &kAlarmInfoClass, options);
    if (!parsed.ok())
        return std::nullopt;
    std::vector<Alarm> alarms;
    for (const auto& node : parsed.document().nodesForXPath(std::string("//") + kHistoryResult + "/alarm_list/alarm")) {
        Alarm alarm;
        alarm.setCode(firstChildText(node, "alarm_bin"));
        alarm.setLevel(firstChildText(node, "alarm_level"));
        alarm.setTime(firstChildText(node, "time"));
        alarm.setStatus(false);
        alarms.push_back(std::move(alarm));
    }
    return alarms;
}
