/*
 * Fetches a unit's alarms for a date range in one blocking web request. The login session, the MAC
 * and the dates go out as a SOAP request, WebServiceReply checks the reply, and its alarm nodes
 * become Alarm objects, stored with the MAC and the range they were asked for.
 */
#include "AlarmHistory.h"

#include "FieldMap.h"
#include "HttpClass.h"
#include "OperationAddress.h"
#include "PacketBuilder.h"
#include "WebServiceReply.h"
#include "XmlElement.h"
#include "storage/StorageContext.h"
#include "util/Log.h"

namespace {

constexpr const char* kHistoryPath = "alarm/get_alarm/";
constexpr const char* kHistoryElement = "get_zcell_alarm_info";
constexpr const char* kHistoryResult = "get_zcell_alarm_info_result";
constexpr const char* kHistoryTitleKey = "getInfoFailed";

// The object "netWorkError" names for the class's own posts.
const char kAlarmHistoryClass = 0;

// Tells a missing child, which gives nullopt, from one that is present with empty text. With
// several children of that name the first one counts.
std::optional<std::string> firstChildText(const XmlElement& element, const std::string& name)
{
    const auto children = element.elementsForName(name);
    if (children.empty())
        return std::nullopt;
    return children.front().stringValue();
}

}  // namespace

std::optional<AlarmInfo> AlarmHistory::getAlarmsOfDevice(const std::string& mac, const std::string& startDate,
                                                     const std::string& endDate)
{
    const auto account = StorageContext::loginAccount();
    // The session is a field of the request, so without one the call ends before the web request
    // is made.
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
    history.setPDevMac(mac);
    history.setFrom(startDate);
    history.setTo(endDate);
    // A reply that fails the check still returns a history, with nullopt handed over as its
    // alarms; a valid reply without alarms hands over an empty list. The whole result is nullopt
    // only without a login session or without reply text.
    history.setAlarms(AlarmXMLParase(reply));
    return history;
}

std::optional<std::vector<Alarm>> AlarmHistory::AlarmXMLParase(const std::optional<std::string>& reply)
{
    WebServiceReply::Options options;
    options.notValidTitleKey = kHistoryTitleKey;
    options.postOnlySessionVoid = true;
    const auto parsed = WebServiceReply::parse(reply, kHistoryResult, kHistoryTitleKey, &kAlarmHistoryClass, options);
    if (!parsed.ok())
        return std::nullopt;
    std::vector<Alarm> alarms;
    // The leading // finds the result element at any depth, so the path need not name the SOAP
    // envelope around it.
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
