// The unit manager's LAN search, background monitor, foreground online recheck and the
// status refresh of the focused unit.
#include "AirconMng.h"

#include "Aircon.h"
#include "Status.h"
#include "TransmitDevice.h"
#include "CommandText.h"
#include "LinkTimings.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/User.h"
#include "protocol/Discovery.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/WireBytes.h"
#include "storage/Device.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/Settings.h"
#include "util/StringAdditions.h"

#include <algorithm>
#include <system_error>

#include <unistd.h>

namespace {

// Upper limit of discovery passes in one monitor round; the second runs only if the first brought
// no list.
constexpr int kMonitorPasses = 2;
constexpr std::size_t kAddressTextMax = 32;

// Set by RecheckStsThread around its server request and read by RecheckDevOnlineStsOnServer before
// it starts a thread.
std::atomic<bool> g_recheckBusy{false};

// Takes the records out of a discovery list into shared records that close their socket
// (when positive) once neither the list nor a unit holds them, and frees the list.
std::vector<AirconMng::Record> takeRecords(_dev_list_st* list)
{
    std::vector<AirconMng::Record> records;
    if (!list)
        return records;
    _dev_st* dev = list->first;
    for (int32_t i = 0; dev && i < list->count; ++i) {
        // Saved before the link is cut. Each record is then owned singly, so it must not keep a
        // pointer to a neighbour that may be deleted first.
        _dev_st* next = dev->next;
        dev->next = nullptr;
        records.emplace_back(dev, [](_dev_st* record) {
            if (record->fd > 0)
                ::close(record->fd);
            delete record;
        });
        dev = next;
    }
    list->first = dev;  // records past the count stay with the list
    // With first moved on and the count at zero, the taken records are out of the list's reach
    // when it is freed; otherwise they would be released twice.
    list->count = 0;
    free_dev_list(list);
    return records;
}

// Stops at the terminator or after kAddressTextMax characters, so a field that fills its space
// without a terminator is still read within a limit.
std::string boundedText(const char* text)
{
    std::size_t n = 0;
    while (n < kAddressTextMax && text[n] != '\0')
        ++n;
    return std::string(text, n);
}

// One discovery pass on the configured port and broadcast address.
int searchOnce(_dev_list_st** list, std::chrono::milliseconds listen)
{
    const Settings& settings = Settings::shared();
    return search_dev(list, settings.discoveryPort(), settings.discoveryBroadcastAddress().c_str(), listen);
}

// The monitor's discovery pass: never shorter than a second, however short the test scale
// makes it, so that answers from a busy machine still arrive within it.
std::chrono::milliseconds monitorPass()
{
    constexpr std::chrono::milliseconds kShortestPass{1000};
    return std::max(LinkTimings::monitorDiscoveryPass(), kShortestPass);
}

// Value of the type field in the device request: a comma-separated list that is longer for the
// Chinese interface.
std::string deviceTypes()
{
    return StringAdditions::isChineseInterface() ? "00000002,00000033" : "00000002";
}

}  // namespace

// Starts a search thread, or asks the running one to search again. m_threadMutex keeps two callers
// from joining and replacing m_searchThread at the same time.
void AirconMng::startLocalSearch()
{
    std::lock_guard threads(m_threadMutex);
    {
        // A search under way began before this call and may have sent its last broadcast
        // before a unit joined the network (a unit configured meanwhile): it searches once
        // more, and whoever waits for its end waits for that search too.
        std::lock_guard state(m_searchStateMutex);
        if (m_searchRunning.load()) {
            m_searchAgain = true;
            return;
        }
        // Set under the mutex that the search thread holds when it decides to end, so a request is
        // either seen by that thread or starts a new one. The mutex is released before
        // m_searchMutex is taken, because the search thread nests them the other way round.
        m_searchRunning.store(true);
    }
    {
        // A search thread that is just ending still holds this mutex. Waiting for it puts this
        // reset after its m_searchOver = true, so CheckLocalSearchStat waits for the new search.
        std::lock_guard lock(m_searchMutex);
        m_searchOver = false;
    }
    if (m_searchThread.joinable())
        m_searchThread.join();  // the previous search has ended: only its thread object is left
    try {
        m_searchThread = std::jthread([this] { searchLocalDevice(); });
    } catch (const std::system_error& e) {
        // Out of threads: a search that found nothing, so whoever waits for it goes on.
        Log::error("startLocalSearch: no thread for the search (%s)", e.what());
        {
            std::lock_guard state(m_searchStateMutex);
            m_searchRunning.store(false);
            m_searchAgain = false;
        }
        std::lock_guard lock(m_searchMutex);
        m_searchOver = true;
        m_searchCond.notify_all();
    }
}

