#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// One unit as the family rights see it: its MAC, its name and the function codes the
// household master granted a member on it. Shared between a member's list and the screens;
// the grants change on the caller's thread after a reply, so they are read as copies.
class DevInfo {
public:
    using Funcs = std::map<std::string, std::string>;

    // The swing pair: one row on the screens, two codes on the service.
    static constexpr const char* kWindPair = "20e005,20e006";

    static std::shared_ptr<DevInfo> initWithValue(const std::string& mac, const std::string& name,
                                                  const std::optional<Funcs>& funcs = std::nullopt);
    DevInfo(const DevInfo&) = delete;
    DevInfo& operator=(const DevInfo&) = delete;

    std::string devMac() const;
    std::string devName() const;
    Funcs funcs() const;
    // Whether the member holds the code here; the swing pair only with both of its codes.
    bool holds(const std::string& code) const;

    // Grants (on) or revokes (off) one code for the member; true only when a request was sent
    // and accepted. Nothing is sent when the state is already the wanted one.
    bool setFuncForDeviceOfUser(const std::string& code, bool on, const std::string& member);
    // Replaces the grants with a copy of the map.
    void resetFuncs(const Funcs& funcs);

    // The family reply check for a reply root; true for "ERROR_OK".
    static bool ResultParseXML(const std::optional<std::string>& reply, const std::string& nodeName);

private:
    struct Token {};

public:
    DevInfo(Token, std::string mac, std::string name, Funcs funcs);

private:
    mutable std::mutex m_mutex;
    const std::string m_devMac;
    const std::string m_devName;
    Funcs m_funcs;
};
