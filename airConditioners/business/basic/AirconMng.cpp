/*
 * Keeps the air conditioner units in groups, remembers which group and unit have the focus, and
 * answers status questions from that unit. Two parallel lists carry this: m_groups describes the
 * groups and m_airconArr holds their units, matched by index and guarded, together with the
 * current index and ID, by m_groupMutex. SwitchAirconGroupTo and setFocusedItemWith move the focus
 * and can then start a status query; the status getters read through getSelectedDevice and
 * focusedStatus. Discovery records and background jobs have mutexes of their own, while the cloud
 * and sleep MAC lists live at file level, outside any one manager. clearData empties a session,
 * and the destructor runs it after the background jobs and threads have ended.
 */
#include "AirconMng.h"
#include "AirconMngDetail.h"

#include "Aircon.h"
#include "CommandText.h"
#include "ManagerWebExchange.h"
#include "TransmitDevice.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/UnitManagerLink.h"
#include "network/User.h"
#include "network/Weather.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/WireBytes.h"
#include "storage/Device.h"
#include "storage/StorageContext.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/Util.h"

#include <cstring>

namespace {

// The account code's view of the manager: whichever manager the app runs now.
class RunningManagerLink final : public UnitManagerLink {
public:
    // The manager is looked up afresh on each call and not stored, so the link follows a change of
    // manager and reports none when the app has none.
    bool hasManager() const override { return AppState::shared().pAirconMng() != nullptr; }
    std::optional<std::string> localMac() const override
    {
        AirconMng* manager = AppState::shared().pAirconMng();
        return manager ? manager->localMac() : std::nullopt;
    }
    void clearUnits() override
    {
        if (AirconMng* manager = AppState::shared().pAirconMng())
            manager->clearData();
    }
};

RunningManagerLink& runningManagerLink()
{
    // A function-local static is built on first use and lasts until the program ends, so the
    // installed pointer does not depend on the life of a manager.
    static RunningManagerLink link;
    return link;
}

// Atomic, so it can be polled without taking g_cloudMacMutex.
std::atomic<bool> g_finishedInit{false};
// MACs of the units in cloud mode as the server listed them; none before its first answer.
std::mutex g_cloudMacMutex;
std::optional<std::string> g_cloudMacList;
// Shares g_cloudMacMutex with the cloud list. No value means no list has been set since the start
// or the last clearData, which differs from an empty list.
std::optional<std::string> g_sleepMacList;

constexpr const char* kFatal = "\n!!! fatal error !!!!!!!\n";
constexpr const char* kOffline = "\n\n!!!!! aircon not online, can't get status!!!\n\n";

}  // namespace


// Returns a copy made under the lock, so the caller can search it while another thread replaces
// the list.
std::optional<std::string> airconmng_detail::sleepMacList()
{
    std::lock_guard lock(g_cloudMacMutex);
    return g_sleepMacList;
}

void airconmng_detail::setSleepMacList(std::optional<std::string> list)
{
    std::lock_guard lock(g_cloudMacMutex);
    g_sleepMacList = std::move(list);
}

std::optional<std::string> airconmng_detail::cloudMacList()
{
    std::lock_guard lock(g_cloudMacMutex);
    return g_cloudMacList;
}

void airconmng_detail::setCloudMacList(std::optional<std::string> list)
{
    std::lock_guard lock(g_cloudMacMutex);
    g_cloudMacList = std::move(list);
}

void airconmng_detail::setFinishedInit(bool finished)
{
    g_finishedInit.store(finished);
}

// The callbacks registered here capture this, so the destructor has to withdraw them before the
// members go away.
AirconMng::AirconMng()
    : m_localMac(Util::getLocalMACAddress()), m_exchange(std::make_shared<ManagerWebExchange>())
{
    UnitManagerLink::install(&runningManagerLink());
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(kQueryStatus, this, [this](const Notification&) { QueryStatus(); });
    center.addObserver(AppState::kEnterForeground, this, [this](const Notification&) { RecheckDevOnlineStsOnServer(); });
    // airconArr() hands over a snapshot, so the MACs are read without holding the group lock. The
    // result is flat: two groups of 2 and 3 units give 5 entries in group order.
    StorageContext::setUnitMacsProvider([this] {
        std::vector<std::string> macs;
        for (const auto& group : airconArr())
            for (const auto& unit : group)
                macs.push_back(unit->WiFiMac());
        return macs;
    });
}

