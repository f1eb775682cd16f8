// The unit's own web calls: its group, its city and its name on the cloud service.
#include "Aircon.h"

#include "AirconMng.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/User.h"
#include "network/WebServiceReply.h"
#include "storage/DeviceTable.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/MainQueue.h"

namespace {

constexpr const char* kChangeClassPath = "device/change_class";
constexpr const char* kChangeCityPath = "device/change_city";
constexpr const char* kRenamePath = "airconditioner/update_macname";
constexpr const char* kChangeClassResult = "change_class_result";
constexpr const char* kChangeCityResult = "change_city_result";
constexpr const char* kRenameResult = "update_macname_result";
constexpr const char* kDefaultGroupLocalName = "我的家";

// The object "netWorkError" names when these class operations post it.
const int kClassObject = 0;

// A rename has no title of its own and gets an empty key. It still goes through the same parse as
// the other two calls.
std::string failureTitleKey(const std::string& resultElement)
{
    if (resultElement == kChangeClassResult)
        return "groupControlFailed";
    if (resultElement == kChangeCityResult)
        return "modefyAriconCityFailed";
    return {};
}

// The session of a logged-in user, or nothing when there is none or it is empty.
std::optional<std::string> loggedInSession()
{
    const auto user = User::getLoginUser();
    if (!user)
        return std::nullopt;
    std::string session = user->session();
    if (session.empty())
        return std::nullopt;
    return session;
}

// The address serves twice: it is where the packet is posted and it is also passed into the
// building of the packet, so both must come from the same path.
std::optional<std::string> postRequest(const char* element, const char* path, const FieldMap& fields)
{
    const std::string address = operationAddress(path);
    return HttpClass::RequestWithAddrAndGetResponse(address, PacketBuilder::getSOAPRequestPack(element, fields, address));
}

}  // namespace

// Besides giving the result, this posts a notification when the reply is a failure. Call it once
// for a reply; a second reading of the same reply should be silent, as in changeGroupParseXML.
bool Aircon::successParseXML(const std::optional<std::string>& reply, const std::string& nodeName)
{
    WebServiceReply::Options options;
    // Posted on the main thread: directly when already there.
    options.postOnMainQueue = !MainQueue::isMainThread();
    options.notValidTitleKey = "makeFailed";
    options.notValidMessageKey = "workBad";
    return WebServiceReply::parse(reply, nodeName, failureTitleKey(nodeName), &kClassObject, options).ok();
}

// Has three outcomes: nothing when the server refused, an empty string when it agreed but named no
// group, and otherwise the group's id. addToGroup treats the last two as success.
std::optional<std::string> Aircon::changeGroupParseXML(const std::optional<std::string>& reply)
{
    if (!successParseXML(reply, kChangeClassResult))
        return std::nullopt;
    // The first parse has already reported any failure, so the second one, made only to get at the
    // fields, posts nothing.
    WebServiceReply::Options silent;
    silent.silent = true;
    const auto parsed = WebServiceReply::parse(reply, kChangeClassResult, {}, &kClassObject, silent);
    const auto ids = parsed.fields("classid");
    if (ids.empty()) {
        Log::info("server must return group id to client");
        return std::string();
    }
    return ids.front();
}

