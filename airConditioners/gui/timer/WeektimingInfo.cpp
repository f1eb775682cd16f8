/*
 * Translates a week timer between the command list that is stored and the power, mode, temperature
 * and wind that the screens work with, and words its units and days for display. The getters
 * decode the list once, on first use, and the setters change only the decoded fields. An edit
 * therefore reads the fields first, sets them and then calls processCommandArray; a value set
 * before the first decode would be overwritten by it.
 */
#include "WeektimingInfo.h"

#include "util/LocalizedStrings.h"
#include "util/StringAdditions.h"

#include <array>
#include <climits>
#include <map>

namespace {

// Command entries: attribute code, a colon and a value code.
constexpr const char* kEnd = "END";
constexpr const char* kAcPowerOn = "20e001:30e002";
constexpr const char* kAcPowerOff = "20e001:30e001";
constexpr const char* kPurifierPowerOn = "221001:221001";
constexpr const char* kPurifierPowerOff = "221002:221002";
constexpr const char* kWindAttribute = "20e004:";
constexpr const char* kModeAttribute = "20e007:";
constexpr const char* kTemperatureAttribute = "20e002";
// The cloud-adaptive function, switched on with the auto mode.
constexpr const char* kCloudAdaptiveOn = "20e00r:30e002";

// Value codes by mode and wind code (they do not follow the code order).
constexpr std::array<const char*, 5> kModeValues{"30e0M1", "30e0M2", "30e0M3", "30e0M5", "30e0M4"};
constexpr std::array<const char*, 4> kWindValues{"30e0W4", "30e0W3", "30e0W2", "30e0W6"};

// The temperature travels as the character codes of its first two decimal characters, so
// that 24 ("2" is 50, "4" is 52) becomes 5052; reading back undoes that.
constexpr int kTemperatureOffset = 528;

// What parts the days and the units of a list: "、" in Chinese, the language's own elsewhere.
constexpr const char* kListSeparatorKey = "listSeparator";
constexpr int kDaysInWeek = 7;
constexpr std::array<const char*, kDaysInWeek> kDayNameKeys{
    "MondayEN", "TuesdayEN", "WednesdayEN", "ThursdayEN", "FridayEN", "StaturdayEN", "SundayEN",
};

// Keeps a number too large for int at the nearest limit instead of letting the conversion change
// it arbitrarily.
int clampToInt(long long value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

std::map<std::string, std::string> nicknamesByMac(const std::vector<WeektimingInfo::KnownUnit>& units)
{
    std::map<std::string, std::string> names;
    for (const auto& unit : units)
        names[unit.mac] = unit.nickname;  // a later unit with the same MAC wins
    return names;
}

}  // namespace

// The decoded fields are left unset and the list unparsed, so the first getter decodes the empty
// list to power off, auto mode, 24 degrees and auto wind. The task id stays absent.
WeektimingInfo::Ptr WeektimingInfo::newWeektimingInfo(int kind, Texts macsOfKind)
{
    auto task = std::make_shared<WeektimingInfo>();
    task->m_deviceType = kind;
    task->m_macArray = std::move(macsOfKind);
    task->m_time = "00:00";
    task->m_commandArray = Texts{};
    task->m_repeat = kRepeatWeekly;
    task->m_periodArray = Texts{"1", "2", "3", "4", "5", "6", "7"};
    task->m_status = kStatusStart;
    return task;
}

void WeektimingInfo::decodeWhenNeeded()
{
    if (!m_isCommandParsed)
        parseCommandArray();
}

bool WeektimingInfo::powerOn()
{
    decodeWhenNeeded();
    return m_powerOn;
}

int WeektimingInfo::mode()
{
    decodeWhenNeeded();
    return m_mode;
}

int WeektimingInfo::temperature()
{
    decodeWhenNeeded();
    return m_temperature;
}

int WeektimingInfo::wind()
{
    decodeWhenNeeded();
    return m_wind;
}

void WeektimingInfo::parseCommandArray()
{
    // Starting from the defaults keeps values of an earlier list from surviving when the new one
    // lacks an entry. If an attribute occurs twice, the later entry wins.
    m_powerOn = false;
    m_mode = kModeAuto;
    m_temperature = kDefaultTemperature;
    m_wind = kWindAuto;
    const Texts entries = m_commandArray.value_or(Texts{});
    for (const auto& entry : entries) {
        if (m_deviceType == kAirPurifier) {
            if (entry == kPurifierPowerOn)
                m_powerOn = true;
            else if (entry == kPurifierPowerOff)
                m_powerOn = false;
            continue;
        }
        if (entry == kAcPowerOn) {
            m_powerOn = true;
            continue;
        }
        if (entry == kAcPowerOff) {
            m_powerOn = false;
            continue;
        }
        // Whole entries are compared, so a mode or wind attribute with an unknown value matches
        // nothing, is then passed over as not being a temperature, and leaves the default.
        bool matched = false;
        for (std::size_t code = 0; code < kModeValues.size() && !matched; ++code) {
            if (entry == std::string(kModeAttribute) + kModeValues[code]) {
                m_mode = static_cast<int>(code);
                matched = true;
            }
        }
        for (std::size_t code = 0; code < kWindValues.size() && !matched; ++code) {
            if (entry == std::string(kWindAttribute) + kWindValues[code]) {
                m_wind = static_cast<int>(code);
                matched = true;
            }
        }
        if (matched)
            continue;
        // The end marker has no colon and the cloud-adaptive entry has another attribute, so both
        // are skipped here.
        const auto colon = entry.find(':');
        if (colon == std::string::npos || entry.compare(0, colon, kTemperatureAttribute) != 0)
            continue;
        // For 5052 this gives 52 + 10 * 50 - 528 = 24; the offset is 48, the code of "0", counted
        // once for the units and ten times for the tens.
        const long long value = StringAdditions::leadingInteger(entry.substr(colon + 1));
        m_temperature = clampToInt(value % 100 + 10 * (value / 100) - kTemperatureOffset);
    }
    // The flag is not cleared when another list is stored, which is why a new list needs an
    // explicit parse.
    m_isCommandParsed = true;
}

// An air conditioner on, cooling at 24 with high wind becomes 20e001:30e002, 20e004:30e0W2,
// 20e007:30e0M2, 20e002:5052, END. When it is off, only the power entry and END are written, so
// the other three values are not kept in the list.
void WeektimingInfo::processCommandArray()
{
    Texts entries;
    if (m_deviceType == kAirPurifier) {
        entries.push_back(m_powerOn ? kPurifierPowerOn : kPurifierPowerOff);
    } else if (!m_powerOn) {
        entries.push_back(kAcPowerOff);
    } else {
        entries.push_back(kAcPowerOn);
        if (m_wind >= 0 && m_wind < static_cast<int>(kWindValues.size()))
            entries.push_back(std::string(kWindAttribute) + kWindValues[static_cast<std::size_t>(m_wind)]);
        if (m_mode >= 0 && m_mode < static_cast<int>(kModeValues.size()))
            entries.push_back(std::string(kModeAttribute) + kModeValues[static_cast<std::size_t>(m_mode)]);
        // This changes the field itself, so the temperature set before is gone once a fan task has
        // been encoded.
        if (m_mode == kModeFan)
            m_temperature = kFanTemperature;
        const std::string digits = std::to_string(m_temperature);
        // The format needs two characters, so a one-digit temperature is left out and would decode
        // as the default.
        if (digits.size() >= 2)
            entries.push_back(std::string(kTemperatureAttribute) + ":" + std::to_string(static_cast<int>(digits[0]))
                              + std::to_string(static_cast<int>(digits[1])));
        if (m_mode == kModeAuto)
            entries.push_back(kCloudAdaptiveOn);
    }
    entries.push_back(kEnd);
    m_commandArray = std::move(entries);
}

std::string WeektimingInfo::namesForMacArray(const std::vector<KnownUnit>& units) const
{
    if (!m_macArray)
        return {};
    const auto names = nicknamesByMac(units);
    std::string joined;
    bool first = true;
    // Names follow the task's own order. The separator is added only once a name has been written,
    // so an unknown unit in first, middle or last place leaves no stray separator.
    for (const auto& mac : *m_macArray) {
        const auto found = names.find(mac);
        if (found == names.end())
            continue;
        if (!first)
            joined += LocalizedStrings::text(kListSeparatorKey);
        joined += found->second;
        first = false;
    }
    return joined;
}

int WeektimingInfo::countOfAcMacArray(const std::vector<KnownUnit>& units) const
{
    if (!m_macArray)
        return 0;
    const auto names = nicknamesByMac(units);
    int count = 0;
    // Counts entries of the task's list, so a MAC listed twice counts twice.
    for (const auto& mac : *m_macArray)
        count += names.count(mac) ? 1 : 0;
    return count;
}

std::string WeektimingInfo::repeatDescription() const
{
    if (m_repeat && *m_repeat == kRepeatOnce)
        return LocalizedStrings::text("onelyONE");
    const Texts days = m_periodArray.value_or(Texts{});
    // The number of entries alone decides this case; the days are not looked at.
    if (days.size() >= static_cast<std::size_t>(kDaysInWeek))
        return LocalizedStrings::text("everyDay");
    std::string names;
    bool first = true;
    for (const auto& day : days) {
        // Day numbers run from 1 for Monday to 7 for Sunday, one above the table index. "1", "3",
        // "9" gives Monday and Wednesday, in listed order, with 9 passed over.
        const long long number = StringAdditions::leadingInteger(day);
        if (number < 1 || number > kDaysInWeek)
            continue;
        if (!first)
            names += LocalizedStrings::text(kListSeparatorKey);
        names += LocalizedStrings::text(kDayNameKeys[static_cast<std::size_t>(number - 1)]);
        first = false;
    }
    return LocalizedStrings::text("WeekEn") + names;
}

bool WeektimingInfo::isApplyOnDeviceMac(const std::string& mac) const
{
    // A task without a unit list applies to no unit.
    if (!m_macArray)
        return false;
    for (const auto& own : *m_macArray)
        if (own == mac)
            return true;
    return false;
}