// The order matters. Queued jobs use this object, so they are waited for first; then the callbacks
// are withdrawn and the threads stopped. The units are released last, when the joined threads can
// no longer touch them.
AirconMng::~AirconMng()
{
    {
        std::unique_lock lock(m_backgroundMutex);
        m_backgroundDone.wait(lock, [this] { return m_backgroundCount == 0; });
    }
    NotificationCenter::defaultCenter().removeObserversOf(this);
    StorageContext::setUnitMacsProvider(nullptr);
    {
        std::lock_guard lock(m_threadMutex);
        // The stop is requested before the wake-up, so the monitor thread finds the request
        // already set when it wakes and does not have to wait out its pause.
        m_monitorThread.request_stop();
        m_monitorWake.notify_all();
    }
    {
        std::lock_guard lock(m_threadMutex);
        // A thread that was never started is not joinable, and joining it would throw, hence the
        // test before each join.
        if (m_monitorThread.joinable())
            m_monitorThread.join();
        if (m_searchThread.joinable())
            m_searchThread.join();
        if (m_recheckThread.joinable())
            m_recheckThread.join();
    }
    clearData();
    replaceDiscoveryList({});
}

void AirconMng::stopUnits(const std::vector<UnitArray>& groups)
{
    // Outside the group lock: stopping closes sockets.
    for (const auto& group : groups)
        for (const auto& unit : group) {
            unit->setStopReport(true);
            unit->stopReceiveMsg();
        }
}

// Returns the manager to its state before login: no units, no groups, no focus, no server lists.
// It works in three steps: copy the units under the lock, stop them without it, then empty the
// lists under the lock again.
void AirconMng::clearData()
{
    Log::info("%s start.", __func__);
    std::vector<UnitArray> units;
    {
        std::lock_guard lock(m_groupMutex);
        units = m_airconArr;
    }
    stopUnits(units);
    m_exchange->abandon();
    {
        std::lock_guard lock(m_groupMutex);
        m_airconArr.clear();
        m_groups.clear();
        m_rmtDev.clear();
        // ID and index are reset together with the lists. An index left over from the old groups
        // would point past the end or at a wrong group after the next load.
        m_currentGroupID.reset();
        m_currentGroupIndex = -1;
    }
    // Drops the copy outside the group lock, so a unit whose last reference this was is destroyed
    // without holding up other threads.
    units.clear();
    auto& state = AppState::shared();
    // The re-synchronisation runs again every minute while the list cannot be read: the
    // failure was told at the first; a new session is told afresh. A re-synchronisation may
    // empty the manager more than once before the list is read again (the account's code, then
    // the menu's): the spell goes on until that read.
    if (state.mRunsts() == AppState::Resynchronising)
        m_resynchronisationEmptied.store(true);
    else if (!m_resynchronisationEmptied.load())
        m_unreadableListTold.store(false);
    // The run state was tested above before this reset. Setting Idle first would hide that the
    // emptying belongs to a re-synchronisation.
    if (state.mRunsts() != AppState::Idle)
        state.setMRunsts(AppState::Idle);
    TransmitDevice::CloseTransmitConnection();
    // Without a cloud list reflectAircon leaves units as they are, so the old session's list
    // cannot put the next session's units in cloud mode.
    airconmng_detail::setCloudMacList(std::nullopt);
    airconmng_detail::setSleepMacList(std::nullopt);
    g_finishedInit.store(false);
    m_pushMessagesFetched.store(false);
    m_boundListUnreadable.store(false);
    Log::info("%s end.", __func__);
}

std::optional<std::string> AirconMng::getCurrentGroupID() const
{
    std::lock_guard lock(m_groupMutex);
    return m_currentGroupID;
}

int AirconMng::currentGroupIndex() const
{
    std::lock_guard lock(m_groupMutex);
    return m_currentGroupIndex;
}

