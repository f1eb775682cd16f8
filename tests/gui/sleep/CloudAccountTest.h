#pragma once

// Shared set-up of the sleep-curve and week-timer tests: the cloud stand-in with the account,
// sleep-curve and week-timer operations, the app's settings pointing at it, a fresh data
// folder, an in-memory credential store and a log capture. loginAs() logs in for real.
#include "AccountOperations.h"
#include "CloudStandin.h"
#include "NetworkTestSupport.h"
#include "SleepLineOperations.h"
#include "TestEnvironment.h"
#include "WeekTimingOperations.h"

#include "network/User.h"
#include "network/userLoginDelegate.h"
#include "storage/CredentialStore.h"
#include "storage/InMemoryCredentialStore.h"
#include "storage/StorageContext.h"
#include "util/Base64.h"
#include "util/Log.h"
#include "util/PumpedMainQueue.h"
#include "util/Settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CloudAccountTest : public ::testing::Test {
protected:
    static constexpr auto kWait = std::chrono::seconds(15);

    class LoginWaiter : public userLoginDelegate {
    public:
        void requestDataDidFinish(int result) override { results.push_back(result); }
        void requestDataError(int code, const std::string&) override { results.push_back(-code); }
        std::vector<int> results;
    };

    void SetUp() override
    {
        TestEnvironment::reset();
        resetUsers();
        StorageContext::reset();
        User::installStorageContext();
        CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
        ASSERT_TRUE(standin.start());
        Settings::shared().set("cloud", "host", "127.0.0.1");
        Settings::shared().set("cloud", "port", std::to_string(standin.port()));
        Log::setCapture([this](Log::Level, const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        });
    }

    void TearDown() override
    {
        Log::setCapture(nullptr);
        resetUsers();
        standin.stop();
        CredentialStore::install(nullptr);
        StorageContext::reset();
    }

    static void resetUsers()
    {
        User::clearbackupLoginUser();
        User::releaseLoginUser();
        User::restoreFromBackupLoginUser();
        User::restoreFromBackupLoginUser();
    }

    // An accepted login of a new account of the stand-in; the session is the stand-in's.
    void loginAs(const std::string& name, bool singleControl = false)
    {
        const std::string password = "secret-" + name;
        accounts.addAccount(name, {Base64::base64Encode(password), "1", "", ""});
        auto waiter = std::make_shared<LoginWaiter>();
        User::UsrLogin(name, password, true, false, false, waiter);
        ASSERT_TRUE(pump([&] { return !waiter->results.empty(); }));
        ASSERT_EQ(waiter->results.front(), 1);
        const auto user = User::getLoginUser();
        ASSERT_TRUE(user);
        ASSERT_FALSE(user->session().empty());
        user->setControlSingel(singleControl);
        standin.clearRequests();
    }

    bool pump(const std::function<bool()>& done) { return TestEnvironment::mainQueue().pumpUntil(done, kWait); }

    // Blocking operations belong on worker threads.
    template <typename F>
    static auto onWorker(F&& work)
    {
        return std::async(std::launch::async, std::forward<F>(work)).get();
    }

    std::vector<cloudstandin::RecordedRequest> requestsTo(const std::string& path) const
    {
        std::vector<cloudstandin::RecordedRequest> out;
        for (auto& request : standin.requests())
            if (request.operation == path)
                out.push_back(request);
        return out;
    }

    bool logged(const std::string& text) const
    {
        std::lock_guard lock(m_logMutex);
        for (const auto& line : m_log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    cloudstandin::CloudStandin standin;
    cloudstandin::AccountOperations accounts{standin};
    cloudstandin::SleepLineOperations sleepLines{standin, accounts};
    cloudstandin::WeekTimingOperations weekTimings{standin, accounts};

private:
    mutable std::mutex m_logMutex;
    std::vector<std::string> m_log;
};
