// User commands: the rights check, the air-conditioner setters with group control, and the
// cancellation of a running sleep curve before a conflicting command.
#include "AirconMng.h"

#include "AirPurifierStatus.h"
#include "Aircon.h"
#include "Instructor.h"
#include "airconCtrlThreadInformation.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/User.h"
#include "network/Weather.h"
#include "network/WebServiceReply.h"
#include "storage/CityTable.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kOn = "30e002";
constexpr const char* kOff = "30e001";
// The refusal notice is followed by a status refresh for the focused unit after this delay.
constexpr auto kNoChangeNoticeDelay = std::chrono::milliseconds(100);
// Run modes of a unit's status in which electric heat is on by itself: heating and cloud mode.
constexpr int kHeatMode = 2;
constexpr int kCloudRunMode = 254;
// The relative set-temperature step of a multi-attribute command, and the codes it touches.
constexpr const char* kStep = "UD_ATTEM";
// A step in setMultiCommand is turned into an absolute value under this code, and the user's right
// is checked for this code in place of the step's own key.
constexpr const char* kTempCode = "20e002";
constexpr const char* kModeCode = "20e007";
constexpr const char* kCloudModePath = "air/auto_set/";

// A null para means the command cannot be cancelled; setCloudMode relies on this when it calls
// setRunMode. The flag is only polled between steps, so a command already handed to a unit is not
// withdrawn.
bool cancelled(const airconCtrlThreadInformation* para)
{
    return para && para->cancel.load();
}

// With nobody logged in this is false, so callers take the group branch.
bool singleControl()
{
    const auto user = User::getLoginUser();
    return user && user->controlSingel();
}

// Posts under the name also used for web service replies. The content is a single pair of
// localized strings, one as the key and the other as its value.
void postRefusal(const AirconMng* manager)
{
    NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, manager,
                                             {{LocalizedStrings::text("controlFailed"), LocalizedStrings::text("youNoHaveOper")}});
}

// Power and cloud mode walk the group from first to last; the other group commands here walk it
// backwards.
enum class Order { FirstToLast, LastToFirst };

// A snapshot that stays usable after the group lock is released, because the shared pointers keep
// the units alive. The focused unit may be null and the group empty, so callers test focused
// before they use it.
struct Target {
    std::shared_ptr<Aircon> focused;
    AirconMng::UnitArray group;
};

}  // namespace

// Without a logged-in user only the refusal is posted. With a user who lacks the right, the status
// refresh is scheduled as well, so that a control already moved on screen can fall back. A null
// code is looked up as empty text.
bool AirconMng::haveOperRightOf(const char* code)
{
    const auto user = User::getLoginUser();
    if (!user) {
        postRefusal(this);
        return false;
    }
    const std::string text = code ? code : "";
    if (const auto rights = user->getOperRights(); rights && rights->count(text) != 0)
        return true;
    // These two codes pass for a logged-in user even when the rights set is missing or does not
    // list them.
    if (text == "60e0ZZ" || text == "0000ZZ")
        return true;
    // The manager lives for the whole process; it is looked up again when the notice runs.
    MainQueue::after(kNoChangeNoticeDelay, [] {
        if (auto* manager = AppState::shared().pAirconMng())
            manager->NotifyNoStsChangeMsg();
    });
    postRefusal(this);
    return false;
}

// Reports on the unit focused when this runs, which after the delay may differ from the one
// focused at the refusal. With no focused unit nothing is posted.
void AirconMng::NotifyNoStsChangeMsg()
{
    const auto focused = getSelectedDevice();
    if (!focused)
        return;
    NotificationCenter::defaultCenter().post(Aircon::kStatusNoChanged, this, {{Aircon::kDevMacKey, focused->WiFiMac()}});
}

// The lock pairs with the one in cancelSleepCurve, which copies the provider from a background
// job. Setting an empty provider makes later cancellations end as not accepted.
void AirconMng::setCurveCancelProvider(CurveCancel provider)
{
    std::lock_guard lock(m_providerMutex);
    m_curveCancel = std::move(provider);
}

// Callers go on to send their own command without learning the outcome here; it is reported
// through the kCancelCurve notification. The job holds a bare this, so the manager must outlive
// it.
void AirconMng::cancelSleepCurveThreadStart()
{
    runInBackground([this] { cancelSleepCurve(); });
}

