/*
 * Creates and tears down an air conditioner unit and guards the state its threads share. A factory
 * constructs the unit from a LAN record or a server entry, and start() then attaches the command
 * sender and the notification observers, through which reports and connection changes arrive.
 * Status objects are swapped whole behind shared pointers, so a reader keeps the one it fetched.
 * Properties, link and report thread each have their own mutex. Teardown runs in the opposite
 * direction: observers and thread are stopped before descriptors are closed.
 */
#include "Aircon.h"

#include "AirPurifierStatus.h"
#include "AirconMng.h"
#include "CmdSender.h"
#include "CommandText.h"
#include "Status.h"
#include "TransmitDevice.h"
#include "network/User.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/UnitLink.h"
#include "protocol/WireBytes.h"
#include "storage/Device.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/Settings.h"
#include "util/Util.h"

#include <csignal>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr const char* kDemoMacs[] = {"FFFFFFFFFFFF", "FFFFFFFFFFFE", "FFFFFFFFFFFD"};
constexpr const char* kDemoAccount = "NorvoVirtual";
// Reading 8 bits from position 58 needs 66 bits, and at four bits a hex digit that takes 17
// digits.
constexpr size_t kKindMinDigits = 17;
constexpr size_t kKindBitsAt = 58;
constexpr size_t kKindBits = 8;

struct KnownKind {
    const char* typeId;
    const char* kind;
};
// Compared as whole strings, case included, before the bit field is looked at, so an entry here
// overrides what its bits would give.
constexpr KnownKind kKnownKinds[] = {
    {Aircon::kDesktopTypeId, "3"},
    {"01c12002400081034090000000100000", "9"},
    {"01c120024000810340A0000000100000", "A"},
    {"01c120024000810340B0000000100000", "B"},
    {"01c120024000810340C0000000100000", "C"},
};

// Writes on a closed socket must fail rather than end the process.
void ignoreBrokenPipe()
{
    // The static initialiser runs once, however many units are made; the signal setting applies to
    // the whole process.
    static const bool ignored = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

}  // namespace

std::shared_ptr<Aircon> Aircon::initWithDevInfo(std::shared_ptr<_dev_st> dev)
{
    if (!dev)
        return nullptr;
    // The unit must already be owned by a shared_ptr when start() runs, because weak_from_this()
    // gives an empty pointer before that.
    auto unit = std::make_shared<Aircon>(Token{}, std::move(dev), Origin::LanSearch);
    unit->start();
    return unit;
}

std::shared_ptr<Aircon> Aircon::initWithDeviceInfo(const Device& device)
{
    if (!User::getLoginUser()) {
        Log::info("you did not login yet");
        return nullptr;
    }
    auto unit = std::make_shared<Aircon>(Token{}, std::make_shared<_dev_st>(), Origin::ServerList);
    unit->takeDeviceInfo(device);
    unit->start();
    return unit;
}

Aircon::Aircon(Token, std::shared_ptr<_dev_st> dev, Origin origin)
    : m_dev(std::move(dev)), m_origin(origin), m_status(std::make_shared<Status>())
{
    ignoreBrokenPipe();
    // The record is dereferenced straight away, so a caller must not pass null; the factory checks
    // this beforehand.
    if (origin == Origin::LanSearch) {
        m_mac = unitproto::fieldText(m_dev->mac);
        m_ip = unitproto::fieldText(m_dev->ip);
        m_type = unitproto::fieldText(m_dev->type_id);
        m_isOnline.store(true);
        m_isLocalMachine.store(true);
        Log::info("initWithDevInfo: mac %s typeID %s", m_mac.c_str(), m_type.c_str());
        m_dev->direct = 1;
        m_canBeConnect.store(true);
        // The session is written only for a logged-in user other than the demo account; otherwise
        // the record keeps the one it came with.
        if (const auto user = User::getLoginUser(); user && user->name() != kDemoAccount)
            unitproto::setTextField(m_dev->session, user->session());
    } else {
        m_dev->lan = 0;
        m_provinceId.clear();
    }
}

