/*
 * Asks a unit's module for its record and the access points it sees, then sends it a network
 * configuration and records the unit in the device table. A query stores the module's record in
 * the shared state, and configAircon() takes the type id, MAC and name from there, so it refuses
 * while there is no record. A query reports through notifications, a configuration through its
 * return value. The controller and a running query thread own the shared state together; the task
 * and device type are atomic, the rest is guarded by the mutex.
 */
#include "ADHocCtrler.h"

#include "basic/Aircon.h"
#include "network/User.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/Provisioning.h"
#include "protocol/WireBytes.h"
#include "storage/DeviceTable.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/NotificationCenter.h"
#include "util/Settings.h"

#include <chrono>
#include <cstring>
#include <string.h>
#include <thread>

namespace {

constexpr const char* kPurifierTypeId = "01c12002400081084040000000000000";
constexpr const char* kDesktopTypeId = "01c1200240008100c100000000000000";
constexpr const char* kPurifierCatalogue = "00000033";
constexpr const char* kAirConditionerCatalogue = "00000002";
constexpr int kMinRelayPort = 1024;
constexpr std::size_t kMaxHostLength = 64;
// The module needs a moment between the two exchanges of one provisioning.
constexpr std::chrono::milliseconds kPauseBeforeConfig{2};

// The kind is compared as text, and logLine must hold exactly one %s, which takes the type id as
// written.
struct TypeChoice {
    const char* kind;
    const char* typeId;
    const char* logLine;
};
// Tested after the purifier and the desktop unit, in this order.
constexpr TypeChoice kKindTypes[] = {
    {"9", "01c12002400081034090000000100000", "typeID set 商用嵌入机 %s"},
    {"A", "01c120024000810340A0000000100000", "typeID set 商用风管机 %s"},
    {"B", "01c120024000810340B0000000100000", "typeID set 商用吊落机 %s"},
    {"C", "01c120024000810340C0000000100000", "typeID set 商用床置式 %s"},
    {"1", "00000000000000008080000000041410", "typeID set guashi %s"},
};
// Used when no row of the table matches the kind.
constexpr const char* kFloorTypeId = "0000000000000000C040000000041410";

// Lets a unique_ptr give the record back through free_devInfo(), on the early returns of
// runQuery() too.
struct RecordDeleter {
    void operator()(_setting_r_st* record) const { free_devInfo(record); }
};

// The module's access-point address and the cloud a configuration falls back on, as set.
ModuleEndpoint moduleEndpoint()
{
    const Settings& settings = Settings::shared();
    return ModuleEndpoint{settings.moduleHost(), settings.modulePort(), settings.cloudHost(),
                          settings.relayDefaultPort()};
}

// Borrows APInfo's check of an SSID. The zero bytes appended let it read kSsidBytes from a text of
// any length, even an empty one, without leaving the string.
bool isValidUtf8(const std::string& text)
{
    return APInfo((text + std::string(APInfo::kSsidBytes, '\0')).c_str(), 0).sid().has_value();
}

}  // namespace

// The task goes from kIdle to kRunning and from there back to kIdle, directly or by way of
// kCancelled. Cancelling uses compare-and-exchange, so it acts only on a running task.
struct ADHocCtrler::Shared {
    std::atomic<int> task{kIdle};
    std::atomic<int> devType{kAirConditioner};
    mutable std::mutex mutex;  // guards what follows; never held across an exchange
    std::unique_ptr<_setting_r_st, RecordDeleter> record;
    std::vector<APInfo> aps;
    std::optional<std::string> nickName;
    std::string groupName;
    std::string provinceId;
    std::optional<std::string> cityId;
    std::string kind;

    void writeTypeId(const std::string& kindText);
};

