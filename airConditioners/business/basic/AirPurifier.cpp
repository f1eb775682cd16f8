/*
 * Builds purifier units and turns one requested change into a command text. The factories create
 * the object and then call start(), which the base class uses to set up sending and notifications.
 * produceCommand sends power and a few special codes alone; for other codes it starts from the
 * settable entries of the device record, removes the opposite switch position, puts in the new
 * value and closes the text with the end mark. The record is read under its mutex, and the editing
 * is done on a copy.
 */
#include "AirPurifier.h"

#include "AirPurifierStatus.h"
#include "protocol/ProtocolTypes.h"
#include "CmdSender.h"
#include "CommandText.h"
#include "network/User.h"
#include "util/Log.h"

#include <cstring>
#include <utility>

namespace {

constexpr const char* kPowerOn = "221001";
constexpr const char* kPowerOff = "221002";
constexpr const char* kModeCode = "22100b";
constexpr const char* kModeWithForcedWind = "321003";
constexpr const char* kWindCode = "22100a";
constexpr const char* kForcedWind = "321004";
constexpr const char* kOneAttributeCodes[] = {"20e0ZW", "60e0ZZ", "Alarm_Status", "0000ZZ", "0000ZW"};
// Switches whose two positions are two codes (each sent with itself as value): a whole-settings
// command must carry only the new one, else the unit gets both positions at once.
constexpr std::pair<const char*, const char*> kSwitchPairs[] = {
    {"221001", "221002"}, {"221004", "221005"}, {"221006", "221007"}};

// Drops the entry "code:...," of the text when there is one.
void dropEntry(std::string& text, const std::string& code)
{
    // With "221001:221001,22100b:321003," and code 221001, the entry and its comma go and
    // "22100b:321003," is left. An entry without a comma after it is erased to the end of the
    // text.
    const size_t at = commandtext::findEntry(text, code);
    if (at == std::string::npos)
        return;
    const size_t comma = text.find(',', at);
    text.erase(at, comma == std::string::npos ? std::string::npos : comma - at + 1);
}

}  // namespace

AirPurifier::AirPurifier(Token token, std::shared_ptr<_dev_st> dev, Origin origin)
    : Aircon(token, std::move(dev), origin)
{
}

std::shared_ptr<AirPurifier> AirPurifier::initWithDevInfo(std::shared_ptr<_dev_st> dev)
{
    if (!dev)
        return nullptr;
    // start() has to follow make_shared: it takes a weak pointer to the unit, which is empty while
    // the constructor runs.
    auto unit = std::make_shared<AirPurifier>(Token{}, std::move(dev), Origin::LanSearch);
    unit->start();
    return unit;
}

std::shared_ptr<AirPurifier> AirPurifier::initWithDeviceInfo(const Device& device)
{
    if (!User::getLoginUser()) {
        Log::info("you did not login yet");
        return nullptr;
    }
    auto unit = std::make_shared<AirPurifier>(Token{}, std::make_shared<_dev_st>(), Origin::ServerList);
    unit->takeDeviceInfo(device);
    unit->start();
    return unit;
}

std::optional<Instructor> AirPurifier::produceCommand(const char* code, const char* value, int32_t sn)
{
    if (code && std::strcmp(code, "20e001") == 0) {
        // The general power code is translated to the purifier's own pair: value 30e002 gives
        // 221001, and any other value, null included, gives 221002.
        const bool on = value && commandtext::equalsIgnoringCase(value, "30e002");
        const char* both = on ? kPowerOn : kPowerOff;
        return CmdSender::getNewCommand(nullptr, std::string(both), std::string(both), sn);
    }
    // These codes go out alone, without the settings from the record, and a null value is passed
    // on as no value.
    for (const char* single : kOneAttributeCodes)
        if (code && std::strcmp(code, single) == 0)
            return CmdSender::getNewCommand(nullptr, std::string(code),
                                            value ? std::optional<std::string>(value) : std::nullopt, sn);
    if (!code || std::strcmp(code, "(null)") == 0) {
        Log::info("getNewCommand: invalid parameter");
        return std::nullopt;
    }
    // A positive serial from the caller is kept; zero or less asks for a new one.
    const int32_t serial = sn > 0 ? sn : Instructor::snForCommand(code);
    std::string text;
    {
        std::lock_guard lock(recordMutex());
        text = AirPurifierStatus::commandFromAttrList(pDev());
    }
    const std::string codeText(code);
    // If the record holds 221002 and the request is 221001, the 221002 entry is dropped here and
    // 221001 is added below.
    for (const auto& [first, second] : kSwitchPairs) {
        if (codeText == first)
            dropEntry(text, second);
        else if (codeText == second)
            dropEntry(text, first);
    }
    // A code already in the record gets its value replaced in place, so it is not sent twice; a
    // new code is appended, with the colon left out when there is no value.
    const size_t at = commandtext::findEntry(text, codeText);
    if (at != std::string::npos)
        commandtext::replaceValue(text, at, codeText, value ? value : "");
    else
        text += value ? codeText + ":" + value + "," : codeText + ",";
    // This mode fixes the wind as well, so the wind entry copied from the record must not survive
    // with its old value.
    if (codeText == kModeCode && value && std::strcmp(value, kModeWithForcedWind) == 0)
        commandtext::setEntry(text, kWindCode, kForcedWind);
    text += commandtext::kEnd;
    return Instructor(std::move(text), serial);
}
