#pragma once

#include "AirconReport.h"

#include <optional>
#include <string>
#include <vector>

// The air report of the household's air conditioners for a day, a week or a month, as the
// cloud service computes it: an overall score and, per unit, its use and three series of
// indoor averages. A series point valued 9999 is a gap; -9999 means the unit has no data for
// that measure at all, which empties its series.
class AirReportList {
public:
    static constexpr const char* kPath = "air_analysis_report/get_reportdata/";
    static constexpr const char* kElement = "get_reportdata_info";
    static constexpr const char* kResult = "get_reportdata_result";
    static constexpr long long kGapMarker = 9999;
    static constexpr long long kNoDataMarker = -9999;

    std::optional<std::string> airPmMark;
    std::optional<std::string> searchPeriod;
    std::optional<std::string> timeType;
    std::vector<AirconReport> airconInfoList;

    // The air score from 0 to 100 the report shows; 0 when the reply gave none, or one outside
    // that range (no score at all, as no air could earn it).
    int score() const;
    static constexpr long long kBestScore = 100;

    // Sends the request for the report of the day "yyyy-MM-dd" ("1" day, "2" week, "3" month)
    // for all the user's air conditioners and reads the reply. Blocking: worker threads only.
    // Nothing without a session, an air conditioner or a reply, or when the service refused.
    static std::optional<AirReportList> parseAirReportListForSearchtime(const std::optional<std::string>& searchtime,
                                                                        const std::optional<std::string>& timeflag);
    // Reads a reply; a reply that is not one, or an expired session, posts "netWorkError" on
    // the calling thread. Any thread.
    static std::optional<AirReportList> getAirReportListParserXML(const std::string& reply);
};
