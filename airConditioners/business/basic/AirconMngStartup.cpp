// The unit manager's start-up after a login: the bound list from the server (or the device
// table), the binding of pending units, the unit build into groups, and the demo start.
#include "AirconMng.h"
#include "AirconMngDetail.h"

#include "AirPurifier.h"
#include "Aircon.h"
#include "LinkTimings.h"
#include "CommandText.h"
#include "ManagerWebExchange.h"
#include "Status.h"
#include "TransmitDevice.h"
#include "VIrtualAirconCtrl.h"
#include "VirtualAirPurifier.h"
#include "network/FieldMap.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/User.h"
#include "network/WebServiceReply.h"
#include "network/XmlDocument.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/WireBytes.h"
#include "storage/AlarmTbl.h"
#include "storage/Device.h"
#include "storage/DeviceTable.h"
#include "util/AppState.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"
#include "util/Settings.h"
#include "util/StringAdditions.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <system_error>
#include <thread>

namespace {

constexpr const char* kGetInfoPath = "device/get_info";
constexpr const char* kCatalogAircon = "00000002";
constexpr const char* kCatalogPurifier = "00000033";
constexpr const char* kDemoRights =
    "20e001,20e002,60e003,20e004,20e005,20e006,20e00f,20e007,20e008,20e009,20e00a,20e00d,20e00e,20e00c,20e00b,"
    "20e00o,20e00q,vim001";
// All demo units run on one record, found under this mac. The two macs below only tell
// searchVirtualAC which bound entry becomes the purifier and which the desktop unit.
constexpr const char* kDemoMac = "FFFFFFFFFFFF";
constexpr const char* kDemoPurifierMac = "FFFFFFFFFFFE";
constexpr const char* kDemoDesktopMac = "FFFFFFFFFFFD";
constexpr const char* kDemoDesktopKind = "3";
// The object of the notifications the class operations post.
const int kClassObject = 0;

// The demo record's socket value is a marker: it is never used or closed as a socket.
constexpr int32_t kDemoSocketMarker = 10;

// Gives an empty string when nobody is logged in. The table calls that take a user then run with
// that empty name.
std::string loginUserName()
{
    const auto user = User::getLoginUser();
    return user ? user->name() : std::string();
}

// Builds the single record that stands in for a search result in the demo. searchVirtualAC puts it
// in m_devList, where SearchDevFromLocal finds it by kDemoMac.
std::shared_ptr<_dev_st> demoRecord()
{
    // Demo units never close their record's socket marker.
    std::shared_ptr<_dev_st> dev(new _dev_st{}, [](_dev_st* record) { delete record; });
    dev->lan = 1;
    dev->direct = 1;
    dev->local_login = 1;
    dev->fd = kDemoSocketMarker;
    unitproto::setTextField(dev->mac, kDemoMac);
    unitproto::setTextField(dev->ip, "192.168.0.100");
    unitproto::setTextField(dev->type_id, "00000000000000008080000000041410");
    unitproto::setTextField(dev->nickname, "VirtualAirconditioner");
    unitproto::setTextField(dev->room, "Virtual Room");
    return dev;
}

// The record a unit found by the search links on: its own copy of the search's record. The
// units of an earlier build of the same search may still be let go when the new ones link
// (screens and threads hold them a while): on a shared record the last of them to go would
// close the new unit's socket as its own.
std::shared_ptr<_dev_st> ownRecordOf(const _dev_st& found)
{
    auto own = std::make_shared<_dev_st>(found);
    // The copied socket number and the cmd and next pointers still refer to what the search's
    // record holds. They are cleared so that the copy carries over only plain values such as the
    // address and the type id.
    own->fd = 0;
    own->cmd = nullptr;
    own->next = nullptr;
    return own;
}

// Links the found units at the same time, a bounded number at once, and returns when all
// are done: one unit whose port drops packets costs one connect bound, not one per unit.
void linkConcurrently(const std::vector<std::shared_ptr<Aircon>>& units)
{
    // A single unit is linked on the calling thread, so the common small case needs no extra
    // thread. An empty list falls through: the worker count is 0, and the function returns without
    // linking.
    if (units.size() == 1) {
        units.front()->Login();
        return;
    }
    // Workers share this counter instead of fixed slices: fetch_add hands each index to exactly
    // one worker, and a worker stuck on a slow unit does not hold back the units after it. With 5
    // units and 2 workers, one may link a single unit while the other does four.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next.fetch_add(1); i < units.size(); i = next.fetch_add(1))
            units[i]->Login();
    };
    const size_t workers = std::min<size_t>(units.size(), LinkTimings::startupConcurrentLinks);
    // Declared after the counter and the lambda on purpose. Locals are destroyed in reverse order,
    // so the jthreads join here first, while what they refer to is still alive. That join is also
    // what makes the function wait for every link.
    std::vector<std::jthread> threads;
    threads.reserve(workers);
    try {
        for (size_t i = 0; i < workers; ++i)
            threads.emplace_back(work);
    } catch (const std::system_error& e) {
        // Out of threads: the links are made by those there are, or by this one.
        Log::error("no thread to link units (%s); %zu linking", e.what(), threads.size());
        // Any thread that did start drains the whole list through the counter, so this thread has
        // to work only when none started.
        if (threads.empty())
            work();
    }
}

}  // namespace

