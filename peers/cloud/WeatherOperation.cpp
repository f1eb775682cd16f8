#include "WeatherOperation.h"

#include "AccountOperations.h"
#include "CloudStandin.h"

#include <map>
#include <mutex>

namespace cloudstandin {

struct WeatherOperation::State {
    explicit State(AccountOperations& accountOperations) : accounts(accountOperations) {}

    AccountOperations& accounts;
    std::mutex mutex;
    std::map<std::string, CityWeather> cities;

    StandinReply answer(const RecordedRequest& request)
    {
        if (!accounts.userForSession(request.field("session")))
            return StandinReply::sessionVoid().inElement(kResultElement);
        std::lock_guard lock(mutex);
        const auto found = cities.find(request.field("citycode"));
        if (found == cities.end())
            return StandinReply::code("ERROR_CITY", std::string("no weather for this city")).inElement(kResultElement);
        const CityWeather& weather = found->second;
        std::vector<StandinField> fields;
        const auto add = [&fields](const char* name, const std::optional<std::string>& value) {
            // An element set to an empty string is still sent; an unset one is skipped.
            if (value)
                fields.emplace_back(name, *value);
        };
        add("city", weather.city);
        add("cityid", weather.cityid);
        add("temp", weather.temp);
        add("ws", weather.ws);
        add("weather", weather.weather);
        add("wd", weather.wd);
        add("sd", weather.sd);
        return StandinReply::ok(std::move(fields)).inElement(kResultElement);
    }
};

WeatherOperation::WeatherOperation(CloudStandin& standin, AccountOperations& accounts)
    : m_standin(standin)
    , m_state(std::make_shared<State>(accounts))
{
    // The handler holds its own share of the state, not this object, so a request still running
    // after the destructor keeps a valid State.
    auto state = m_state;
    standin.addOperation(kPath, [state](const RecordedRequest& r) { return state->answer(r); });
}

WeatherOperation::~WeatherOperation() { m_standin.removeOperation(kPath); }

void WeatherOperation::setWeather(const std::string& cityCode, CityWeather weather)
{
    std::lock_guard lock(m_state->mutex);
    m_state->cities[cityCode] = std::move(weather);
}

}  // namespace cloudstandin
