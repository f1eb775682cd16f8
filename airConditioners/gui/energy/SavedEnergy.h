#pragma once

#include "Energy.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class httpRequestDelegate;

// The electricity use of a set of units as the cloud service reports it, and the client of the
// two operations that fetch it: by hour, day or month between two period texts, and by day for
// the week that holds a date. The requests go through the asynchronous web client; the caller's
// delegate receives the reply text under "0" and hands it back here for reading.
class SavedEnergy {
public:
    // Grouping of the items.
    enum GroupBy { ByHour = 0, ByDay = 1, ByMonth = 2 };

    static constexpr const char* kPeriodPath = "electric/get_electric/";
    static constexpr const char* kPeriodElement = "get_zaircon_cloud_electric";
    static constexpr const char* kPeriodResult = "get_zaircon_cloud_electric_result";
    static constexpr const char* kWeekPath = "electric/get_electric_week";
    static constexpr const char* kWeekElement = "get_electric_week";
    static constexpr const char* kWeekResult = "get_electric_week_result";

    std::vector<std::string> DevIDs;
    int step = ByDay;
    std::vector<Energy> Saved;
    std::optional<std::string> start;
    std::optional<std::string> end;

    // Hands the request to the asynchronous client; false when it was refused (the reason is
    // then in getError). The delegate, when given, hears of the request handle at once, on
    // the calling thread. Any thread.
    static bool getSavedEnergyOfDev(const std::vector<std::string>& macs, const std::optional<std::string>& start,
                                    const std::optional<std::string>& end, int groupBy,
                                    const std::shared_ptr<httpRequestDelegate>& delegate);
    static bool getWeekSavedEnergy(const std::vector<std::string>& macs, const std::optional<std::string>& date,
                                   const std::shared_ptr<httpRequestDelegate>& delegate);

    // The reply of a request with these arguments; nothing unless it is a success. A reply
    // that is not one, or an expired session, posts "netWorkError" on the calling thread.
    static std::optional<SavedEnergy> parseSavedEnergyOfDev(const std::optional<std::string>& reply,
                                                            const std::vector<std::string>& macs,
                                                            const std::optional<std::string>& start,
                                                            const std::optional<std::string>& end, int groupBy);
    static std::optional<SavedEnergy> parseWeekSavedEnergy(const std::optional<std::string>& reply,
                                                           const std::vector<std::string>& macs,
                                                           const std::optional<std::string>& date);
    // The two readers: only the items are filled.
    static std::optional<SavedEnergy> ParseSavedEnergy(const std::optional<std::string>& reply, int groupBy);
    static std::optional<SavedEnergy> ParseWeekSavedEnergy(const std::optional<std::string>& reply);

    // The localised message of the latest refused request; a success leaves it as it is.
    static std::string getError();
    static void setError(const std::string& error);
};
