#pragma once

#include "GroupCommandIssueDelegate.h"
#include "Instructor.h"
#include "util/NotificationCenter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

class AirPurifierStatus;
class CmdSender;
class Device;
class Status;
struct _dev_st;

// One bound unit as the rest of the app sees it: the unit's library record, its identity,
// reachability, last status, alarm count and command thread, and the one link it keeps
// (its own TCP socket in the LAN, or the relay socket shared by every other unit).
//
// Units are shared objects: the manager's groups hold them, and the report thread, the
// command thread and the notification observers hold them weakly. Locks, outermost first:
// m_sendMutex (one command at a time), m_writeMutex (one message written on the own socket),
// m_linkMutex (the record's socket, address and link flags; never held over socket I/O),
// m_recordMutex (the record's attributes and alarms), m_propertyMutex (texts and status
// objects). None is held while posting a notification.
//
// The own socket is used without a lock: a thread that reads or writes it takes a lease
// first. Closing it elsewhere (the main thread going to the background, a new address) shuts
// it down, which wakes a reader at once, and the last lease holder closes it, so that its
// number is never reused under a thread still using it.
class Aircon : public GroupCommandIssueDelegate, public std::enable_shared_from_this<Aircon> {
public:
    // Notifications the units post (the manager and the demo units post them too).
    static constexpr const char* kStatusChanged = "AirconStsChanged";
    static constexpr const char* kStatusNoChanged = "AirconStsNoChanged";
    static constexpr const char* kNoAirconOnLine = "NoAirconOnLine";
    static constexpr const char* kReportTrouble = "ReportTrouble";
    static constexpr const char* kTroubleClean = "TroubleClean";
    // Their payload keys: the unit's MAC, the serial number of the command answered, and the
    // refusal code when the unit refused it. The relay link's notifications name a unit's MAC
    // and a serial number under the same keys.
    static constexpr const char* kDevMacKey = "devmac";
    static constexpr const char* kCommandSnKey = "commandsn";
    static constexpr const char* kCommandContentKey = "commandContent";

    static constexpr const char* kDefaultGroupId = "SYSGRPID";
    static constexpr const char* kDefaultGroupName = "My Home";
    static constexpr const char* kDesktopTypeId = "01c1200240008100c100000000000000";
    static constexpr const char* kAlarmStatusCode = "Alarm_Status";
    static constexpr const char* kAlarmStatusText = "Alarm_Status,END";
    static constexpr int kRefusedCommand = 40017;
    // The pause of a caller that issued a command to a unit off the LAN, as BlockingCalls
    // notes it.
    static constexpr const char* kRelayIssuePause = "unit relay issue pause";

    // A unit found by the LAN search, linking on that record (the manager gives each unit a
    // record of its own).
    static std::shared_ptr<Aircon> initWithDevInfo(std::shared_ptr<_dev_st> dev);
    // A unit of the server's list; nothing without a logged-in user.
    static std::shared_ptr<Aircon> initWithDeviceInfo(const Device& device);
    ~Aircon() override;
    Aircon(const Aircon&) = delete;
    Aircon& operator=(const Aircon&) = delete;

    // ---- Kind and type.
    static std::optional<std::string> getAirconKind(const std::string& typeId);
    bool isVirtualDevice() const;
    virtual bool isAirPurifier() const { return false; }
    bool isDesktopAC() const;
    int getDeviceType() const;

    // ---- Status getters (0 before the first report).
    int getTemp() const;
    int getSTemp() const;
    int getPowerSts() const;
    int getWindSpeed() const;
    int getRunMode() const;
    int getAirStat() const;
    int getAroundTemp() const;
    int getWindSlidMode() const;
    int getElcHotStat() const;
    int getWetAdditionStat() const;
    int getDelJiaquan() const;
    int getNewWindStat() const;
    int getHealth() const;
    int getLockStatus() const;
    int getAutoCleanSts() const;
    int getRealActStatus() const;
    int getWet() const;
    int getPmIndex() const;
    std::string getWiFiMac() const { return WiFiMac(); }
    bool didSync() const { return isSynced(); }
    // Replaces the status unless null or the current object.
    void updateStatus(std::shared_ptr<const Status> status);

