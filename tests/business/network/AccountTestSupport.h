#pragma once

// Shared set-up of the account, weather and pushed-message tests: the cloud stand-in with every
// operation these features call, the app's settings pointing at it, a fresh data folder and
// account table, an in-memory credential store, fixed device facts and a unit manager.
#include "AccountOperations.h"
#include "CloudLoginFixture.h"
#include "CloudStandin.h"
#include "MessageOperations.h"
#include "NetworkTestSupport.h"
#include "ProfileOperations.h"
#include "TestEnvironment.h"
#include "WeatherOperation.h"

#include "basic/AirconMng.h"
#include "network/User.h"
#include "network/userLoginDelegate.h"
#include "storage/CredentialStore.h"
#include "storage/InMemoryCredentialStore.h"
#include "storage/StorageContext.h"
#include "util/AppState.h"
#include "util/Base64.h"
#include "util/DeviceInfoProvider.h"
#include "util/Log.h"
#include "util/PumpedMainQueue.h"
#include "util/Settings.h"
#include "util/UserDefaults.h"
#include "util/Util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Device facts fixed for the login request's "mac", "phoneBrand" and "phoneOS".
class FixedDeviceInfo final : public DeviceInfoProvider {
public:
    static constexpr const char* kMac = "A1B2C3D4E5F6";
    static constexpr const char* kSystemVersion = "6.1.0-test";

    std::optional<std::vector<unsigned char>> wifiHardwareAddress() const override
    {
        return std::vector<unsigned char>{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
    }
    std::optional<std::string> wifiNetworkName() const override { return std::nullopt; }
    std::string machineIdentifier() const override { return "x86_64"; }
    std::string systemName() const override { return "Linux"; }
    std::string systemVersion() const override { return kSystemVersion; }
    std::string deviceName() const override { return "test-host"; }
};

// What a login screen hears, and optionally what it does next (the login screen's local login).
class RecordingLoginDelegate : public userLoginDelegate {
public:
    struct Report {
        bool finished = false;
        int value = 0;  // result for requestDataDidFinish, code for requestDataError
        std::string description;
        bool onMainThread = false;
    };

    void requestDataDidFinish(int result) override
    {
        reports.push_back({true, result, {}, MainQueue::isMainThread()});
    }
    void requestDataError(int code, const std::string& description) override
    {
        reports.push_back({false, code, description, MainQueue::isMainThread()});
        if (onError)
            onError(code);
    }

    std::vector<Report> reports;
    std::function<void(int)> onError;
};

class AccountTest : public ::testing::Test, protected CloudLoginFixture {
protected:
    static constexpr auto kWait = std::chrono::seconds(15);

    void SetUp() override
    {
        TestEnvironment::reset();
        Util::setDeviceInfoProvider(std::make_shared<FixedDeviceInfo>());
        m_manager = std::make_unique<AirconMng>();
        AppState::shared().setAirconMng(m_manager.get());
        ASSERT_TRUE(startCloud());
        m_credentials = credentials;
        captureLog();
    }

    void TearDown() override
    {
        stopCloud();
        AppState::shared().setAirconMng(nullptr);
        Util::setDeviceInfoProvider(nullptr);
    }

    static std::string form(const std::string& password) { return Base64::base64Encode(password); }

    // Logs in through the asynchronous client and waits for the one report.
    std::shared_ptr<RecordingLoginDelegate> login(const std::string& name, const std::string& password,
                                                  bool remember = true, bool autoLogin = true)
    {
        auto delegate = std::make_shared<RecordingLoginDelegate>();
        User::UsrLogin(name, password, true, remember, autoLogin, delegate);
        EXPECT_TRUE(pump([&] { return !delegate->reports.empty(); }));
        return delegate;
    }

    bool pump(const std::function<bool()>& done) { return TestEnvironment::mainQueue().pumpUntil(done, kWait); }

    cloudstandin::ProfileOperations profiles{standin, accounts};
    cloudstandin::WeatherOperation weather{standin, accounts};
    cloudstandin::MessageOperations messages{standin, accounts};
    std::shared_ptr<InMemoryCredentialStore> m_credentials;
    std::unique_ptr<AirconMng> m_manager;
};
