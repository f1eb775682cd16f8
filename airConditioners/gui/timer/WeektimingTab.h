#pragma once

#include "WeektimingInfo.h"

#include <optional>
#include <string>
#include <vector>

// What the control screens' powered-on page asks of the menu's week-timer tab: the page hands
// it the timers it fetched and asks whether a started timer applies to a unit. The week-timer
// list screen implements it; a tab without it (the placeholder) leaves the page without a
// timer icon.
class WeektimingTab {
public:
    using Tasks = std::vector<WeektimingInfo::Ptr>;

    // The tab's list anew from the fetched tasks (none: no task).
    virtual void setWeektimingArray(const std::optional<Tasks>& tasks) = 0;
    // Whether a started task applies to the unit with exactly that MAC.
    virtual bool isWeektimingWorkingWithMac(const std::string& mac) const = 0;

protected:
    WeektimingTab() = default;
    ~WeektimingTab() = default;
    WeektimingTab(const WeektimingTab&) = delete;
    WeektimingTab& operator=(const WeektimingTab&) = delete;
};
