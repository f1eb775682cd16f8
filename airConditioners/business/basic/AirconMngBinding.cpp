// Binding pending units to the account and unbinding a unit.
#include "AirconMng.h"

#include "Aircon.h"
#include "CommandText.h"
#include "ManagerWebExchange.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/Message.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/User.h"
#include "network/WebServiceReply.h"
#include "network/XmlDocument.h"
#include "storage/AlarmTbl.h"
#include "storage/Device.h"
#include "storage/DeviceTable.h"
#include "util/GetCurrentLocation.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/NumberText.h"
#include "util/UserDefaults.h"


namespace {

constexpr const char* kBindPath = "device/dev_bind";
constexpr const char* kUnbindPath = "device/dev_unbind";
constexpr const char* kBindResult = "dev_bind_result";
constexpr const char* kUnbindResult = "dev_unbind_result";
constexpr const char* kNoCoordinate = "0.000000,0.000000";

// Builds the group part of the bind request. An empty id or the default group's id sends both
// fields empty. Id "Office" with name "Office" sends an empty id and the name; id "17" with name
// "Office" sends both as they are.
FieldMap classFields(const Device& device)
{
    const std::string& id = device.grpID();
    const std::string& name = device.grpName();
    FieldMap fields;
    if (!id.empty() && id != Aircon::kDefaultGroupId) {
        // A group named on this machine carries its name as id until the server gives one.
        fields.set("id", id == name ? std::string() : id);
        // The default name is compared in the current language, since that is the text a group
        // would show; a match is sent as an empty name.
        const bool unnamed = name.empty() || name == LocalizedStrings::text("My Home");
        fields.set("name", unnamed ? std::string() : name);
    } else {
        fields.set("id", std::string());
        fields.set("name", std::string());
    }
    return fields;
}

FieldMap locationFields()
{
    auto& defaults = UserDefaults::standard();
    // The service reads "." decimals, whatever the user's locale writes.
    const std::string coord = NumberText::fixed(defaults.real(GetCurrentLocation::kLatitudeKey).value_or(0.0), 6) + ","
        + NumberText::fixed(defaults.real(GetCurrentLocation::kLongitudeKey).value_or(0.0), 6);
    FieldMap fields;
    // Absent coordinates fall back to 0.0 and format to exactly kNoCoordinate, so they go out as
    // empty text rather than as a point at zero.
    fields.set("coord", coord == kNoCoordinate ? std::string() : coord);
    fields.set("street", defaults.string(GetCurrentLocation::kThoroughfareKey).value_or(""));
    return fields;
}

}  // namespace

// False means that there was no session or that the reply carried a failure text, which is then
// posted as a notification. A missing answer counts as true, so true alone does not prove that the
// server bound the unit.
bool AirconMng::BindDev(const Device& device)
{
    const auto session = currentSession();
    if (!session) {
        Log::info("failed to get login user.");
        return false;
    }
    FieldMap dev;
    dev.set("name", device.name());
    dev.set("mname", device.type());
    dev.set("type", device.catalog());
    dev.set("id", device.mac());
    dev.set("province", std::string());
    dev.set("city", device.cityid());
    FieldMap fields;
    fields.set("session", *session);
    fields.set("class", classFields(device));
    fields.set("dev", std::move(dev));
    fields.set("location", locationFields());
    const std::string address = operationAddress(kBindPath);
    const auto answer = m_exchange->exchange(address, PacketBuilder::getSOAPRequestPack("dev_bind", fields, address));
    if (!answer)
        return true;  // stays pending and is offered again at the next synchronisation
    const auto failure = ParseBindRetXML(answer);
    const auto document = XmlDocument::fromReply(answer);
    // The temperature is taken only from a reply whose "error" is the OK code, and only its first
    // "temp" element counts. Text and MAC are copied into the task because it may run after this
    // call has returned and the device reference is gone.
    if (const auto root = document.rootElement(); root && root->childText("error") == WebServiceReply::kCodeOk) {
        if (const auto temps = root->elementsForName("temp"); !temps.empty()) {
            const std::string temp = temps.front().stringValue();
            const std::string mac = device.mac();
            MainQueue::async([temp, mac] {
                NotificationCenter::defaultCenter().post(Message::kAroundTempNotification, nullptr,
                                                         {{Message::kTempKey, temp}, {Message::kMacKey, mac}});
            });
        }
    }
    if (!failure)
        return true;
    // An expired session is posted under its own key with the bare code; any other failure is
    // posted under the localized title, with a second line naming the unit, or giving its MAC when
    // it has no name.
    if (*failure == WebServiceReply::kCodeSessionVoid) {
        NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, this,
                                                 {{WebServiceReply::kErrorTypeKey, std::string(WebServiceReply::kCodeSessionVoid)}});
        return false;
    }
    const std::string unitLine = !device.name().empty() ? LocalizedStrings::text("machineName") + device.name()
                                                         : LocalizedStrings::text("macAddress") + device.mac();
    NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, this,
                                             {{LocalizedStrings::text("upBindInfo"), *failure + "\n" + unitLine}});
    return false;
}

