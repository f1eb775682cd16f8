// The configuration run against the module stand-in with a scripted network name,
// reachability and binding: its stages, its failures and its bounded waits.
#include "SetupModelFixture.h"

#include "ConfigurationRun.h"

#include "protocol/ProtocolTypes.h"
#include "storage/Device.h"
#include "storage/DeviceTable.h"
#include "util/GlobalQueue.h"
#include "util/MainQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>

using namespace setuptest;

namespace {

// What the run said, in order: "stage 1", "failed", "unreachable", "bound"; and when it first said each.
struct RunEvents {
    std::vector<std::string> said;
    std::map<std::string, std::chrono::steady_clock::time_point> firstSaid;
    ConfigurationRun::Events events()
    {
        return {[this](int stage) { say("stage " + std::to_string(stage)); }, [this] { say("failed"); },
                [this] { say("unreachable"); }, [this] { say("bound"); }};
    }
    void say(const std::string& event)
    {
        said.push_back(event);
        firstSaid.emplace(event, std::chrono::steady_clock::now());
    }
    bool has(const std::string& event) const { return std::find(said.begin(), said.end(), event) != said.end(); }
};

// The names the machine reports one after the other; the last one stays.
class NetworkNames {
public:
    explicit NetworkNames(std::deque<std::optional<std::string>> names) : m_names(std::move(names)) {}
    std::optional<std::string> next()
    {
        std::lock_guard lock(m_mutex);
        ++m_reads;
        std::optional<std::string> name = m_names.front();
        if (m_names.size() > 1)
            m_names.pop_front();
        return name;
    }
    int reads() const
    {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<std::optional<std::string>> m_names;
    int m_reads = 0;
};

_conf_info_ homeNetwork()
{
    _conf_info_ conf{};
    std::memcpy(conf.ap_sid, "HomeNet", 7);
    std::memcpy(conf.ap_pass, "wifi-pass-0042", 14);
    conf.useDHCP = 1;
    return conf;
}

}  // namespace

class ConfigurationRunTest : public SetupModelTest {
protected:
    ConfigurationRun::Environment environment(std::shared_ptr<NetworkNames> names)
    {
        return {[names] { return names->next(); }, [this] { return reachable.load(); },
                [this] {
                    ++syncs;
                    return true;
                },
                {}};
    }
    std::unique_ptr<ConfigurationRun> startRun(std::shared_ptr<ADHocCtrler> controller, std::shared_ptr<NetworkNames> names)
    {
        auto run = std::make_unique<ConfigurationRun>(controller, homeNetwork(), "Study", "Upstairs", events.events(),
                                                      environment(names));
        run->start();
        return run;
    }
    bool waitFor(const std::string& event)
    {
        return TestEnvironment::mainQueue().pumpUntil([&] { return events.has(event); }, kWait);
    }

