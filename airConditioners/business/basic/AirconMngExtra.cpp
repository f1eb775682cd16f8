// Extra information from the cloud (cloud mode and running sleep curves) and the account's
// unread information messages.
#include "AirconMng.h"
#include "AirconMngDetail.h"

#include "Aircon.h"
#include "CommandText.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/User.h"
#include "network/WebServiceReply.h"
#include "network/XmlDocument.h"
#include "storage/Device.h"
#include "storage/HelpMsgTble.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"

namespace {

constexpr const char* kExtraPath = "air/get_extra";
constexpr const char* kMessagePath = "message_receive/message_not_receive";
// Shortest text that holds one complete MAC followed by its comma.
constexpr std::size_t kShortestMacList = 12;

// Shared by the whole process, so one request for extra information runs at a time.
std::atomic<bool> g_extraInfoBusy{false};

// A missing node gives nullopt and an empty node gives empty text. ParseCloudStatusRetXML depends
// on the difference: a missing list keeps the old one, an empty list replaces it.
std::optional<std::string> firstText(const XmlDocument& document, const std::string& path)
{
    const auto nodes = document.nodesForXPath(path);
    if (nodes.empty())
        return std::nullopt;
    return nodes.front().stringValue();
}

// Counts separators plus one, so "A,B" gives 2. The list must come without a trailing comma, which
// would count as another entry.
int entriesOf(const std::optional<std::string>& list)
{
    if (!list || list->empty())
        return 0;
    int count = 1;
    for (char c : *list)
        if (c == ',')
            ++count;
    return count;
}

}  // namespace

// Asks the server which bound units run in cloud mode or a sleep curve, copies the sleep state to
// the units and recounts the assigned curves. The result is false for a failed check, a request
// already running or a reply without the success code.
bool AirconMng::getExtraInfoOfDevices(int type)
{
    if (!canOperServer())
        return false;
    const auto user = User::getLoginUser();
    if (!user || user->session().empty() || commandtext::equalsIgnoringCase(user->name(), kDemoUser)) {
        Log::info("failed to get login user.");
        return false;
    }
    const auto bound = rmtDev();
    if (bound.empty()) {
        Log::info("No aircons, can't get cloudSts");
        return false;
    }
    // exchange returns the previous value, so a second caller leaves at once instead of waiting.
    // From here on each return path has to clear the flag, or later requests would be turned away
    // for good.
    if (g_extraInfoBusy.exchange(true))
        return false;
    std::string macs;
    for (const auto& device : bound)
        macs += device.mac() + ",";
    if (macs.size() < kShortestMacList) {
        Log::info("didn't get any valid mac, can't get cloudSts");
        g_extraInfoBusy.store(false);
        return false;
    }
    // Drops the comma after the last MAC, so two devices are sent as "A,B". The size check above
    // ensures that there is a character to remove.
    macs.pop_back();
    FieldMap fields;
    fields.set("session", user->session());
    fields.set("mac", macs);
    fields.set("type", type == 1 ? "CLOUD" : type == 2 ? "SLEEP" : "ALL");
    const std::string address = operationAddress(kExtraPath);
    const auto reply = HttpClass::RequestWithAddrAndGetResponse(address, PacketBuilder::getSOAPRequestPack("get_extra", fields, address));
    if (!reply || reply->empty()) {
        g_extraInfoBusy.store(false);
        return false;
    }
    const bool ok = ParseCloudStatusRetXML(reply);
    // Read after parsing so that it holds the new list. If the reply had no sleep list or failed,
    // this is the earlier one, and the count at the end still uses it.
    const auto sleepList = airconmng_detail::sleepMacList();
    if (ok) {
        Log::info("sleep :%s", sleepList.value_or("(null)").c_str());
        std::lock_guard lock(m_groupMutex);
        for (const auto& group : m_airconArr)
            for (const auto& unit : group) {
                // Units of all groups are updated, not just the current group's. A unit missing
                // from the list, or a missing list, clears its flag, which also ends curves that
                // stopped elsewhere.
                const bool running = sleepList && sleepList->find(unit->WiFiMac()) != std::string::npos;
                unit->setBExecCurve(running);
                Log::info("air[%s] sleep is %d ", unit->WiFiMac().c_str(), running ? 1 : 0);
            }
    }
    CurveAssignments provider;
    {
        // Copied under the lock and called outside it, as in cancelSleepCurve.
        std::lock_guard lock(m_providerMutex);
        provider = m_curveAssignments;
    }
    const auto curves = provider ? provider(*this) : std::nullopt;
    m_bHaveSelectedCurve.store(curves && !curves->empty());
    // Cleared before the counting, which works on local copies and needs no protection from a
    // second request.
    g_extraInfoBusy.store(false);
    int assigned = 0;
    if (curves) {
        if (user->controlSingel()) {
            const auto focused = getSelectedDevice();
            if (focused)
                for (const auto& devmacs : *curves)
                    for (const auto& mac : devmacs)
                        if (mac == focused->WiFiMac())
                            ++assigned;
        } else {
            for (const auto& devmacs : *curves)
                assigned += static_cast<int>(devmacs.size());
        }
    }
    // Assigned minus running: lists of 2 and 1 MACs under group control give 3, and a sleep list
    // "A,B" leaves 1. Single control counts only entries for the focused unit. The value drops
    // below zero when more units run than are assigned.
    m_afterCancelSleepCount.store(assigned - entriesOf(sleepList));
    return ok;
}

