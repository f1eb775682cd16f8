#pragma once

#include "GroupInfo.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

class Aircon;
class Instructor;
class airconCtrlThreadInformation;
class Device;
class ManagerWebExchange;
class Weather;
class XmlDocument;
struct _dev_st;

// The one manager of the logged-in user's units, created by the shell at launch and kept for
// the life of the process (AppState::pAirconMng). It starts no thread and calls no server
// until a user logs in; then it holds the units sorted into groups, the current group and
// each group's focused unit, the discovery list (each unit it found links on a copy of its
// record), the bound list, the LAN search and the monitor thread.
//
// Locks, outermost first: m_searchMutex (mutex_x: the discovery list and the search state,
// held by the search thread for its whole run), m_groupMutex (group_mutex: groups, units,
// focus, bound list; never held while waiting, sleeping, doing I/O, posting or commanding
// units). The web exchange's own mutex is never held together with another lock.
class AirconMng {
public:
    using UnitArray = std::vector<std::shared_ptr<Aircon>>;
    using Record = std::shared_ptr<_dev_st>;

    // Posted on the main queue when the start-up's groups and units are ready.
    static constexpr const char* kInitFinished = "InitFinished";
    // The monitor's LAN search saw units: the payload maps each MAC to its address.
    static constexpr const char* kMonitorDevice = "MonitorDevice";
    static constexpr const char* kQueryStatus = "QUERYSTATUS";
    // The running sleep curve was cancelled for a command: kUnexecCurveKey is "1" when the
    // service accepted the cancel, "0" when the curve still runs.
    static constexpr const char* kCancelCurve = "CancelCurve";
    static constexpr const char* kUnexecCurveKey = "UnexecCurve";
    static constexpr const char* kDemoUser = "NorvoVirtual";
    static constexpr int kMaxUnits = 16;

    AirconMng();
    ~AirconMng();
    AirconMng(const AirconMng&) = delete;
    AirconMng& operator=(const AirconMng&) = delete;

    // Empties the manager (logout, expired session, re-login). Keeps the monitor thread, a
    // running search, the discovery list and the flags the login screen owns. An emptying for
    // a re-synchronisation (run state Resynchronising) also keeps the spell of unreadable unit
    // lists going, so that one told is not told again at every rebuild.
    void clearData();

    // This machine's Wi-Fi MAC text, taken once at creation; sent with every login.
    std::optional<std::string> localMac() const { return m_localMac; }

    // ---- Groups and focus. Every access is under the recursive group lock.
    std::optional<std::string> getCurrentGroupID() const;
    int currentGroupIndex() const;
    // Makes the group current without the switch's focus carry-over and refresh; the group id
    // follows the index (none when out of range).
    void setCurrentGroupIndex(int index);
    // The focused unit of the current group, or nothing.
    std::shared_ptr<Aircon> getSelectedDevice() const;
    // Index of the first group of that name, -1 when none.
    int getGroupIndexByGroupName(const std::string& name) const;
    // Index of the last group of that id, -1 when none.
    int getIndexOfGroupID(const std::string& id) const;
    // Copies taken under the group lock.
    std::vector<GroupInfo> AirconGroups() const;
    std::vector<UnitArray> airconArr() const;
    std::vector<Device> rmtDev() const;
    // The unit array of a group index, or nothing.
    std::optional<UnitArray> getAirconByIndex(int index) const;
    // Whether some placed unit's MAC begins the given text; YES for a null text.
    bool isExistInList(const char* mac) const;
    static bool isExist(const std::vector<Device>& devices, const std::string& mac);
    // The first record of the discovery list with exactly that MAC.
    Record SearchDevFromLocal(const std::string& mac) const;
    int getIndexOfFocusedItem() const;
    void setFocusedItemWith(int index, bool needQueryStatus);
    std::string getAlarmSummerOfCurrentGroup() const;
    // Places the unit into the group of that id (the default group for none or empty),
    // taking it out of its previous group. A non-empty id that names no group makes that
    // group at the end.
    void addAircon2GroupArr(const std::shared_ptr<Aircon>& unit, const std::optional<std::string>& groupId,
                            const std::string& groupName);
    // Makes the group at that index current; false for an index out of range. When the
    // group's focused unit is of another kind than the old focused unit, the first unit of
    // the old kind before the focus takes the focus.
    bool SwitchAirconGroupTo(int index);
    // The current group's name; nothing without a valid current group.
    std::optional<std::string> getCurrentGroupName() const;
    std::vector<std::string> getAllGroupNames() const;
    // Whether some group has exactly that name.
    bool isExistGroupOfNamed(const std::string& name) const;
    // The focused unit when it is a purifier.
    bool isSeletedAirPurifier() const;
    std::shared_ptr<Aircon> seletedAirPurifier() const;
    // Index of the unit with that MAC (any letter case) in the current group, -1 when none.
    int getDevIndexInCurrentGroup(const std::string& mac) const;
    // Whether that MAC (any letter case) is the focused unit, or the first online unit, of the
    // group with that id. An empty id or "(null)" names no group.
    bool isSelectedDevice(const std::string& mac, const std::string& groupId) const;
    bool isFirstOnlineDevice(const std::string& mac, const std::string& groupId) const;
    // The first online unit of the group at that index, or nothing.
    std::shared_ptr<Aircon> getFirstDeviceWhichOnLine(int groupIndex) const;
    // Units of one kind over all groups, in group and unit order: 0 air conditioners,
    // 1 purifiers, 2 desktop units; any other kind gives none.
    UnitArray devicesWithType(int kind) const;
    void NotifyUpdateStatus();
    // Whether any group holds a unit.
    bool hasUnits() const;

