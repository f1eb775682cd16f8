#pragma once

// Fixed moments and the interface language for the energy tests.
#include "TestEnvironment.h"

#include "util/Clock.h"
#include "util/LocalizedStrings.h"
#include "util/Settings.h"
#include "util/UserDefaults.h"
#include "util/StringAdditions.h"

#include <QDateTime>

#include <chrono>
#include <string>

namespace energytest {

// Fixes the app's clock at that local wall-clock time.
inline QDateTime fixNow(int year, int month, int day, int hour = 10, int minute = 0)
{
    const QDateTime moment(QDate(year, month, day), QTime(hour, minute));
    Clock::setNow(std::chrono::system_clock::time_point(std::chrono::milliseconds(moment.toMSecsSinceEpoch())));
    return moment;
}

inline void releaseNow()
{
    Clock::setNow(std::nullopt);
}

inline void useLanguage(const std::string& language)
{
    UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {language});
    Settings::shared().set("interface", "language", language);
    LocalizedStrings::reload();
}

}  // namespace energytest
