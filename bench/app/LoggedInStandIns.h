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
#include "UnitStandIn.h"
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

    // The app's settings for these stand-ins and the LAN unit's ports, every peer on loopback.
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

    // An account the app logs in to; the service names these stand-ins' relay to it.
    void addAccount(const std::string& account, const std::string& passwordForm)
    {
        accounts.addAccount(account, {passwordForm, "1", "", ""});
        accounts.setRelayServer("127.0.0.1", relay.port());
    }

    // A unit on the LAN (loopback) at that address, answering on those ports.
    static UnitStandIn::Config lanUnit(const std::string& address, const std::string& mac, int unitPort, int discoveryPort)
    {
        UnitStandIn::Config config;
        config.address = address;
        config.unitPort = unitPort;
        config.discoveryPort = discoveryPort;
        config.mac = mac;
        return config;
    }

    // Starts the unit powered on (the control tab shows its powered-on page), reachable through
    // the relay too and bound to the account in one group; false, and told, when it did not start.
    bool startBoundUnit(UnitStandIn& unit, const std::string& account, const std::string& name, const std::string& city)
    {
        if (!unit.start()) {
            std::fprintf(stderr, "the unit stand-in did not start (run inside a network namespace)\n");
            return false;
        }
        auto status = unit.statusData();
        status[17] = static_cast<uint8_t>(status[17] | 0x01);
        unit.setStatusData(status);
        const auto& config = unit.config();
        relay.addUnit(config.mac, config.address, config.unitPort);
        cloudstandin::DeviceOperations::Unit bound;
        bound.mac = config.mac;
        bound.groupId = "G1";
        bound.groupName = "Living room";
        bound.name = name;
        bound.city = city;
        devices.addUnit(account, bound);
        return true;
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