    // ---- Status of the focused unit (defaults when there is none or it is offline).
    int getPowerSts() const;
    int getSTemp() const;
    int getTemp() const;
    int getWindSpeed() const;
    int getRunMode() const;
    int getSolidBlow() const;
    int getDelJiaquan() const;
    int getHealthStatus() const;
    int getNewWindStatus() const;
    int getElecHotStatus() const;
    int getElecLockStatus() const;
    int getAutoCleanStatus() const;
    int getWetAdditionSts() const;
    int getRealActStats() const;
    int getAirQuality() const;
    int getHumidity() const;
    int getPMIndex() const;
    bool didSync() const;

    // ---- LAN search and monitoring.
    void startLocalSearch();
    bool CheckLocalSearchStat();
    bool isSearching() const { return m_searchRunning.load(); }
    void PauseMonitor(bool pause);
    bool pauseMonitor() const { return m_pauseMonitor.load(); }
    bool monitorRunning() const { return m_monitorRunning.load(); }
    void RecheckDevOnlineStsOnServer();
    void RecheckStsThread();
    bool QueryStatus();
    // The count of records the discovery list holds.
    std::size_t discoveryCount() const;

    // ---- Start-up after login.
    void initData();
    bool syncWithServer();
    std::optional<std::vector<Device>> getDeviceListOfBinded();
    static std::optional<std::vector<Device>> ParseAirconListXML(const std::optional<std::string>& reply);
    static std::optional<std::vector<Device>> ParseAirconListXML(const XmlDocument& document);
    static std::optional<std::string> parseResult(const std::optional<std::string>& reply, const std::string& nodeName);
    void searchAircon();
    void initForVirtualAircon();
    void searchVirtualAC();
    // Whether the last server list of the account's units could not be read: the units shown
    // are then the device table's, and an account without any there is not known to be empty.
    bool boundListUnreadable() const { return m_boundListUnreadable.load(); }
    bool cancelSearchAir() const { return m_cancelSearchAir.load(); }
    void setCancelSearchAir(bool cancel) { m_cancelSearchAir.store(cancel); }

    // ---- Binding.
    bool BindDev(const Device& device);
    static std::optional<std::string> ParseBindRetXML(const std::optional<std::string>& reply);
    bool DebindDev(const std::string& mac);
    static bool ParseDebindRetXML(const std::optional<std::string>& reply);

