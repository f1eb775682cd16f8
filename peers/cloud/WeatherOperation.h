#pragma once

#include <memory>
#include <optional>
#include <string>

namespace cloudstandin {

class AccountOperations;
class CloudStandin;

// "weather/get_info/" of the stand-in: the weather of a city code, answered in "weather_info".
// Any element of a city's weather may be left out of the reply.
class WeatherOperation {
public:
    struct CityWeather {
        std::optional<std::string> city;     // "city"
        std::optional<std::string> cityid;   // "cityid"
        std::optional<std::string> temp;     // "temp"
        std::optional<std::string> ws;       // "ws"
        std::optional<std::string> weather;  // "weather"
        std::optional<std::string> wd;       // "wd"
        std::optional<std::string> sd;       // "sd"
    };

    static constexpr const char* kPath = "weather/get_info/";
    static constexpr const char* kResultElement = "weather_info";

    WeatherOperation(CloudStandin& standin, AccountOperations& accounts);
    ~WeatherOperation();
    WeatherOperation(const WeatherOperation&) = delete;
    WeatherOperation& operator=(const WeatherOperation&) = delete;

    void setWeather(const std::string& cityCode, CityWeather weather);

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;
};

}  // namespace cloudstandin