// Replaces the type id in the record held in memory; the caller holds the mutex. The device type
// decides first, and the kind counts only when it is neither purifier nor desktop unit. Kind "A"
// then takes the second row of the table, while "5" matches none and gets kFloorTypeId.
void ADHocCtrler::Shared::writeTypeId(const std::string& kindText)
{
    if (!record)
        return;
    const int type = devType.load();
    const char* typeId = kFloorTypeId;
    const char* line = "typeID set lishi %s";
    if (type == kAirPurifier) {
        typeId = kPurifierTypeId, line = "typeID set purifier %s";
    } else if (type == kDesktopUnit) {
        typeId = kDesktopTypeId, line = "typeID set desktop %s";
    } else {
        for (const TypeChoice& choice : kKindTypes)
            if (kindText == choice.kind) {
                typeId = choice.typeId, line = choice.logLine;
                break;
            }
    }
    std::memset(record->type_id, 0, sizeof record->type_id);
    // The whole field is copied, so each type id string must be at least as long as the field. No
    // terminator need fit in it, which is why the log line goes through fieldText().
    std::memcpy(record->type_id, typeId, sizeof record->type_id);
    const std::string written = unitproto::fieldText(record->type_id);
    Log::info(line, written.c_str());
}

ADHocCtrler::ADHocCtrler() : m_shared(std::make_shared<Shared>())
{
    // A weak pointer, so that the observer neither keeps the state alive nor touches it once it is
    // gone.
    std::weak_ptr<Shared> weak = m_shared;
    m_cancelObserver = NotificationCenter::defaultCenter().addObserver(kCancelOperate, this, [weak](const Notification&) {
        if (auto shared = weak.lock()) {
            Log::info("user canceled the operation");
            int running = kRunning;
            shared->task.compare_exchange_strong(running, kCancelled);
        }
    });
}

ADHocCtrler::~ADHocCtrler()
{
    NotificationCenter::defaultCenter().removeObserver(m_cancelObserver);
}

// Names the sender of the query's notifications. It is the state's address and not the
// controller's, because the query thread may outlive the controller.
const void* ADHocCtrler::identity() const
{
    return m_shared.get();
}

void ADHocCtrler::getAPInfo()
{
    // Only one caller can move the task from kIdle to kRunning. A second call while a query runs,
    // or is cancelled but has not ended, is answered with kGetAPSNG at once.
    int idle = kIdle;
    if (!m_shared->task.compare_exchange_strong(idle, kRunning)) {
        NotificationCenter::defaultCenter().post(kGetAPSNG, identity());
        return;
    }
    // The query ends by itself (the exchange has its own time-outs); the thread keeps the
    // shared state alive, so a controller dropped meanwhile is never touched.
    std::thread([shared = m_shared] { runQuery(shared, 0); }).detach();
}

// Runs the query on the calling thread, which is blocked for the length of the exchange.
void ADHocCtrler::getAPInfo(int start)
{
    runQuery(m_shared, start);
}

void ADHocCtrler::runQuery(const std::shared_ptr<Shared>& shared, int start)
{
    Log::info("call get_devInfo in sdk to get ap infos");
    {
        // The old record goes before the module is asked, so a failed query leaves none and
        // configAircon() refuses. The earlier access points stay until a query gets as far as
        // replacing them.
        std::lock_guard lock(shared->mutex);
        shared->record.reset();
    }
    _setting_r_st* raw = nullptr;
    // Called with the mutex free, since the exchange may last until its time-outs and the getters
    // need the same mutex.
    const int rc = get_devInfo(&raw, moduleEndpoint());
    std::unique_ptr<_setting_r_st, RecordDeleter> record(raw);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (rc != unitproto::result::ok || !record) {
        Log::info("failed to get ap info");
        // The task is idle before the notification goes out, so an observer that starts another
        // query at once is not turned away.
        shared->task.store(kIdle);
        center.post(kGetAPSNG, shared.get());
        return;
    }
    if (record->type_id[0] == 0 || record->mac[0] == 0) {
        // Without either the unit cannot be typed or recorded: the list screen must not wait
        // for an answer that never comes.
        Log::info("the module answered without a type id or MAC");
        shared->task.store(kIdle);
        center.post(kGetAPSNG, shared.get());
        return;
    }
    // Cancelled while the module was being asked: the new record is dropped and no notification is
    // sent.
    if (shared->task.load() != kRunning) {
        shared->task.store(kIdle);
        return;
    }
    // Read before writeTypeId() can overwrite the field, so the kind comes from the id the module
    // sent.
    const std::string typeId = unitproto::fieldText(record->type_id);
    const std::string kind = Aircon::getAirconKind(typeId).value_or("");
    std::vector<APInfo> list;
    {
        std::lock_guard lock(shared->mutex);
        shared->record = std::move(record);
        shared->kind = kind;
        // Kind "0" keeps the module's own type id. An unknown kind is an empty string here and
        // does go on to writeTypeId().
        if (kind != "0")
            shared->writeTypeId(kind);
        Log::info("mac %s typeID %s", unitproto::fieldText(shared->record->mac).c_str(), typeId.c_str());
        Log::info("parse the ap infos");
        const auto& entries = shared->record->ap_list;
        // The count the module reports is held to the size of the list, so the loop cannot read
        // past it. With a count of 12 and a start of 5 it reads entries 5 to 11, unless
        // kMaxAccessPoints ends it sooner; a negative start counts as 0.
        const int count = std::min<int>(shared->record->ap_count, int(entries.size()));
        for (int i = std::max(start, 0), taken = 0; i < count && taken < kMaxAccessPoints; ++i, ++taken) {
            // The access points read so far are still stored after a cancel, but the exchange
            // below then fails and nothing is posted.
            if (shared->task.load() == kCancelled)
                break;
            APInfo info(entries[i].ssid, entries[i].signal);
            Log::info("%dth info[%s]-->[%d]", i, info.displayName().c_str(), info.power());
            list.insert(list.begin() + getInsertPosInArr(list, info.power()), info);
        }
        shared->aps = list;
    }
    // Settles a race with a cancel that comes at the last moment: either the success is posted or
    // the cancel stands. The mutex is free by now, so an observer may call aps() from the
    // notification.
    int running = kRunning;
    if (shared->task.compare_exchange_strong(running, kIdle))
        center.post(kGetAPSOK, shared.get(), {{kCountKey, static_cast<long long>(list.size())}});
    else
        shared->task.store(kIdle);
}

