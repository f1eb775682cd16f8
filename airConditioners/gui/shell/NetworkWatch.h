#pragma once

#include <memory>
#include <string>

class Reachability;
class ReachabilitySource;

// The application's watch of the local Wi-Fi and of the cloud host: it publishes both as the
// app-wide flags, tells the units when Wi-Fi comes and goes, and starts the re-synchronisation
// when the cloud comes back after a start from the local unit list (run state 5 -> 3).
// Main thread only.
class NetworkWatch {
public:
    enum Kind { WiFiKind = 0, CloudKind = 1 };

    // Posted with the poster below as object; the Wi-Fi's coming and going is posted as
    // AppState::kWiFiConnected and AppState::kWiFiDisconnected.
    static constexpr const char* kSynchronData = "synchronData";

    // poster is the object "synchronData" names (the application delegate).
    NetworkWatch(std::shared_ptr<ReachabilitySource> source, const void* poster);
    ~NetworkWatch();
    NetworkWatch(const NetworkWatch&) = delete;
    NetworkWatch& operator=(const NetworkWatch&) = delete;

    // Replaces both monitors by new ones; the Wi-Fi state is applied at once, the cloud's
    // arrives from its monitor. A nested call returns at once.
    void CheckNetWork();
    // A monitor's change report; reports of monitors that are not ours are ignored.
    void reachabilityChanged(Reachability* monitor);
    void updateInterfaceWithReachability(Reachability* monitor);
    void configureNetworkSts(int kind, Reachability* monitor);

    // The cloud host the monitor watches (the web service's host from the settings).
    void setCloudHost(const std::string& host) { m_cloudHost = host; }
    const std::string& cloudHost() const { return m_cloudHost; }
    Reachability* wifiMonitor() const { return m_wifi.get(); }
    Reachability* cloudMonitor() const { return m_cloud.get(); }

private:
    std::shared_ptr<ReachabilitySource> m_source;
    const void* m_poster;
    std::string m_cloudHost;
    std::unique_ptr<Reachability> m_wifi;
    std::unique_ptr<Reachability> m_cloud;
    bool m_checking = false;  // re-entry guard of CheckNetWork
};
