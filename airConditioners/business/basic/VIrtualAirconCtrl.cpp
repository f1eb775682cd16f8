/*
 * Simulates an air conditioner in memory. A setter parks one change in m_code and m_val and posts
 * kVirtualSetFunc; the unit's own handler runs inside that post, takes the change, applies it to a
 * fresh copy of the status and hands the copy to finish(), which installs and announces it or
 * reports that nothing changed. Attribute commands skip the parking and edit one copy directly.
 * Both paths hold m_commandMutex to the end, and it is recursive because the handler locks it
 * again on the thread that posted.
 */
#include "VIrtualAirconCtrl.h"

#include "Status.h"
#include "util/Log.h"

#include <cstdlib>

namespace {

constexpr int kCloudMode = 254;
constexpr int kMinSetTemp = 16;
constexpr int kMaxSetTemp = 30;

}  // namespace

VIrtualAirconCtrl::VIrtualAirconCtrl(Token token, std::shared_ptr<_dev_st> dev)
    : Aircon(token, std::move(dev), Origin::LanSearch)
{
    Log::info("virtual airconditioner start....");
    setKind(std::string("1"));
}

VIrtualAirconCtrl::~VIrtualAirconCtrl()
{
    // The handler holds only a weak pointer, so the registration does not keep the unit alive; it
    // is keyed by this address and has to go before the address can be reused.
    NotificationCenter::defaultCenter().removeObserversOf(this);
}

std::shared_ptr<VIrtualAirconCtrl> VIrtualAirconCtrl::initWithDevInfo(std::shared_ptr<_dev_st> dev)
{
    if (!dev)
        return nullptr;
    auto unit = std::make_shared<VIrtualAirconCtrl>(Token{}, std::move(dev));
    // A separate step after construction: start() uses weak_from_this(), which is empty until a
    // shared_ptr owns the object.
    unit->start();
    return unit;
}

void VIrtualAirconCtrl::start()
{
    Aircon::start();
    NotificationCenter::defaultCenter().addObserver(
        kVirtualSetFunc, this, [weak = std::weak_ptr<Aircon>(weak_from_this())](const Notification& n) {
            if (auto self = std::static_pointer_cast<VIrtualAirconCtrl>(weak.lock()))
                self->newStatusWith(n);
        });
    // The handler installs the initial status at once.
    std::lock_guard lock(m_commandMutex);
    m_code.store(Initial);
    m_val.store(-1);
    NotificationCenter::defaultCenter().post(kVirtualSetFunc, this);
}

// Static so that the demo purifier can seed its own status with the same values. temp and stemp
// both start at 24, so the Temp case in newStatusWith begins from an equal pair, and solidBlow 0
// has both swing bits clear.
void VIrtualAirconCtrl::initStatus(Status& status)
{
    status.setTemp(24);
    status.setAirQuality(0);
    status.setOutTemp(23);
    status.setPower(12);
    status.setRunMode(2);
    status.setWindSpeed(3);
    status.setSolidBlow(0);
    status.setPowerMode(1);
    status.setHotOnoff(0);
    status.setHealth(0);
    status.setRoundOnoff(0);
    status.setSetRound(0);
    status.setSetAdd(0);
    status.setO2Onoffl(0);
    status.setWetstat(50);
    status.setStemp(24);
    status.setDelOnOff(0);
    status.setCleanOnOff(0);
    status.setLockOnOff(0);
    status.setRealActOnOff(0);
}

// Code and value are stored as a pair under the lock, so a command from another thread cannot
// overwrite them before the handler has taken them. When this returns, the answer has already been
// posted. oldValue serves the log line only.
void VIrtualAirconCtrl::request(Change change, int value, const char* what, int oldValue)
{
    std::lock_guard lock(m_commandMutex);
    Log::info("Virtual aircon set %s:%d-->%d", what, oldValue, value);
    m_code.store(change);
    m_val.store(value);
    NotificationCenter::defaultCenter().post(kVirtualSetFunc, this);
}