// Each list is replaced only if its element is present, so a request for one type does not wipe
// the other list when the reply omits it. An expired session is announced to observers; other
// errors, or a missing code, just return false.
bool AirconMng::ParseCloudStatusRetXML(const std::optional<std::string>& reply)
{
    const auto document = XmlDocument::fromReply(reply);
    const auto code = firstText(document, "//get_extra_result/error");
    if (code == WebServiceReply::kCodeOk) {
        if (const auto cloud = firstText(document, "//get_extra_result/cloud_mac"))
            airconmng_detail::setCloudMacList(*cloud);
        if (const auto sleep = firstText(document, "//get_extra_result/sleep_mac"))
            airconmng_detail::setSleepMacList(*sleep);
        return true;
    }
    if (code == WebServiceReply::kCodeSessionVoid)
        NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, this,
                                                 {{WebServiceReply::kErrorTypeKey, std::string(WebServiceReply::kCodeSessionVoid)}});
    return false;
}

bool AirconMng::isExecSleepCurve() const
{
    // Asked before every command: the group is copied only when it is asked about.
    const auto user = User::getLoginUser();
    // Single control looks at the focused unit whether or not it is online; group control counts
    // only online units. Without groups the answer is false in both cases.
    const bool single = user && user->controlSingel();
    std::vector<std::shared_ptr<Aircon>> group;
    {
        std::lock_guard lock(m_groupMutex);
        if (m_airconArr.empty()) {
            Log::info("maybe something wrong,no aircon");
            return false;
        }
        if (!single && m_currentGroupIndex >= 0 && m_currentGroupIndex < static_cast<int>(m_airconArr.size()))
            group = m_airconArr[static_cast<size_t>(m_currentGroupIndex)];
    }
    if (single) {
        const auto focused = getSelectedDevice();
        return focused && focused->bExecCurve();
    }
    for (const auto& unit : group) {
        Log::info("get sleep sts:[%s] --> %d", unit->WiFiMac().c_str(), unit->bExecCurve() ? 1 : 0);
        if (unit->isOnline() && unit->bExecCurve())
            return true;
    }
    return false;
}

bool AirconMng::getPushMsgFromServer()
{
    const auto session = currentSession();
    if (!session) {
        Log::info("failed to get login user.");
        return false;
    }
    FieldMap fields;
    fields.set("session", *session);
    const std::string address = operationAddress(kMessagePath);
    const auto reply = HttpClass::RequestWithAddrAndGetResponse(
        address, PacketBuilder::getSOAPRequestPack("message_not_receiven_info", fields, address));
    if (!reply || reply->empty())
        return false;
    // The parse result is not used: once a reply has arrived, the messages count as fetched and
    // the call succeeds.
    ParsePushMsgRetXML(reply);
    m_pushMessagesFetched.store(true);
    return true;
}

// False means a reply without an error code or no named user to store messages for. A server error
// and a count of "0" both return true with nothing stored.
bool AirconMng::ParsePushMsgRetXML(const std::optional<std::string>& reply)
{
    const auto document = XmlDocument::fromReply(reply);
    const auto code = firstText(document, "//message_not_receiven_result/error");
    if (!code) {
        Log::info("XML return from server is abnormal ");
        return false;
    }
    if (*code != WebServiceReply::kCodeOk)
        return true;
    const auto number = firstText(document, "//message_not_receiven_result/message_number");
    if (!number)
        return true;
    Log::info("message number %s", number->c_str());
    if (*number == "0")
        return true;
    const auto user = User::getLoginUser();
    if (!user || user->name().empty())
        return false;
    for (const auto& message : document.nodesForXPath("//message_not_receiven_result/messagelist/msg")) {
        const auto contents = message.elementsForName("messagcontent");
        const auto times = message.elementsForName("messagtime");
        const std::string text = contents.empty() ? std::string() : contents.front().stringValue();
        const std::string time = times.empty() ? std::string() : times.front().stringValue();
        // Stored under the user's name, and only when both text and time are present; an
        // incomplete message is skipped without stopping the rest.
        if (!text.empty() && !time.empty())
            HelpMsgTble::addAlarmInfo(text, time, user->name());
    }
    return true;
}

// Takes the whole answer under one lock so that the focus and the group match. Without a valid
// current group the MACs stay empty, while hasGroups still tells whether there are groups at all.
AirconMng::CurveUnits AirconMng::curveUnits() const
{
    CurveUnits units;
    std::lock_guard lock(m_groupMutex);
    units.hasGroups = !m_airconArr.empty();
    if (m_currentGroupIndex < 0 || m_currentGroupIndex >= static_cast<int>(m_airconArr.size()))
        return units;
    units.hasCurrentGroup = true;
    if (const auto focused = getSelectedDevice())
        units.focusedMac = focused->WiFiMac();
    for (const auto& unit : m_airconArr[static_cast<size_t>(m_currentGroupIndex)])
        units.groupMacs.push_back(unit->WiFiMac());
    return units;
}