    // ---- Link, reports and keep-alive.
    bool Login();
    // The wake descriptor of the report thread, made on first need; false when none can be.
    bool ensureWakeFd();
    // False when no thread could be made: the unit went to the relay or offline.
    bool startReportThread();
    void HeartCheck();
    void setAirconAsRemoteDevice();
    bool QueryStatus();
    bool QueryAlarmAndStatus();
    void NotifyNoStsChangeMsg();
    void parseReport(const Notification& notification);
    void updateConnection(const Notification& notification);
    void ActiveController(const Notification& notification);
    void updateOnlineStsOnServer(const Notification& notification);
    void ReceivedTroubleReport(const Notification& notification);
    void disconnectWithAircon();
    void reconnectWithAircon();

    // ---- Commands. A code or value of nullptr stands for none.
    virtual std::optional<Instructor> produceCommand(const char* code, const char* value, int32_t sn);
    std::optional<Instructor> produceCommand(const AttributeValues& commands, int32_t sn);
    virtual void setPower(int power, const std::optional<Instructor>& cmd);
    virtual void setRunMode(int mode, const std::optional<Instructor>& cmd);
    virtual void setSpeed(int speed, const std::optional<Instructor>& cmd);
    virtual void setTemp(int temp, const std::optional<Instructor>& cmd);
    virtual void setUDSolidWind(int on, const std::optional<Instructor>& cmd);
    virtual void setLRSolidWind(int on, const std::optional<Instructor>& cmd);
    virtual void setNewWind(int on, const std::optional<Instructor>& cmd);
    virtual void delJiaquan(int on, const std::optional<Instructor>& cmd);
    virtual void setHealth(int on, const std::optional<Instructor>& cmd);
    virtual void setElecHot(int on, const std::optional<Instructor>& cmd);
    virtual void setElecLock(int on, const std::optional<Instructor>& cmd);
    virtual void setAutoClean(int on, const std::optional<Instructor>& cmd);
    virtual void setRealAct(int on, const std::optional<Instructor>& cmd);
    virtual void setWetAdditionStat(int on, const std::optional<Instructor>& cmd);
    virtual void issueCommand(const std::optional<Instructor>& cmd);
    virtual void issueCommand(const std::optional<Instructor>& cmd, const AttributeValues& origCmds);
    bool canSendCommand2Aircon(const std::string& text) const;
    bool isWaitingFor(int32_t sn) const;
    void waitingForCloudResponse();
    int execGroupOper(const Instructor& command) override;
    // A plain command to a unit on its own LAN socket goes out on the issuing thread when no
    // lock is busy and the socket has room; anything else is left to the command thread.
    ImmediateSend sendAtOnce(const Instructor& command) override;
    int finishPartlySent() override;
    void sendStopAlarmCommand();
    bool powerOnForAirQuality();
    bool powerOffForAirQuality();
    void setAircon2CloudMode();
    virtual void copyStatus(Status& status) const;
    void checkSleepCurveSts(const std::optional<std::string>& macList);

    // ---- Web calls for this unit (blocking).
    static bool successParseXML(const std::optional<std::string>& reply, const std::string& nodeName);
    static std::optional<std::string> changeGroupParseXML(const std::optional<std::string>& reply);
    std::optional<std::string> addToGroup(const std::string& groupName);
    bool removeFromGroup();
    bool changeLocationOfAircon(const std::optional<std::string>& province, const std::optional<std::string>& city);
    bool rename(const std::string& name);

    // ---- Teardown: stops observing, ends the report thread and drops the own socket. The
    // unit is let go for good: whatever still holds it or runs for it (a screen, a queued
    // login, a command or a keep-alive under way) makes no link, sends nothing and tells
    // nothing about its MAC any more, which a unit built after it may hold.
    void stopReceiveMsg();
    bool isLetGo() const { return m_letGo.load(); }