// Asks the provider to cancel the curve and clears the units' curve flags only if it accepts, so a
// failed attempt leaves isExecSleepCurve unchanged. The notification goes out in both cases, with
// "1" for accepted and "0" otherwise, including when the server may not be operated.
void AirconMng::cancelSleepCurve()
{
    bool accepted = false;
    if (canOperServer()) {
        CurveCancel cancel;
        {
            // The provider is copied under the lock but called after its release, so a slow
            // cancellation does not block a thread that sets a new provider.
            std::lock_guard lock(m_providerMutex);
            cancel = m_curveCancel;
        }
        accepted = cancel && cancel(*this);
    }
    if (accepted) {
        std::shared_ptr<Aircon> focused;
        UnitArray group;
        {
            // Focus and group are read under one lock so that they belong together. The index test
            // also covers a negative index, which stands for no current group and leaves the copy
            // empty.
            std::lock_guard lock(m_groupMutex);
            focused = getSelectedDevice();
            if (m_currentGroupIndex >= 0 && m_currentGroupIndex < static_cast<int>(m_airconArr.size()))
                group = m_airconArr[static_cast<size_t>(m_currentGroupIndex)];
        }
        if (singleControl()) {
            if (focused)
                focused->setBExecCurve(false);
        } else {
            for (const auto& unit : group)
                unit->setBExecCurve(false);
        }
    }
    NotificationCenter::defaultCenter().post(kCancelCurve, this, {{kUnexecCurveKey, accepted ? "1" : "0"}});
}

namespace {

// The focused unit and a copy of the current group, taken under the group lock.
template <class Manager>
Target takeTarget(Manager& manager, std::recursive_mutex& mutex, const std::vector<AirconMng::UnitArray>& arrays,
                  const int& currentIndex)
{
    // The arrays and the index come in as references, so they are first read here, with the lock
    // held. An index passed by value would be read by the caller before the lock and could already
    // be out of date. The mutex is recursive, so code called below may lock it again on this
    // thread.
    std::lock_guard lock(mutex);
    Target target;
    target.focused = manager.getSelectedDevice();
    // An index outside the arrays leaves the group empty while the focused unit may still be set;
    // a group send then reaches no unit and still returns true.
    if (currentIndex >= 0 && currentIndex < static_cast<int>(arrays.size()))
        target.group = arrays[static_cast<size_t>(currentIndex)];
    return target;
}

// Hands the command to each unit of the group with the focused unit's type. Returns false
// when the cancel flag stopped the loop.
template <class Send>
bool sendToGroup(const Target& target, Order order, bool onlineOnly, bool watchCancel,
                 const airconCtrlThreadInformation* para, Send send)
{
    // The caller must have checked that a unit is focused. That unit gets no send of its own: it
    // receives the command as a member of the group. With types 1, 2 and 1 in the group and a type
    // 1 unit focused, the middle unit is skipped and the loop goes on.
    const int type = target.focused->getDeviceType();
    // Every unit's command leaves before the lines logged on the way are written.
    const Log::HoldLines hold;
    const auto visit = [&](const std::shared_ptr<Aircon>& unit) {
        // False ends the whole loop, while true for an unsuitable unit merely moves on to the
        // next. Since the flag is tested before each unit, units visited earlier keep the command
        // they were given.
        if (watchCancel && cancelled(para))
            return false;
        if (unit->getDeviceType() != type || (onlineOnly && !unit->isOnline()))
            return true;
        send(*unit);
        return true;
    };
    if (order == Order::FirstToLast) {
        for (const auto& unit : target.group)
            if (!visit(unit))
                return false;
    } else {
        for (auto it = target.group.rbegin(); it != target.group.rend(); ++it)
            if (!visit(*it))
                return false;
    }
    return true;
}

}  // namespace

