#pragma once

#include <optional>
#include <string>
#include <string_view>

// The air conditioners' fault codes "50e000".."50e03e": "50e0" and two base-62 digits
// (0-9, a-z, A-Z) of the alarm number 0..200. Codes compare exactly: "50e00a" and
// "50e00A" are different faults.
class FaultCodeTable {
public:
    static constexpr int kAlarmCount = 201;
    // String-table keys of the general texts shown outside the Chinese interface.
    static constexpr const char* kAlarmLiftedKey = "FaultAlarmLifted";
    static constexpr const char* kFailureKey = "FaultAirConditionerFailure";
    static constexpr const char* kReservedKey = "FaultReserved";

    // The alarm number of a code in the table, else nullopt.
    static std::optional<int> alarmNumber(std::string_view code);
    static std::string codeOf(int alarmNumber);
    // Reserved codes are in the table but never stored.
    static bool isReserved(std::string_view code);
    // The code's text in the interface language; nullopt for a code outside the table.
    static std::optional<std::string> text(std::string_view code);
    static std::optional<std::string> textForLanguage(std::string_view code, const std::string& language);
};