// Runs the whole start-up on the calling thread and blocks until the list is read and the found
// units have been through Login. The order matters: syncWithServer fills m_rmtDev and the table's
// groups, and searchAircon builds the units from both.
void AirconMng::initData()
{
    Log::info("%s start.", __func__);
    if (auto link = TransmitDevice::getTransmitDevice()) {
        link->HeartCheckStart();
        link->ReceiveReportMsg();
    }
    syncWithServer();
    // Cancelling is checked between the long steps. A cancelled start-up leaves at once:
    // kInitFinished is not posted, the monitor is not started and the finished flag is not set.
    if (m_cancelSearchAir.load())
        return;
    searchAircon();
    if (m_cancelSearchAir.load())
        return;
    // Posted from the main queue so that observers run on the main thread. The queued task holds a
    // bare this, so the manager has to outlive it.
    MainQueue::async([this] { NotificationCenter::defaultCenter().post(kInitFinished, this); });
    m_pauseMonitor.store(false);
    {
        // The lock covers both the check of the flag and the start of the thread, so two start-ups
        // at once cannot start two monitors.
        std::lock_guard threads(m_threadMutex);
        if (!m_monitorRunning.load()) {
            // A thread whose function has returned is still joinable, so the old one is collected
            // before its place is reused.
            if (m_monitorThread.joinable())
                m_monitorThread.join();
            // Raised before the thread exists, so the flag is already true when MonitorDevices
            // begins. If the thread cannot be made it is taken back, which lets a later start-up
            // try again.
            m_monitorRunning.store(true);
            try {
                m_monitorThread = std::jthread([this](std::stop_token stop) { MonitorDevices(stop); });
            } catch (const std::system_error& e) {
                // Out of threads: the units keep the links they have; the next start-up tries again.
                m_monitorRunning.store(false);
                Log::error("initData: no thread for the unit monitor (%s)", e.what());
            }
        }
    }
    // Reached even when no monitor thread could be made: start-up then counts as finished, with
    // the units already built.
    airconmng_detail::setFinishedInit(true);
    auto& state = AppState::shared();
    // Reading the bound list left LocalList or ServerList as the run state. The source is carried
    // over into the final state, so later code can still tell a start from the table from one with
    // the server's list.
    state.setMRunsts(state.mRunsts() == AppState::LocalList ? AppState::StartedFromLocal : AppState::Started);
    Log::info("%s end.", __func__);
}