namespace {

// The checks every single-attribute setter makes before it touches a unit: not cancelled,
// the user's right on the attribute, a current group; then a running sleep curve is stopped.
bool mayCommand(AirconMng& manager, const char* code, const airconCtrlThreadInformation* para)
{
    // Tested before the rights check so that a cancelled command does not raise a refusal notice.
    if (cancelled(para))
        return false;
    if (!manager.haveOperRightOf(code)) {
        Log::info("you have no right to do this");
        return false;
    }
    if (manager.currentGroupIndex() < 0) {
        Log::info("have no aircon can be operation");
        return false;
    }
    // Tested again because the flag may have been set during the checks above; stopping the sleep
    // curve for a command that will not be sent would be a side effect without a cause.
    if (cancelled(para))
        return false;
    if (manager.isExecSleepCurve())
        manager.cancelSleepCurveThreadStart();
    return true;
}

}  // namespace

// The result reflects the cancel flag, not delivery: when the flag is set during the group loop
// this returns false although some units may already have received the command.
bool AirconMng::setPower(int power, const airconCtrlThreadInformation* para)
{
    static constexpr const char* kCode = "20e001";
    if (!mayCommand(*this, kCode, para))
        return false;
    const Target target = takeTarget(*this, m_groupMutex, m_airconArr, m_currentGroupIndex);
    if (!target.focused)
        return false;
    // Only 1 selects kOn; 0, 2 or another number selects kOff, while the units' setPower still
    // gets the number as passed in. The command is built once from the focused unit and shared by
    // the group, which works because sendToGroup picks units of the same type.
    const auto command = target.focused->produceCommand(kCode, power == 1 ? kOn : kOff, 0);
    if (singleControl())
        target.focused->setPower(power, command);
    else
        sendToGroup(target, Order::FirstToLast, false, true, para,
                    [&](Aircon& unit) { unit.setPower(power, command); });
    return !cancelled(para);
}

bool AirconMng::setRunMode(int mode, const airconCtrlThreadInformation* para)
{
    static constexpr const char* kCode = "20e007";
    struct ModeEntry {
        const char* value;
        int unitMode;
    };
    // Index: the status run mode (0 smart, 1 cool, 2 heat, 3 dry, 4 fan).
    static constexpr ModeEntry kModes[] = {{"30e0M1", 0}, {"30e0M2", 1}, {"30e0M3", 2}, {"30e0M5", 4}, {"30e0M4", 3}};
    if (!mayCommand(*this, kCode, para))
        return false;
    const Target target = takeTarget(*this, m_groupMutex, m_airconArr, m_currentGroupIndex);
    if (!target.focused)
        return false;
    std::string value;
    int unitMode = mode;
    if (target.focused->isVirtualDevice()) {
        // A virtual device takes the number straight into the value, without the table or its
        // range check: mode 3 gives "30e0M3" here but "30e0M5" for a real unit.
        value = "30e0M" + std::to_string(mode);
    } else {
        // Sound behaviour: a mode outside the table is refused instead of read past its end.
        if (mode < 0 || mode >= static_cast<int>(std::size(kModes))) {
            Log::info("run mode %d unknown", mode);
            return false;
        }
        // Rows 3 and 4 are crossed: argument 3 sends "30e0M5" and sets unit mode 4, argument 4
        // sends "30e0M4" and sets unit mode 3. Value and unit mode must therefore be taken from
        // the same row.
        value = kModes[mode].value;
        unitMode = kModes[mode].unitMode;
    }
    auto command = target.focused->produceCommand(kCode, value.c_str(), 0);
    // The focused unit's status decides for the whole group whether electric heat has to be
    // switched off. Argument 3 with status mode 2 adds both extra attributes, with status mode 1
    // only "20e00e"; argument 1 adds "20e00b" only when heating. If no command was produced the
    // extras are dropped, but the mode is still handed to the units.
    const int statusMode = target.focused->getRunMode();
    const bool heating = statusMode == kHeatMode || statusMode == kCloudRunMode;
    if (command) {
        if (mode == 1 && heating)
            command->ModifyValue({{"20e00b", kOff}});
        if (mode == 3) {
            AttributeValues extra{{"20e00e", kOff}};
            if (heating)
                extra.emplace_back("20e00b", kOff);
            command->ModifyValue(extra);
        }
    }
    Log::info("cmd [%s], val[%s]", kCode, value.c_str());
    // The group send leaves out offline units, while the focused unit under single control is
    // called whatever its state. The true returned below does not tell whether the group loop was
    // cut short by the cancel flag.
    if (singleControl())
        target.focused->setRunMode(unitMode, command);
    else
        sendToGroup(target, Order::LastToFirst, true, true, para,
                    [&](Aircon& unit) { unit.setRunMode(unitMode, command); });
    return true;
}

