/*
 * Gives units to a family member, takes them back and reads the member's grants, keeping the local
 * list in step with the service. An operation obtains the master session, tests the local list
 * where that matters, posts, and changes the list or the unit's record only once the reply check
 * has passed. The mutex guards the list alone and is not held during a web call, so screens can
 * read the list while a request waits.
 */
#include "Member.h"

#include "DevInfo.h"
#include "FamilyRequest.h"

#include "network/FieldMap.h"
#include "network/WebServiceReply.h"
#include "util/Log.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kAssignOperation = "assign_equipment";
constexpr const char* kAssignRoot = "assign_equipment_info";
constexpr const char* kAssignResult = "assign_equipment_result";
constexpr const char* kUnassignOperation = "unassign_equipment";
constexpr const char* kUnassignRoot = "unassign_equipment_info";
constexpr const char* kUnassignResult = "unassign_equipment_result";
constexpr const char* kFunctionsOperation = "get_main_fun";
constexpr const char* kFunctionsRoot = "get_main_fun_info";
constexpr const char* kFunctionsResult = "get_main_fun_result";

constexpr FamilyRequest::Refusals kUnitRefusals{"can't add device for user, did not login or have no right",
                                                "can't add device for user, did not login or have no right"};
constexpr FamilyRequest::Refusals kReadRefusals{FamilyRequest::kNotLoggedInSearch, FamilyRequest::kNotMaster};

bool sameMac(const std::string& a, const std::string& b)
{
    // Equal length is tested first because std::equal takes the length from the first range only.
    // "AB01" matches "ab01", but separators count, so "ab:01" does not.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for a negative char.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part. The
// caller has to filter them.
std::vector<std::string> splitAtComma(const std::string& text)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

}  // namespace

Member::Member(Token, std::string usrid) : m_usrid(std::move(usrid)) {}

std::shared_ptr<Member> Member::initWithInfo(const std::string& usrid)
{
    // make_shared needs a public constructor; the Token parameter steers callers to this factory
    // instead.
    return std::make_shared<Member>(Token{}, usrid);
}

Member::Devices Member::devInfos() const
{
    std::lock_guard lock(m_mutex);
    // The copied list is a snapshot, but its entries point to the same records the member holds.
    return m_devInfos;
}

std::shared_ptr<DevInfo> Member::deviceWithMac(const std::string& mac) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_devInfos)
        if (sameMac(device->devMac(), mac))
            return device;
    return nullptr;
}

// The pointer must not be null, since deviceWithMac dereferences each entry. Duplicates are not
// looked for here; addDevice does that before it posts.
void Member::appendDevice(std::shared_ptr<DevInfo> device)
{
    std::lock_guard lock(m_mutex);
    m_devInfos.push_back(std::move(device));
}

bool Member::addDevice(const std::shared_ptr<DevInfo>& device)
{
    if (!device)
        return false;
    const auto session = FamilyRequest::masterSession(kUnitRefusals);
    if (!session)
        return false;
    // A unit already in the list is refused here without a request, whatever the case of its MAC.
    if (deviceWithMac(device->devMac())) {
        Log::info("device is already under this user, can't add it ");
        return false;
    }
    FieldMap fields;
    fields.set("session", *session);
    fields.set("mac", device->devMac());
    fields.set("userid", m_usrid);
    if (!ResultParseXML(FamilyRequest::post(kAssignOperation, kAssignRoot, fields), kAssignResult))
        return false;
    // The caller's own record goes into the list, so grants read into it later show on both sides.
    appendDevice(device);
    return true;
}

bool Member::delDevice(const std::shared_ptr<DevInfo>& device)
{
    if (!device)
        return false;
    const auto session = FamilyRequest::masterSession(kUnitRefusals);
    if (!session)
        return false;
    // Tests the local list only: a unit the service knows but this list lacks is not posted.
    if (!deviceWithMac(device->devMac())) {
        Log::info("device isn't under this user, can't delete it ");
        return false;
    }
    FieldMap fields;
    fields.set("session", *session);
    fields.set("mac", device->devMac());
    fields.set("userid", m_usrid);
    if (!ResultParseXML(FamilyRequest::post(kUnassignOperation, kUnassignRoot, fields), kUnassignResult))
        return false;
    // Locked only now, after the blocking post, so that readers of the list did not wait for the
    // service.
    std::lock_guard lock(m_mutex);
    const std::string mac = device->devMac();
    // Removes every record with this MAC, since appendDevice may have let in more than one.
    std::erase_if(m_devInfos, [&mac](const auto& held) { return sameMac(held->devMac(), mac); });
    return true;
}

bool Member::getFuncsOfDevice(const std::shared_ptr<DevInfo>& device)
{
    if (!device) {
        Log::info("you should specify a dev mac");
        return false;
    }
    const auto session = FamilyRequest::masterSession(kReadRefusals);
    if (!session)
        return false;
    FieldMap fields;
    fields.set("userid", m_usrid);
    fields.set("mac", device->devMac());
    fields.set("session", *session);
    // The grants land in the record passed in, which need not be in this member's list.
    return DevStsParse(FamilyRequest::post(kFunctionsOperation, kFunctionsRoot, fields), *device);
}

bool Member::setFuncForDeviceOfUser(const std::string& code, bool on, const std::shared_ptr<DevInfo>& device)
{
    if (code.empty() || !device) {
        Log::info("param invalid");
        return false;
    }
    return device->setFuncForDeviceOfUser(code, on, m_usrid);
}

bool Member::ResultParseXML(const std::optional<std::string>& reply, const std::string& nodeName)
{
    return FamilyRequest::check(reply, nodeName, false).ok();
}

bool Member::DevStsParse(const std::optional<std::string>& reply, DevInfo& device)
{
    // Checked as a reader, so an unreadable reply is announced with this operation's own title.
    const auto parsed = FamilyRequest::check(reply, kFunctionsResult, true);
    if (!parsed.ok())
        return false;
    const auto lists = parsed.fields("funid");
    if (lists.empty())
        return true;  // no list: the record keeps what it had
    // "20e005,,20e006" grants two codes, each with the value "1"; a repeated code is stored once.
    // A list that is present but empty yields an empty map and so clears the grants, unlike a
    // missing list.
    DevInfo::Funcs granted;
    for (const auto& code : splitAtComma(lists.front()))
        if (!code.empty())
            granted.try_emplace(code, "1");
    // The map is complete before it is handed over, so a screen cannot read a half-filled set of
    // grants.
    device.resetFuncs(granted);
    return true;
}