// Keeps index and ID in step. An index outside the groups clears both: with 3 groups, 3 or -5
// gives index -1 and no ID, while 2 stores the third group's ID.
void AirconMng::setCurrentGroupIndex(int index)
{
    std::lock_guard lock(m_groupMutex);
    const bool valid = index >= 0 && index < static_cast<int>(m_groups.size());
    m_currentGroupIndex = valid ? index : -1;
    m_currentGroupID = valid ? std::optional<std::string>(m_groups[static_cast<size_t>(index)].groupID()) : std::nullopt;
}

// Goes from the current group to that group's own focus index, and returns null if either is out
// of range. The returned pointer shares ownership, so the unit stays alive for the caller even if
// the lists are emptied meanwhile.
std::shared_ptr<Aircon> AirconMng::getSelectedDevice() const
{
    std::lock_guard lock(m_groupMutex);
    if (m_currentGroupIndex < 0 || m_currentGroupIndex >= static_cast<int>(m_airconArr.size())) {
        Log::info("maybe currentGroupID or airconArr incorrect");
        return nullptr;
    }
    const auto& group = m_airconArr[static_cast<size_t>(m_currentGroupIndex)];
    // Uses the same index in both lists, so code that adds or removes a group must change m_groups
    // and m_airconArr together under one lock.
    const int focus = m_groups[static_cast<size_t>(m_currentGroupIndex)].nSelected();
    if (focus < 0 || focus >= static_cast<int>(group.size())) {
        Log::info("!! Err !! focusID[%d] arr count[%d]", focus, static_cast<int>(group.size()));
        return nullptr;
    }
    return group[static_cast<size_t>(focus)];
}

// The first group with the name wins, unlike the search by ID below. The result is -1 if there is
// none.
int AirconMng::getGroupIndexByGroupName(const std::string& name) const
{
    std::lock_guard lock(m_groupMutex);
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].groupName() == name)
            return static_cast<int>(i);
    return -1;
}

int AirconMng::getIndexOfGroupID(const std::string& id) const
{
    std::lock_guard lock(m_groupMutex);
    // The loop does not stop at a match, so the last one wins: IDs A, B, A searched for A give 2.
    int found = -1;
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].groupID() == id)
            found = static_cast<int>(i);
    return found;
}

std::vector<GroupInfo> AirconMng::AirconGroups() const
{
    std::lock_guard lock(m_groupMutex);
    return m_groups;
}

// Copies the lists but not the units. Later additions do not show in the copy, while the units
// themselves are shared with the manager.
std::vector<AirconMng::UnitArray> AirconMng::airconArr() const
{
    std::lock_guard lock(m_groupMutex);
    return m_airconArr;
}

std::vector<Device> AirconMng::rmtDev() const
{
    std::lock_guard lock(m_groupMutex);
    return m_rmtDev;
}

std::optional<AirconMng::UnitArray> AirconMng::getAirconByIndex(int index) const
{
    std::lock_guard lock(m_groupMutex);
    if (index < 0 || index >= static_cast<int>(m_airconArr.size())) {
        Log::info("index overflow the count ");
        return std::nullopt;
    }
    return m_airconArr[static_cast<size_t>(index)];
}

bool AirconMng::isExistInList(const char* mac) const
{
    // A null address counts as present, so a caller that adds a unit only when this returns false
    // adds nothing for it.
    if (!mac) {
        Log::info("I can't check null mac address");
        return true;
    }
    std::lock_guard lock(m_groupMutex);
    for (const auto& group : m_airconArr)
        for (const auto& unit : group) {
            const std::string own = unit->WiFiMac();
            // Compares as many characters as the unit's own MAC has, so text that follows the
            // address in the argument is ignored. The case of the letters counts.
            if (std::strncmp(own.c_str(), mac, own.size()) == 0)
                return true;
        }
    return false;
}

bool AirconMng::isExist(const std::vector<Device>& devices, const std::string& mac)
{
    for (const auto& device : devices)
        if (device.mac() == mac)
            return true;
    return false;
}

// The first record with this MAC wins, and null means not found. The record is shared with the
// list and remains valid after the list is replaced.
AirconMng::Record AirconMng::SearchDevFromLocal(const std::string& mac) const
{
    std::lock_guard lock(m_searchMutex);
    for (const auto& record : m_devList)
        if (unitproto::fieldText(record->mac) == mac)
            return record;
    return nullptr;
}

