#pragma once

#include <string>

// One item of an electricity-use reply: the period it stands for and the texts the service
// gave for it.
struct Energy {
    std::string DateTime;  // "yyyy-MM-dd HH", "yyyy-MM-dd", "yyyy-MM" or a weekday name
    std::string SavedVal;  // kilowatt-hours, decimal text
    std::string usedTime;  // running time; empty when the reply had none

    bool operator==(const Energy&) const = default;
};
