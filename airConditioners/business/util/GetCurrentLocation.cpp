/*
 * Runs a location lookup in two asynchronous steps: a position fix, then a reverse lookup that
 * turns it into a place. Coordinates and street go to the user defaults, the city name stays in
 * the object, and the completion block is told last. Each callback carries a weak pointer and a
 * lookup number, so answers for a destroyed object or an overtaken lookup are ignored.
 */
#include "GetCurrentLocation.h"

#include "Log.h"
#include "UserDefaults.h"

namespace {

std::mutex g_presenterMutex;
GetCurrentLocation::AlertPresenter g_presenter;

}  // namespace

std::shared_ptr<GetCurrentLocation> GetCurrentLocation::create(std::shared_ptr<LocationProvider> provider)
{
    // Shared ownership is required: without it weak_from_this() is empty and the callbacks could
    // never reach the object.
    return std::make_shared<GetCurrentLocation>(Token{}, std::move(provider));
}

GetCurrentLocation::GetCurrentLocation(Token, std::shared_ptr<LocationProvider> provider)
    : m_provider(std::move(provider))
{
}

GetCurrentLocation::~GetCurrentLocation() = default;

// Restricted and NotDetermined both pass; only Denied, disabled services or a null provider count
// as off.
bool GetCurrentLocation::isGPSEnabled() const
{
    return m_provider && m_provider->locationServicesEnabled()
           && m_provider->authorizationStatus() != LocationProvider::Authorization::Denied;
}

bool GetCurrentLocation::getCurrentLocationWithCompletionBlock(CompletionBlock block)
{
    auto& defaults = UserDefaults::standard();
    if (!isGPSEnabled()) {
        defaults.setReal(kLatitudeKey, 0);
        defaults.setReal(kLongitudeKey, 0);
        defaults.setString(kThoroughfareKey, std::string());
        return false;
    }
    m_block = std::move(block);
    // Numbers tell answers apart. A first start takes 1 and its fix raises the count to 2, so
    // another fix carrying 1 is ignored, while the reverse lookup carrying 2 is accepted unless a
    // new start has made it 3.
    const unsigned lookup = ++m_lookup;
    m_provider->startUpdatingLocation([weak = weak_from_this(), lookup](const auto& locations) {
        auto self = weak.lock();
        if (self && self->m_lookup == lookup)
            self->locationManagerDidUpdateLocations(locations);
    });
    return true;
}

void GetCurrentLocation::locationManagerDidUpdateLocations(const std::vector<LocationProvider::Coordinate>& locations)
{
    m_provider->stopUpdatingLocation();
    // The last of several positions is used; an empty report counts as 0, 0 and is still stored
    // and looked up.
    const LocationProvider::Coordinate position = locations.empty() ? LocationProvider::Coordinate{} : locations.back();
    auto& defaults = UserDefaults::standard();
    // The defaults receive float precision, while m_location and the reverse lookup keep the full
    // double.
    defaults.setReal(kLatitudeKey, static_cast<float>(position.latitude));
    defaults.setReal(kLongitudeKey, static_cast<float>(position.longitude));
    m_location = position;
    const unsigned lookup = ++m_lookup;  // one fix per start: later fixes find a newer lookup
    m_provider->reverseGeocode(position, [weak = weak_from_this(), lookup](const auto& places, const auto& error) {
        auto self = weak.lock();
        if (self && self->m_lookup == lookup)
            self->geocoded(places, error);
    });
}

void GetCurrentLocation::geocoded(const std::vector<LocationProvider::Placemark>& places,
                                  const std::optional<std::string>& error)
{
    // An error ends the lookup with a log line only: no alert, no block call, and the earlier city
    // name stays.
    if (error) {
        Log::info("An error occurred = %s", error->c_str());
        return;
    }
    if (places.empty()) {
        if (m_showAlertView)
            showAlertView();
        Log::info("No results were returned.");
        return;
    }
    const LocationProvider::Placemark& place = places.front();
    m_cityName = place.locality;
    UserDefaults::standard().setString(kThoroughfareKey, place.thoroughfare.value_or(std::string()));
    if (!m_cityName)
        m_cityName = place.administrativeArea;
    // The block needs a city name, taken from the locality or else the administrative area. A
    // place with only a street still updates the stored street, but the block is not called.
    if (m_cityName) {
        if (m_block)
            m_block(place);
        Log::info("城市：----%s", m_cityName->c_str());
    }
}

void GetCurrentLocation::locationManagerDidFinishDeferredUpdatesWithError(const std::string& description)
{
    Log::info("didFinishDeferredUpdatesWithError：%s", description.c_str());
}

void GetCurrentLocation::showAlertView()
{
    // The presenter is copied under the lock and called outside it, so it may itself call
    // setAlertPresenter() without deadlocking on the mutex.
    AlertPresenter presenter;
    {
        std::lock_guard lock(g_presenterMutex);
        presenter = g_presenter;
    }
    if (presenter)
        presenter(kAlertTitle, kAlertMessage, kAlertButton);
    else
        Log::warn("%s: no alert presenter is installed", __func__);
}

void GetCurrentLocation::setAlertPresenter(AlertPresenter presenter)
{
    std::lock_guard lock(g_presenterMutex);
    g_presenter = std::move(presenter);
}