bool AirconMng::setSpeed(int speed, const airconCtrlThreadInformation* para)
{
    static constexpr const char* kCode = "20e004";
    if (!mayCommand(*this, kCode, para))
        return false;
    const Target target = takeTarget(*this, m_groupMutex, m_airconArr, m_currentGroupIndex);
    if (!target.focused)
        return false;
    const std::string value = "30e0W" + std::to_string(speed);
    const auto command = target.focused->produceCommand(kCode, value.c_str(), 0);
    // Under single control an offline unit, or one whose power status is 2, makes the setter fail.
    // Group control does not test these, so one such unit does not hold back the others.
    if (singleControl()) {
        if (!target.focused->isOnline() || target.focused->getPowerSts() == 2)
            return false;
        target.focused->setSpeed(speed, command);
        return true;
    }
    sendToGroup(target, Order::LastToFirst, false, true, para, [&](Aircon& unit) { unit.setSpeed(speed, command); });
    return true;
}

bool AirconMng::setTemp(int temp, const airconCtrlThreadInformation* para)
{
    static constexpr const char* kCode = "20e002";
    if (!mayCommand(*this, kCode, para))
        return false;
    const Target target = takeTarget(*this, m_groupMutex, m_airconArr, m_currentGroupIndex);
    if (!target.focused)
        return false;
    // The number goes out as given, so 26 becomes "26"; the limits of 16 and 30 belong to the step
    // handling in setMultiCommand.
    const std::string value = std::to_string(temp);
    const auto command = target.focused->produceCommand(kCode, value.c_str(), 0);
    if (singleControl())
        target.focused->setTemp(temp, command);
    else
        sendToGroup(target, Order::LastToFirst, false, true, para, [&](Aircon& unit) { unit.setTemp(temp, command); });
    return true;
}

// Repeats the checks of mayCommand in its own form because each key needs its own right. All
// rights are checked before the sleep curve is stopped or a unit is touched, so a refused key
// leaves nothing half done. The list is copied because a step entry is rewritten.
bool AirconMng::setMultiCommand(const AttributeValues& commands, const airconCtrlThreadInformation* para)
{
    static constexpr int kHighestTemp = 30;
    static constexpr int kLowestTemp = 16;
    if (cancelled(para))
        return false;
    if (currentGroupIndex() < 0) {
        Log::info("have no aircon can be operation");
        return false;
    }
    AttributeValues values = commands;
    // The first refused key ends the setter, so a refusal gives exactly one notice.
    for (const auto& [key, value] : values) {
        if (!haveOperRightOf(key == kStep ? kTempCode : key.c_str())) {
            Log::info("you have no right of %s", key.c_str());
            return false;
        }
    }
    if (cancelled(para))
        return false;
    if (isExecSleepCurve())
        cancelSleepCurveThreadStart();
    const Target target = takeTarget(*this, m_groupMutex, m_airconArr, m_currentGroupIndex);
    if (!target.focused)
        return false;
    const auto step = std::find_if(values.begin(), values.end(), [](const auto& e) { return e.first == kStep; });
    if (step != values.end()) {
        int delta = 0;
        try {
            // Text without a leading number, or with one too large for an int, throws and ends the
            // setter. By then the cancellation of a running sleep curve has already been started.
            delta = std::stoi(step->second);
        } catch (const std::exception&) {
            Log::info("temperature step [%s] unreadable", step->second.c_str());
            return false;
        }
        // The focused unit's set temperature is the base, so the whole group gets one absolute
        // value instead of each unit moving from its own. From 29 a step of 3 gives 32, held at
        // 30; from 17 a step of -2 gives 15, raised to 16. A step of 0 takes the lower-limit
        // branch.
        int temp = target.focused->getSTemp() + delta;
        temp = delta >= 1 ? std::min(temp, kHighestTemp) : std::max(temp, kLowestTemp);
        // Erasing invalidates the iterator, so the search for a temperature entry starts afresh.
        // If the list already holds one, the result of the step overwrites it instead of adding a
        // second entry.
        values.erase(step);
        const auto existing = std::find_if(values.begin(), values.end(), [](const auto& e) { return e.first == kTempCode; });
        if (existing != values.end())
            existing->second = std::to_string(temp);
        else
            values.emplace_back(kTempCode, std::to_string(temp));
    }
    // Built only now, because the command must carry the temperature worked out above and not the
    // step.
    auto command = target.focused->produceCommand(values, 0);
    const auto mode = std::find_if(values.begin(), values.end(), [](const auto& e) { return e.first == kModeCode; });
    if (command && mode != values.end()) {
        const int statusMode = target.focused->getRunMode();
        const bool heating = statusMode == kHeatMode || statusMode == kCloudRunMode;
        // The same extras as in setRunMode, chosen by the value text because no mode number is at
        // hand: "30e0M5" matches its argument 3 and "30e0M2" its argument 1. They are added to the
        // command only, not to the values passed along with it.
        AttributeValues extra;
        if (mode->second == "30e0M5")
            extra.emplace_back("20e00e", kOff);
        if ((mode->second == "30e0M5" || mode->second == "30e0M2") && heating)
            extra.emplace_back("20e00b", kOff);
        if (!extra.empty())
            command->ModifyValue(extra);
    }
    // The cancel flag is no longer watched here, so once sending starts it runs through the whole
    // group.
    if (singleControl())
        target.focused->issueCommand(command, values);
    else
        sendToGroup(target, Order::LastToFirst, false, false, para,
                    [&](Aircon& unit) { unit.issueCommand(command, values); });
    return true;
}

