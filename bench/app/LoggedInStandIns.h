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
#include <string>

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

    // The app's settings that point it at these stand-ins, and at units on loopback at these ports.
    std::string appSettings(int unitPort, int discoveryPort) const
    {
        const std::string cloudPort = std::to_string(cloud.port());
        return "[cloud]\nhost=127.0.0.1\nport=" + cloudPort + "\n"
               "[relay]\ndefault_port=" + std::to_string(relay.port()) + "\n"
               "[unit]\nport=" + std::to_string(unitPort) + "\n"
               "[discovery]\nport=" + std::to_string(discoveryPort) + "\nbroadcast_address=127.255.255.255\n"
               "[network]\nprobe_host_1=127.0.0.1\nprobe_host_2=127.0.0.1\nprobe_port=" + cloudPort + "\n"
               "[device]\nwifi_interface=lo\n"
               "[location]\nenabled=0\n";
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