int AirconMng::getIndexOfFocusedItem() const
{
    std::lock_guard lock(m_groupMutex);
    if (m_currentGroupIndex < 0 || m_currentGroupIndex >= static_cast<int>(m_groups.size())) {
        Log::info("%s", kFatal);
        // Without a current group the answer is 0, the same as for a first unit in focus, so the
        // result alone does not show that a group is selected.
        return 0;
    }
    const int focus = m_groups[static_cast<size_t>(m_currentGroupIndex)].nSelected();
    Log::info("[%d] is the focus in group [%d]", focus, m_currentGroupIndex);
    return focus;
}

void AirconMng::setFocusedItemWith(int index, bool needQueryStatus)
{
    {
        std::lock_guard lock(m_groupMutex);
        if (m_currentGroupIndex < 0 || m_currentGroupIndex >= static_cast<int>(m_groups.size())) {
            Log::info("%s", kFatal);
            return;
        }
        const auto count = m_airconArr[static_cast<size_t>(m_currentGroupIndex)].size();
        // The cast lets one comparison reject both ends: -1 turns into a very large unsigned
        // number and so fails the test like an index that is too high.
        if (static_cast<unsigned>(index) >= count) {
            Log::info("%d aircon in current group,you specified %d !!", static_cast<int>(count), index);
            return;
        }
        Log::info("set [%d] as focus in group [%d]", index, m_currentGroupIndex);
        m_groups[static_cast<size_t>(m_currentGroupIndex)].setNSelected(index);
    }
    // The query starts after the lock's block has ended, so other threads can use the groups while
    // it runs.
    if (needQueryStatus) {
        QueryStatus();
        getExtraInfoOfDevices(2);
    }
}

// Adds up the alarm counts of the current group and returns them as decimal text: units with 2, 0
// and 3 alarms give "5". No current group gives "0", and so does an empty one.
std::string AirconMng::getAlarmSummerOfCurrentGroup() const
{
    std::lock_guard lock(m_groupMutex);
    if (m_currentGroupIndex < 0 || m_currentGroupIndex >= static_cast<int>(m_airconArr.size()))
        return "0";
    long long sum = 0;
    for (const auto& unit : m_airconArr[static_cast<size_t>(m_currentGroupIndex)])
        sum += unit->alarmNum();
    return std::to_string(sum);
}

// Moves a unit into a group, creating the group if needed. A missing or empty ID selects the
// default group, and the given name is then ignored. The unit's old membership is removed first,
// so adding it again to its own group moves it to the end instead of listing it twice.
void AirconMng::addAircon2GroupArr(const std::shared_ptr<Aircon>& unit, const std::optional<std::string>& groupId,
                                   const std::string& groupName)
{
    if (!unit)
        return;
    std::lock_guard lock(m_groupMutex);
    const bool named = groupId && !groupId->empty();
    // getIndexOfGroupID locks m_groupMutex again on the same thread, so that mutex has to be
    // recursive; a plain one would deadlock here.
    int target = named ? getIndexOfGroupID(*groupId) : getIndexOfGroupID(Aircon::kDefaultGroupId);
    if (target < 0) {
        // A group the built groups lack (device table and bound list disagree): make it.
        m_airconArr.emplace_back();
        m_groups.emplace_back(named ? *groupId : Aircon::kDefaultGroupId,
                              named ? groupName : Aircon::kDefaultGroupName);
        target = static_cast<int>(m_groups.size()) - 1;
    }
    // The unit still carries its old group ID here, which is how its former place is found; the
    // new ID must therefore be written after this step. Removing a member changes no group's
    // position, so target stays valid.
    if (const auto previous = unit->GroupID(); previous && !previous->empty()) {
        if (const int from = getIndexOfGroupID(*previous); from >= 0) {
            auto& members = m_airconArr[static_cast<size_t>(from)];
            const std::string mac = unit->WiFiMac();
            // Matches by MAC without regard to case, not by pointer, so an earlier object for the
            // same device is replaced too. The loop ends right after the erase because the
            // iterator is no longer valid.
            for (auto it = members.begin(); it != members.end(); ++it)
                if (commandtext::equalsIgnoringCase((*it)->WiFiMac(), mac)) {
                    members.erase(it);
                    break;
                }
        }
    }
    unit->setGroupName(named ? groupName : std::string(Aircon::kDefaultGroupName));
    unit->setGroupID(named ? *groupId : std::string(Aircon::kDefaultGroupId));
    m_airconArr[static_cast<size_t>(target)].push_back(unit);
    Log::info("rrrrrr     %d groups", static_cast<int>(m_airconArr.size()));
}

