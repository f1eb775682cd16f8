#pragma once

#include <optional>
#include <string>

// Class-level state of the unit manager shared by its source files: the server's MAC lists
// of units in cloud mode and of units running a sleep curve, and the start-up flag.
namespace airconmng_detail {
std::optional<std::string> cloudMacList();
void setCloudMacList(std::optional<std::string> list);
std::optional<std::string> sleepMacList();
void setSleepMacList(std::optional<std::string> list);
void setFinishedInit(bool finished);
}  // namespace airconmng_detail
