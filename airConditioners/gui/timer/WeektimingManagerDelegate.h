#pragma once

#include "WeektimingInfo.h"

#include <optional>
#include <string>
#include <vector>

class WeektimingManager;

// Hears the answers of the week-timer operations, on the main thread. Every operation is
// optional: the defaults drop the answer.
class WeektimingManagerDelegate {
public:
    virtual ~WeektimingManagerDelegate() = default;

    // The task list (none when the service has no task, or on failure) and the error text
    // ("ERROR_SERVER" for a transport failure, empty when the reply had no error element).
    virtual void weektimingManagerGetWeektimingSucceed(WeektimingManager& manager, bool succeed,
                                                       const std::optional<std::vector<WeektimingInfo::Ptr>>& list,
                                                       const std::string& resultError) {}
    virtual void weektimingManagerSetWeektimingSucceed(WeektimingManager& manager, bool succeed,
                                                       const std::string& resultError) {}
    // The error text is none when the reply had no error element.
    virtual void weektimingManagerChangeWeektimingStatusSucceed(WeektimingManager& manager, bool succeed,
                                                                const std::optional<std::string>& resultError) {}
    virtual void weektimingManagerDeleteWeektimingSucceed(WeektimingManager& manager, bool succeed,
                                                          const std::optional<std::string>& resultError) {}
};