bool Aircon::takeDeviceInfo(const Device& device)
{
    // Without a login nothing is changed and false is returned.
    const auto user = User::getLoginUser();
    if (!user)
        return false;
    // A server unit begins on the relay connection it shares with others, not on a socket of its
    // own.
    unitproto::storeFd(*m_dev, TransmitDevice::getTransmitDevice()->getConnection());
    // The MAC has to be set before isVirtualDevice() is asked below, since that test looks at
    // nothing else.
    setWiFiMac(device.mac());
    setNickname(device.name());
    m_isOnline.store(device.isOnline());
    setCatalog(device.catalog());
    if (isVirtualDevice()) {
        m_isLocalMachine.store(true);
        m_dev->direct = 1;
    } else {
        m_isLocalMachine.store(false);
        setWiFiIP(std::nullopt);
        m_dev->direct = 0;
    }
    setCityID(device.cityid());
    unitproto::setTextField(m_dev->session, user->session());
    unitproto::setTextField(m_dev->mac, device.mac());
    unitproto::setTextField(m_dev->type_id, device.type());
    Log::info("initWithDeviceInfo: mac %s typeID %s", device.mac().c_str(), device.type().c_str());
    // A remote unit can be reached only if the relay socket exists and the server reports the unit
    // online; descriptor 0 counts as none.
    m_canBeConnect.store(unitproto::loadFd(*m_dev) > 0 && m_isOnline.load());
    return true;
}

void Aircon::start()
{
    // Demo units get no sender, so code that uses m_cmdSender has to allow for null, as the
    // destructor does.
    if (!isVirtualDevice()) {
        m_cmdSender = std::make_unique<CmdSender>();
        // The sender receives only a weak pointer; a shared one would make the unit and its sender
        // keep each other alive.
        m_cmdSender->setDelegate(std::weak_ptr<GroupCommandIssueDelegate>(weak_from_this()));
        m_cmdSender->StartCommandProcess();
    }
    if (m_origin == Origin::ServerList && !isVirtualDevice()) {
        if (AirconMng* manager = AppState::shared().pAirconMng())
            manager->AppendDeviceInfo(m_dev);
    }
    observeNotifications();
}

void Aircon::observeNotifications()
{
    auto& center = NotificationCenter::defaultCenter();
    const std::weak_ptr<Aircon> weak = weak_from_this();
    // The observers hold weak pointers so that a registration does not keep the unit alive. lock()
    // keeps it alive for the length of one handler, and a notification that comes after its end
    // does nothing. The raw this serves as the key for removeObserversOf.
    auto bind = [&](const char* name, void (Aircon::*handler)(const Notification&)) {
        center.addObserver(name, this, [weak, handler](const Notification& n) {
            if (auto self = weak.lock())
                ((*self).*handler)(n);
        });
    };
    bind(TransmitDevice::kStatusReport, &Aircon::parseReport);
    bind(TransmitDevice::kRemoteConnectChanged, &Aircon::updateConnection);
    bind(AirconMng::kMonitorDevice, &Aircon::ActiveController);
    bind(AppState::kWiFiDisconnected, &Aircon::ActiveController);
    bind(TransmitDevice::kOnlineStsChanged, &Aircon::updateOnlineStsOnServer);
    bind(AppState::kPushTrouble, &Aircon::ReceivedTroubleReport);
    center.addObserver(AppState::kEnterBackground, this, [weak](const Notification&) {
        if (auto self = weak.lock())
            self->disconnectWithAircon();
    });
    center.addObserver(AppState::kEnterForeground, this, [weak](const Notification&) {
        if (auto self = weak.lock())
            self->reconnectWithAircon();
    });
}

void Aircon::post(const char* name, UserInfo userInfo) const
{
    NotificationCenter::defaultCenter().post(name, this, std::move(userInfo));
}

Aircon::~Aircon()
{
    Log::info("[%s] dealloc...", m_mac.c_str());
    // The order matters: new work is shut off first, then the sender and the report thread are
    // stopped, and descriptors are closed last.
    stopReceiveMsg();
    if (m_cmdSender)
        m_cmdSender->StopAndRelease();
    {
        // The mutex stays held during join(), so the report thread must not wait for m_threadMutex
        // on its way out.
        std::lock_guard lock(m_threadMutex);
        if (m_reportThread.joinable()) {
            m_reportThread.request_stop();
            wakeReportThread();
            // The last owner may be the report thread itself; it ends by itself then.
            if (m_reportThread.get_id() == std::this_thread::get_id())
                m_reportThread.detach();
            else
                m_reportThread.join();
        }
    }
    NotificationCenter::defaultCenter().removeObserversOf(this);
    {
        std::lock_guard lock(m_linkMutex);
        // Sockets put aside wait until the thread has been dealt with: once closed, a descriptor
        // number can be given out again by the system, and a late user would reach a different
        // connection.
        for (const int fd : m_retiredFds)
            ::close(fd);
        m_retiredFds.clear();
    }
    // Closed last because the stop steps above still use it to wake the thread.
    if (const int wake = m_wakeFd.load(); wake >= 0)
        ::close(wake);
}