// Brings the server, m_rmtDev and the device table into line: pending units are bound first, then
// the resulting list is stored and written to the table. The result is true on every path; where
// the list came from shows in the run state.
bool AirconMng::syncWithServer()
{
    const std::string user = loginUserName();
    const auto pending = DeviceTable::getUnbindDevice().value_or(std::vector<Device>{});
    auto bound = getDeviceListOfBinded().value_or(std::vector<Device>{});
    Log::info("rmtDev: %d units", static_cast<int>(bound.size()));
    // Counts the pending units the account already holds, since binding them again adds nothing to
    // the total. With 3 bound, 2 pending and one mac in both, dup is 1 and only one new unit
    // counts against the limit.
    std::size_t dup = 0;
    for (const auto& b : bound)
        for (const auto& p : pending)
            if (b.mac() == p.mac())
                ++dup;
    // Only units about to be bound can pass the limit: an account that already holds more
    // (bound elsewhere, or before the limit) is no binding failure.
    const std::size_t newUnits = pending.size() - std::min(dup, pending.size());
    // Going over the limit drops the pending list as a whole; no part of it is bound to fill the
    // remaining places. The user is told only once the rows are really gone.
    if (newUnits > 0 && bound.size() + newUnits > static_cast<std::size_t>(kMaxUnits)) {
        if (DeviceTable::deleteUnbindDevice(user))
            NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, this,
                                                     {{LocalizedStrings::text("dindFailed"), LocalizedStrings::text("bindUpMost")}});
        else
            Log::info("删除数据库失败");
    } else if (!pending.empty()) {
        bool anyBound = false;
        for (const auto& device : pending) {
            // The first unit that cannot be bound ends the loop and clears the user's pending
            // rows, so the units after it are not tried. Units bound earlier in the loop stay
            // bound.
            if (!BindDev(device)) {
                DeviceTable::deleteUnbindDevice(user);
                break;
            }
            anyBound = true;
        }
        // The list read above predates the new bindings, so it is fetched again. Without this the
        // new units would be missing from m_rmtDev and from the macs kept in the table.
        if (anyBound)
            bound = getDeviceListOfBinded().value_or(std::vector<Device>{});
    }
    {
        // Held just for the assignment: the table work below uses the local copy, so readers of
        // the list do not wait for the database.
        std::lock_guard lock(m_groupMutex);
        m_rmtDev = bound;
    }
    std::vector<std::string> macs;
    for (auto& device : bound) {
        if (!DeviceTable::updateDataWithServerData(device, user))
            Log::info("Failed to update data to Device Table. Mac:%s", device.mac().c_str());
        macs.push_back(device.mac());
    }
    // Comes after the updates, when macs holds the complete list. A row whose update failed keeps
    // its place too, because its mac is added either way.
    DeviceTable::delDeviceExcept(macs, user);
    return true;
}

// Asks the server for the bound list and falls back on the device table when the server cannot be
// asked, does not answer, refuses or sends something unreadable. The run state is set on each path
// to say which of the two lists was returned.
std::optional<std::vector<Device>> AirconMng::getDeviceListOfBinded()
{
    auto& state = AppState::shared();
    const auto user = User::getLoginUser();
    // The flag describes this call alone, so it is cleared before the early return for the local
    // list.
    m_boundListUnreadable.store(false);
    if (!canOperServer()) {
        Log::info("failed to get login user.");
        state.setMRunsts(AppState::LocalList);
        return DeviceTable::getAllBindDeviceOfUser(loginUserName());
    }
    FieldMap fields;
    fields.set("session", user->session());
    // The purifier catalog is requested only with the Chinese interface, matching the filter in
    // ParseAirconListXML.
    fields.set("type", StringAdditions::isChineseInterface() ? "00000002,00000033" : "00000002");
    const std::string address = operationAddress(kGetInfoPath);
    Log::info("%s send get_dev.", __func__);
    const auto answer = m_exchange->exchange(address, PacketBuilder::getSOAPRequestPack("get_dev", fields, address));
    m_resynchronisationEmptied.store(false);
    if (answer) {
        // A control character in one name is no reason to lose the whole list: names are
        // cleaned of them anyway, so they are dropped before the list is read.
        const auto document = XmlDocument::fromReplyDroppingControlBytes(answer);
        if (auto list = ParseAirconListXML(document)) {
            state.setMRunsts(AppState::ServerList);
            // A readable list ends the spell, so the next unreadable answer is announced to the
            // user again.
            m_unreadableListTold.store(false);
            return list;
        }
        // An answer that is no list at all (not XML, over the size cap, a stray page) is not
        // a refusal: without a word the account would look empty or stale as if all were well.
        // One word a spell: the rebuilds that follow while it lasts find it again.
        if (document.nodesForXPath("//get_dev_result/error").empty()) {
            m_boundListUnreadable.store(true);
            // exchange returns the old value while setting the new one, so even with two calls at
            // once only one of them posts the message.
            if (m_unreadableListTold.exchange(true)) {
                Log::warn("%s: the unit list still cannot be read", __func__);
            } else {
                Log::warn("%s: the unit list could not be read", __func__);
                NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, this,
                                                         {{LocalizedStrings::text("getInfoFailed"), LocalizedStrings::text("workBad")}});
            }
        }
    }
    state.setMRunsts(AppState::LocalList);
    return DeviceTable::getAllBindDeviceOfUser(loginUserName());
}

