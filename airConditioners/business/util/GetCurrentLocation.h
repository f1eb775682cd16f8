#pragma once

#include "LocationProvider.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Takes one position fix through the location provider, keeps latitude and longitude in the
// user defaults, looks the position up as a place and hands the first place found to the
// completion block. Made, started and answered on the main thread; hold it in a shared_ptr
// (create()) while a lookup runs.
class GetCurrentLocation : public std::enable_shared_from_this<GetCurrentLocation> {
public:
    using CompletionBlock = std::function<void(const LocationProvider::Placemark&)>;
    // Shows an alert (title, message, button); installed by the shell.
    using AlertPresenter =
        std::function<void(const std::string& title, const std::string& message, const std::string& button)>;

    static constexpr const char* kLatitudeKey = "latitude";
    static constexpr const char* kLongitudeKey = "longitude";
    static constexpr const char* kThoroughfareKey = "thoroughfareString";
    // The user default with what the place database gave for the place found at launch (the
    // node id, the province, the display name), which the new-unit form offers as the unit's place.
    static constexpr const char* kLaunchPlaceKey = "location";
    static constexpr const char* kAlertTitle = "获取位置失败";
    static constexpr const char* kAlertMessage = "请手动选择空调位置";
    static constexpr const char* kAlertButton = "确定";

    static std::shared_ptr<GetCurrentLocation> create(
        std::shared_ptr<LocationProvider> provider = LocationProvider::shared());
    ~GetCurrentLocation();
    GetCurrentLocation(const GetCurrentLocation&) = delete;
    GetCurrentLocation& operator=(const GetCurrentLocation&) = delete;

    // Starts one fix and keeps the block: true. false at once, with the stored coordinates and
    // street reset, when location services cannot be used.
    bool getCurrentLocationWithCompletionBlock(CompletionBlock block);
    // Location services on and this app not denied.
    bool isGPSEnabled() const;
    void showAlertView();
    void alertViewClickedButtonAtIndex(int) {}
    static void setAlertPresenter(AlertPresenter presenter);

    // The provider's reports.
    void locationManagerDidUpdateLocations(const std::vector<LocationProvider::Coordinate>& locations);
    void locationManagerDidFinishDeferredUpdatesWithError(const std::string& description);

    std::shared_ptr<LocationProvider> locationManager() const { return m_provider; }
    void setLocationManager(std::shared_ptr<LocationProvider> provider) { m_provider = std::move(provider); }
    CompletionBlock locationBlock() const { return m_block; }
    void setLocationBlock(CompletionBlock block) { m_block = std::move(block); }
    bool isShowAlertView() const { return m_showAlertView; }
    void setIsShowAlertView(bool show) { m_showAlertView = show; }
    const std::optional<std::string>& cityName() const { return m_cityName; }
    const std::optional<LocationProvider::Coordinate>& location() const { return m_location; }

private:
    struct Token {};

public:
    GetCurrentLocation(Token, std::shared_ptr<LocationProvider> provider);

private:
    void geocoded(const std::vector<LocationProvider::Placemark>& places, const std::optional<std::string>& error);

    std::shared_ptr<LocationProvider> m_provider;
    std::optional<LocationProvider::Coordinate> m_location;
    std::optional<std::string> m_cityName;
    bool m_showAlertView = false;
    CompletionBlock m_block;
    unsigned m_lookup = 0;  // the running lookup; a later start makes earlier answers stale
};
