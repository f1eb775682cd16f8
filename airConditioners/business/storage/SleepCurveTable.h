#pragma once

#include <optional>
#include <string>
#include <vector>

// The table "SleepCurve": per account, the curves added on this machine (type 1) and the marks
// of system curves the user downloaded as own copies (type 0, customID naming the copy).
// Every operation runs one statement on a connection of its own, values bound as parameters.
class SleepCurveTable {
public:
    using Row = std::vector<std::string>;
    using Rows = std::vector<Row>;

    // Whole rows come back in column order: CurveID, CurveName, CurveData, execDay,
    // CurveType, userid, customID.
    static constexpr std::size_t kCustomIdColumn = 6;

    SleepCurveTable() = delete;

    // Whether the account has a row with that CurveID; false for an empty user name.
    static bool isExistInLocal(const std::string& curveId, const std::string& userName);
    // Inserts (or replaces) one row. Curve id, data and user name must not be empty.
    static bool save2Local(const std::string& curveId, const std::string& name, const std::string& data,
                           int type, const std::string& userName, const std::string& workDays,
                           const std::string& customId);
    // Removes the account's rows of that customID; removing none is a success.
    static bool delCurveFromLocal(const std::string& customId, const std::string& userName);
    // Changes name and data of the account's rows of that CurveID; an absent or empty field is
    // left as it is, and with nothing to change the answer is false.
    static bool updateSleepCurve(const std::string& curveId, const std::optional<std::string>& name,
                                 const std::optional<std::string>& data, const std::string& userName);
    // Every row of the account; nothing when there is none (or the table cannot be read).
    static std::optional<Rows> getAllLocalCurvesOfUser(const std::string& userName);
    // The account's download marks; nothing when there is none.
    static std::optional<Rows> getAllCurveFromShop(const std::string& userName);
};
