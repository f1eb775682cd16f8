/*
 * Takes a new unit from its module's Wi-Fi to a cloud binding on worker threads, reporting
 * progress on the main queue. start() runs the module exchange, the wait for the network change
 * and the binding check in that order. When the cloud is unreachable the thread ends, and
 * retryBinding() starts another at the check alone. Threads, queued events and the owner share one
 * reference-counted core, which can therefore outlive the owner. Destruction sets the stopping
 * flag, which cuts pauses short and drops events still queued, and leaves the joining to a worker.
 */
#include "ConfigurationRun.h"

#include "SetupTimings.h"

#include "protocol/ProtocolTypes.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"
#include "util/Settings.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string.h>
#include <thread>

namespace {

constexpr const char* kDefaultModuleSsid = "Norvo-zAC";
constexpr int kDefaultLeaveTimeoutSeconds = 60;

std::mutex& environmentMutex()
{
    static std::mutex mutex;
    return mutex;
}

ConfigurationRun::Environment& environmentSlot()
{
    static ConfigurationRun::Environment environment;
    return environment;
}

// Lets network names be compared without regard to case: "Norvo-zAC" becomes "norvo-zac". The cast
// matters because std::tolower is undefined for the negative values a plain char may hold.
std::string lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

struct ConfigurationRun::Core {
    std::shared_ptr<ADHocCtrler> controller;
    _conf_info_ conf{};
    std::string nickName;
    std::string groupName;
    Environment environment;

    std::mutex mutex;  // guards what follows; no wait or exchange runs under it
    std::condition_variable wake;
    Events events;     // emptied when the run goes, so no event outlives it
    bool stopping = false;
    bool running = false;

    ~Core() { ::explicit_bzero(&conf, sizeof conf); }

