/*
 * Turns a time point into local-time text: format writes it to the minute in one of two layouts,
 * stamp as unseparated digits down to the millisecond, and both take the calendar fields from
 * localTimeOf.
 */
#include "ReportTime.h"

#include "util/StringAdditions.h"

#include <cstdio>
#include <ctime>

namespace {

std::tm localTimeOf(ReportTime::TimePoint time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

}  // namespace

std::string ReportTime::now()
{
    return format(std::chrono::system_clock::now(), StringAdditions::isChineseInterface());
}

std::string ReportTime::format(TimePoint time, bool chinese)
{
    const std::tm local = localTimeOf(time);
    char text[64];
    const size_t length = std::strftime(text, sizeof text, chinese ? "%Y年%m月%d日 %H:%M" : "%m/%d/%Y %H:%M", &local);
    return std::string(text, length);
}

std::string ReportTime::stamp(TimePoint time)
{
    const std::tm local = localTimeOf(time);
    const auto sinceEpoch = time.time_since_epoch();
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    // The remainder of a time before 1970 is negative; -250, for one, becomes 750, so the last
    // field stays three digits without a sign.
    if (milliseconds < 0)
        milliseconds += 1000;
    char text[96];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(milliseconds));
    return text;
}