std::vector<APInfo> ADHocCtrler::aps() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->aps;
}

void ADHocCtrler::CancelOper()
{
    Log::info("user canceled the operation");
    int running = kRunning;
    m_shared->task.compare_exchange_strong(running, kCancelled);
}

int ADHocCtrler::task() const
{
    return m_shared->task.load();
}

// Keeps the list ordered from strongest to weakest, with equals in order of arrival. For powers
// 80, 60, 60, 40 a new 60 goes to index 3, behind the other two; an empty list gives 0.
int ADHocCtrler::getInsertPosInArr(const std::vector<APInfo>& array, int power)
{
    for (std::size_t i = 0; i < array.size(); ++i)
        if (array[i].power() < power)
            return int(i);
    return int(array.size());
}

// Changes only the type id in the record, and does nothing without a record; kind() keeps its
// value.
void ADHocCtrler::setTypeKind(const std::string& kind)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->writeTypeId(kind);
}

ADHocCtrler::ConfigResult ADHocCtrler::configAircon(const _conf_info_* conf)
{
    _setting_w_st settings{};
    std::string mac;
    std::string typeId;
    std::string nickName;
    std::string groupName;
    std::optional<std::string> city;
    {
        // All that is needed from the shared state is copied under this one lock, so the pause and
        // the exchange below run without it and a query replacing the record meanwhile does no
        // harm.
        std::lock_guard lock(m_shared->mutex);
        if (!conf || !m_shared->record)
            return ConfigResult::Refused;
        const _setting_r_st& record = *m_shared->record;
        std::memcpy(settings.type_id, record.type_id, sizeof settings.type_id);
        mac = unitproto::fieldText(record.mac);
        typeId = unitproto::fieldText(record.type_id);
        // A name that was set wins even when it is empty, as the optional tells empty from unset.
        // Otherwise the module's own name is used, or none if it is not valid UTF-8.
        if (m_shared->nickName) {
            nickName = *m_shared->nickName;
        } else {
            nickName = unitproto::fieldText(record.name);
            if (!isValidUtf8(nickName))
                nickName.clear();
        }
        groupName = m_shared->groupName;
        city = m_shared->cityId;
    }
    // An unset city and the text "(null)" both become an empty string.
    if (!city || *city == "(null)")
        city = std::string();

    const std::shared_ptr<User> user = User::getLoginUser();
    std::string host;
    // Stays -1 without a user or a server of theirs, which is below kMinRelayPort, so server_port
    // then keeps its zero.
    int port = -1;
    if (user) {
        if (auto server = user->getMyServer()) {
            host = server->host;
            port = server->port;
        }
    }
    Log::info("myserver %s:%d", host.c_str(), port);
    Log::info("typeID config %s", typeId.c_str());
    settings.dhcp = conf->useDHCP == 1 ? 1 : 0;
    std::memcpy(settings.ip, conf->ip, sizeof settings.ip);
    std::memcpy(settings.mask, conf->mask, sizeof settings.mask);
    std::memcpy(settings.gw, conf->gw, sizeof settings.gw);
    std::memcpy(settings.dns, conf->dns, sizeof settings.dns);
    // A name longer than the field is cut for the module, while the device table below gets it
    // whole.
    std::memcpy(settings.nickname, nickName.data(), std::min(nickName.size(), sizeof settings.nickname));
    std::memcpy(settings.ssid, conf->ap_sid, sizeof settings.ssid);
    // The size is that of the source here, so ap_pass must not be larger than wifi_pass.
    std::memcpy(settings.wifi_pass, conf->ap_pass, sizeof conf->ap_pass);
    // A host that is empty, "(null)" or longer than kMaxHostLength leaves server_host zeroed. Host
    // and port are judged apart, so one may be sent without the other.
    if (!host.empty() && host.size() <= kMaxHostLength && host != "(null)")
        std::memcpy(settings.server_host, host.data(), std::min(host.size(), sizeof settings.server_host));
    if (port >= kMinRelayPort)
        settings.server_port = port;

    std::this_thread::sleep_for(kPauseBeforeConfig);
    // The password copy is wiped right after this call and before the result is looked at, so both
    // outcomes clear it. Unlike a plain memset(), explicit_bzero() is not optimised away.
    const int rc = config_dev(&settings, moduleEndpoint());
    ::explicit_bzero(settings.wifi_pass, sizeof settings.wifi_pass);
    if (rc != unitproto::result::ok) {
        Log::info("Failed to config aircondition ret = %d", rc);
        return ConfigResult::Refused;
    }
    AppState::shared().setMRunsts(0);
    const int type = m_shared->devType.load();
    // The module has already taken the configuration, so a failure from here on has its own result
    // and is not reported as Refused. A desktop unit is recorded under the air conditioner's
    // catalogue.
    const bool recorded = DeviceTable::addNewDevice(mac, nickName, typeId,
                                                    type == kAirPurifier ? kPurifierCatalogue : kAirConditionerCatalogue,
                                                    groupName, user ? user->name() : std::string(), std::string(), city);
    Log::info("typeID database %s", typeId.c_str());
    if (!recorded) {
        Log::warn("the module took the configuration but the unit %s could not be recorded", mac.c_str());
        return ConfigResult::NotRecorded;
    }
    return ConfigResult::Accepted;
}