    // ---- Extra information and server messages.
    bool getExtraInfoOfDevices(int type);
    bool ParseCloudStatusRetXML(const std::optional<std::string>& reply);
    bool isExecSleepCurve() const;
    bool getPushMsgFromServer();
    static bool ParsePushMsgRetXML(const std::optional<std::string>& reply);
    // The units a sleep-curve request addresses, read under the group lock (same fields as
    // the sleep feature's addressed units).
    struct CurveUnits {
        bool hasGroups = false;
        bool hasCurrentGroup = false;
        std::optional<std::string> focusedMac;
        std::vector<std::string> groupMacs;
    };
    CurveUnits curveUnits() const;
    bool bHaveSelectedCurve() const { return m_bHaveSelectedCurve.load(); }
    void setBHaveSelectedCurve(bool value) { m_bHaveSelectedCurve.store(value); }
    int afterCancelSleepCount() const { return m_afterCancelSleepCount.load(); }
    // The sleep curves' "devmac" lists assigned to the relevant units, or nothing when that
    // cannot be told. Installed by the sleep-curve feature, which lives above this layer.
    using CurveAssignments = std::function<std::optional<std::vector<std::vector<std::string>>>(AirconMng&)>;
    void setCurveAssignmentsProvider(CurveAssignments provider);

    // ---- Reply bookkeeping and the rest.
    bool isWaitingForResponseOf(const std::string& mac, long long sn) const;
    bool isWaitingForResponseOf(const std::string& mac, const std::string& sn) const;
    static bool canOperServer();
    static bool isFinishedInit();
    static void reflectAircon(Aircon* unit);
    bool cancelCloudMode();
    // cancelCloudMode on the global queue, its result dropped.
    void cancelCloudOnBackground();
    // Whether the account's unread messages were fetched since the last emptying.
    bool isNeedGetPushMessage() const { return m_pushMessagesFetched.load(); }
    // Takes a share of a server-only unit's record, so that it lives as long as the list.
    void AppendDeviceInfo(std::shared_ptr<_dev_st> record);
    std::size_t appendedRecordCount() const { return discoveryCount(); }
    std::map<std::string, std::string> aroundTempDict() const;
    void setAroundTemp(const std::string& mac, const std::string& temp);
    ManagerWebExchange& webExchange() { return *m_exchange; }

    // ---- Group changes, made on the server first; true when done.
    bool delCurrentAirconGroup();
    bool editCurrentGroupName(const std::string& name);
    // The group id of a rename reply, the empty text when it carries none, nothing on failure.
    static std::optional<std::string> parseEditGropuName(const std::optional<std::string>& reply);
    // Moves a unit of the current group (by index) into the default group; name is the name
    // the group shall have.
    bool removeAirconFromCurrentGroup(int groupIndex, int unitIndex, const std::string& name);
    bool delAirconFromCurrentGroup(const std::shared_ptr<Aircon>& unit, const std::string& name);
    // Adds the group record (before the default group) or renames it; the caller keeps the
    // unit arrays parallel.
    void updateGroupInfoOf(const std::string& groupId, const std::string& name);
    bool addAircon2Group(const std::shared_ptr<Aircon>& unit, const std::string& name);

