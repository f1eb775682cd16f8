#pragma once

#include <optional>
#include <string>

// The readings of an air report, one record per point of a series: where in the period the
// point lies (an even hour, a weekday name or a day slot) and its value, both as the reply
// gave them; either may be missing.
struct Avgtemp {
    std::optional<std::string> avgtempTime;
    std::optional<std::string> avgtempValue;
};

struct Avghum {
    std::optional<std::string> avghumTime;
    std::optional<std::string> avghumValue;
};

struct Pmavg {
    std::optional<std::string> pmavgTime;
    std::optional<std::string> pmavgValue;
};
