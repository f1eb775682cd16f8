#pragma once

// Shared set-up of the energy and air-report web tests: the cloud stand-in with its account
// and energy operations, a real login, the app's settings pointing at the stand-in, and a
// pumped main queue for the asynchronous client's answers.
#include "CloudLoginFixture.h"
#include "EnergyOperations.h"
#include "EnergyTestClock.h"
#include "NetworkTestSupport.h"

#include "util/Base64.h"
#include "util/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class EnergyCloudTest : public ::testing::Test, protected CloudLoginFixture {
protected:
    static constexpr auto kWait = std::chrono::seconds(15);
    static constexpr const char* kAccount = "energyuser";

    void SetUp() override
    {
        TestEnvironment::reset();
        energytest::useLanguage("en");
        ASSERT_TRUE(startCloud());
        captureLog();
    }

    void TearDown() override
    {
        energytest::releaseNow();
        stopCloud();
    }

    void login()
    {
        accounts.addAccount(kAccount, {Base64::base64Encode("pw-energy"), "1", "", ""});
        const auto result = logIn(kAccount, "pw-energy", [this](const std::function<bool()>& done) { return pump(done); });
        ASSERT_TRUE(result);
        ASSERT_EQ(*result, 1);
        standin.clearRequests();
    }

    std::string session() const { return accounts.sessionOf(kAccount).value_or("?"); }

    bool pump(const std::function<bool()>& done) { return TestEnvironment::mainQueue().pumpUntil(done, kWait); }

    // The request's fields as (name, text) pairs in any order.
    static std::set<std::pair<std::string, std::string>> fieldSet(const cloudstandin::RecordedRequest& request)
    {
        std::set<std::pair<std::string, std::string>> out;
        for (const auto& field : request.fields)
            out.emplace(field.name, field.text);
        return out;
    }

    cloudstandin::EnergyOperations energy{standin, accounts};
};