// Body of the search thread. It holds m_searchMutex for the whole search, repeats included, so
// code that needs that mutex waits until the result is complete.
void AirconMng::searchLocalDevice()
{
    Log::info("searchLocalDevice, lock");
    std::unique_lock lock(m_searchMutex);
    m_searchOver = false;
    for (;;) {
        // Give up the list's hold; records of live units stay with those units.
        m_devList.clear();
        // Each pass has its own listening time, and the first one that returns 0 with a list ends
        // the loop.
        for (int pass = 0; pass < LinkTimings::lanSearchPasses; ++pass) {
            _dev_list_st* list = nullptr;
            const auto listen = LinkTimings::lanSearchPass(pass);
            const int ret = searchOnce(&list, listen);
            Log::info("the %lld ms search local aircon... ret[%d] list[%p]", static_cast<long long>(listen.count()), ret,
                      static_cast<void*>(list));
            if (ret == 0 && list) {
                Log::info("----->>>>>search OK [%d]<<<<<----", list->count);
                m_devList = takeRecords(list);
                break;
            }
            // A failed pass may still have produced a list; it is freed here because the next pass
            // starts with a new pointer.
            if (list)
                free_dev_list(list);
        }
        if (m_devList.empty())
            Log::info("did not find any local aircon ");
        // Held to the end of the loop body, so checking m_searchAgain and clearing m_searchRunning
        // are one step for startLocalSearch.
        std::lock_guard state(m_searchStateMutex);
        if (!m_searchAgain) {
            m_searchRunning.store(false);
            break;
        }
        // However many requests came in during the search, they are met by one more round, which
        // replaces the records found so far.
        m_searchAgain = false;
        Log::info("searchLocalDevice: asked again while searching, searching once more");
    }
    m_searchOver = true;
    m_searchCond.notify_all();
    Log::info("searchLocalDevice, unlock");
}

bool AirconMng::CheckLocalSearchStat()
{
    Log::info("check CheckLocalSearchStat, lock");
    std::unique_lock lock(m_searchMutex);
    // The predicate covers a search that ended before this call as well as spurious wake-ups.
    m_searchCond.wait(lock, [this] { return m_searchOver; });
    Log::info("check CheckLocalSearchStat, unlock");
    return true;
}

// Takes effect at the top of the next monitor round and at the start of a recheck; a round under
// way goes on.
void AirconMng::PauseMonitor(bool pause)
{
    Log::info("set pause monitor [%d]..", pause ? 1 : 0);
    m_pauseMonitor.store(pause);
}

bool AirconMng::monitorSleep(const std::stop_token& stop, std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_monitorSleepMutex);
    // The predicate is always false, so the wait ends by timeout or by a stop request, which wakes
    // it at once. The result is false after a stop, and the monitor loop then leaves.
    m_monitorWake.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

