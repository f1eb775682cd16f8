/*
 * Serves location requests from the settings, which are consulted again at each call, and posts
 * the answers to the main queue. A counter shared with the posted work links starts to stops: work
 * whose number is no longer current does nothing.
 */
#include "FixedLocationProvider.h"

#include "Log.h"
#include "MainQueue.h"
#include "NumberText.h"
#include "Settings.h"

namespace {

std::string setting(const char* key, const char* fallback)
{
    return Settings::shared().text(FixedLocationProvider::kSection, key, fallback);
}

// Text that does not parse is logged and costs only its own coordinate; the other one keeps its
// configured value.
double number(const char* key, const char* fallback)
{
    const std::string text = setting(key, fallback);
    if (const auto value = NumberText::parse(text))
        return *value;
    Log::warn("Settings: [location] %s is not a number, using %s", key, fallback);
    return NumberText::leading(fallback);
}

// Empty text becomes an absent part, because callers choose between parts by presence, not by
// length.
std::optional<std::string> part(const char* key, const char* fallback)
{
    std::string text = setting(key, fallback);
    if (text.empty())
        return std::nullopt;
    return text;
}

}  // namespace

FixedLocationProvider::FixedLocationProvider()
    : m_generation(std::make_shared<std::atomic<unsigned>>(0))
{
}

FixedLocationProvider::~FixedLocationProvider() = default;

// Exactly "0" switches the service off; any other text, "false" included, leaves it on.
bool FixedLocationProvider::locationServicesEnabled() const
{
    return setting("enabled", kDefaultEnabled) != "0";
}

LocationProvider::Authorization FixedLocationProvider::authorizationStatus() const
{
    const std::string text = setting("authorization", kDefaultAuthorization);
    if (text == "denied")
        return Authorization::Denied;
    if (text == "restricted")
        return Authorization::Restricted;
    if (text == "not_determined")
        return Authorization::NotDetermined;
    // Any text not matched above, such as "Denied" with a capital, ends here too.
    return Authorization::Authorized;
}

void FixedLocationProvider::startUpdatingLocation(LocationsHandler handler)
{
    const unsigned generation = ++*m_generation;
    const Coordinate position{number("latitude", kDefaultLatitude), number("longitude", kDefaultLongitude)};
    // The closure owns a share of the counter instead of using this, so it may run after the
    // provider is gone. From 0, a start takes number 1; a stop before delivery makes it 2, and the
    // queued fix is dropped.
    MainQueue::async([current = m_generation, generation, position, handler = std::move(handler)] {
        if (current->load() == generation)
            handler({position});
    });
}

void FixedLocationProvider::stopUpdatingLocation()
{
    ++*m_generation;
}

void FixedLocationProvider::reverseGeocode(const Coordinate&, GeocodeHandler handler)
{
    Placemark place{part("locality", kDefaultLocality), part("administrative_area", kDefaultAdministrativeArea),
                    part("sub_locality", kDefaultSubLocality), part("thoroughfare", kDefaultThoroughfare)};
    std::vector<Placemark> places;
    if (place.locality || place.administrativeArea || place.subLocality || place.thoroughfare)
        places.push_back(std::move(place));
    MainQueue::async([handler = std::move(handler), places = std::move(places)] { handler(places, std::nullopt); });
}