    // ---- Properties.
    bool isOnline() const { return m_isOnline.load(); }
    void setIsOnline(bool v) { m_isOnline.store(v); }
    bool canBeConnect() const { return m_canBeConnect.load(); }
    void setCanBeConnect(bool v) { m_canBeConnect.store(v); }
    bool isSynced() const { return m_isSynced.load(); }
    void setIsSynced(bool v) { m_isSynced.store(v); }
    bool bExecCurve() const { return m_bExecCurve.load(); }
    void setBExecCurve(bool v) { m_bExecCurve.store(v); }
    std::shared_ptr<const Status> AirconStat() const;
    void setAirconStat(std::shared_ptr<const Status> status);
    std::shared_ptr<const AirPurifierStatus> purifierStatus() const;
    void setPurifierStatus(std::shared_ptr<const AirPurifierStatus> status);
    std::string WiFiMac() const;
    void setWiFiMac(const std::string& mac);
    std::optional<std::string> WiFiIP() const;
    void setWiFiIP(const std::optional<std::string>& ip);
    std::string nickname() const;
    void setNickname(const std::string& name);
    std::optional<std::string> GroupID() const;
    void setGroupID(const std::optional<std::string>& id);
    std::optional<std::string> GroupName() const;
    void setGroupName(const std::optional<std::string>& name);
    std::string Type() const;
    void setType(const std::string& type);
    std::string Catalog() const;
    void setCatalog(const std::string& catalog);
    std::string provinceID() const;
    void setProvinceID(const std::string& id);
    std::string cityID() const;
    void setCityID(const std::string& id);
    std::optional<std::string> Kind() const;
    void setKind(const std::optional<std::string>& kind);
    int alarmNum() const { return m_alarmNum.load(); }
    void setAlarmNum(int n) { m_alarmNum.store(n); }
    bool bDisconnect() const { return m_bDisconnect.load(); }
    void setBDisconnect(bool v) { m_bDisconnect.store(v); }
    bool stopReport() const { return m_stopReport.load(); }
    void setStopReport(bool v) { m_stopReport.store(v); }
    bool isLocalMachine() const { return m_isLocalMachine.load(); }
    void setIsLocalMachine(bool v) { m_isLocalMachine.store(v); }
    bool isOnlineOnServer() const { return m_isOnlineOnServer.load(); }
    void setIsOnlineOnServer(bool v) { m_isOnlineOnServer.store(v); }
    bool bSkipHeatCheck() const { return m_bSkipHeatCheck.load(); }
    void setBSkipHeatCheck(bool v) { m_bSkipHeatCheck.store(v); }
    bool waitKeepAliveRes() const { return m_waitKeepAliveRes.load(); }
    bool bModeInited() const { return m_bModeInited.load(); }
    // Whether the report thread runs.
    bool reportThread() const { return m_reportRunning.load(); }
    // The unit's library record.
    _dev_st* pDev() const { return m_dev.get(); }
    // The record's socket value (read atomically).
    int32_t linkFd() const;
    CmdSender* CmdSnder() const { return m_cmdSender.get(); }

protected:
    struct Token {};
    enum class Origin { LanSearch, ServerList };

public:
    Aircon(Token, std::shared_ptr<_dev_st> dev, Origin origin);

protected:
    // Completes a new unit once it is shared: command thread and observers.
    virtual void start();
    template <class T, class... Args>
    static std::shared_ptr<T> makeUnit(Args&&... args)
    {
        auto unit = std::make_shared<T>(Token{}, std::forward<Args>(args)...);
        unit->start();
        return unit;
    }
    // Fills the record and properties as a unit of the server list; false without a user.
    bool takeDeviceInfo(const Device& device);
    void observeNotifications();
    // Posts synchronously on the calling thread with the unit as object.
    void post(const char* name, UserInfo userInfo = {}) const;
    std::weak_ptr<Aircon> weakSelf() { return weak_from_this(); }
    // Guards the record's attributes and alarms.
    std::mutex& recordMutex() const { return m_recordMutex; }

private:
    enum class SendResult { Sent, NotSent, LinkFailed, LinkReplaced };

    // A socket in use by this thread; see leaseSocket.
    struct SocketLease {
        int fd = -1;
        uint64_t generation = 0;
        bool direct = false;
    };
    // Takes a lease on the record's socket (fd below 1: none, nothing to return).
    SocketLease leaseSocket();
    void returnSocket(const SocketLease& lease);
    // Shuts the own socket down and closes it now or when its last lease returns (caller
    // holds m_linkMutex).
    void retireSocketLocked(int fd);