// An empty result does not always mean that nothing was sent: without a session the mode command
// still goes out before nullopt is returned. The call waits for the server's reply on the calling
// thread.
std::optional<Weather> AirconMng::setCloudMode()
{
    static constexpr const char* kCloudModeValue = "30e0M1";
    if (!haveOperRightOf(kModeCode)) {
        Log::info("you have no right to do this");
        return std::nullopt;
    }
    if (!getCurrentGroupID()) {
        Log::info("no valid group can be operate");
        return std::nullopt;
    }
    const Target target = takeTarget(*this, m_groupMutex, m_airconArr, m_currentGroupIndex);
    if (!target.focused) {
        Log::info("no aircon be selected,can't set cloud !");
        return std::nullopt;
    }
    const std::string cityId = target.focused->cityID();
    const auto fillCity = [&cityId](Weather& weather) {
        weather.setCitycode(cityId);
        weather.setCityName(CityTable::locationNameByCode(cityId));
    };
    const auto user = User::getLoginUser();
    // The demo account switches through setRunMode, which repeats the rights check and stops a
    // running curve itself. The weather request is tried only with a session; without one, or when
    // it fails, the city alone is filled in from the table.
    if (user && user->name() == kDemoUser) {
        setRunMode(0, nullptr);
        Weather weather;
        if (user->session().empty() || !weather.getInfoFromServer(cityId))
            fillCity(weather);
        return weather;
    }
    if (isExecSleepCurve())
        cancelSleepCurveThreadStart();
    if (!user || user->session().empty()) {
        setRunMode(0, nullptr);
        return std::nullopt;
    }
    const auto command = target.focused->produceCommand(kModeCode, kCloudModeValue, 0);
    // The server test comes first, so a unit reachable both ways waits for the cloud, as does one
    // reachable neither way. Only a unit reachable locally alone is given the command directly.
    const auto toCloudMode = [&command](Aircon& unit) {
        // Units reached through the server switch when the cloud answers.
        if (unit.isOnlineOnServer())
            unit.waitingForCloudResponse();
        else if (unit.isLocalMachine())
            unit.setRunMode(0, command);
        else
            unit.waitingForCloudResponse();
    };
    const bool single = user->controlSingel();
    if (single) {
        if (target.focused->isOnline())
            toCloudMode(*target.focused);
    } else {
        sendToGroup(target, Order::FirstToLast, true, false, nullptr, toCloudMode);
    }
    FieldMap fields;
    // The class id is left empty under single control, so the request then names only the focused
    // unit's MAC. That MAC is also sent for a group.
    fields.set("classid", single ? std::string() : getCurrentGroupID().value_or(std::string()));
    fields.set("session", user->session());
    fields.set("mac", target.focused->WiFiMac());
    const std::string address = operationAddress(kCloudModePath);
    const auto reply = HttpClass::RequestWithAddrAndGetResponse(
        address, PacketBuilder::getSOAPRequestPack("air_auto_setting", fields, address));
    Weather weather;
    // A failed request or unreadable reply still yields a Weather, with the city filled in when
    // its id is known. A returned value is thus no proof that the server took the request.
    const bool read = reply && !reply->empty() && weather.WeatherParserXML(reply, "weather_info");
    if (!read && !cityId.empty())
        fillCity(weather);
    return weather;
}

