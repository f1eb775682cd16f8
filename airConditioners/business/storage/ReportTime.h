#pragma once

#include <chrono>
#include <string>

// The time texts stored with local alarms and messages.
class ReportTime {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // Local time as "yyyy年MM月dd日 HH:mm" in the Simplified Chinese interface, else as
    // "MM/dd/yyyy HH:mm".
    static std::string now();
    static std::string format(TimePoint time, bool chinese);
    // Local time as "yyyyMMddHHmmssSSS" (17 digits).
    static std::string stamp(TimePoint time);
};
