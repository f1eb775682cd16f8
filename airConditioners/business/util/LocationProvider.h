#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The platform's location service and reverse geocoder as GetCurrentLocation sees them. Every
// result is delivered on the main queue. The app uses FixedLocationProvider (a place from the
// settings); a shell with a positioning service may install its own, tests install scripts.
class LocationProvider {
public:
    enum class Authorization { NotDetermined, Restricted, Denied, Authorized };

    struct Coordinate {
        double latitude = 0;
        double longitude = 0;
    };
    // One place a reverse lookup found; absent parts are nothing.
    struct Placemark {
        std::optional<std::string> locality;
        std::optional<std::string> administrativeArea;
        std::optional<std::string> subLocality;
        std::optional<std::string> thoroughfare;
    };

    using LocationsHandler = std::function<void(const std::vector<Coordinate>&)>;
    // The places found, or an error text (then the places are empty).
    using GeocodeHandler = std::function<void(const std::vector<Placemark>&, const std::optional<std::string>& error)>;

    virtual ~LocationProvider() = default;

    virtual bool locationServicesEnabled() const = 0;
    virtual Authorization authorizationStatus() const = 0;
    // Starts position updates; each update calls the handler until stopUpdatingLocation().
    virtual void startUpdatingLocation(LocationsHandler handler) = 0;
    virtual void stopUpdatingLocation() = 0;
    virtual void reverseGeocode(const Coordinate& coordinate, GeocodeHandler handler) = 0;

    // The provider the app uses: the installed one, else a FixedLocationProvider.
    static std::shared_ptr<LocationProvider> shared();
    // Replaces it (a shell's positioning service, tests); nullptr restores the default.
    static void install(std::shared_ptr<LocationProvider> provider);
};