// Reads the reply exactly as it came. The manager's own list request uses the other form, with a
// document already stripped of control bytes.
std::optional<std::vector<Device>> AirconMng::ParseAirconListXML(const std::optional<std::string>& reply)
{
    return ParseAirconListXML(XmlDocument::fromReply(reply));
}

// Nothing back means the reply had no error element or a code other than ok. A good reply without
// units gives an empty list instead, which the caller takes as the true state of the account.
std::optional<std::vector<Device>> AirconMng::ParseAirconListXML(const XmlDocument& document)
{
    const auto errors = document.nodesForXPath("//get_dev_result/error");
    if (errors.empty() || errors.front().stringValue() != WebServiceReply::kCodeOk)
        return std::nullopt;
    const auto user = User::getLoginUser();
    // A reply without rights leaves the user's rights as they were.
    if (const auto funid = document.nodesForXPath("//get_dev_result/funid"); !funid.empty() && user)
        user->setOperRights(funid.front().stringValue());
    const bool chinese = StringAdditions::isChineseInterface();
    const std::string owner = user ? user->name() : std::string();
    std::vector<Device> result;
    for (const auto& group : document.nodesForXPath("//get_dev_result/dev_list/class")) {
        const std::string groupId = group.childText("id");
        // Names are typed by people on other devices: cleaned once here, where they enter.
        const std::string groupName = StringAdditions::cleanOutsideName(group.childText("name"));
        for (const auto& dev : group.elementsForName("dev")) {
            const std::string catalog = dev.childText("tname");
            const std::string type = dev.childText("mname");
            // Units this interface does not support are left out here, so they never become Device
            // entries. The desktop type and the purifiers need the Chinese interface, and an
            // unknown catalog is refused by default.
            bool accept = false;
            if (catalog == kCatalogAircon)
                accept = !(type == Aircon::kDesktopTypeId && !chinese);
            else if (catalog == kCatalogPurifier)
                accept = chinese;
            if (!accept)
                continue;
            Device device;
            device.setName(StringAdditions::cleanOutsideName(dev.childText("name")));
            device.setMac(dev.childText("id"));
            device.setProvinceid("");
            device.setCityid(dev.childText("city"));
            device.setIsOnline(dev.childText("online") == "1");
            device.setCatalog(catalog);
            device.setType(type);
            device.setBBinded(true);
            device.setBindUsr(owner);
            device.setGrpID(groupId);
            device.setGrpName(groupName);
            Log::info("Name:%s", device.name().c_str());
            Log::info("Mac:%s", device.mac().c_str());
            Log::info("City ID:%s", device.cityid().c_str());
            result.push_back(std::move(device));
        }
    }
    return result;
}

// Turns a reply into the message to show. Nothing back means there is none: the code was ok, or
// the missing answer has already been posted here. An empty string is still a failure, one for
// which the server sent no text.
std::optional<std::string> AirconMng::parseResult(const std::optional<std::string>& reply, const std::string& nodeName)
{
    const auto document = XmlDocument::fromReply(reply);
    const auto errors = document.nodesForXPath("//" + nodeName + "/error");
    if (errors.empty()) {
        // A binding reply without an error element is handed back as text instead of being posted,
        // which leaves the telling to the caller.
        if (nodeName == "dev_bind_result")
            return LocalizedStrings::text("workBad");
        NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, &kClassObject,
                                                 {{LocalizedStrings::text("makeFailed"), LocalizedStrings::text("workBad")}});
        return std::nullopt;
    }
    const std::string code = errors.front().stringValue();
    if (code == WebServiceReply::kCodeOk)
        return std::nullopt;
    // The bare code is returned instead of the server's wording, so that a caller can recognise an
    // ended session by comparison.
    if (code == WebServiceReply::kCodeSessionVoid)
        return std::string(WebServiceReply::kCodeSessionVoid);
    const auto texts = XmlDocument::ChangeNodeArray(document.nodesForXPath("//" + nodeName + "/error_info"), code);
    const std::string message = texts.empty() ? std::string() : texts.front();
    Log::info("%s", message.c_str());
    return message;
}