bool Aircon::ensureWakeFd()
{
    if (m_wakeFd.load() >= 0)
        return true;
    // Non-blocking, so neither reading nor writing the counter can hold up a thread; close-on-exec
    // keeps it out of programs started later.
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return false;
    int none = -1;
    // Two threads may both find -1 and create a descriptor. The exchange succeeds for one; the
    // other closes its own, and both return true because a usable descriptor is stored either way.
    if (!m_wakeFd.compare_exchange_strong(none, fd))
        ::close(fd);
    return true;
}

void Aircon::stopReceiveMsg()
{
    Log::info("[%s] remove observer and stop thread...", WiFiMac().c_str());
    {
        // Under the link lock: a connect that ends after this stores no socket.
        std::lock_guard lock(m_linkMutex);
        m_letGo.store(true);
    }
    NotificationCenter::defaultCenter().removeObserversOf(this);
    // The stop flags are set before the wake-up, so that the thread finds them when it comes out
    // of its wait.
    m_stopReport.store(true);
    m_bModeInited.store(false);
    {
        std::lock_guard lock(m_threadMutex);
        if (m_reportThread.joinable())
            m_reportThread.request_stop();
    }
    wakeReportThread();
    // What happens to the link depends on who owns it: a demo unit only clears the number, a local
    // unit drops its own socket, and a remote unit just forgets the shared one.
    if (isLocalMachine()) {
        if (isVirtualDevice()) {
            std::lock_guard lock(m_linkMutex);
            unitproto::storeFd(*m_dev, -1);
        } else if (linkFd() > 0) {
            dropOwnSocket();
        }
    } else {
        // The shared relay socket, or none: never closed by a unit.
        std::lock_guard lock(m_linkMutex);
        unitproto::storeFd(*m_dev, -1);
        // Raised under the same lock as the descriptor, so that both change together for anyone
        // who holds it.
        ++m_linkGeneration;
    }
}

// ---- Kind and type.

std::optional<std::string> Aircon::getAirconKind(const std::string& typeId)
{
    // Text that cannot be converted gives no kind at all, unlike a readable but unknown type,
    // which gives "0".
    const auto binary = Util::convertHex2Binary(typeId);
    if (!binary || binary->empty())
        return std::nullopt;
    for (const auto& known : kKnownKinds)
        if (typeId == known.typeId)
            return std::string(known.kind);
    // The size test also protects substr, which throws when the start lies beyond the end.
    if (typeId.size() < kKindMinDigits || binary->size() < kKindBitsAt + kKindBits)
        return std::string("0");
    // With four bits a digit, highest first, the field covers the last two bits of the 15th digit,
    // the whole 16th and the first two bits of the 17th. Digits 0, 0, 8 give 00000010 and kind
    // "1"; digits 0, 0, c give 00000011 and kind "2".
    const std::string bits = binary->substr(kKindBitsAt, kKindBits);
    if (bits == "00000010")
        return std::string("1");
    if (bits == "00000011")
        return std::string("2");
    Log::info("I don't know what kind of [%s] [%s]", typeId.c_str(), bits.c_str());
    return std::string("0");
}

bool Aircon::isVirtualDevice() const
{
    // A unit is a demo unit purely by its MAC, compared without regard to case.
    const std::string mac = WiFiMac();
    for (const char* demo : kDemoMacs)
        if (commandtext::equalsIgnoringCase(mac, demo))
            return true;
    return false;
}

bool Aircon::isDesktopAC() const
{
    // Both the stored kind and the type must agree; a kind not yet set counts as no desktop unit.
    const auto kind = Kind();
    return kind && *kind == "3" && Type() == kDesktopTypeId;
}

int Aircon::getDeviceType() const
{
    // The desktop test comes first and wins; 1 stands for a purifier and 0 for the rest.
    if (isDesktopAC())
        return 2;
    return isAirPurifier() ? 1 : 0;
}

// ---- Status getters.

#define AIRCON_STATUS_GETTER(name, field) \
    int Aircon::name() const { return AirconStat()->field(); }