// Returns false and changes nothing for an index out of range. True means that the group was
// switched, not that fresh status has arrived: on the main thread the refresh is still to run in
// the background.
bool AirconMng::SwitchAirconGroupTo(int index)
{
    std::unique_lock lock(m_groupMutex);
    if (index < 0 || index >= static_cast<int>(m_airconArr.size())) {
        Log::info("can't switch group.%d overflow group count of %d ", index, static_cast<int>(m_airconArr.size()));
        return false;
    }
    m_currentGroupID.reset();
    for (const auto& group : m_groups)
        Log::info("%s:%s", group.groupID().c_str(), group.groupName().c_str());
    // Keep the kind of unit in focus: an earlier unit of the old focused unit's kind takes the
    // new group's focus when its focused unit is of another kind.
    if (const auto old = getSelectedDevice()) {
        auto& target = m_groups[static_cast<size_t>(index)];
        const auto& units = m_airconArr[static_cast<size_t>(index)];
        const int focus = target.nSelected();
        const int kind = old->getDeviceType();
        if (focus >= 0 && focus < static_cast<int>(units.size()) && units[static_cast<size_t>(focus)]->getDeviceType() != kind) {
            // For example, with kinds 5, 7, 5, 9 in the new group, focus 3 and an old unit of kind
            // 7, the search finds index 1 and the focus moves there. If no earlier unit matches,
            // the focus stays at 3.
            for (int i = 0; i < focus; ++i)
                if (units[static_cast<size_t>(i)]->getDeviceType() == kind) {
                    target.setNSelected(i);
                    break;
                }
        }
    }
    m_currentGroupID = m_groups[static_cast<size_t>(index)].groupID();
    // Set after the choice of focus, because getSelectedDevice above needs the old index to find
    // the unit that was in focus before the switch.
    m_currentGroupIndex = index;
    // Released before the refresh, since a blocking server request under this lock would stall
    // each reader of the groups, the main thread included.
    lock.unlock();
    // The refresh asks the server and blocks; the screens switch on the main thread.
    if (MainQueue::isMainThread())
        runInBackground([this] { refreshAfterSwitch(); });
    else
        refreshAfterSwitch();
    return true;
}

void AirconMng::refreshAfterSwitch()
{
    const auto focused = getSelectedDevice();
    // Virtual units are left out of the extra information request, but the status query below runs
    // in either case, even with no unit in focus.
    if (focused && !focused->isVirtualDevice())
        getExtraInfoOfDevices(2);
    QueryStatus();
}

void AirconMng::runInBackground(std::function<void()> work)
{
    {
        std::lock_guard lock(m_backgroundMutex);
        // Counted before the job is queued. If the job counted itself, the destructor could see
        // zero while it still waits in the queue and destroy the manager under it.
        ++m_backgroundCount;
    }
    GlobalQueue::async([this, work = std::move(work)] {
        // The count goes down after the work returns, so work must not let an exception escape;
        // the destructor's wait depends on that count reaching zero.
        work();
        std::lock_guard lock(m_backgroundMutex);
        if (--m_backgroundCount == 0)
            m_backgroundDone.notify_all();
    });
}

void AirconMng::NotifyUpdateStatus()
{
    // Does not query directly: the observer registered in the constructor receives this and calls
    // QueryStatus, and other observers of the same name can react as well.
    NotificationCenter::defaultCenter().post(kQueryStatus, this);
}

bool AirconMng::hasUnits() const
{
    std::lock_guard lock(m_groupMutex);
    for (const auto& group : m_airconArr)
        if (!group.empty())
            return true;
    return false;
}

// Common path of the status getters: the fallback is returned when no unit is in focus or the unit
// is offline, otherwise the getter's value. The getter runs without the group lock, and the local
// pointer keeps the unit alive meanwhile.
template <class Getter>
int AirconMng::focusedStatus(Getter getter, int fallback, const char* offlineLog) const
{
    const auto unit = getSelectedDevice();
    if (!unit || !unit->isOnline()) {
        Log::info("%s", offlineLog);
        return fallback;
    }
    return getter(*unit);
}

