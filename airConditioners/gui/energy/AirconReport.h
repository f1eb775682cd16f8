#pragma once

#include "AirReportPoints.h"

#include <optional>
#include <string>
#include <vector>

// One unit of an air report: its use in the period and the averages of its indoor climate.
// A field the reply left out stays unset.
struct AirconReport {
    std::optional<std::string> mac;
    std::optional<std::string> devName;
    std::optional<std::string> usedtime;
    std::optional<std::string> electric;
    std::vector<Avgtemp> avgtempList;
    std::vector<Avghum> avghumList;
    std::vector<Pmavg> pmavgList;
};