// Each round sends heart checks to the units, pauses, searches the network and posts the addresses
// found. A stop request is tested between these steps, so the thread can end without finishing a
// round.
void AirconMng::MonitorDevices(std::stop_token stop)
{
    for (;;) {
        Log::info("MonitorDevices loop ...");
        if (stop.stop_requested())
            break;
        // A paused monitor and an empty m_rmtDev are treated alike: sleep, then look again.
        bool idle = m_pauseMonitor.load();
        {
            std::lock_guard lock(m_groupMutex);
            idle = idle || m_rmtDev.empty();
        }
        if (idle) {
            Log::info("you have no binded device yet");
            if (!monitorSleep(stop, LinkTimings::monitorIdleSleep()))
                break;
            continue;
        }
        // The units are copied under the lock and checked after it is released, so other threads
        // can use the groups during the heart checks.
        std::vector<std::shared_ptr<Aircon>> units;
        {
            std::lock_guard lock(m_groupMutex);
            for (const auto& group : m_airconArr)
                units.insert(units.end(), group.begin(), group.end());
        }
        for (const auto& unit : units)
            unit->HeartCheck();
        // Drops the references before the sleeps below, so that a unit removed meanwhile is not
        // kept alive by this thread.
        units.clear();
        Log::info("Monitor start...");
        if (!monitorSleep(stop, LinkTimings::monitorKeepAlivePause()))
            break;
        if (!AppState::shared().bWiFiConnected()) {
            Log::info("did not connect to wifi ,don't search in this loop");
            if (!monitorSleep(stop, LinkTimings::monitorIdleSleep()))
                break;
            continue;
        }
        _dev_list_st* list = nullptr;
        for (int pass = 1; pass <= kMonitorPasses && !stop.stop_requested(); ++pass) {
            // Frees what a failed pass left before its pointer is used again.
            if (list) {
                free_dev_list(list);
                list = nullptr;
            }
            const int ret = searchOnce(&list, monitorPass());
            Log::info("Monitor:the %d times search local aircon... ret[%d] list[%p]", pass, ret, static_cast<void*>(list));
            if (ret == 0 && list)
                break;
        }
        // The stop may have come during a pass that did find devices, so the list is freed before
        // leaving.
        if (stop.stop_requested()) {
            if (list)
                free_dev_list(list);
            Log::info("%d need stop monitor,exit monitor process", 1);
            break;
        }
        if (list) {
            Log::info("%d devices be found", list->count);
            UserInfo found;
            const _dev_st* dev = list->first;
            for (int32_t i = 0; dev && i < list->count && !stop.stop_requested(); ++i, dev = dev->next) {
                const std::string mac = boundedText(dev->mac);
                const std::string ip = boundedText(dev->ip);
                Log::info("Monitor:MAC:%s IP:%s", mac.c_str(), ip.c_str());
                // Entries lacking a MAC or an address are skipped. For a repeated MAC the later
                // address replaces the earlier one.
                if (!mac.empty() && !ip.empty())
                    found[mac] = ip;
            }
            // The texts were copied into found, so the list can go before the notice is posted.
            free_dev_list(list);
            if (stop.stop_requested())
                break;
            if (!found.empty())
                MainQueue::async([this, found] {
                    Log::info("MonitorDevice: %d units", static_cast<int>(found.size()));
                    NotificationCenter::defaultCenter().post(kMonitorDevice, this, found);
                });
        }
        if (!monitorSleep(stop, LinkTimings::monitorPassSleep()))
            break;
    }
    Log::info("%d need stop monitor,exit monitor process", 1);
    // Each way out of the loop ends up here, so the flag drops once the thread has no more work.
    m_monitorRunning.store(false);
}

// Runs the server check on its own thread, so the caller does not wait for the reply.
void AirconMng::RecheckDevOnlineStsOnServer()
{
    std::lock_guard threads(m_threadMutex);
    if (g_recheckBusy.load())
        return;  // one recheck at a time; the running one also holds the thread object
    // An earlier recheck that is no longer busy is joined before its thread object is reused.
    if (m_recheckThread.joinable())
        m_recheckThread.join();
    try {
        m_recheckThread = std::jthread([this] { RecheckStsThread(); });
    } catch (const std::system_error& e) {
        Log::error("RecheckDevOnlineStsOnServer: no thread for the recheck (%s)", e.what());
    }
}

