#pragma once

// Shared set-up of the sleep-curve and week-timer tests: the cloud stand-in with the account,
// sleep-curve and week-timer operations, the app's settings pointing at it, a fresh data
// folder, an in-memory credential store and a log capture. loginAs() logs in for real.
#include "CloudLoginFixture.h"
#include "NetworkTestSupport.h"
#include "SleepLineOperations.h"
#include "TestEnvironment.h"
#include "WeekTimingOperations.h"

#include "network/HttpConnectClass.h"
#include "network/User.h"
#include "util/Base64.h"
#include "util/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

class CloudAccountTest : public ::testing::Test, protected CloudLoginFixture {
protected:
    static constexpr auto kWait = std::chrono::seconds(15);

    void SetUp() override
    {
        TestEnvironment::reset();
        ASSERT_TRUE(startCloud());
        captureLog();
    }

    void TearDown() override { stopCloud(); }

    // An accepted login of a new account of the stand-in; the session is the stand-in's.
    void loginAs(const std::string& name, bool singleControl = false)
    {
        const std::string password = "secret-" + name;
        accounts.addAccount(name, {Base64::base64Encode(password), "1", "", ""});
        const auto result = logIn(name, password, [this](const std::function<bool()>& done) { return pump(done); });
        ASSERT_TRUE(result);
        ASSERT_EQ(*result, 1);
        const auto user = User::getLoginUser();
        ASSERT_TRUE(user);
        ASSERT_FALSE(user->session().empty());
        user->setControlSingel(singleControl);
        standin.clearRequests();
    }

    bool pump(const std::function<bool()>& done) { return TestEnvironment::mainQueue().pumpUntil(done, kWait); }

    // What the web client still had to hand over from requests answered before now has reached
    // the main thread once a later request's report has: requests end on the client's one I/O
    // thread, which hands their reports to the main queue in order. A check that nothing more
    // came waits for this instead of for a fixed time.
    bool laterRequestAnswered()
    {
        standin.addOperation("test/marker", [](const cloudstandin::RecordedRequest&) { return cloudstandin::StandinReply::ok(); });
        auto marker = std::make_shared<RecordingDelegate>();
        HttpConnectClass::requestDataWithAsynchronous(standin.address("test/marker"), "<marker/>", marker);
        return pump([&] { return marker->log()->reports.size() == 1; });
    }

    // Blocking operations belong on worker threads.
    template <typename F>
    static auto onWorker(F&& work)
    {
        return std::async(std::launch::async, std::forward<F>(work)).get();
    }

    cloudstandin::SleepLineOperations sleepLines{standin, accounts};
    cloudstandin::WeekTimingOperations weekTimings{standin, accounts};
};
