// One position fix and its place, through a scripted provider and through the settings' place.
#include "TestEnvironment.h"

#include "util/FixedLocationProvider.h"
#include "util/GetCurrentLocation.h"
#include "util/PumpedMainQueue.h"
#include "util/Settings.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

using Placemark = LocationProvider::Placemark;
using Authorization = LocationProvider::Authorization;

// Does nothing on its own: it counts starts and stops and keeps the handlers it is handed, so a
// test decides when a fix or a lookup result arrives by calling deliverFix or answer. Both run on
// the test's own stack, which is why the tests using it check results at once without pumping the
// main queue.
class ScriptedLocationProvider : public LocationProvider {
public:
    bool locationServicesEnabled() const override { return enabled; }
    Authorization authorizationStatus() const override { return authorization; }
    void startUpdatingLocation(LocationsHandler handler) override
    {
        ++starts;
        // A stop leaves this handler in place, so a test can still deliver a fix after updating
        // has stopped. A new start replaces it.
        deliverFix = std::move(handler);
    }
    void stopUpdatingLocation() override { ++stops; }
    void reverseGeocode(const Coordinate& coordinate, GeocodeHandler handler) override
    {
        asked.push_back(coordinate);
        answer = std::move(handler);
    }

    // The defaults describe usable services, so only the test about permissions has to set them.
    bool enabled = true;
    Authorization authorization = Authorization::Authorized;
    int starts = 0, stops = 0;
    std::vector<Coordinate> asked;
    LocationsHandler deliverFix;
    // Empty until reverseGeocode has run, and calling an empty std::function throws, so a test has
    // to deliver a fix before it answers.
    GeocodeHandler answer;
};

class GetCurrentLocationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestEnvironment::reset();
        // The three texts are joined with "|", so one string comparison checks title, message and
        // button together with their order.
        GetCurrentLocation::setAlertPresenter([this](const std::string& title, const std::string& message,
                                                     const std::string& button) {
            alerts.push_back(title + "|" + message + "|" + button);
        });
        locator = GetCurrentLocation::create(provider);
    }
    void TearDown() override
    {
        // The presenter captures this fixture, so it has to be taken out before the fixture is
        // destroyed.
        GetCurrentLocation::setAlertPresenter(nullptr);
        LocationProvider::install(nullptr);
    }

    // Returns whether the locator accepted the start. Each place the block is called with is
    // appended to found, so its size is the number of block calls.
    bool start()
    {
        return locator->getCurrentLocationWithCompletionBlock([this](const Placemark& place) { found.push_back(place); });
    }
    // An absent value comes back as nullopt, which does not equal 0.0, so the checks for 0.0 prove
    // that a zero was really written.
    static std::optional<double> stored(const char* key) { return UserDefaults::standard().real(key); }
    static std::optional<std::string> street() { return UserDefaults::standard().string(GetCurrentLocation::kThoroughfareKey); }

    std::shared_ptr<ScriptedLocationProvider> provider = std::make_shared<ScriptedLocationProvider>();
    std::shared_ptr<GetCurrentLocation> locator;
    std::vector<Placemark> found;
    std::vector<std::string> alerts;
};

TEST_F(GetCurrentLocationTest, UnusableServicesAnswerNoAndResetTheStoredPlace)
{
    struct Case {
        bool enabled;
        Authorization authorization;
        bool usable;
    };
    // Only switched-off services or Denied refuse the start. NotDetermined and Restricted still
    // count as usable.
    const std::vector<Case> cases = {
        {false, Authorization::Authorized, false}, {true, Authorization::Denied, false},
        {true, Authorization::NotDetermined, true}, {true, Authorization::Restricted, true},
        {true, Authorization::Authorized, true},
    };
    for (const auto& c : cases) {
        // Seeded anew for each row, so the zeros and the empty street after a refused start must
        // come from that very call and not from an earlier row.
        UserDefaults::standard().setReal(GetCurrentLocation::kLatitudeKey, 1.5);
        UserDefaults::standard().setReal(GetCurrentLocation::kLongitudeKey, 2.5);
        UserDefaults::standard().setString(GetCurrentLocation::kThoroughfareKey, "old street");
        provider->enabled = c.enabled;
        provider->authorization = c.authorization;
        // The provider is shared by the rows and its counter keeps growing, so the difference is
        // compared: 1 for an accepted start, 0 for a refused one.
        const int startsBefore = provider->starts;
        EXPECT_EQ(locator->isGPSEnabled(), c.usable);
        EXPECT_EQ(start(), c.usable);
        EXPECT_EQ(provider->starts - startsBefore, c.usable ? 1 : 0);
        if (!c.usable) {
            EXPECT_EQ(stored(GetCurrentLocation::kLatitudeKey), 0.0);
            EXPECT_EQ(stored(GetCurrentLocation::kLongitudeKey), 0.0);
            EXPECT_EQ(street(), "");
        }
    }
    // No row delivers a fix, so the block must not have run for the accepted starts either.
    EXPECT_TRUE(found.empty());
}