// Fetches the device list from the server and posts one online notice per device. It does not
// change the units itself; that is left to those who receive the notices.
void AirconMng::RecheckStsThread()
{
    if (m_pauseMonitor.load())
        return;
    const auto user = User::getLoginUser();
    if (!canOperServer() || !user || commandtext::equalsIgnoringCase(user->name(), kDemoUser)) {
        Log::info("failed to get login user,can't get bindlist");
        return;
    }
    // Tests and sets the flag in one step. The returns above come before it, so they have nothing
    // to reset.
    if (g_recheckBusy.exchange(true))
        return;
    Log::info("start check dev on line status...");
    FieldMap fields;
    fields.set("session", user->session());
    fields.set("type", deviceTypes());
    const std::string address = operationAddress("device/get_info");
    const auto reply = HttpClass::RequestWithAddrAndGetResponse(address, PacketBuilder::getSOAPRequestPack("get_dev", fields, address));
    if (reply && !reply->empty()) {
        if (const auto list = ParseAirconListXML(reply)) {
            for (const auto& device : *list) {
                const std::string mac = device.mac();
                const std::string online = device.isOnline() ? "1" : "0";
                // The MAC and the state are copied into the lambda, because the parsed list is
                // gone by the time the main queue runs it.
                MainQueue::async([this, mac, online] {
                    Log::info("[%s] online sts[%s] on server, NOTIFY_ONLINE_STS_CHANGED", mac.c_str(), online.c_str());
                    NotificationCenter::defaultCenter().post(TransmitDevice::kOnlineStsChanged, this,
                                                             {{Aircon::kDevMacKey, mac}, {TransmitDevice::kOnlineStsKey, online}});
                });
            }
        }
    }
    // The code after the exchange must reach this line: a return added in between would leave the
    // flag set and block later rechecks.
    g_recheckBusy.store(false);
}

// Picks the focused unit under the lock and queries it after release. True means that a unit was
// found to ask, not that it answered.
bool AirconMng::QueryStatus()
{
    std::shared_ptr<Aircon> unit;
    {
        std::lock_guard lock(m_groupMutex);
        // Having no groups is the one case here that posts the no-aircon notice; the other false
        // results are not announced.
        if (m_airconArr.empty()) {
            MainQueue::async([this] {
                Log::info("!!! No aircon can be Query  !!!");
                NotificationCenter::defaultCenter().post(Aircon::kNoAirconOnLine, this);
            });
            return false;
        }
        if (m_currentGroupIndex < 0 || m_currentGroupIndex >= static_cast<int>(m_airconArr.size())) {
            Log::info("no current group, can't QueryStatus");
            return false;
        }
        const auto& group = m_airconArr[static_cast<size_t>(m_currentGroupIndex)];
        if (group.empty())
            return false;
        int index = getIndexOfFocusedItem();
        // A focus outside the group falls back to its first unit, so a focus of 3 in a group of
        // two queries unit 0.
        if (index < 0 || index >= static_cast<int>(group.size()))
            index = 0;
        unit = group[static_cast<size_t>(index)];
    }
    Log::info("QueryStatus %s sync[%d]", unit->WiFiMac().c_str(), unit->isSynced() ? 1 : 0);
    // A local machine is not queried, because the first test ends the condition. For it, and after
    // a failed query, the status notice is posted from here so that listeners still hear about the
    // unit.
    if (unit->isLocalMachine() || !unit->QueryAlarmAndStatus()) {
        const std::string mac = unit->WiFiMac();
        MainQueue::async([this, mac] {
            NotificationCenter::defaultCenter().post(Aircon::kStatusChanged, this,
                                                     {{Aircon::kDevMacKey, mac}, {Status::kSetTempKey, "1"}, {Status::kRunModeKey, "1"},
                                                      {Status::kWindSpeedKey, "1"}, {Status::kPowerModeKey, "1"}});
        });
    }
    return true;
}
