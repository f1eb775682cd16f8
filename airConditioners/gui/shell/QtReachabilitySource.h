#pragma once

#include "Reachability.h"

// The monitors of the running app on Qt. The Wi-Fi monitor follows the system's network
// information (QNetworkInformation) where a backend exists, else the state of the Wi-Fi
// interface named in the settings; a loopback interface there (the run command's stand-ins)
// is always read directly. A host monitor tries a TCP connection to the cloud host and port
// of the settings, once at start and again whenever the system's network state changes.
class QtReachabilitySource final : public ReachabilitySource {
public:
    QtReachabilitySource();
    Reachability* reachabilityForLocalWiFi() override;
    Reachability* reachabilityWithHostName(const std::string& host) override;
};
