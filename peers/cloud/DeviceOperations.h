#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cloudstandin {

class AccountOperations;
class CloudStandin;

// The unit operations of the stand-in, stateful per account: "device/get_info" lists the
// account's bound units in their groups, "device/dev_bind" and "device/dev_unbind" change
// that list (at most 16 units per account), "air/get_extra" answers the account's cloud-mode
// and sleep lists, "message_receive/message_not_receive" hands out the unread messages once;
// "device/del_class" moves a group's units out of any group, "device/change_classname"
// renames a group (an empty id names the units without group, which get a new id),
// "device/change_class" moves one unit into a group by id, into a new group by name, or out
// of any group when both are empty; "device/change_city" keeps a unit's city and
// "airconditioner/update_macname" its name, which the list shows; "air/auto_set/" puts the named unit (or, with a group id,
// the group's units of its kind) into cloud mode, has the cloud-mode starter set them, and
// answers the weather of the named unit's city, "air/auto_cancel/" takes a group's units out of cloud mode.
// A family member's list holds the master's units given to the member, with the member's
// rights, when a member lookup is set.
class DeviceOperations {
public:
    struct Unit {
        std::string mac;
        std::string catalogue = "00000002";
        std::string typeId = "0000000000000000C040000000041410";
        std::string groupId;     // empty: no group on the server
        std::string groupName;
        std::string name;
        std::string city = "101010100";
        bool online = true;
    };
    struct Message {
        std::string content;
        std::string time;
    };
    // What a family member sees: the master's units of these MACs, with these rights.
    struct MemberView {
        std::string master;
        std::vector<std::string> macs;
        std::string rights;
    };
    using MemberLookup = std::function<std::optional<MemberView>(const std::string& user)>;
    // Sets the units of these MACs to the service's smart mode; called outside the lock.
    using CloudModeStarter = std::function<void(const std::vector<std::string>& macs)>;

    static constexpr const char* kListPath = "device/get_info";
    static constexpr const char* kBindPath = "device/dev_bind";
    static constexpr const char* kUnbindPath = "device/dev_unbind";
    static constexpr const char* kExtraPath = "air/get_extra";
    static constexpr const char* kMessagePath = "message_receive/message_not_receive";
    static constexpr const char* kDelClassPath = "device/del_class";
    static constexpr const char* kChangeClassPath = "device/change_class";
    static constexpr const char* kCloudModePath = "air/auto_set/";
    static constexpr const char* kRenameClassPath = "device/change_classname";
    static constexpr const char* kCancelCloudModePath = "air/auto_cancel/";
    static constexpr const char* kChangeCityPath = "device/change_city";
    static constexpr const char* kRenameUnitPath = "airconditioner/update_macname";
    static constexpr std::size_t kMaxUnits = 16;
    static constexpr const char* kTooManyCode = "ERROR_DEV_FULL";

    DeviceOperations(CloudStandin& standin, AccountOperations& accounts);
    ~DeviceOperations();
    DeviceOperations(const DeviceOperations&) = delete;
    DeviceOperations& operator=(const DeviceOperations&) = delete;

    void addUnit(const std::string& account, Unit unit);
    std::vector<Unit> unitsOf(const std::string& account) const;
    // The rights list sent as "funid" (default: the master's full list).
    void setRights(const std::string& account, const std::string& rights);
    void setExtra(const std::string& account, std::optional<std::string> cloudMacs, std::optional<std::string> sleepMacs);
    void addMessage(const std::string& account, Message message);
    // "temp" in a successful binding reply; none: no "temp".
    void setBindTemperature(std::optional<std::string> temp);
    // Called outside the stand-in's lock for every unit list; none: every account sees its own.
    void setMemberLookup(MemberLookup lookup);
    // "device/change_city" answers with a service error instead of keeping the unit's city.
    void setRefuseCityChange(bool refuse);
    // "airconditioner/update_macname" answers with a service error instead of keeping the name.
    void setRefuseRename(bool refuse);
    // "device/dev_unbind" answers with a service error instead of unbinding.
    void setRefuseUnbind(bool refuse);
    void setCloudModeStarter(CloudModeStarter starter);
    // The MACs in cloud mode, as "air/get_extra" answers them.
    std::optional<std::string> cloudMacsOf(const std::string& account) const;

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;  // shared with the handlers, which may still be running
};

}  // namespace cloudstandin