// Each getter fetches the current status anew, so two calls in a row may read different objects.
// Values that must belong together should be read from one AirconStat() result.
AIRCON_STATUS_GETTER(getTemp, temp)
AIRCON_STATUS_GETTER(getWindSpeed, windSpeed)
AIRCON_STATUS_GETTER(getRunMode, runMode)
AIRCON_STATUS_GETTER(getAirStat, airQuality)
AIRCON_STATUS_GETTER(getAroundTemp, outTemp)
AIRCON_STATUS_GETTER(getWindSlidMode, solidBlow)
AIRCON_STATUS_GETTER(getElcHotStat, hotOnoff)
AIRCON_STATUS_GETTER(getWetAdditionStat, setAdd)
AIRCON_STATUS_GETTER(getDelJiaquan, delOnOff)
AIRCON_STATUS_GETTER(getNewWindStat, o2Onoffl)
AIRCON_STATUS_GETTER(getHealth, health)
AIRCON_STATUS_GETTER(getLockStatus, lockOnOff)
AIRCON_STATUS_GETTER(getAutoCleanSts, cleanOnOff)
AIRCON_STATUS_GETTER(getRealActStatus, realActOnOff)
AIRCON_STATUS_GETTER(getPmIndex, pmIndex)
#undef AIRCON_STATUS_GETTER

int Aircon::getSTemp() const
{
    const int stemp = AirconStat()->stemp();
    Log::debug("getStemp of [%s]：[%s]", WiFiMac().c_str(), WiFiIP().value_or("").c_str());
    return stemp;
}

int Aircon::getPowerSts() const
{
    if (isAirPurifier()) {
        // The purifier status may be null, for instance before one is set; power then reads as 0.
        const auto status = purifierStatus();
        return status ? status->powerMode() : 0;
    }
    return AirconStat()->powerMode();
}

int Aircon::getWet() const
{
    // Only the low byte is returned: a stored 0x0132 gives 0x32, which is 50.
    return AirconStat()->wetstat() & 0xFF;
}

void Aircon::updateStatus(std::shared_ptr<const Status> status)
{
    std::lock_guard lock(m_propertyMutex);
    // Null is ignored here and leaves the old status in place, whereas setAirconStat replaces it
    // with a fresh one.
    if (status && status != m_status)
        m_status = std::move(status);
}

// ---- Properties.

std::shared_ptr<const Status> Aircon::AirconStat() const
{
    std::lock_guard lock(m_propertyMutex);
    return m_status;
}

void Aircon::setAirconStat(std::shared_ptr<const Status> status)
{
    std::lock_guard lock(m_propertyMutex);
    // m_status is never left null: the getters above dereference AirconStat() without a test.
    m_status = status ? std::move(status) : std::make_shared<Status>();
}

std::shared_ptr<const AirPurifierStatus> Aircon::purifierStatus() const
{
    std::lock_guard lock(m_propertyMutex);
    return m_purifierStatus;
}

void Aircon::setPurifierStatus(std::shared_ptr<const AirPurifierStatus> status)
{
    std::lock_guard lock(m_propertyMutex);
    // Unlike the general status, null is accepted here, so readers must test the pointer.
    m_purifierStatus = std::move(status);
}

#define AIRCON_TEXT_PROPERTY(Type, getter, setter, member) \
    Type Aircon::getter() const                            \
    {                                                      \
        std::lock_guard lock(m_propertyMutex);             \
        return member;                                     \
    }                                                      \
    void Aircon::setter(const Type& value)                 \
    {                                                      \
        std::lock_guard lock(m_propertyMutex);             \
        member = value;                                    \
    }

// Each getter returns a copy made under the lock, so a caller's text does not change when another
// thread sets the property. Two properties read one after the other may still come from before and
// after a change.
AIRCON_TEXT_PROPERTY(std::string, WiFiMac, setWiFiMac, m_mac)
AIRCON_TEXT_PROPERTY(std::optional<std::string>, WiFiIP, setWiFiIP, m_ip)
AIRCON_TEXT_PROPERTY(std::string, nickname, setNickname, m_nickname)
AIRCON_TEXT_PROPERTY(std::optional<std::string>, GroupID, setGroupID, m_groupId)
AIRCON_TEXT_PROPERTY(std::optional<std::string>, GroupName, setGroupName, m_groupName)
AIRCON_TEXT_PROPERTY(std::string, Type, setType, m_type)
AIRCON_TEXT_PROPERTY(std::string, Catalog, setCatalog, m_catalog)
AIRCON_TEXT_PROPERTY(std::string, provinceID, setProvinceID, m_provinceId)
AIRCON_TEXT_PROPERTY(std::string, cityID, setCityID, m_cityId)
AIRCON_TEXT_PROPERTY(std::optional<std::string>, Kind, setKind, m_kind)
#undef AIRCON_TEXT_PROPERTY

int32_t Aircon::linkFd() const
{
    // Read without taking m_linkMutex, so the number is only a momentary answer; code that must
    // act on it together with other link state has to hold that lock.
    return unitproto::loadFd(*m_dev);
}