TEST_F(GetCurrentLocationTest, OneFixIsStoredAndLookedUp)
{
    ASSERT_TRUE(start());
    // Of several positions in one delivery the last one counts: 31.25/121.5 is stored and looked
    // up, 10/20 is passed over.
    provider->deliverFix({{10.0, 20.0}, {31.25, 121.5}});
    EXPECT_EQ(provider->stops, 1);
    EXPECT_EQ(stored(GetCurrentLocation::kLatitudeKey), 31.25);
    EXPECT_EQ(stored(GetCurrentLocation::kLongitudeKey), 121.5);
    ASSERT_EQ(provider->asked.size(), 1u);
    EXPECT_EQ(provider->asked[0].latitude, 31.25);
    // A late second fix of the same start is not looked up again.
    provider->deliverFix({{1.0, 2.0}});
    EXPECT_EQ(provider->asked.size(), 1u);
    EXPECT_EQ(stored(GetCurrentLocation::kLatitudeKey), 31.25);
}

TEST_F(GetCurrentLocationTest, LookupResultsDecideBlockAlertAndStreet)
{
    struct Case {
        const char* name;
        std::vector<Placemark> places;
        std::optional<std::string> error;
        bool alertOn;
        std::optional<std::string> city;  // the block's call and the city name; nothing: no call
        std::optional<std::string> street;
        bool alert;
    };
    const Placemark shanghai{"上海", "上海市", "闵行", "虹梅路"};
    // The city is the first place's locality, or its administrative area when there is none, as
    // with "河北". With neither, the block is not called, yet the street "长安街" is still stored. The
    // second place, "北京", plays no part.
    const std::vector<Case> cases = {
        {"places", {shanghai, Placemark{"北京", {}, {}, {}}}, {}, false, "上海", "虹梅路", false},
        {"no locality", {Placemark{{}, "河北", {}, {}}}, {}, false, "河北", "", false},
        {"neither", {Placemark{{}, {}, "海淀", "长安街"}}, {}, true, std::nullopt, "长安街", false},
        {"no place, alert on", {}, {}, true, std::nullopt, "untouched", true},
        {"no place, alert off", {}, {}, false, std::nullopt, "untouched", false},
        {"geocoder error", {}, std::string("kCLErrorDomain 8"), true, std::nullopt, "untouched", false},
    };
    for (const auto& c : cases) {
        found.clear();
        alerts.clear();
        // Tells a lookup that wrote no street from one that wrote an empty street: the "no
        // locality" row expects "", the rows without a place expect this text to survive.
        UserDefaults::standard().setString(GetCurrentLocation::kThoroughfareKey, "untouched");
        // A new locator for each row keeps the city name and the alert setting of the previous row
        // out of this one.
        locator = GetCurrentLocation::create(provider);
        locator->setIsShowAlertView(c.alertOn);
        ASSERT_TRUE(start());
        provider->deliverFix({{39.5, 116.25}});
        provider->answer(c.places, c.error);
        EXPECT_EQ(found.size(), c.city ? 1u : 0u) << c.name;
        if (c.city) {
            EXPECT_EQ(locator->cityName(), c.city) << c.name;
            // The fallback shows only in cityName. The block gets the place as it was found, so in
            // the "河北" row its locality is still unset.
            EXPECT_EQ(found[0].locality, c.places.front().locality) << c.name;
        }
        EXPECT_EQ(street(), c.street) << c.name;
        // The alert needs both the setting and a lookup that ended without an error and without a
        // place. The geocoder error row has the setting on and still expects none.
        EXPECT_EQ(alerts, c.alert ? std::vector<std::string>{"获取位置失败|请手动选择空调位置|确定"}
                                  : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(stored(GetCurrentLocation::kLatitudeKey), 39.5) << c.name;  // the fix stays stored whatever the lookup gave
    }
}

TEST_F(GetCurrentLocationTest, TheSettingsPlaceIsTheFixAndThePlace)
{
    LocationProvider::install(nullptr);
    Settings::shared().set(FixedLocationProvider::kSection, "latitude", "39.5");
    Settings::shared().set(FixedLocationProvider::kSection, "longitude", "116.25");
    Settings::shared().set(FixedLocationProvider::kSection, "locality", "北京");
    Settings::shared().set(FixedLocationProvider::kSection, "thoroughfare", "长安街");
    locator = GetCurrentLocation::create();  // the app's provider
    ASSERT_TRUE(start());
    // This provider is not driven by the test, so the main queue has to be pumped until the place
    // arrives. The 30 seconds are an upper limit.
    ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return !found.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(found[0].locality, "北京");
    EXPECT_EQ(found[0].administrativeArea, std::nullopt);
    EXPECT_EQ(stored(GetCurrentLocation::kLatitudeKey), 39.5);
    EXPECT_EQ(stored(GetCurrentLocation::kLongitudeKey), 116.25);
    EXPECT_EQ(street(), "长安街");

    // No place configured: the lookup finds none, and with the alert on it is shown.
    Settings::shared().set(FixedLocationProvider::kSection, "locality", "");
    Settings::shared().set(FixedLocationProvider::kSection, "thoroughfare", "");
    // Drops the place from the first half, so the emptiness check below speaks of the second
    // lookup alone.
    found.clear();
    locator = GetCurrentLocation::create();
    locator->setIsShowAlertView(true);
    ASSERT_TRUE(start());
    ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return !alerts.empty(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(found.empty());

    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{{"enabled", "0"},
                                                                                      {"authorization", "denied"}}) {
        Settings::shared().reload();
        Settings::shared().set(FixedLocationProvider::kSection, key, value);
        // The refusal is the return value of the start itself, so nothing has to be pumped here
        // and the block can be empty.
        EXPECT_FALSE(GetCurrentLocation::create()->getCurrentLocationWithCompletionBlock([](const Placemark&) {}))
            << key;
    }
}

}  // namespace
