#pragma once

#include <optional>
#include <string>

// The one manager of the logged-in user's units, created by the shell at launch and kept for
// the life of the process (AppState::pAirconMng). Its groups, units, relay link, searches and
// the rest of its operations join this class with the features that build them.
class AirconMng {
public:
    AirconMng();
    ~AirconMng();
    AirconMng(const AirconMng&) = delete;
    AirconMng& operator=(const AirconMng&) = delete;

    // Empties the manager (logout, expired session, re-login). Safe to call at any time and
    // from any thread.
    void clearData();

    // The phone's Wi-Fi MAC text, taken once at creation; sent with every login.
    std::optional<std::string> localMac() const { return m_localMac; }

private:
    const std::optional<std::string> m_localMac;
};
