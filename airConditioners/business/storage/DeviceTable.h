#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

class Device;

// The table "device": this machine's copy of each account's bound units, their groups, and
// units set up on this machine that the server has not confirmed yet. An empty text
// stands for an absent argument.
class DeviceTable {
public:
    static constexpr const char* kDefaultGroupId = "SYSGRPID";
    static constexpr const char* kDefaultGroupName = "My Home";

    // One group of an account; the unit manager makes its GroupInfo from it.
    struct GroupEntry {
        std::string groupId;
        std::string groupName;
    };

    static std::optional<std::vector<Device>> getAllBindDeviceOfUser(const std::string& user);
    static std::optional<std::vector<Device>> getUnbindDevice();
    // Group name, province and city must be given (an empty group name is allowed).
    static bool addNewDevice(const std::string& mac, const std::string& name, const std::string& type,
                             const std::string& catalog, const std::optional<std::string>& group,
                             const std::string& user, const std::optional<std::string>& province,
                             const std::optional<std::string>& city);
    static bool updateDataWithServerData(Device& device, const std::string& user);
    static bool delDeviceExcept(const std::vector<std::string>& macs, const std::string& user);
    static bool deleteUnbindDevice(const std::string& user);
    static bool changeUnbindDeviceToBind(const std::string& user);
    static bool setDevBind(const std::string& user, const std::string& mac);
    static bool setUnbind(const std::string& mac);
    static bool isBinded(const std::string& mac);
    static bool setDeviceGroup(const std::string& mac, const std::string& groupId, const std::string& groupName);
    // nullopt when the account has no group; empty when the table cannot be read.
    static std::optional<std::vector<GroupEntry>> getAllGroupsOfUser(const std::string& user);
    static bool delGroup(const std::string& groupId, const std::string& user);
    static bool changeGroupName(const std::string& oldGroupId, const std::string& newGroupId,
                                const std::string& newName, const std::string& user);
    static bool delDevice(const std::string& mac, const std::string& user);
    static bool renameDevice(const std::string& mac, const std::string& newName);
    static std::optional<std::map<std::string, std::string>> getAllDevGroupIDofUsr(const std::string& user);
};