    RunEvents events;
    std::atomic<bool> reachable{true};
    std::atomic<int> syncs{0};
};

TEST_F(ConfigurationRunTest, AnAcceptedConfigurationGoesThroughTheThreeStagesToTheBinding)
{
    startModule();
    auto controller = queried();
    controller->setCityid("101010100");
    auto names = std::make_shared<NetworkNames>(std::deque<std::optional<std::string>>{"norvo-zac", "norvo-zac", "homenet"});
    auto run = startRun(controller, names);
    ASSERT_TRUE(waitFor("bound"));
    EXPECT_EQ(events.said, (std::vector<std::string>{"stage 1", "stage 2", "stage 3", "bound"}));
    EXPECT_EQ(module->configMessages(), 1);
    EXPECT_GE(names->reads(), 3);
    EXPECT_EQ(syncs.load(), 1);
    EXPECT_FALSE(run->isRunning());
    EXPECT_FALSE(cloud.logged("wifi-pass-0042"));
}

TEST_F(ConfigurationRunTest, ConfigurationsRefusedBeforeTheThirdAttemptAreRetried)
{
    struct Case {
        int refusals;
        const char* outcome;
        int messages;
    };
    for (const Case& c : {Case{2, "bound", 3}, Case{3, "failed", 3}, Case{5, "failed", 3}}) {
        SCOPED_TRACE(c.refusals);
        events.said.clear();
        startModule();
        module->setRefuseConfigurations(c.refusals);
        auto controller = queried();
        controller->setCityid("101010100");
        auto run = startRun(controller, std::make_shared<NetworkNames>(std::deque<std::optional<std::string>>{"homenet"}));
        ASSERT_TRUE(waitFor(c.outcome));
        EXPECT_EQ(module->configMessages(), c.messages);
        const auto unbound = DeviceTable::getUnbindDevice();
        const bool recorded = unbound && !unbound->empty();
        EXPECT_EQ(recorded, std::string(c.outcome) == "bound");
        if (std::string(c.outcome) == "failed") {
            EXPECT_EQ(events.said, std::vector<std::string>{"failed"});
        }
        DeviceTable::deleteUnbindDevice(kAccount);
        run.reset();
        module->stop();
    }
}

TEST_F(ConfigurationRunTest, AUnitThatCannotBeRecordedEndsTheRunAsFailedWithoutAskingTheModuleAgain)
{
    startModule();
    auto controller = queried();
    controller->setCityid("101010100");
    User::releaseLoginUser();  // no account to record the unit for
    auto run = startRun(controller, std::make_shared<NetworkNames>(std::deque<std::optional<std::string>>{"homenet"}));
    ASSERT_TRUE(waitFor("failed"));
    EXPECT_EQ(events.said, std::vector<std::string>{"failed"});
    EXPECT_EQ(module->configMessages(), 1);
    EXPECT_FALSE(run->isRunning());
    EXPECT_EQ(syncs.load(), 0);
}

TEST_F(ConfigurationRunTest, TheWaitToLeaveTheModuleIsBoundedAndAnUnreachableCloudAsksUntilItAnswers)
{
    Settings::shared().set("module", "leave_timeout", "2");
    startModule();
    auto controller = queried();
    controller->setCityid("101010100");
    reachable = false;
    // The machine never says it left the module's network.
    auto names = std::make_shared<NetworkNames>(std::deque<std::optional<std::string>>{"NORVO-zac"});
    const auto started = std::chrono::steady_clock::now();
    auto run = startRun(controller, names);
    ASSERT_TRUE(waitFor("unreachable"));
    EXPECT_EQ(events.said, (std::vector<std::string>{"stage 1", "stage 2", "unreachable"}));
    // It went on only once the whole bound had passed, having looked at the name more than once.
    EXPECT_GE(events.firstSaid.at("stage 2") - started, SetupTimings::leaveTimeout(2));
    EXPECT_GE(names->reads(), 2);
    EXPECT_EQ(syncs.load(), 0);

    events.said.clear();
    run->retryBinding();  // still unreachable: asked again
    ASSERT_TRUE(waitFor("unreachable"));
    reachable = true;
    run->retryBinding();
    ASSERT_TRUE(waitFor("bound"));
    EXPECT_EQ(syncs.load(), 1);
}

TEST_F(ConfigurationRunTest, ARunDestroyedMidwaySaysNothingMore)
{
    Settings::shared().set("module", "leave_timeout", "600");
    startModule();
    auto controller = queried();
    controller->setCityid("101010100");
    auto names = std::make_shared<NetworkNames>(std::deque<std::optional<std::string>>{"norvo-zac"});
    auto run = startRun(controller, names);
    ASSERT_TRUE(waitFor("stage 1"));
    run.reset();  // stops the wait at once
    // Whatever the run queued before it went runs before this marker.
    bool marker = false;
    MainQueue::async([&marker] { marker = true; });
    ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return marker; }, kWait));
    EXPECT_EQ(events.said, std::vector<std::string>{"stage 1"});
}

// The run goes with its screen, on the main thread. While a thread of the run is inside a
// blocking call (here the probe of the internet, which takes seconds when the public hosts do
// not answer), the run's end waits for nothing, and what the thread finds afterwards is not said.
TEST_F(ConfigurationRunTest, ARunDestroyedWhileItsProbeWaitsEndsAtOnce)
{
    startModule();
    auto controller = queried();
    controller->setCityid("101010100");
    struct Probe {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool runGone = false;
        bool answered = false;
    };
    auto probe = std::make_shared<Probe>();
    ConfigurationRun::Environment environment{[] { return std::optional<std::string>("homenet"); },
                                              [probe] {
                                                  std::unique_lock lock(probe->mutex);
                                                  probe->entered = true;
                                                  probe->changed.notify_all();
                                                  probe->changed.wait(lock, [&] { return probe->answered; });
                                                  return true;
                                              },
                                              [] { return true; },
                                              {}};
    auto run = std::make_unique<ConfigurationRun>(controller, homeNetwork(), "Study", "Upstairs", events.events(), environment);
    run->start();
    ASSERT_TRUE(waitFor("stage 1"));
    {
        std::unique_lock lock(probe->mutex);
        ASSERT_TRUE(probe->changed.wait_for(lock, kWait, [&] { return probe->entered; }));
    }
    // The probe answers once the run is gone, or at the bound when the run's end waits for it.
    bool answeredForTheRunsEnd = false;
    std::thread answering([&] {
        std::unique_lock lock(probe->mutex);
        answeredForTheRunsEnd = probe->changed.wait_for(lock, kWait, [&] { return probe->runGone; });
        probe->answered = true;
        probe->changed.notify_all();
    });
    run.reset();
    {
        std::lock_guard lock(probe->mutex);
        probe->runGone = true;
    }
    probe->changed.notify_all();
    answering.join();
    EXPECT_TRUE(answeredForTheRunsEnd) << "the run's end waited for the probe";
    // The run's thread ends on its own; nothing it found reaches the caller.
    GlobalQueue::shutdown();
    bool marker = false;
    MainQueue::async([&marker] { marker = true; });
    ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return marker; }, kWait));
    EXPECT_EQ(events.said, std::vector<std::string>{"stage 1"});
}
