#pragma once

#include "LocationProvider.h"

#include <atomic>
#include <memory>

// Linux has no offline reverse geocoder, so the machine's place is a setting: section
// [location] with enabled (1/0), authorization (authorized, denied, restricted,
// not_determined), latitude, longitude, locality, administrative_area, sub_locality and
// thoroughfare. A place with neither locality nor administrative area nor sub-locality nor
// street is no place at all: the lookup then finds nothing.
class FixedLocationProvider : public LocationProvider {
public:
    static constexpr const char* kSection = "location";
    static constexpr const char* kDefaultEnabled = "1";
    static constexpr const char* kDefaultAuthorization = "authorized";
    static constexpr const char* kDefaultLatitude = "0";
    static constexpr const char* kDefaultLongitude = "0";
    static constexpr const char* kDefaultLocality = "";
    static constexpr const char* kDefaultAdministrativeArea = "";
    static constexpr const char* kDefaultSubLocality = "";
    static constexpr const char* kDefaultThoroughfare = "";

    FixedLocationProvider();
    ~FixedLocationProvider() override;
    FixedLocationProvider(const FixedLocationProvider&) = delete;
    FixedLocationProvider& operator=(const FixedLocationProvider&) = delete;

    bool locationServicesEnabled() const override;
    Authorization authorizationStatus() const override;
    // Delivers the configured position once, on the main queue.
    void startUpdatingLocation(LocationsHandler handler) override;
    void stopUpdatingLocation() override;
    void reverseGeocode(const Coordinate& coordinate, GeocodeHandler handler) override;

private:
    // Bumped by every start and stop, so that a fix queued before a stop is not delivered.
    std::shared_ptr<std::atomic<unsigned>> m_generation;
};
