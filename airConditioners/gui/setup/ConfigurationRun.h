#pragma once

#include "ADHocCtrler.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct _conf_info_;

// The configuration run of a new unit, after the user confirmed the new-unit form: configure
// the module (three attempts), wait to leave the module's network and for the internet, then
// have the unit manager bind the unit on the cloud, asking again while the cloud cannot be
// reached. Its own threads do the waiting; every event reaches the caller on the main queue,
// and none after the run is destroyed, which never waits for them. The run keeps its own copy
// of the Wi-Fi settings and wipes the password when the module exchange is over and when it
// goes.
class ConfigurationRun {
public:
    // What the run needs of the machine and the unit manager; tests script them.
    struct Environment {
        std::function<std::optional<std::string>()> currentNetworkName;  // lower-case; none when not joined
        std::function<bool()> isReachable;                               // blocking
        std::function<bool()> syncWithServer;                            // binds the recorded units
        // The hand-over after the run: the user's name into the login screen.
        std::function<void(const std::string& name)> modifyLoginName;
    };
    struct Events {
        std::function<void(int stage)> stage;       // 1 configured, 2 back online, 3 bound
        std::function<void()> configurationFailed;  // every attempt refused, or not recorded
        std::function<void()> cloudUnreachable;     // ask the user to retry or give up
        std::function<void()> bound;                // the unit is bound: hand over to the start-up
    };

    // The environment of the app: installed at launch (the reachability probe lives with the shell).
    static void installEnvironment(Environment environment);
    static Environment installedEnvironment();

    ConfigurationRun(std::shared_ptr<ADHocCtrler> controller, const _conf_info_& conf, std::string nickName,
                     std::string groupName, Events events, Environment environment = installedEnvironment());
    ~ConfigurationRun();
    ConfigurationRun(const ConfigurationRun&) = delete;
    ConfigurationRun& operator=(const ConfigurationRun&) = delete;

    void start();
    // After cloudUnreachable: check again and bind once the cloud answers.
    void retryBinding();
    bool isRunning() const;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
    std::vector<std::thread> m_threads;  // the run and each binding check; joined on a worker once the run goes
};
