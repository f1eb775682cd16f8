#pragma once

#include <string>
#include <string_view>

// One bound unit as the server's list or the table "device" describes it.
class Device {
public:
    static constexpr const char* kAirPurifierType = "01c12002400081084040000000000000";
    // Settings key of the default city's node id, for the demo units.
    static constexpr const char* kDefaultCitySection = "demo";
    static constexpr const char* kDefaultCityKey = "default_city";
    static constexpr const char* kDefaultCityId = "101010100";

    // Fresh demo units.
    static Device virtualAirPurifierDevice();
    static Device virtualDesktopACDevice();

    // A purifier is the one type id, compared without regard to case.
    bool isAirPurifierType() const;
    // The type-id field of a discovery record: its first 32 characters compared exactly.
    static bool isAirPurifierTypeOfDev(std::string_view typeIdField);

    const std::string& mac() const { return m_mac; }
    void setMac(const std::string& value) { m_mac = value; }
    const std::string& name() const { return m_name; }
    void setName(const std::string& value) { m_name = value; }
    const std::string& type() const { return m_type; }
    void setType(const std::string& value) { m_type = value; }
    const std::string& catalog() const { return m_catalog; }
    void setCatalog(const std::string& value) { m_catalog = value; }
    bool bBinded() const { return m_bBinded; }
    void setBBinded(bool value) { m_bBinded = value; }
    const std::string& bindUsr() const { return m_bindUsr; }
    void setBindUsr(const std::string& value) { m_bindUsr = value; }
    bool isOnline() const { return m_isOnline; }
    void setIsOnline(bool value) { m_isOnline = value; }
    const std::string& grpID() const { return m_grpID; }
    void setGrpID(const std::string& value) { m_grpID = value; }
    const std::string& grpName() const { return m_grpName; }
    void setGrpName(const std::string& value) { m_grpName = value; }
    const std::string& provinceid() const { return m_provinceid; }
    void setProvinceid(const std::string& value) { m_provinceid = value; }
    const std::string& cityid() const { return m_cityid; }
    void setCityid(const std::string& value) { m_cityid = value; }

private:
    std::string m_mac;
    std::string m_name;
    std::string m_type;
    std::string m_catalog;
    bool m_bBinded = false;
    std::string m_bindUsr;
    bool m_isOnline = false;
    std::string m_grpID;
    std::string m_grpName;
    std::string m_provinceid;
    std::string m_cityid;
};