    // Link helpers.
    void reportLoop(std::stop_token stop);
    bool reportPass(const std::stop_token& stop);
    bool pauseReport(const std::stop_token& stop, std::chrono::milliseconds duration);
    void wakeReportThread();
    // One connection attempt to the unit's address; stores the new socket when nobody
    // replaced the link meanwhile. 0 on success.
    int connectOwnLink();
    // Drops the unit's own socket: through the relay link when it exists (it knows the
    // relay socket), else directly.
    void dropOwnSocket();
    void getReport(const SocketLease& lease);
    int relayConnection() const;
    // Commands.
    SendResult sendText(const std::string& text, int32_t sn, int* code);
    // The record's fields a frame is addressed with, copied under m_linkMutex.
    void copyTarget(_dev_st& target) const;
    // Writes the rest of a message sent in part, if any, on the socket of this lease (caller
    // holds m_writeMutex). A rest whose link was replaced meanwhile is dropped: its message was
    // cut off with that socket.
    enum class RestWrite { nothing, written, dropped, failed };
    RestWrite writeUnsentRestLocked(const SocketLease& lease);
    std::string indexList() const;
    void issueQuery(const char* code);
    // The status query a link notice asks for, issued on a worker: on a unit off the LAN the
    // issue pauses its caller, which must not be the main thread. It is for the link of the
    // moment it was asked: a link changed meanwhile asks again, or has nothing to ask.
    void queryStatusFromWorker();
    // Report parsing.
    void parseAlarmReport(int alarmCount, const std::vector<std::string>& codes);
    UserInfo parseStatusReport(int32_t sn, const std::vector<struct _attr_st>& attrs, bool firstSinceLink);
    bool belongsToCurrentGroup() const;
    bool isFocusedUnit() const;

    std::shared_ptr<_dev_st> m_dev;
    const Origin m_origin;
    std::unique_ptr<CmdSender> m_cmdSender;

    std::atomic<bool> m_isOnline{false};
    std::atomic<bool> m_canBeConnect{false};
    std::atomic<bool> m_isSynced{false};
    std::atomic<bool> m_bExecCurve{false};
    std::atomic<int> m_alarmNum{0};
    std::atomic<bool> m_waitKeepAliveRes{false};
    std::atomic<bool> m_bModeInited{false};
    std::atomic<bool> m_bDisconnect{false};
    std::atomic<bool> m_stopReport{false};
    std::atomic<bool> m_letGo{false};  // set once, by stopReceiveMsg
    std::atomic<bool> m_isLocalMachine{false};
    std::atomic<bool> m_isOnlineOnServer{false};
    std::atomic<bool> m_bSkipHeatCheck{false};

    mutable std::mutex m_propertyMutex;
    std::shared_ptr<const Status> m_status;
    std::shared_ptr<const AirPurifierStatus> m_purifierStatus;
    std::string m_mac;
    std::optional<std::string> m_ip;
    std::string m_nickname;
    std::optional<std::string> m_groupId;
    std::optional<std::string> m_groupName;
    std::string m_type;
    std::string m_catalog;
    std::string m_provinceId;
    std::string m_cityId;
    std::optional<std::string> m_kind;

    std::mutex m_sendMutex;
    mutable std::mutex m_linkMutex;
    mutable std::mutex m_recordMutex;
    uint64_t m_linkGeneration = 0;  // bumped under m_linkMutex whenever the socket is replaced
    int m_socketLeases = 0;          // threads using the own socket (guarded by m_linkMutex)
    std::vector<int> m_retiredFds;   // shut down, closed when the last lease returns (same)
    std::mutex m_writeMutex;
    // The rest of a message the issuing thread could send only in part on the own socket of
    // link generation m_unsentRestGeneration: the next writer puts it out before anything
    // else (guarded by m_writeMutex).
    std::vector<uint8_t> m_unsentRest;
    uint64_t m_unsentRestGeneration = 0;
    std::string m_unsentRestText;
    RestWrite m_lastRestWrite = RestWrite::nothing;  // how the last rest ended (same guard)

    std::mutex m_threadMutex;  // starting and ending the report thread
    std::jthread m_reportThread;
    std::atomic<bool> m_reportRunning{false};
    // eventfd that interrupts the report thread's wait; made for a unit's own link only, as a
    // home of many units on the relay must not spend a descriptor on each.
    std::atomic<int> m_wakeFd{-1};
    std::mutex m_pauseMutex;
    std::condition_variable_any m_pauseWake;
};