namespace {

// Hands a purifier command to the focused purifier or to the group's units of its type.
template <class DemoUpdate>
bool sendPurifierCommand(const Target& target, const char* code, const char* const* table, int size, int argument,
                         const airconCtrlThreadInformation* para, DemoUpdate demoUpdate)
{
    if (!target.focused || !target.focused->isAirPurifier())
        return false;
    // A virtual device is finished here, before the argument is checked against the table. Its
    // status is copied, changed and set anew, so anyone still holding the old status object does
    // not see it change.
    if (target.focused->isVirtualDevice()) {
        auto status = target.focused->purifierStatus() ? std::make_shared<AirPurifierStatus>(*target.focused->purifierStatus())
                                                       : std::make_shared<AirPurifierStatus>();
        demoUpdate(*status);
        target.focused->setPurifierStatus(status);
        target.focused->issueCommand(std::nullopt);
        return true;
    }
    // A null table entry marks an argument without a code, and the range is tested first so that
    // the table is not read past its end. With the five wind values, 4 is the last accepted
    // argument.
    if (argument < 0 || argument >= size || !table[argument])
        return false;
    const auto command = target.focused->produceCommand(code, table[argument], 0);
    if (singleControl()) {
        if (!target.focused->isOnline() || target.focused->getPowerSts() == 2)
            return false;
        target.focused->issueCommand(command);
        return true;
    }
    sendToGroup(target, Order::LastToFirst, false, true, para, [&](Aircon& unit) { unit.issueCommand(command); });
    return true;
}

}  // namespace

bool AirconMng::setPurifierMode(int mode, const airconCtrlThreadInformation* para)
{
    // The index is the mode argument. Mode 0 has no code and is refused for a real purifier, and
    // the codes are not in numeric order: mode 2 gives "321004" and mode 3 gives "321003".
    static constexpr const char* kModes[] = {nullptr, "321002", "321004", "321003", "321007", "321008", "321009"};
    if (cancelled(para) || currentGroupIndex() < 0 || cancelled(para))
        return false;
    const Target target = takeTarget(*this, m_groupMutex, m_airconArr, m_currentGroupIndex);
    return sendPurifierCommand(target, "22100b", kModes, static_cast<int>(std::size(kModes)), mode, para,
                               [mode](AirPurifierStatus& status) { status.setPurifyMode(mode); });
}

bool AirconMng::setPurifierWind(int wind, const airconCtrlThreadInformation* para)
{
    static constexpr const char* kWinds[] = {"321001", "321002", "321003", "321004", "321005"};
    if (cancelled(para) || currentGroupIndex() < 0 || cancelled(para))
        return false;
    const Target target = takeTarget(*this, m_groupMutex, m_airconArr, m_currentGroupIndex);
    return sendPurifierCommand(target, "22100a", kWinds, static_cast<int>(std::size(kWinds)), wind, para,
                               [wind](AirPurifierStatus& status) { status.setPurifyWind(wind); });
}

// Shared path of the on/off attributes: operation names the Aircon method to call on each unit.
// Any nonzero number selects kOn, but the method receives the number itself. There is no cancel
// flag, and a running sleep curve is left alone.
bool AirconMng::sendSwitch(const char* code, int on, bool onlineOnly, SwitchOperation operation)
{
    if (!haveOperRightOf(code)) {
        Log::info("you have no right to do this");
        return false;
    }
    if (currentGroupIndex() < 0) {
        Log::info("have no aircon can be operation");
        return false;
    }
    const Target target = takeTarget(*this, m_groupMutex, m_airconArr, m_currentGroupIndex);
    if (!target.focused)
        return false;
    const auto command = target.focused->produceCommand(code, on != 0 ? kOn : kOff, 0);
    if (singleControl())
        ((*target.focused).*operation)(on, command);
    else
        sendToGroup(target, Order::LastToFirst, onlineOnly, false, nullptr,
                    [&](Aircon& unit) { (unit.*operation)(on, command); });
    return true;
}