    // ---- User commands. Each setter checks the user's right, needs a current group, stops a
    // running sleep curve where the command conflicts with it, and hands one command object to
    // the focused unit (single control) or to every unit of the current group of the focused
    // unit's type (group control). para is the command runner's record (its cancel flag), or
    // nullptr. True: handed to the unit(s); false: nothing sent.
    bool haveOperRightOf(const char* code);
    void NotifyNoStsChangeMsg();
    void cancelSleepCurveThreadStart();
    void cancelSleepCurve();
    bool setPower(int power, const airconCtrlThreadInformation* para);
    bool setRunMode(int mode, const airconCtrlThreadInformation* para);
    bool setSpeed(int speed, const airconCtrlThreadInformation* para);
    bool setTemp(int temp, const airconCtrlThreadInformation* para);
    // Several attributes at once (code -> value text); "UD_ATTEM" is a relative step of the
    // set temperature.
    bool setMultiCommand(const std::vector<std::pair<std::string, std::string>>& commands,
                         const airconCtrlThreadInformation* para);
    // Swings and the on/off functions of the air conditioner (value != 0: on).
    bool setUDSolidWind(int on);
    bool setLRSolidWind(int on);
    bool setNewWind(int on);
    bool setDelJiaquan(int on);
    bool setHealth(int on);
    bool setElecHot(int on);
    bool setElecLock(int on);
    bool setAutoClean(int on);
    bool setRealAct(int on);
    bool setWetAdditionSts(int on);
    // The purifier's lock (function 0) or swing (function 1).
    bool setPurifierFunction(int function, bool on);
    // The purifier's mode (1 to 6) and wind (0 to 4); no rights check.
    bool setPurifierMode(int mode, const airconCtrlThreadInformation* para);
    bool setPurifierWind(int wind, const airconCtrlThreadInformation* para);
    // Puts the focused unit or the group into the cloud's smart mode; the weather of the
    // focused unit's city when the request was made, nothing when refused.
    std::optional<Weather> setCloudMode();
    // Stops the running sleep curves of the addressed units on the server; true when the
    // server accepted. Installed by the sleep-curve feature, which lives above this layer.
    using CurveCancel = std::function<bool(AirconMng&)>;
    void setCurveCancelProvider(CurveCancel provider);

private:
    using SwitchOperation = void (Aircon::*)(int, const std::optional<Instructor>&);
    // An on/off setter: rights check, current group, one command to the focused unit or the
    // group's units of its type (last to first; only online ones when asked).
    bool sendSwitch(const char* code, int on, bool onlineOnly, SwitchOperation operation);
    template <class Getter>
    int focusedStatus(Getter getter, int fallback, const char* offlineLog) const;
    void searchLocalDevice();
    void MonitorDevices(std::stop_token stop);
    bool monitorSleep(const std::stop_token& stop, std::chrono::milliseconds duration);
    void stopUnits(const std::vector<UnitArray>& groups);
    // Replaces the discovery list (under m_searchMutex).
    void replaceDiscoveryList(std::vector<Record> records);
    std::optional<std::string> currentSession() const;
    // Work on the global queue that the destructor waits for, so it never outlives the manager.
    void runInBackground(std::function<void()> work);
    // After a group switch: the units' cloud and sleep state, then the focused unit's status.
    void refreshAfterSwitch();

    const std::optional<std::string> m_localMac;
    std::shared_ptr<ManagerWebExchange> m_exchange;

    mutable std::recursive_mutex m_groupMutex;  // group_mutex
    std::vector<UnitArray> m_airconArr;
    std::vector<GroupInfo> m_groups;
    std::vector<Device> m_rmtDev;
    std::optional<std::string> m_currentGroupID;
    int m_currentGroupIndex = -1;
    std::map<std::string, std::string> m_aroundTempDict;

    mutable std::mutex m_searchMutex;  // mutex_x
    std::condition_variable m_searchCond;
    bool m_searchOver = true;
    std::vector<Record> m_devList;

    std::atomic<bool> m_bHaveSelectedCurve{false};
    std::atomic<bool> m_cancelSearchAir{false};
    std::atomic<bool> m_pauseMonitor{false};
    std::atomic<int> m_afterCancelSleepCount{0};
    std::atomic<bool> m_searchRunning{false};
    // Whether a search runs and whether it was asked for again while running; taken inside
    // m_searchMutex by the search, alone by startLocalSearch(), never across I/O.
    std::mutex m_searchStateMutex;
    bool m_searchAgain = false;
    std::atomic<bool> m_monitorRunning{false};
    std::atomic<bool> m_pushMessagesFetched{false};
    std::atomic<bool> m_boundListUnreadable{false};
    // An unreadable unit list was told and no list has been read since: later failures of the
    // same spell are not told again.
    std::atomic<bool> m_unreadableListTold{false};
    // A re-synchronisation emptied the manager and its list has not been read since.
    std::atomic<bool> m_resynchronisationEmptied{false};

    std::mutex m_threadMutex;  // starting and joining the threads below
    std::jthread m_searchThread;
    std::jthread m_monitorThread;
    std::mutex m_monitorSleepMutex;
    std::condition_variable_any m_monitorWake;
    std::jthread m_recheckThread;

    mutable std::mutex m_providerMutex;
    CurveAssignments m_curveAssignments;
    CurveCancel m_curveCancel;

    std::mutex m_backgroundMutex;
    std::condition_variable m_backgroundDone;
    int m_backgroundCount = 0;
};
