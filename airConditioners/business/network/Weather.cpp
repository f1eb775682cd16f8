/*
 * Fetches a city's weather from the web service with a blocking request, keeps it in the object's
 * fields and builds a display line from them. The request needs a current user with a session; its
 * reply goes straight to the parser, which overwrites just the fields the reply carries. The
 * display text is composed later from whatever the fields then hold, so a value still at kNoValue
 * is left out.
 */
#include "Weather.h"

#include "FieldMap.h"
#include "HttpClass.h"
#include "OperationAddress.h"
#include "PacketBuilder.h"
#include "User.h"
#include "WebServiceReply.h"

#include "storage/CityTable.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/StringAdditions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr const char* kPath = "weather/get_info/";
constexpr const char* kRequestElement = "get_info";
constexpr const char* kFailedTitle = "getInfoFailed";
constexpr const char* kNoInfo = "nowNoHaveInfo";

// The decimal value at the start of the text (0 when there is none), kept within 8 bits.
std::int8_t smallInteger(const std::string& text)
{
    // Parsing stops at the first character that is no digit, so "23.5" gives 23; "300" is clamped
    // to 127 instead of wrapping in the cast.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<std::int8_t>(std::clamp<long>(value, std::numeric_limits<std::int8_t>::min(),
                                                     std::numeric_limits<std::int8_t>::max()));
}

std::string formatted(const char* format, int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

bool Weather::getInfoFromServer(const std::optional<std::string>& cityCode)
{
    const auto user = User::getLoginUser();
    if (!user)
        return false;
    const std::string session = user->session();
    if (session.empty())
        return false;
    // The user's city stands in only when no code was passed; an empty code that was passed ends
    // in false.
    const std::string code = cityCode ? *cityCode : user->city();
    if (code.empty())
        return false;

    const std::string address = operationAddress(kPath);
    const FieldMap fields{{"citycode", code}, {"session", session}};
    const auto reply = HttpClass::RequestWithAddrAndGetResponse(
        address, PacketBuilder::getSOAPRequestPack(kRequestElement, fields, address));
    if (!reply)
        return false;
    // Stored before parsing, so WeatherInfo can look up the city name by code when the reply names
    // no city; a "cityid" in the reply replaces it.
    m_citycode = code;
    return WeatherParserXML(reply, kReplyElement);
}

bool Weather::WeatherParserXML(const std::optional<std::string>& reply, const std::string& noteName)
{
    WebServiceReply::Options options;
    // Service errors other than a void session stay without a notification; an unreadable reply is
    // not covered by this option.
    options.postOnlySessionVoid = true;
    const auto parsed = WebServiceReply::parse(reply, noteName, kFailedTitle, this, options);
    if (parsed.status() == WebServiceReply::Status::NotValid)
        return false;
    if (!parsed.ok()) {
        Log::info("  weather info error...");
        return false;
    }
    // Leaves the field as it was when the element is absent, and reports whether it was found.
    const auto take = [&parsed](const char* name, std::string& field) {
        const auto texts = parsed.fields(name);
        if (texts.empty())
            return false;
        field = texts.front();
        return true;
    };
    take("city", m_cityName);
    take("cityid", m_citycode);
    // The placeholder text for missing data would convert to 0 and be shown as a real 0℃, so
    // m_temp is not touched for it.
    if (take("temp", m_tempString) && m_tempString != LocalizedStrings::text(kNoInfo))
        m_temp = smallInteger(m_tempString);
    take("ws", m_windSpeed);
    take("weather", m_strType);
    take("wd", m_windDirect);
    std::string humidity;
    if (take("sd", humidity))
        m_wet = smallInteger(humidity);
    return true;
}

std::string Weather::WeatherInfo() const
{
    const std::string city = m_cityName.empty() ? CityTable::locationNameByCode(m_citycode) : m_cityName;
    if (StringAdditions::isChineseInterface()) {
        const std::string temperature = m_temp == kNoValue ? std::string() : formatted("温度%d℃", m_temp);
        const std::string humidity = m_wet == kNoValue ? std::string() : formatted("，湿度%d%%", m_wet);
        return city + "天气" + m_strType + "，" + m_windDirect + m_windSpeed + "，" + temperature + humidity;
    }
    // The separator is part of the format, so it disappears together with a missing temperature.
    const std::string temperature = m_temp == kNoValue ? std::string() : formatted(", %d℃", m_temp);
    return city + ", " + m_strType + ", " + m_windSpeed + temperature;
}