std::optional<std::string> AirconMng::ParseBindRetXML(const std::optional<std::string>& reply)
{
    return parseResult(reply, kBindResult);
}

bool AirconMng::ParseDebindRetXML(const std::optional<std::string>& reply)
{
    const auto failure = parseResult(reply, kUnbindResult);
    if (failure)
        return false;
    // No failure text: "ERROR_OK", or a reply without "error" (already reported).
    const auto errors = XmlDocument::fromReply(reply).nodesForXPath(std::string("//") + kUnbindResult + "/error");
    // An explicit OK is required: a reply without an "error" element gives an empty node list and
    // so false, and DebindDev then leaves the local data untouched.
    return !errors.empty() && errors.front().stringValue() == WebServiceReply::kCodeOk;
}

// The server is asked first, and a refusal or unreadable reply changes nothing here. After its OK
// the unit leaves the lists under the group lock, is stopped outside it, and is then deleted from
// the local tables.
bool AirconMng::DebindDev(const std::string& mac)
{
    const auto session = currentSession();
    const auto user = User::getLoginUser();
    // The user's name is needed for the device table at the end, so a missing user ends the call
    // before the server is asked.
    if (!session || !user) {
        Log::info("failed to get login user.");
        return false;
    }
    FieldMap fields;
    fields.set("session", *session);
    fields.set("mac", mac);
    const std::string address = operationAddress(kUnbindPath);
    const auto reply = HttpClass::RequestWithAddrAndGetResponse(address, PacketBuilder::getSOAPRequestPack("dev_unbind", fields, address));
    if (!ParseDebindRetXML(reply))
        return false;
    std::shared_ptr<Aircon> removed;
    bool switchToFirst = false;
    {
        std::lock_guard lock(m_groupMutex);
        for (auto it = m_rmtDev.begin(); it != m_rmtDev.end(); ++it)
            if (commandtext::equalsIgnoringCase(it->mac(), mac)) {
                m_rmtDev.erase(it);
                break;
            }
        bool groupRemoved = false;
        bool currentRemoved = false;
        for (std::size_t g = 0; g < m_airconArr.size() && !removed; ++g) {
            auto& members = m_airconArr[g];
            for (auto it = members.begin(); it != members.end(); ++it)
                if (commandtext::equalsIgnoringCase((*it)->WiFiMac(), mac)) {
                    // This share keeps the unit alive past the erase, so that it can be stopped
                    // once the lock is released. It also ends the outer loop.
                    removed = *it;
                    members.erase(it);
                    // An emptied group goes together with its record at the same index, which
                    // keeps both arrays parallel. With current index 2, emptying group 0 makes it
                    // 1, still the same group; emptying group 2 itself needs a new choice below.
                    // The erase leaves "members" dangling, so the loop must be left at once.
                    if (members.empty()) {
                        currentRemoved = static_cast<int>(g) == m_currentGroupIndex;
                        m_airconArr.erase(m_airconArr.begin() + static_cast<std::ptrdiff_t>(g));
                        m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(g));
                        groupRemoved = true;
                        // A group before the current one moved the current one down a place.
                        if (!currentRemoved && static_cast<int>(g) < m_currentGroupIndex)
                            --m_currentGroupIndex;
                    }
                    break;
                }
        }
        const bool indexInvalid = m_currentGroupIndex < 0 || m_currentGroupIndex >= static_cast<int>(m_airconArr.size());
        if ((groupRemoved && currentRemoved) || indexInvalid) {
            if (!m_airconArr.empty()) {
                // Only noted here: the switch also refreshes units, which must not happen under
                // the group lock.
                switchToFirst = true;
            } else {
                m_currentGroupIndex = -1;
                m_currentGroupID.reset();
            }
        }
    }
    // Empty when no group held that MAC; the table entries below are deleted all the same.
    if (removed) {
        removed->setStopReport(true);
        removed->stopReceiveMsg();
    }
    if (switchToFirst)
        SwitchAirconGroupTo(0);
    DeviceTable::delDevice(mac, user->name());
    AlarmTbl::delAllAlarmInfoOfDevice(mac);
    return true;
}