// Rebuilds all groups and units from m_rmtDev and the table. Units the local search found get a
// record and a link; the others are built from their server entry alone.
void AirconMng::searchAircon()
{
    const auto bound = rmtDev();
    if (!bound.empty())
        CheckLocalSearchStat();
    if (m_cancelSearchAir.load())
        return;
    const std::string user = loginUserName();
    // The old units are swapped out under the lock but stopped after it is released, so that
    // stopping them does not block others who need the groups. Until the new arrays are assigned,
    // readers see groups without units.
    std::vector<UnitArray> previous;
    {
        std::lock_guard lock(m_groupMutex);
        m_groups.clear();
        for (const auto& entry : DeviceTable::getAllGroupsOfUser(user).value_or(std::vector<DeviceTable::GroupEntry>{})) {
            Log::info("%s:%s", entry.groupId.c_str(), entry.groupName.c_str());
            m_groups.emplace_back(entry.groupId, entry.groupName);
        }
        previous.swap(m_airconArr);
    }
    if (!previous.empty()) {
        stopUnits(previous);
        Log::info("count=[%d] after removeall from airconArr", 0);
        previous.clear();
    }
    {
        std::lock_guard lock(m_groupMutex);
        // One empty array for each group, in the same order, so that an index into m_groups also
        // serves for m_airconArr.
        m_airconArr.assign(m_groups.size(), UnitArray{});
        Log::info("AriconArr %d groups", static_cast<int>(m_airconArr.size()));
    }
    std::vector<std::string> macs;
    for (const auto& device : bound)
        macs.push_back(device.mac());
    const auto alarms = AlarmTbl::getAlarmSummer(macs).value_or(std::map<std::string, std::string>{});
    getExtraInfoOfDevices(1);
    const auto sleepList = airconmng_detail::sleepMacList();
    const bool chinese = StringAdditions::isChineseInterface();
    std::vector<std::shared_ptr<Aircon>> found;
    // Walked from the end, so units are added in the reverse of the server's order. A mac that
    // already has a unit is skipped.
    for (auto it = bound.rbegin(); it != bound.rend(); ++it) {
        const Device& f = *it;
        if (isExistInList(f.mac().c_str()))
            continue;
        const auto record = SearchDevFromLocal(f.mac());
        int alarmCount = 0;
        if (const auto found = alarms.find(f.mac()); found != alarms.end()) {
            // stoi throws on text without a leading number and on a value too large for int.
            // Either counts as no alarms, so one bad entry does not stop the build.
            try {
                alarmCount = std::stoi(found->second);
            } catch (const std::exception&) {
                alarmCount = 0;
            }
        }
        const bool purifier = chinese && f.isAirPurifierType();
        std::shared_ptr<Aircon> unit;
        if (record) {
            Log::info("local: mac %s typeID %s", unitproto::fieldText(record->mac).c_str(),
                      unitproto::fieldText(record->type_id).c_str());
            const auto own = ownRecordOf(*record);
            unit = purifier ? std::shared_ptr<Aircon>(AirPurifier::initWithDevInfo(own)) : Aircon::initWithDevInfo(own);
            if (!unit)
                continue;
            // The record comes from the search on the network, so the city and the name the
            // account gave the unit are taken from its bound entry.
            unit->setProvinceID("");
            unit->setCityID(f.cityid());
            unit->setNickname(f.name());
            Log::info("[%s] is a local machine,Aircon TypeID:%s", f.mac().c_str(), f.type().c_str());
        } else {
            Log::info("remote: mac %s typeID %s", f.mac().c_str(), f.type().c_str());
            unit = purifier ? std::shared_ptr<Aircon>(AirPurifier::initWithDeviceInfo(f)) : Aircon::initWithDeviceInfo(f);
            if (!unit)
                continue;
            Log::info("Aircon TypeID:%s", f.type().c_str());
        }
        unit->setType(f.type());
        unit->setKind(Aircon::getAirconKind(f.type()));
        unit->setAlarmNum(alarmCount);
        unit->setIsOnlineOnServer(f.isOnline());
        // Only units with a local record are collected for linking; a remote unit has no address
        // to connect to here.
        if (record)
            found.push_back(unit);
        unit->checkSleepCurveSts(sleepList);
        Log::info("Create aircon, kind = %s", unit->Kind().value_or("(null)").c_str());
        addAircon2GroupArr(unit, f.grpID(), f.grpName());
    }
    // Linking waits until every unit is in its group, so a slow connect does not delay the
    // building of the others. The call returns when all attempts are over, which is why initData
    // posts kInitFinished only after them.
    linkConcurrently(found);
}

