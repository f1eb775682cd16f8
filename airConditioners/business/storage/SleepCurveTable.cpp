/*
 * Builds the statements for the table SleepCurve and runs them through two helpers, select for
 * queries and run for changes. Each helper opens a TableOperation that closes when it returns, so
 * no connection or transaction spans two calls. Each statement filters on or writes the user name,
 * which keeps the accounts' rows apart.
 */
#include "SleepCurveTable.h"

#include "TableOperation.h"
#include "util/Log.h"

namespace {

constexpr int kDownloadMarkType = 0;

std::optional<SleepCurveTable::Rows> select(const std::string& statement, const TableOperation::Params& params)
{
    auto operation = TableOperation::open();
    if (!operation)
        return std::nullopt;
    auto rows = operation->selectData(statement, params);
    // An empty result is folded into nullopt, so callers need only one test but cannot tell no
    // rows from a failed open or query.
    if (!rows || rows->empty())
        return std::nullopt;
    return rows;
}

bool run(const std::string& statement, const TableOperation::Params& params)
{
    auto operation = TableOperation::open();
    // True means the statement ran, even if it matched no row.
    return operation && operation->dealData(statement, params);
}

}  // namespace

bool SleepCurveTable::isExistInLocal(const std::string& curveId, const std::string& userName)
{
    if (userName.empty()) {
        Log::warn("SleepCurve::isExistInLocal usr Name is nil");
        return false;
    }
    return select("select CurveID from SleepCurve where CurveID = ? and userid = ?", {curveId, userName})
        .has_value();
}

bool SleepCurveTable::save2Local(const std::string& curveId, const std::string& name, const std::string& data,
                                 int type, const std::string& userName, const std::string& workDays,
                                 const std::string& customId)
{
    if (curveId.empty() || userName.empty() || data.empty()) {
        Log::warn("can't save to local, param is incorrect");
        return false;
    }
    // The table's own unique keys decide which row gets replaced. The values follow the column
    // list, so workDays goes to execDay, ahead of type.
    return run("insert or replace into SleepCurve (CurveID, CurveName, CurveData,  execDay,  CurveType, userid, "
               "customID) values(?, ?, ?, ?, ?, ?, ?)",
               {curveId, name, data, workDays, type, userName, customId});
}

bool SleepCurveTable::delCurveFromLocal(const std::string& customId, const std::string& userName)
{
    return run("delete from SleepCurve where customID = ? and userid = ?", {customId, userName});
}

bool SleepCurveTable::updateSleepCurve(const std::string& curveId, const std::optional<std::string>& name,
                                       const std::optional<std::string>& data, const std::string& userName)
{
    if (!name && !data) {
        Log::warn("No field in sleepcurve can be update");
        return false;
    }
    // Placeholders and params grow together: with data alone the text is "CurveData = ?" and the
    // values are data, curveId, userName.
    std::string assignments;
    TableOperation::Params params;
    if (name && !name->empty()) {
        assignments = "CurveName = ?";
        params.emplace_back(*name);
    }
    if (data && !data->empty()) {
        if (!assignments.empty())
            assignments += ", ";
        assignments += "CurveData = ?";
        params.emplace_back(*data);
    }
    // Fields that are present but empty get past the first test; without this one the statement
    // would have an empty set list.
    if (assignments.empty())
        return false;
    params.emplace_back(curveId);
    params.emplace_back(userName);
    return run("update SleepCurve set " + assignments + " where CurveID = ? and userid = ?", params);
}

std::optional<SleepCurveTable::Rows> SleepCurveTable::getAllLocalCurvesOfUser(const std::string& userName)
{
    // The column order must match kCustomIdColumn, which expects customID at index 6.
    return select("select CurveID, CurveName, CurveData, execDay, CurveType, userid, customID from SleepCurve "
                  "where userid = ?",
                  {userName});
}

std::optional<SleepCurveTable::Rows> SleepCurveTable::getAllCurveFromShop(const std::string& userName)
{
    return select("select CurveID, CurveName, CurveData, execDay, CurveType, userid, customID from SleepCurve "
                  "where userid = ? and CurveType = ?",
                  {userName, kDownloadMarkType});
}