// Moves the unit on the server first, then in memory and in the table. Returns the new group's id,
// or nothing when the move was not made. This call waits for the network.
std::optional<std::string> Aircon::addToGroup(const std::string& groupName)
{
    if (groupName.empty()) {
        Log::info("you should specify a group name first");
        return std::nullopt;
    }
    const auto session = loggedInSession();
    if (!session) {
        Log::info("can't remove from group because you did not log.");
        return std::nullopt;
    }
    const auto groupId = GroupID();
    // A missing, empty or default id all mean the default group, which the request names by an
    // empty before_id. The check also keeps the later *groupId from reading an empty optional.
    const bool inDefault = !groupId || groupId->empty() || *groupId == kDefaultGroupId;

    std::optional<std::string> existingId;
    if (AirconMng* manager = AppState::shared().pAirconMng()) {
        const int index = manager->getGroupIndexByGroupName(groupName);
        const auto groups = manager->AirconGroups();
        // The index and the list come from two separate calls, so the groups may have changed in
        // between. The range check covers that as well as a negative index for a name that was not
        // found.
        if (index >= 0 && index < static_cast<int>(groups.size()))
            existingId = groups[static_cast<size_t>(index)].groupID();
    }
    Log::info("[%s] will add to grp[%s]", WiFiMac().c_str(), groupName.c_str());

    std::string afterId;
    std::string afterName;
    // An existing group is sent by id and name, the default group as two empty strings, and a new
    // group by name alone. For example, a known "Office" with id "7" sends "7" and "Office", while
    // an unknown "Office" sends an empty id and the name, and the reply brings the id.
    if (!existingId || *existingId == kDefaultGroupId) {
        // The default group may be missing from the manager's list, so its stored name and its
        // Chinese name are recognised too. Otherwise a new group of that name would be requested.
        const bool toDefault =
            (existingId && *existingId == kDefaultGroupId) || groupName == kDefaultGroupName || groupName == kDefaultGroupLocalName;
        afterName = toDefault ? std::string() : groupName;
    } else {
        afterId = *existingId;
        afterName = groupName;
    }
    FieldMap fields;
    fields.set("session", *session);
    fields.set("mac", WiFiMac());
    fields.set("before_id", inDefault ? std::string() : *groupId);
    fields.set("after_id", afterId);
    fields.set("after_name", afterName);
    const auto replyId = changeGroupParseXML(postRequest("change_class", kChangeClassPath, fields));
    std::optional<std::string> result;
    if (replyId) {
        // The id already known here wins over the one in the reply, which matters only for a group
        // this device had not seen.
        const std::string newId = existingId ? *existingId : *replyId;
        setGroupID(newId);
        setGroupName(groupName);
        // The table is written along with the unit, because the next build takes its groups from
        // there.
        DeviceTable::setDeviceGroup(WiFiMac(), newId, groupName);
        result = newId;
    }
    Log::info("aircon added to %s", result.value_or("(null)").c_str());
    return result;
}

// Moving a unit out of its group puts it in the default group. A unit without any group id is
// already out, so that counts as success without a request.
bool Aircon::removeFromGroup()
{
    const auto session = loggedInSession();
    if (!session) {
        Log::info("can't remove from group because you did not log.");
        return false;
    }
    const auto groupId = GroupID();
    if (!groupId) {
        Log::info("the aircon not belongs to any group");
        return true;
    }
    FieldMap fields;
    fields.set("session", *session);
    fields.set("mac", WiFiMac());
    fields.set("before_id", *groupId);
    // Both target fields empty is how the request names the default group, and the local values
    // set after success say the same.
    fields.set("after_id", std::string());
    fields.set("after_name", std::string());
    const bool ok = successParseXML(postRequest("change_class", kChangeClassPath, fields), kChangeClassResult);
    if (ok) {
        setGroupID(std::string(kDefaultGroupId));
        setGroupName(std::string(kDefaultGroupName));
        DeviceTable::setDeviceGroup(WiFiMac(), kDefaultGroupId, kDefaultGroupName);
    }
    return ok;
}

// Both values must be present, but only the city is sent: the province goes out empty and is
// cleared on the unit too, just as the list from the server leaves it.
bool Aircon::changeLocationOfAircon(const std::optional<std::string>& province, const std::optional<std::string>& city)
{
    if (!province || !city) {
        Log::info("invalid param, can't change location");
        return false;
    }
    const auto session = loggedInSession();
    if (!session) {
        Log::info("can't change location of aircon because you did not log.");
        return false;
    }
    // Demo units have no counterpart on the server, so there is nothing to change there.
    if (isVirtualDevice()) {
        Log::info("can't change location of Virtual aircon");
        return false;
    }
    FieldMap fields;
    fields.set("session", *session);
    fields.set("mac", WiFiMac());
    fields.set("province", std::string());
    fields.set("city", *city);
    const bool ok = successParseXML(postRequest("change_city", kChangeCityPath, fields), kChangeCityResult);
    // The unit keeps its old city when the server refuses, so what is shown does not run ahead of
    // what the server holds.
    if (ok) {
        setProvinceID(std::string());
        setCityID(*city);
    }
    return ok;
}

// An empty name, a missing session or a demo unit ends the call without a request or a message. A
// refusal by the server is reported by successParseXML.
bool Aircon::rename(const std::string& name)
{
    const auto session = loggedInSession();
    if (name.empty() || !session || isVirtualDevice())
        return false;
    FieldMap fields;
    fields.set("session", *session);
    fields.set("mac", WiFiMac());
    fields.set("upname", name);
    const auto reply = postRequest("update_macname_info", kRenamePath, fields);
    Log::debug("update_macname reply: %zu bytes", reply ? reply->size() : 0);
    const bool ok = successParseXML(reply, kRenameResult);
    // The new name reaches the unit and the table only after the server has taken it; otherwise
    // the next list from the server would bring the old one back.
    if (ok) {
        setNickname(name);
        DeviceTable::renameDevice(WiFiMac(), name);
    }
    return ok;
}
