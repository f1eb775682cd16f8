#pragma once

#include <functional>
#include <string>

// One reachability monitor: the local Wi-Fi, or one host. It reports its state on demand and,
// once its notifier is started, calls the handler on the main thread whenever the state may
// have changed (a host monitor reports its first state once the host name is resolved).
class Reachability {
public:
    enum class Status { NotReachable, ReachableViaWiFi, ReachableViaWWAN };
    struct State {
        Status status = Status::NotReachable;
        bool connectionRequired = false;
    };
    using ChangeHandler = std::function<void(Reachability*)>;

    virtual ~Reachability() = default;
    virtual State currentState() const = 0;
    virtual void startNotifier(ChangeHandler handler) = 0;
    virtual void stopNotifier() = 0;

    // Reachable as the shell counts it: one of the two reachable states, no connection required.
    static bool isReachable(const State& state)
    {
        return state.status != Status::NotReachable && !state.connectionRequired;
    }
};

// Where the shell gets its monitors: the Qt-backed source in the app, a fake in tests.
class ReachabilitySource {
public:
    virtual ~ReachabilitySource() = default;
    virtual Reachability* reachabilityForLocalWiFi() = 0;                    // caller owns it
    virtual Reachability* reachabilityWithHostName(const std::string& host) = 0;  // caller owns it
};
