#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// The current weather of one city as the cloud service reports it ("weather_info"), and the
// one-line text the control screens show. An object belongs to the call that made it.
class Weather {
public:
    // temp and wet hold this when the service gave no value.
    static constexpr std::int8_t kNoValue = -100;
    static constexpr const char* kReplyElement = "weather_info";

    Weather() = default;

    // Fetches the weather of the city (or the logged-in user's city) with the blocking client;
    // call it on a worker thread. true when the service's weather was read.
    bool getInfoFromServer(const std::optional<std::string>& cityCode = std::nullopt);
    // Fills the fields from a reply whose result element has the given name; true on "ERROR_OK".
    bool WeatherParserXML(const std::optional<std::string>& reply, const std::string& noteName);
    // The display text, built afresh from the fields in the interface language.
    std::string WeatherInfo() const;

    std::int8_t temp() const { return m_temp; }
    void setTemp(std::int8_t value) { m_temp = value; }
    std::int8_t wet() const { return m_wet; }
    void setWet(std::int8_t value) { m_wet = value; }
    int type() const { return m_type; }
    void setType(int value) { m_type = value; }
    const std::string& windSpeed() const { return m_windSpeed; }
    void setWindSpeed(const std::string& value) { m_windSpeed = value; }
    std::optional<std::chrono::system_clock::time_point> day() const { return m_day; }
    void setDay(std::optional<std::chrono::system_clock::time_point> value) { m_day = value; }
    const std::string& citycode() const { return m_citycode; }
    void setCitycode(const std::string& value) { m_citycode = value; }
    const std::string& CityName() const { return m_cityName; }
    void setCityName(const std::string& value) { m_cityName = value; }
    // The display text is always built from the fields; a text given here is not kept.
    void setWeatherInfo(const std::string&) {}
    const std::string& strType() const { return m_strType; }
    void setStrType(const std::string& value) { m_strType = value; }
    const std::string& windDirect() const { return m_windDirect; }
    void setWindDirect(const std::string& value) { m_windDirect = value; }
    const std::string& tempString() const { return m_tempString; }
    void setTempString(const std::string& value) { m_tempString = value; }

private:
    std::int8_t m_temp = kNoValue;
    std::int8_t m_wet = kNoValue;
    int m_type = 0;
    std::string m_windSpeed;
    std::optional<std::chrono::system_clock::time_point> m_day;
    std::string m_citycode;
    std::string m_cityName;
    std::string m_strType;
    std::string m_windDirect;
    std::string m_tempString;
};
