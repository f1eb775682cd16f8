#pragma once

#include "network/Weather.h"
#include <optional>


// What the command runner calls on the screen that sent a command. Every operation is
// optional: the defaults do nothing, which is the same as a screen that does not answer.
class AirconCMDDelegate {
public:
    virtual ~AirconCMDDelegate() = default;
    // A command ended: failed 1 when it was not issued, 0 when it was handed to the units;
    // message is always null. Called on the command's thread (the main queue for the mode).
    virtual void AirconCMDDelegateMessage(int failed, const void* message)
    {
        (void)failed;
        (void)message;
    }
    // Drops what is left of the last spoken request after a failed wind, temperature or
    // multi-attribute command.
    virtual void discardAudioCommand() {}
    // The weather shown with the cloud-mode alert; called on the command's thread before
    // "AirconCloudMode" is posted.
    virtual void setCloudRunModeAlert(const std::optional<Weather>& weather) { (void)weather; }
};