bool AirconMng::setUDSolidWind(int on)
{
    const auto focused = getSelectedDevice();
    // Bit 0 of the slide mode holds the up-down state. With slide mode 2 the bit is clear, so a
    // request for off returns false as already met, while on goes ahead. False can therefore mean
    // that no change was needed.
    const bool wanted = on == 1;
    // Nothing to change, or a unit that is off (the manager's view: off, offline or missing).
    if (focused && wanted == ((focused->getWindSlidMode() & 1) != 0))
        return false;
    if (getPowerSts() == 2)
        return false;
    return sendSwitch("20e005", wanted ? 1 : 0, false, &Aircon::setUDSolidWind);
}

bool AirconMng::setLRSolidWind(int on)
{
    const auto focused = getSelectedDevice();
    const bool wanted = on == 1;
    // Bit 1 holds the left-right state: slide mode 3 has it set, so a request for on ends here.
    // Unlike the up-down setter this one needs a focused unit and asks that unit for its power
    // status.
    if (!focused || wanted == ((focused->getWindSlidMode() & 2) != 0) || focused->getPowerSts() == 2)
        return false;
    return sendSwitch("20e006", wanted ? 1 : 0, true, &Aircon::setLRSolidWind);
}

// Among these one-line switches this one alone leaves offline units out of a group send.
bool AirconMng::setNewWind(int on) { return sendSwitch("20e00d", on, true, &Aircon::setNewWind); }
bool AirconMng::setDelJiaquan(int on) { return sendSwitch("20e009", on, false, &Aircon::delJiaquan); }
bool AirconMng::setHealth(int on) { return sendSwitch("20e00c", on, false, &Aircon::setHealth); }
bool AirconMng::setElecHot(int on) { return sendSwitch("20e00b", on, false, &Aircon::setElecHot); }
bool AirconMng::setElecLock(int on) { return sendSwitch("20e00o", on, false, &Aircon::setElecLock); }
bool AirconMng::setAutoClean(int on) { return sendSwitch("20e00a", on, false, &Aircon::setAutoClean); }
bool AirconMng::setRealAct(int on) { return sendSwitch("20e00q", on, false, &Aircon::setRealAct); }
bool AirconMng::setWetAdditionSts(int on) { return sendSwitch("20e00e", on, false, &Aircon::setWetAdditionStat); }

bool AirconMng::setPurifierFunction(int function, bool on)
{
    if (currentGroupIndex() < 0)
        return false;
    const Target target = takeTarget(*this, m_groupMutex, m_airconArr, m_currentGroupIndex);
    // Function 0 is the lock and 1 the wind swing; other numbers are refused before a status or a
    // unit is touched.
    if (!target.focused || (function != 0 && function != 1))
        return false;
    if (target.focused->isVirtualDevice()) {
        auto status = target.focused->purifierStatus() ? std::make_shared<AirPurifierStatus>(*target.focused->purifierStatus())
                                                       : std::make_shared<AirPurifierStatus>();
        if (function == 0)
            status->setPurifyLock(on);
        else
            status->setPurifyWindSwing(on);
        target.focused->setPurifierStatus(status);
        target.focused->issueCommand(std::nullopt);
        return true;
    }
    // The lock carries its state in the code itself, so the same text serves as code and value.
    // The swing keeps one code and puts its state in the value.
    const char* lock = on ? "221005" : "221004";
    const auto command = function == 0 ? target.focused->produceCommand(lock, lock, 0)
                                       : target.focused->produceCommand("221009", on ? "321002" : "321001", 0);
    if (singleControl())
        target.focused->issueCommand(command);
    else
        sendToGroup(target, Order::LastToFirst, false, false, nullptr, [&](Aircon& unit) { unit.issueCommand(command); });
    return true;
}