void VIrtualAirconCtrl::setPower(int v, const std::optional<Instructor>&) { request(Power, v, "power", AirconStat()->powerMode()); }
void VIrtualAirconCtrl::setRunMode(int v, const std::optional<Instructor>&) { request(RunMode, v, "run mode", AirconStat()->runMode()); }
void VIrtualAirconCtrl::setSpeed(int v, const std::optional<Instructor>&) { request(Speed, v, "speed", AirconStat()->windSpeed()); }
void VIrtualAirconCtrl::setNewWind(int v, const std::optional<Instructor>&) { request(NewWind, v, "new wind", AirconStat()->o2Onoffl()); }
void VIrtualAirconCtrl::setTemp(int v, const std::optional<Instructor>&) { request(Temp, v, "temp", AirconStat()->stemp()); }
void VIrtualAirconCtrl::setUDSolidWind(int v, const std::optional<Instructor>&) { request(UDSolidWind, v, "up-down swing", AirconStat()->solidBlow()); }
void VIrtualAirconCtrl::setLRSolidWind(int v, const std::optional<Instructor>&) { request(LRSolidWind, v, "left-right swing", AirconStat()->solidBlow()); }
void VIrtualAirconCtrl::delJiaquan(int v, const std::optional<Instructor>&) { request(DelJiaquan, v, "formaldehyde removal", AirconStat()->delOnOff()); }
void VIrtualAirconCtrl::setHealth(int v, const std::optional<Instructor>&) { request(Health, v, "health", AirconStat()->health()); }
void VIrtualAirconCtrl::setElecHot(int v, const std::optional<Instructor>&) { request(ElecHot, v, "electric heat", AirconStat()->hotOnoff()); }
void VIrtualAirconCtrl::setElecLock(int v, const std::optional<Instructor>&) { request(ElecLock, v, "lock", AirconStat()->lockOnOff()); }
void VIrtualAirconCtrl::setAutoClean(int v, const std::optional<Instructor>&) { request(AutoClean, v, "self-clean", AirconStat()->cleanOnOff()); }
void VIrtualAirconCtrl::setRealAct(int v, const std::optional<Instructor>&) { request(RealAct, v, "people sensing", AirconStat()->realActOnOff()); }
void VIrtualAirconCtrl::setWetAdditionStat(int v, const std::optional<Instructor>&) { request(WetAddition, v, "humidify", AirconStat()->setAdd()); }

// Builds the object a command edits, so the installed status stays untouched until finish() has
// compared the two. With no status installed, the object keeps the values of its constructor.
std::shared_ptr<Status> VIrtualAirconCtrl::startingStatus()
{
    auto fresh = std::make_shared<Status>();
    if (AirconStat()) {
        setIsSynced(true);
        copyStatus(*fresh);
    }
    return fresh;
}

void VIrtualAirconCtrl::newStatusWith(const Notification& notification)
{
    // Only this unit's own post carries its pending change; every other demo unit sees none.
    if (notification.object != this || m_code.load() == None) {
        Log::info("virtual aircon no status changed");
        // Sent without the MAC that finish() adds to its answers.
        post(kStatusNoChanged);
        return;
    }
    std::lock_guard lock(m_commandMutex);
    // Taking the change leaves None behind, so a repeated post without a new request ends in the
    // branch above. Applying it twice would matter for Temp, which would move temp() by another
    // degree.
    const int code = m_code.exchange(None);
    const int value = m_val.exchange(-1);
    auto fresh = startingStatus();
    Status& s = *fresh;
    switch (code) {
    case Initial: initStatus(s); break;
    case Power: s.setPowerMode(value); break;
    case RunMode:
        // Mode 0 is not stored as such: it becomes 254 together with speed 6 and a set temperature
        // of 24, so this one command can change three fields.
        if (value == 0) {
            s.setWindSpeed(6);
            s.setStemp(24);
            s.setRunMode(kCloudMode);
        } else {
            s.setRunMode(value);
        }
        break;
    case Speed: s.setWindSpeed(value); break;
    case NewWind: s.setO2Onoffl(value); break;
    case Temp:
        // temp() follows the set temperature by one degree per command. From temp 24, a value of
        // 26 gives 25 and a value of 20 gives 23; an equal value leaves it alone.
        s.setStemp(value);
        if (s.temp() > value)
            s.setTemp(s.temp() - 1);
        else if (s.temp() < value)
            s.setTemp(s.temp() + 1);
        break;
    // Both swings share solidBlow, up-down in bit 0 and left-right in bit 1, so each case must
    // keep the other's bit. From 0, up-down on gives 1, left-right on then gives 3, and up-down
    // off leaves 2.
    case UDSolidWind: s.setSolidBlow(value != 0 ? (s.solidBlow() | 1) : (s.solidBlow() & ~1)); break;
    case LRSolidWind: s.setSolidBlow(value != 0 ? (s.solidBlow() | 2) : (s.solidBlow() & ~2)); break;
    case DelJiaquan: s.setDelOnOff(value); break;
    case Health: s.setHealth(value); break;
    case ElecHot: s.setHotOnoff(value); break;
    case ElecLock: s.setLockOnOff(value); break;
    case AutoClean: s.setCleanOnOff(value); break;
    case RealAct: s.setRealActOnOff(value); break;
    case WetAddition: s.setSetAdd(value); break;
    default: break;
    }
    finish(fresh);
}