bool ADHocCtrler::hasModuleRecord() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->record != nullptr;
}

// Gives the type id as writeTypeId() left it, which can differ from the one the module sent; empty
// without a record.
std::string ADHocCtrler::moduleTypeId() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->record ? unitproto::fieldText(m_shared->record->type_id) : std::string();
}

std::string ADHocCtrler::moduleMac() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->record ? unitproto::fieldText(m_shared->record->mac) : std::string();
}

int ADHocCtrler::devType() const { return m_shared->devType.load(); }
// Does not touch a record already held: the new type shows in its type id only at the next
// writeTypeId().
void ADHocCtrler::setDevType(int type) { m_shared->devType.store(type); }

// An unset name reads as empty here, though configAircon() treats the two differently.
std::string ADHocCtrler::NickName() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->nickName.value_or("");
}

void ADHocCtrler::setNickName(const std::optional<std::string>& name)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->nickName = name;
}

std::string ADHocCtrler::GroupName() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->groupName;
}

void ADHocCtrler::setGroupName(const std::string& name)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->groupName = name;
}

std::string ADHocCtrler::provinceid() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->provinceId;
}

void ADHocCtrler::setProvinceid(const std::string& id)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->provinceId = id;
}

std::optional<std::string> ADHocCtrler::cityid() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->cityId;
}

void ADHocCtrler::setCityid(const std::optional<std::string>& id)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->cityId = id;
}

std::string ADHocCtrler::kind() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->kind;
}

// Leaves the record's type id as it is; setTypeKind() is what rewrites that.
void ADHocCtrler::setKind(const std::string& kind)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->kind = kind;
}
