#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class DevInfo;

// One family member of the household: the account name and the units given to it, in the
// service's order. Every operation that asks the service blocks its caller.
class Member {
public:
    using Devices = std::vector<std::shared_ptr<DevInfo>>;

    static std::shared_ptr<Member> initWithInfo(const std::string& usrid);
    Member(const Member&) = delete;
    Member& operator=(const Member&) = delete;

    std::string usrid() const { return m_usrid; }
    Devices devInfos() const;
    // The member's record of the unit with that MAC (without regard to case), or nullptr.
    std::shared_ptr<DevInfo> deviceWithMac(const std::string& mac) const;
    // Appends without asking the service (the member-list reader builds members with it).
    void appendDevice(std::shared_ptr<DevInfo> device);

    // Gives the unit to the member; the very record is kept on success.
    bool addDevice(const std::shared_ptr<DevInfo>& device);
    // Takes the unit (matched by MAC) back from the member.
    bool delDevice(const std::shared_ptr<DevInfo>& device);
    // Reads the member's grants on the unit into the unit's record.
    bool getFuncsOfDevice(const std::shared_ptr<DevInfo>& device);
    bool setFuncForDeviceOfUser(const std::string& code, bool on, const std::shared_ptr<DevInfo>& device);

    static bool ResultParseXML(const std::optional<std::string>& reply, const std::string& nodeName);
    // Reader of "get_main_fun": the granted codes replace the unit's grants.
    static bool DevStsParse(const std::optional<std::string>& reply, DevInfo& device);

private:
    struct Token {};

public:
    Member(Token, std::string usrid);

private:
    const std::string m_usrid;
    mutable std::mutex m_mutex;
    Devices m_devInfos;
};
