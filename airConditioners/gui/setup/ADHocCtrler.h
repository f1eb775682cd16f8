#pragma once

#include "APInfo.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct _conf_info_;
struct _setting_r_st;

// The model of provisioning a new unit while the machine is joined to the unit module's own
// access point: asks the module for itself and the networks it sees, picks the unit's type
// id from the kind the user adds, sends the module the home network, the nickname and the
// account's relay server, and records the accepted unit locally so that the unit manager
// binds it. One controller per search of the network list screen.
class ADHocCtrler {
public:
    // The network list was read: kCountKey holds the number of networks.
    static constexpr const char* kGetAPSOK = "GetAPSOK";
    static constexpr const char* kCountKey = "count";
    static constexpr const char* kGetAPSNG = "GetAPSNG";
    static constexpr const char* kCancelOperate = "CancelOperate";
    static constexpr int kMaxAccessPoints = 300;

    enum Task { kIdle = 0, kRunning = 1, kCancelled = 2 };
    enum DevType { kAirConditioner = 0, kAirPurifier = 1, kDesktopUnit = 2 };

    // How one configuration ended: the module refused it or could not be reached, or it
    // accepted but the unit could not be recorded for binding (so it would never be bound).
    enum class ConfigResult { Accepted, Refused, NotRecorded };

    ADHocCtrler();
    ~ADHocCtrler();
    ADHocCtrler(const ADHocCtrler&) = delete;
    ADHocCtrler& operator=(const ADHocCtrler&) = delete;

    // The sender of this controller's "GetAPSOK" / "GetAPSNG": stays valid (and unique) as
    // long as a query of this controller can still post.
    const void* identity() const;

    // Starts the network-list query on its own thread; "GetAPSNG" at once while one runs.
    void getAPInfo();
    // The query itself, from the entry at start on (the query thread runs it).
    void getAPInfo(int start);
    // The networks of the last successful query, strongest first.
    std::vector<APInfo> aps() const;
    void CancelOper();
    int task() const;

    static int getInsertPosInArr(const std::vector<APInfo>& array, int power);
    void setTypeKind(const std::string& kind);
    ConfigResult configAircon(const _conf_info_* conf);

    // What the module said, after a successful query.
    bool hasModuleRecord() const;
    std::string moduleTypeId() const;
    std::string moduleMac() const;

    int devType() const;
    void setDevType(int type);
    std::string NickName() const;
    void setNickName(const std::optional<std::string>& name);
    std::string GroupName() const;
    void setGroupName(const std::string& name);
    std::string provinceid() const;
    void setProvinceid(const std::string& id);
    std::optional<std::string> cityid() const;
    void setCityid(const std::optional<std::string>& id);
    std::string kind() const;
    void setKind(const std::string& kind);

private:
    struct Shared;
    static void runQuery(const std::shared_ptr<Shared>& shared, int start);
    std::shared_ptr<Shared> m_shared;  // shared with a query thread that may outlive the controller
    unsigned long long m_cancelObserver = 0;
};