    // Sleeps for the interval unless the run is stopped first; false when stopped.
    bool pause(std::chrono::milliseconds interval)
    {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value, so a stop gives true and is inverted to false. A
        // run already stopping does not sleep at all, and a spurious wake-up does not end the
        // pause.
        return !wake.wait_for(lock, interval, [this] { return stopping; });
    }
    bool stopped()
    {
        std::lock_guard lock(mutex);
        return stopping;
    }
    // Hands an event to the main queue; dropped when the run has gone by then.
    void emit(const std::shared_ptr<Core>& self, std::function<void(const Events&)> call)
    {
        MainQueue::async([self, call = std::move(call)] {
            Events events;
            {
                std::lock_guard lock(self->mutex);
                if (self->stopping)
                    return;
                // Copied under the lock but called outside it: a handler may destroy the run,
                // whose destructor takes this same mutex and empties events. The copy keeps the
                // executing function alive through that.
                events = self->events;
            }
            call(events);
        });
    }
    void setRunning(bool value)
    {
        std::lock_guard lock(mutex);
        running = value;
    }
};

namespace {

void checkAndBind(const std::shared_ptr<ConfigurationRun::Core>& core);

void runConfiguration(const std::shared_ptr<ConfigurationRun::Core>& core)
{
    core->controller->setNickName(core->nickName);
    core->controller->setGroupName(core->groupName);
    ADHocCtrler::ConfigResult result = ADHocCtrler::ConfigResult::Refused;
    // Only Refused is tried again; Accepted and NotRecorded both end the loop. A stop before the
    // first attempt leaves result at Refused, so the failure path is taken but its event is
    // dropped.
    for (int attempt = 0; attempt < SetupTimings::configAttempts && !core->stopped(); ++attempt) {
        result = core->controller->configAircon(&core->conf);
        if (result != ADHocCtrler::ConfigResult::Refused)
            break;
        Log::info("-configAircon fails the %d time(s)", attempt);
    }
    // The module has what it needs; the password is not kept a moment longer.
    ::explicit_bzero(core->conf.ap_pass, sizeof core->conf.ap_pass);
    if (result != ADHocCtrler::ConfigResult::Accepted) {
        if (result == ADHocCtrler::ConfigResult::NotRecorded)
            Log::warn("the configured unit could not be recorded for binding; the run ends");
        core->setRunning(false);
        core->emit(core, [](const ConfigurationRun::Events& e) {
            if (e.configurationFailed)
                e.configurationFailed();
        });
        return;
    }
    core->emit(core, [](const ConfigurationRun::Events& e) {
        if (e.stage)
            e.stage(1);
    });

    // Leave the module's network; the machine may never say so, hence the bound.
    const std::string moduleSsid = lower(Settings::shared().text("module", "ssid", kDefaultModuleSsid));
    const int leaveSeconds = Settings::shared().integer("module", "leave_timeout", kDefaultLeaveTimeoutSeconds);
    const auto leaveEnd = std::chrono::steady_clock::now() + SetupTimings::leaveTimeout(leaveSeconds);
    for (;;) {
        const std::optional<std::string> name = core->environment.currentNetworkName();
        // Being on no network counts as having left. Both names are lower-cased here, so the match
        // does not rely on the environment doing it.
        if (!name || lower(*name) != moduleSsid)
            break;
        if (std::chrono::steady_clock::now() >= leaveEnd) {
            Log::info("still on the module's network after %d s; going on", leaveSeconds);
            break;
        }
        if (!core->pause(SetupTimings::leavePoll()))
            return;
    }
    // Running out of tries is not a failure: checkAndBind() probes again and reports an
    // unreachable cloud itself. The network name is tested first, which spares the blocking probe
    // while nothing is joined.
    for (int attempt = 0; attempt < SetupTimings::internetTries; ++attempt) {
        if (core->environment.currentNetworkName() && core->environment.isReachable())
            break;
        if (!core->pause(SetupTimings::internetTryPause()))
            return;
    }
    core->emit(core, [](const ConfigurationRun::Events& e) {
        if (e.stage)
            e.stage(2);
    });
    checkAndBind(core);
}

// The check before binding: bind when the cloud answers, else ask the user.
void checkAndBind(const std::shared_ptr<ConfigurationRun::Core>& core)
{
    // The thread ends here with running still true, because the run now waits for retryBinding()
    // or its destruction.
    if (!core->environment.isReachable()) {
        core->emit(core, [](const ConfigurationRun::Events& e) {
            if (e.cloudUnreachable)
                e.cloudUnreachable();
        });
        return;
    }
    // Has no limit of its own: a failed sync is repeated after each pause until one succeeds or
    // the run is stopped.
    while (!core->environment.syncWithServer()) {
        if (!core->pause(SetupTimings::bindRetryPause()))
            return;
    }
    core->emit(core, [](const ConfigurationRun::Events& e) {
        if (e.stage)
            e.stage(3);
    });
    if (!core->pause(SetupTimings::afterBindPause()))
        return;
    core->setRunning(false);
    core->emit(core, [](const ConfigurationRun::Events& e) {
        if (e.bound)
            e.bound();
    });
}

}  // namespace

void ConfigurationRun::installEnvironment(Environment environment)
{
    std::lock_guard lock(environmentMutex());
    environmentSlot() = std::move(environment);
}

ConfigurationRun::Environment ConfigurationRun::installedEnvironment()
{
    std::lock_guard lock(environmentMutex());
    return environmentSlot();
}

ConfigurationRun::ConfigurationRun(std::shared_ptr<ADHocCtrler> controller, const _conf_info_& conf,
                                   std::string nickName, std::string groupName, Events events, Environment environment)
    : m_core(std::make_shared<Core>())
{
    m_core->controller = std::move(controller);
    std::memcpy(&m_core->conf, &conf, sizeof conf);
    m_core->nickName = std::move(nickName);
    m_core->groupName = std::move(groupName);
    m_core->events = std::move(events);
    m_core->environment = std::move(environment);
    // Calling an empty std::function throws, so absent hooks get defaults. No network name ends
    // the leave wait at once, an unreachable cloud leads to cloudUnreachable, and a sync that
    // succeeds ends the binding loop.
    if (!m_core->environment.currentNetworkName)
        m_core->environment.currentNetworkName = [] { return std::optional<std::string>(); };
    if (!m_core->environment.isReachable)
        m_core->environment.isReachable = [] { return false; };
    if (!m_core->environment.syncWithServer)
        m_core->environment.syncWithServer = [] { return true; };
}

ConfigurationRun::~ConfigurationRun()
{
    {
        // Set under the lock, so a thread between testing the flag and falling asleep cannot miss
        // the notification below.
        std::lock_guard lock(m_core->mutex);
        m_core->stopping = true;
        m_core->events = {};
    }
    m_core->wake.notify_all();
    // A thread may be inside the module exchange, the probe or the binding call, each bounded
    // only by its own time-out, and the run goes with its screen on the main thread: the
    // threads are joined, and the password wiped after them, on a worker.
    auto threads = std::make_shared<std::vector<std::thread>>(std::move(m_threads));
    GlobalQueue::async([core = m_core, threads] {
        for (auto& thread : *threads)
            if (thread.joinable())
                thread.join();
        ::explicit_bzero(&core->conf, sizeof core->conf);
    });
}

void ConfigurationRun::start()
{
    // Set before the thread exists; set afterwards, it could overwrite the false left by a run
    // that failed quickly.
    m_core->setRunning(true);
    m_threads.emplace_back([core = m_core] { runConfiguration(core); });
}

void ConfigurationRun::retryBinding()
{
    // Repeats the check without the module exchange, whose password is already wiped. Earlier
    // threads stay listed until the destructor.
    m_threads.emplace_back([core = m_core] { checkAndBind(core); });
}

bool ConfigurationRun::isRunning() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->running;
}
