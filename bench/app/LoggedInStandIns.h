#pragma once

// The cloud and relay stand-ins of the app benchmarks: everything a logged-in app asks at its
// start is answered, as a working service does (an unanswered request would leave an error
// alert over the control tab).
#include "AccountOperations.h"
#include "AppUpdateOperation.h"
#include "AroundTempOperation.h"
#include "CloudStandin.h"
#include "DeviceOperations.h"
#include "RelayStandIn.h"
#include "SleepLineOperations.h"
#include "WeatherOperation.h"
#include "WeekTimingOperations.h"

#include <cstdio>

struct LoggedInStandIns {
    explicit LoggedInStandIns(const char* city) { weather.setWeather(city, {"Beijing", city, "26", "3", "Sunny", "N", "40"}); }

    // False, and told, when a stand-in did not start.
    bool start()
    {
        if (cloud.start() && relay.start())
            return true;
        std::fprintf(stderr, "the stand-ins did not start\n");
        return false;
    }

    cloudstandin::CloudStandin cloud;
    cloudstandin::AccountOperations accounts{cloud};
    cloudstandin::DeviceOperations devices{cloud, accounts};
    cloudstandin::WeatherOperation weather{cloud, accounts};
    cloudstandin::SleepLineOperations sleepLines{cloud, accounts};
    cloudstandin::WeekTimingOperations weekTimings{cloud, accounts};
    cloudstandin::AroundTempOperation aroundTemperature{cloud, accounts};
    cloudstandin::AppUpdateOperation appUpdate{cloud, accounts};
    RelayStandIn relay;
};