// The demo's counterpart of initData. It contacts no server and starts no monitor, and it replaces
// the rights of a logged-in user with the demo set before the units are built.
void AirconMng::initForVirtualAircon()
{
    if (const auto user = User::getLoginUser())
        user->setOperRights(std::string(kDemoRights));
    searchVirtualAC();
    MainQueue::async([this] { NotificationCenter::defaultCenter().post(kInitFinished, this); });
}

void AirconMng::searchVirtualAC()
{
    const bool chinese = StringAdditions::isChineseInterface();
    const auto record = demoRecord();
    {
        // The demo record replaces whatever an earlier search left. It has to be in place before
        // the loop below, which looks it up for each unit.
        std::lock_guard lock(m_searchMutex);
        m_devList.clear();
        m_devList.push_back(record);
    }
    auto bound = DeviceTable::getAllBindDeviceOfUser(kDemoUser).value_or(std::vector<Device>{});
    // The purifier and the desktop unit have no table rows, so they are added by hand. Their two
    // groups are added below under the same condition; adding one without the other would leave
    // units without their group.
    if (chinese) {
        bound.push_back(Device::virtualAirPurifierDevice());
        bound.push_back(Device::virtualDesktopACDevice());
    }
    Log::info("rmtDev:%d units", static_cast<int>(bound.size()));
    std::vector<UnitArray> previous;
    {
        std::lock_guard lock(m_groupMutex);
        m_rmtDev = bound;
        m_groups.clear();
        for (const auto& entry : DeviceTable::getAllGroupsOfUser(kDemoUser).value_or(std::vector<DeviceTable::GroupEntry>{}))
            m_groups.emplace_back(entry.groupId, entry.groupName);
        if (chinese) {
            m_groups.push_back(GroupInfo::virtualAirPurifierGroup());
            m_groups.push_back(GroupInfo::virtualDACGroup());
        }
        previous.swap(m_airconArr);
        m_airconArr.assign(m_groups.size(), UnitArray{});
    }
    stopUnits(previous);
    const std::string city = Settings::shared().text(Device::kDefaultCitySection, Device::kDefaultCityKey, Device::kDefaultCityId);
    for (const auto& f : bound) {
        if (isExistInList(f.mac().c_str()))
            continue;
        // Looked up by the shared demo mac and not by the unit's own, because m_devList holds just
        // that one record.
        const auto demo = SearchDevFromLocal(kDemoMac);
        std::shared_ptr<Aircon> unit;
        if (chinese && commandtext::equalsIgnoringCase(f.mac(), kDemoPurifierMac)) {
            auto purifier = VirtualAirPurifier::initWithDevInfo(demo);
            purifier->initStatus();
            unit = purifier;
        } else {
            unit = VIrtualAirconCtrl::initWithDevInfo(demo);
            // The desktop unit is an ordinary virtual unit with its type, kind and run mode
            // changed afterwards.
            if (f.mac() == kDemoDesktopMac) {
                unit->setType(Aircon::kDesktopTypeId);
                unit->setKind(std::string(kDemoDesktopKind));
                if (const auto status = unit->AirconStat()) {
                    // Changes a copy and then swaps it in, so anyone still holding the old status
                    // does not see it change under them.
                    auto changed = std::make_shared<Status>(*status);
                    changed->setRunMode(1);
                    unit->setAirconStat(changed);
                }
            }
        }
        if (!unit)
            continue;
        unit->setNickname(f.name());
        unit->setGroupID(f.grpID());
        unit->setGroupName(f.grpName());
        // No Login runs for demo units, so nothing would ever mark them reachable: the local and
        // online flags are set by hand.
        unit->setIsOnlineOnServer(false);
        unit->setIsLocalMachine(true);
        unit->setIsOnline(true);
        unit->setProvinceID("");
        unit->setCityID(city);
        addAircon2GroupArr(unit, f.grpID(), f.grpName());
    }
}