// The fallback is 2 here and 6 for the wind speed, while the other getters use 0. Callers that
// test for "no status" must compare with the value of the getter they use.
int AirconMng::getPowerSts() const { return focusedStatus([](const Aircon& u) { return u.getPowerSts(); }, 2, kOffline); }
int AirconMng::getSTemp() const { return focusedStatus([](const Aircon& u) { return u.getSTemp(); }, 0, kOffline); }
int AirconMng::getTemp() const { return focusedStatus([](const Aircon& u) { return u.getTemp(); }, 0, kOffline); }
int AirconMng::getWindSpeed() const { return focusedStatus([](const Aircon& u) { return u.getWindSpeed(); }, 6, kOffline); }
int AirconMng::getRunMode() const { return focusedStatus([](const Aircon& u) { return u.getRunMode(); }, 0, kOffline); }
int AirconMng::getSolidBlow() const { return focusedStatus([](const Aircon& u) { return u.getWindSlidMode(); }, 0, kOffline); }
int AirconMng::getDelJiaquan() const { return focusedStatus([](const Aircon& u) { return u.getDelJiaquan(); }, 0, kOffline); }
int AirconMng::getHealthStatus() const { return focusedStatus([](const Aircon& u) { return u.getHealth(); }, 0, kOffline); }
int AirconMng::getNewWindStatus() const { return focusedStatus([](const Aircon& u) { return u.getNewWindStat(); }, 0, kOffline); }
int AirconMng::getElecHotStatus() const { return focusedStatus([](const Aircon& u) { return u.getElcHotStat(); }, 0, kOffline); }
int AirconMng::getElecLockStatus() const { return focusedStatus([](const Aircon& u) { return u.getLockStatus(); }, 0, kOffline); }
int AirconMng::getAutoCleanStatus() const { return focusedStatus([](const Aircon& u) { return u.getAutoCleanSts(); }, 0, kOffline); }
int AirconMng::getWetAdditionSts() const { return focusedStatus([](const Aircon& u) { return u.getWetAdditionStat(); }, 0, kOffline); }
int AirconMng::getRealActStats() const { return focusedStatus([](const Aircon& u) { return u.getRealActStatus(); }, 0, kOffline); }

int AirconMng::getAirQuality() const
{
    return focusedStatus([](const Aircon& u) { return u.isVirtualDevice() ? 0 : u.getAirStat(); }, 0,
                         "\n\n!!!!! aircon not online, can't get AirQuality status!!!\n\n");
}

int AirconMng::getHumidity() const
{
    // A virtual unit reports a fixed 50 while it is online. Offline it gives 0 like a real one,
    // because focusedStatus tests that before calling this getter.
    return focusedStatus([](const Aircon& u) { return u.isVirtualDevice() ? 50 : u.getWet(); }, 0,
                         "\n\n!!!!! aircon not online, can't get humidity status!!!\n\n");
}

int AirconMng::getPMIndex() const
{
    return focusedStatus([](const Aircon& u) { return u.isVirtualDevice() ? 50 : u.getPmIndex(); }, 0,
                         "\n\n!!!!! aircon not online, can't get PMIndex status!!!\n\n");
}

bool AirconMng::didSync() const
{
    const auto unit = getSelectedDevice();
    return unit && unit->didSync();
}

// ---- Reply bookkeeping.

bool AirconMng::isWaitingForResponseOf(const std::string& mac, long long sn) const
{
    std::shared_ptr<Aircon> focused;
    {
        std::lock_guard lock(m_groupMutex);
        if (m_airconArr.empty())
            return false;
        focused = getSelectedDevice();
    }
    if (!focused)
        return false;
    // A virtual unit in focus accepts a reply for any MAC and serial number, so this test has to
    // come before the comparison.
    if (focused->isVirtualDevice())
        return true;
    // Replies for units outside the focus are refused, even if those units wait for one. The
    // serial number is cut to 32 bits: 4294967301 is compared as 5.
    return commandtext::equalsIgnoringCase(focused->WiFiMac(), mac) && focused->isWaitingFor(static_cast<int32_t>(sn));
}