// Applies a whole batch to one copy and calls finish() once, so several attributes yield a single
// answer. An unknown key leaves the copy as it was; if nothing in the batch changes a field, the
// answer is kStatusNoChanged.
void VIrtualAirconCtrl::issueCommand(const std::optional<Instructor>&, const AttributeValues& origCmds)
{
    std::lock_guard lock(m_commandMutex);
    if (origCmds.empty()) {
        post(kStatusNoChanged);
        return;
    }
    auto fresh = startingStatus();
    Status& s = *fresh;
    for (const auto& [key, value] : origCmds) {
        // back() on an empty string is undefined, so an empty value becomes a character that no
        // case below matches.
        const char last = value.empty() ? '\0' : value.back();
        if (key == "20e001") {
            s.setPowerMode(value == "30e002" ? 1 : 2);
        } else if (key == "20e002") {
            // Only stemp() changes here; temp() does not follow by a degree as it does for
            // setTemp().
            s.setStemp(std::atoi(value.c_str()));
        } else if (key == "20e004") {
            switch (last) {
            case '1': case '2': s.setWindSpeed(2); break;
            case '3': s.setWindSpeed(3); break;
            case '6': s.setWindSpeed(6); break;
            case '4': case '5': case '7': s.setWindSpeed(4); break;
            default: Log::info("can't set wind to [%s]", value.c_str()); break;
            }
        } else if (key == "20e007") {
            // The ending is not the stored mode: 4 stores 4, but 5 stores 3. Ending 1 stores 0
            // directly, without the change to 254 that newStatusWith makes.
            switch (last) {
            case '1': s.setRunMode(0); break;
            case '2': s.setRunMode(1); break;
            case '3': s.setRunMode(2); break;
            case '4': s.setRunMode(4); break;
            case '5': s.setRunMode(3); break;
            default: break;
            }
        } else if (key == "UD_ATTEM") {
            const int step = std::atoi(value.c_str());
            const int target = s.stemp() + step;
            // A relative step, limited on the side it moves towards: 29 with step 3 gives 32, cut
            // to 30, and 17 with step -4 gives 13, raised to 16. Text that is no number counts as
            // step 0.
            s.setStemp(step >= 1 ? std::min(target, kMaxSetTemp) : std::max(target, kMinSetTemp));
        } else {
            Log::info("can't support other multi cmd");
        }
    }
    finish(fresh);
}

void VIrtualAirconCtrl::finish(const std::shared_ptr<Status>& fresh)
{
    UserInfo changes = fresh->statusCompare(*AirconStat());
    changes[kDevMacKey] = WiFiMac();
    // The MAC entry accounts for one, so size 1 means that no field differed.
    if (changes.size() > 1) {
        // Installed before the post, so an observer that reads the unit's status in response gets
        // the new values.
        updateStatus(fresh);
        post(kStatusChanged, std::move(changes));
    } else {
        Log::info("post notify : Status not changed !");
        post(kStatusNoChanged, std::move(changes));
    }
}
