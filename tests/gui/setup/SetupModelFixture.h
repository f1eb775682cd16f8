#pragma once

// A logged-in account at the cloud stand-in (with a relay server recorded for it) and a
// module stand-in in access-point mode on the configured module host, for the provisioning
// model's tests.
#include "ClaimedPort.h"
#include "CloudLoginFixture.h"
#include "ModuleStandIn.h"
#include "TestEnvironment.h"

#include "ADHocCtrler.h"
#include "SetupTimings.h"

#include "network/User.h"
#include "storage/DeviceTable.h"
#include "util/Base64.h"
#include "util/GlobalQueue.h"
#include "util/NotificationCenter.h"
#include "util/PumpedMainQueue.h"
#include "util/Settings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace setuptest {

constexpr const char* kAccount = "setup01";
constexpr const char* kPassword = "secret66";
constexpr const char* kModuleHost = "127.0.0.5";
constexpr const char* kRelayHost = "127.0.0.9";
constexpr int kRelayPort = 56990;
constexpr std::chrono::milliseconds kWait{20000};

// A port no other test process of the run draws (the processes share one namespace).
inline int freePort()
{
    return ClaimedPort::claimForProcess();
}

// The notifications one controller posted, in order.
class QueryOutcomes {
public:
    explicit QueryOutcomes(const ADHocCtrler& controller) : m_identity(controller.identity())
    {
        for (const char* name : {ADHocCtrler::kGetAPSOK, ADHocCtrler::kGetAPSNG})
            m_tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, this, [this](const Notification& n) {
                if (n.object != m_identity)
                    return;
                std::lock_guard lock(m_mutex);
                m_names.push_back(n.name);
            }));
    }
    ~QueryOutcomes() { NotificationCenter::defaultCenter().removeObserversOf(this); }
    std::vector<std::string> names() const
    {
        std::lock_guard lock(m_mutex);
        return m_names;
    }
    bool waitForOne() const
    {
        return TestEnvironment::mainQueue().pumpUntil([this] { return !names().empty(); }, kWait);
    }

private:
    const void* m_identity;
    std::vector<unsigned long long> m_tokens;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_names;
};

}  // namespace setuptest

class SetupModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetupTimings::setScaleForTests(0.01);
        ASSERT_TRUE(cloud.startCloud());
        cloud.captureLog();
        cloud.accounts.addAccount(setuptest::kAccount, {Base64::base64Encode(setuptest::kPassword), "1", "", ""});
        cloud.accounts.setRelayServer(setuptest::kRelayHost, setuptest::kRelayPort);
        const auto pump = [](const std::function<bool()>& done) {
            return TestEnvironment::mainQueue().pumpUntil(done, setuptest::kWait);
        };
        ASSERT_EQ(CloudLoginFixture::logIn(setuptest::kAccount, setuptest::kPassword, pump), 1);
        DeviceTable::deleteUnbindDevice(setuptest::kAccount);  // the data folder outlives one test
        modulePort = setuptest::freePort();
        ASSERT_GT(modulePort, 0);
        Settings::shared().set("module", "host", setuptest::kModuleHost);
        Settings::shared().set("module", "port", std::to_string(modulePort));
    }

    void TearDown() override
    {
        // Threads a test's run left are joined on the global queue: they end before the
        // stand-ins and the test's own state go.
        GlobalQueue::shutdown();
        if (module)
            module->stop();
        cloud.stopCloud();
        SetupTimings::setScaleForTests(1.0);
    }

    ModuleStandIn& startModule(ModuleStandIn::Config config = {})
    {
        config.address = setuptest::kModuleHost;
        config.port = modulePort;
        module = std::make_unique<ModuleStandIn>(config);
        EXPECT_TRUE(module->start());
        return *module;
    }

    // A finished query of a new controller of the kind.
    std::shared_ptr<ADHocCtrler> queried(int devType = ADHocCtrler::kAirConditioner)
    {
        auto controller = std::make_shared<ADHocCtrler>();
        controller->setDevType(devType);
        setuptest::QueryOutcomes outcomes(*controller);
        controller->getAPInfo();
        EXPECT_TRUE(outcomes.waitForOne());
        EXPECT_EQ(outcomes.names(), std::vector<std::string>{ADHocCtrler::kGetAPSOK});
        return controller;
    }

    CloudLoginFixture cloud;
    int modulePort = 0;
    std::unique_ptr<ModuleStandIn> module;
};
