#pragma once

#include <map>
#include <string>

// What the main control screen's voice commands need of the powered-on page: its mode and
// multi-attribute commands (which show the wait, may first ask to cancel a running sleep
// curve, and send through the command runner), its temperature panel and its last reading
// of the mode.
class VoiceCommandPage {
public:
    virtual ~VoiceCommandPage() = default;
    // Page modes: 0 cool, 1 heat, 2 dry, 3 cloud (smart), 4 fan.
    virtual void setModeCMD(int pageMode) = 0;
    virtual void setMultiCMD(const std::map<std::string, std::string>& commands) = 0;
    // The temperature panel shows the set temperature.
    virtual void showSettingTemperature() = 0;
    virtual bool isRealCloud() const = 0;
    virtual bool isRealWind() const = 0;
};
