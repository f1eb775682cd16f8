#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// Unit fault alarms in the table "Alarm": one row per unit MAC and code, with a read and
// a resolved mark. An instance is one row; the operations are class operations.
class AlarmTbl {
public:
    static bool addAlarmInfo(const std::string& code, const std::string& mac, const std::string& devName);
    // Unresolved alarms of the MACs (compared exactly); nullopt when there is none.
    static std::optional<std::vector<AlarmTbl>> getAllAlarmInfos(const std::vector<std::string>& macs);
    // The row keys of those alarms, in the same order: a long list read without its texts.
    static std::vector<long long> unresolvedAlarmKeys(const std::vector<std::string>& macs);
    // The alarms of the keys that are still unresolved alarms of the MACs, by key; a key whose
    // row has gone (cleared, or replaced by a newer report of the code) is missing.
    static std::map<long long, AlarmTbl> unresolvedAlarmsByKey(const std::vector<std::string>& macs,
                                                               const std::vector<long long>& keys);
    static bool setRead(const std::string& code, const std::string& mac);
    static bool delAlarmInfo(const std::string& code, const std::string& mac);
    // MAC (as stored) to the decimal count of its unresolved alarms; nullopt when none.
    static std::optional<std::map<std::string, std::string>> getAlarmSummer(const std::vector<std::string>& macs);
    static bool delAllAlarmInfoOfDevice(const std::string& mac);
    static bool delAllAlarmInfo(const std::vector<std::string>& macs);

    const std::string& errCode() const { return m_errCode; }
    void setErrCode(const std::string& value) { m_errCode = value; }
    const std::string& DevMac() const { return m_devMac; }
    void setDevMac(const std::string& value) { m_devMac = value; }
    const std::string& errMsg() const { return m_errMsg; }
    void setErrMsg(const std::string& value) { m_errMsg = value; }
    bool readSts() const { return m_readSts; }
    void setReadSts(bool value) { m_readSts = value; }
    bool reso() const { return m_reso; }
    void setReso(bool value) { m_reso = value; }
    const std::string& reporttime() const { return m_reporttime; }
    void setReporttime(const std::string& value) { m_reporttime = value; }
    const std::string& DevName() const { return m_devName; }
    void setDevName(const std::string& value) { m_devName = value; }

private:
    std::string m_errCode;
    std::string m_devMac;
    std::string m_errMsg;
    bool m_readSts = false;
    bool m_reso = false;
    std::string m_reporttime;
    std::string m_devName;
};