bool AirconMng::isWaitingForResponseOf(const std::string& mac, const std::string& sn) const
{
    long long value = 0;
    try {
        // Reads the leading number, so "12ab" gives 12. Text without a number, or one too large
        // for long long, throws and is then looked up as serial number 0.
        value = std::stoll(sn);
    } catch (const std::exception&) {
        value = 0;
    }
    return isWaitingForResponseOf(mac, value);
}

bool AirconMng::canOperServer()
{
    const auto user = User::getLoginUser();
    return user && !user->session().empty();
}

// An empty session is reported as no value, so a caller that gets a value has a non-empty session.
std::optional<std::string> AirconMng::currentSession() const
{
    const auto user = User::getLoginUser();
    if (!user || user->session().empty())
        return std::nullopt;
    return user->session();
}

bool AirconMng::isFinishedInit()
{
    return g_finishedInit.load();
}

// Switches a unit to cloud mode if its MAC occurs in the server's list, and never switches one
// back. Before the first list arrives nothing can be decided and the unit is left alone.
void AirconMng::reflectAircon(Aircon* unit)
{
    const auto list = airconmng_detail::cloudMacList();
    if (!list || !unit) {
        Log::info("didn't get cloud info from server,can't set [%s]", unit ? unit->WiFiMac().c_str() : "");
        return;
    }
    Log::info("reflectAircon: %s--->%s", list->c_str(), unit->WiFiMac().c_str());
    // A plain text search in the whole list, so separators do not matter but the MAC must be
    // written in the same case as there.
    if (list->find(unit->WiFiMac()) != std::string::npos)
        unit->setAircon2CloudMode();
}

// Blocks until the server answers, so it does not belong on the main thread. Without a current
// group it returns false and sends nothing.
bool AirconMng::cancelCloudMode()
{
    const auto group = getCurrentGroupID();
    if (!group)
        return false;
    FieldMap fields;
    fields.set("classid", *group);
    // Without a login the field is still sent, as an empty text.
    fields.set("session", currentSession().value_or(""));
    const std::string address = operationAddress("air/auto_cancel/");
    const auto reply =
        HttpClass::RequestWithAddrAndGetResponse(address, PacketBuilder::getSOAPRequestPack("air_auto_cancel", fields, address));
    // True means that some reply came back; its content is not examined.
    return reply && !reply->empty();
}

void AirconMng::cancelCloudOnBackground()
{
    // The group is read when the job runs, not when it is queued, and the result is dropped.
    runInBackground([this] { cancelCloudMode(); });
}

void AirconMng::AppendDeviceInfo(std::shared_ptr<_dev_st> record)
{
    Log::info("append [%p]", static_cast<void*>(record.get()));
    // A null record is logged but not stored, so SearchDevFromLocal can read each appended record
    // without testing for null.
    if (!record)
        return;
    std::lock_guard lock(m_searchMutex);
    m_devList.push_back(std::move(record));
}

std::size_t AirconMng::discoveryCount() const
{
    std::lock_guard lock(m_searchMutex);
    return m_devList.size();
}

void AirconMng::replaceDiscoveryList(std::vector<Record> records)
{
    // Records that live units still share stay alive until those units are gone.
    std::vector<Record> old;
    {
        std::lock_guard lock(m_searchMutex);
        // The old records move into a variable declared outside the lock's block, so those no
        // longer used are freed after the mutex is released.
        old.swap(m_devList);
        m_devList = std::move(records);
    }
}

std::map<std::string, std::string> AirconMng::aroundTempDict() const
{
    std::lock_guard lock(m_groupMutex);
    return m_aroundTempDict;
}

// Adds or overwrites the entry for this MAC. clearData does not touch this map, so its entries
// outlast a change of session.
void AirconMng::setAroundTemp(const std::string& mac, const std::string& temp)
{
    std::lock_guard lock(m_groupMutex);
    m_aroundTempDict[mac] = temp;
}

void AirconMng::setCurveAssignmentsProvider(CurveAssignments provider)
{
    // The provider has its own mutex, so replacing it does not wait for work on the groups.
    std::lock_guard lock(m_providerMutex);
    m_curveAssignments = std::move(provider);
}
