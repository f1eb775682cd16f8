#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

class AirconMng;

// The app-wide state that the application delegate holds for the whole process and that
// business code on any thread reads: the unit manager, the run state, the relay server's
// address from the last accepted login, the push token, reachability and demo mode.
// The shell owns the one instance; tests set it directly.
class AppState {
public:
    // Posted by the shell on the main thread, without payload, and observed by the units and
    // screens: the window went to the background or came back, the local Wi-Fi came or went.
    static constexpr const char* kEnterBackground = "APP_ENTER_BACKROUND";
    static constexpr const char* kEnterForeground = "APP_ENTER_FOREGROUND";
    static constexpr const char* kWiFiConnected = "WiFiConnected";
    static constexpr const char* kWiFiDisconnected = "WiFiDisconnected";
    // A pushed message told of a unit's trouble: the unit's MAC under the units' own key
    // (Aircon::kDevMacKey) and the fault code under kTroubleCodeKey.
    static constexpr const char* kPushTrouble = "PushTrouble";
    static constexpr const char* kTroubleCodeKey = "code";

    // Run states (mRunsts).
    enum RunState : int {
        Idle = 0,              // idle or logged out
        ServerList = 1,        // bound list taken from the server
        LocalList = 2,         // server not usable, bound list taken from the device table
        Resynchronising = 3,   // re-synchronisation with the server under way
        Started = 4,           // start-up finished
        StartedFromLocal = 5,  // start-up finished from the device table
    };

    static AppState& shared();

    AirconMng* pAirconMng() const { return m_airconMng.load(); }
    void setAirconMng(AirconMng* manager) { m_airconMng.store(manager); }

    // Relay host as the last accepted login or registration reply gave it; it may end in
    // ":port", which then wins over businessPort(). Absent until the first accepted reply.
    std::optional<std::string> BusinessHost() const;
    void setBusinessHost(const std::optional<std::string>& host);
    // Relay port from the same reply; 0 or less stands for the default port.
    int BusinessPort() const { return m_businessPort.load(); }
    void setBusinessPort(int port) { m_businessPort.store(port); }

    // The machine's push token as saved at launch; absent when there is none.
    std::optional<std::string> devToken() const;
    void setDevToken(const std::optional<std::string>& token);

    int mRunsts() const { return m_runState.load(); }
    void setMRunsts(int state) { m_runState.store(state); }
    // Sets the run state to `to` only when it is `from`; answers whether it did.
    bool changeMRunsts(int from, int to) { return m_runState.compare_exchange_strong(from, to); }

    bool bWiFiConnected() const { return m_wifiConnected.load(); }
    void setWiFiConnected(bool connected) { m_wifiConnected.store(connected); }
    bool cloudReachable() const { return m_cloudReachable.load(); }
    void setCloudReachable(bool reachable) { m_cloudReachable.store(reachable); }

    // Demo mode: YES while the demo user is logged in.
    bool isVirtualAiron() const { return m_virtualAiron.load(); }
    void setVirtualAiron(bool demo) { m_virtualAiron.store(demo); }

    // Back to the state of a fresh start (tests).
    void reset();

    AppState() = default;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

private:
    mutable std::mutex m_mutex;  // guards the texts
    std::optional<std::string> m_businessHost;
    std::optional<std::string> m_devToken;
    std::atomic<AirconMng*> m_airconMng{nullptr};
    std::atomic<int> m_businessPort{0};
    std::atomic<int> m_runState{Idle};
    std::atomic<bool> m_wifiConnected{false};
    std::atomic<bool> m_cloudReachable{false};
    std::atomic<bool> m_virtualAiron{false};
};
