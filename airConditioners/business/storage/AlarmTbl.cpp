/*
 * Keeps alarms in the SQL table Alarm, building statements with one ? per value and passing the
 * values separately as parameters. Each operation that reaches the database opens its own
 * TableOperation, and a failed open ends as false, nullopt or an empty result. A long list can be
 * read in two steps: unresolvedAlarmKeys gives the row keys in order, then unresolvedAlarmsByKey
 * loads the rows of chosen keys and tests again that they are unresolved.
 */
#include "AlarmTbl.h"

#include "FaultCodeTable.h"
#include "ReportTime.h"
#include "TableOperation.h"

#include "util/Log.h"

namespace {

// Positions in a select * row. Rows are read by index and not by name, so a change of the table's
// column order must be matched here.
enum Column { kCode = 0, kMessage, kMac, kName, kTime, kRead, kReso };

// Builds the inside of an in (...) list: 3 gives "?, ?, ?" and 0 gives an empty text.
std::string placeholders(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i ? ", ?" : "?";
    return text;
}

// Drops empty MACs, so callers size their placeholders from the returned list; the size of macs
// could give more markers than parameters.
TableOperation::Params presentMacs(const std::vector<std::string>& macs)
{
    TableOperation::Params params;
    for (const auto& mac : macs) {
        if (!mac.empty())
            params.emplace_back(mac);
    }
    return params;
}

bool execute(const std::string& statement, const TableOperation::Params& params)
{
    auto operation = TableOperation::open();
    return operation && operation->dealData(statement, params);
}

// The alarm of a stored row whose columns start at `first`.
AlarmTbl alarmOfRow(const TableOperation::Row& row, size_t first)
{
    // The indexing is unchecked: callers first make sure that the row reaches first + kReso.
    AlarmTbl alarm;
    alarm.setErrCode(row[first + kCode]);
    alarm.setErrMsg(row[first + kMessage]);
    alarm.setDevMac(row[first + kMac]);
    alarm.setDevName(row[first + kName]);
    alarm.setReporttime(row[first + kTime]);
    alarm.setReadSts(row[first + kRead] == "1");
    alarm.setReso(row[first + kReso] == "1");
    return alarm;
}

// Ends inside an open parenthesis; each user appends the placeholders and the closing one.
const std::string kUnresolvedOfMacs = "reso = '0' and devmac in (";

std::optional<TableOperation::Rows> query(const std::string& statement, const TableOperation::Params& params)
{
    auto operation = TableOperation::open();
    if (!operation)
        return std::nullopt;
    return operation->selectData(statement, params);
}

}  // namespace

bool AlarmTbl::addAlarmInfo(const std::string& code, const std::string& mac, const std::string& devName)
{
    if (code.empty() || mac.empty()) {
        Log::error("can't add alarminfo to database, Invalid parameter");
        return false;
    }
    // Codes outside the table and reserved codes are not stored, in every language.
    const auto message = FaultCodeTable::text(code);
    if (!message || FaultCodeTable::isReserved(code))
        return false;
    // Replacing a stored row also resets its marks, so a repeated report makes the alarm unread
    // and unresolved again, with the current time. A unit without a name is stored under its MAC.
    return execute("insert or replace into Alarm (errcode, errmsg, devmac, devname, reporttime, read, reso) "
                   "values(?, ?, ?, ?, ?, '0', '0')",
                   {code, *message, mac, devName.empty() ? mac : devName, ReportTime::now()});
}

std::optional<std::vector<AlarmTbl>> AlarmTbl::getAllAlarmInfos(const std::vector<std::string>& macs)
{
    const auto params = presentMacs(macs);
    if (params.empty()) {
        Log::warn("you should specify devices to get alarm infos");
        return std::nullopt;
    }
    const auto rows = query("select * from Alarm where " + kUnresolvedOfMacs + placeholders(params.size())
                                + ") order by rowid",
                            params);
    // A failed query and a query without matches look the same to the caller.
    if (!rows || rows->empty())
        return std::nullopt;
    std::vector<AlarmTbl> alarms;
    for (const auto& row : *rows) {
        // kReso is 6, so a row needs at least 7 columns; a shorter one is left out.
        if (row.size() > kReso)
            alarms.push_back(alarmOfRow(row, 0));
    }
    return alarms;
}

std::vector<long long> AlarmTbl::unresolvedAlarmKeys(const std::vector<std::string>& macs)
{
    const auto params = presentMacs(macs);
    // Without a usable MAC the database is not opened. That case, a failed open and a failed
    // select all give an empty list.
    auto operation = params.empty() ? nullptr : TableOperation::open();
    if (!operation)
        return {};
    return operation
        ->selectKeys("select rowid from Alarm where " + kUnresolvedOfMacs + placeholders(params.size()) + ") order by rowid",
                     params)
        .value_or(std::vector<long long>{});
}

std::map<long long, AlarmTbl> AlarmTbl::unresolvedAlarmsByKey(const std::vector<std::string>& macs,
                                                              const std::vector<long long>& keys)
{
    auto params = presentMacs(macs);
    // Counted before the keys join the same parameter list, because MACs and keys need separate
    // placeholder groups. With 2 MACs and 3 keys the statement gets "?, ?" and then "?, ?, ?",
    // filled in that order by 5 parameters.
    const size_t macCount = params.size();
    if (macCount == 0 || keys.empty())
        return {};
    params.insert(params.end(), keys.begin(), keys.end());
    const auto rows = query("select rowid, * from Alarm where " + kUnresolvedOfMacs + placeholders(macCount)
                                + ") and rowid in (" + placeholders(keys.size()) + ")",
                            params);
    std::map<long long, AlarmTbl> alarms;
    for (const auto& row : rows.value_or(TableOperation::Rows{})) {
        // The rowid in front shifts the columns by one: a full row has 8 values, the key at 0 and
        // the alarm from 1 on.
        if (row.size() > kReso + 1)
            alarms.emplace(std::stoll(row[0]), alarmOfRow(row, 1));
    }
    return alarms;
}

bool AlarmTbl::setRead(const std::string& code, const std::string& mac)
{
    if (code.empty() || mac.empty()) {
        Log::error("Failed to set alarm info status to read. Invalid param");
        return false;
    }
    // NOCASE belongs to the MAC comparison alone, so a MAC matches in either letter case.
    return execute("update Alarm set read = '1' where errcode = ? and devmac = ? COLLATE NOCASE", {code, mac});
}

bool AlarmTbl::delAlarmInfo(const std::string& code, const std::string& mac)
{
    if (code.empty() || mac.empty()) {
        Log::error("Failed to delAlarmInfo. Invalid param");
        return false;
    }
    return execute("delete from Alarm where errcode = ? and devmac = ? COLLATE NOCASE", {code, mac});
}

std::optional<std::map<std::string, std::string>> AlarmTbl::getAlarmSummer(const std::vector<std::string>& macs)
{
    if (macs.empty()) {
        Log::warn("you should specify which devices you wan't to watch");
        return std::nullopt;
    }
    const auto params = presentMacs(macs);
    if (params.empty()) {
        Log::warn("Param incorrect.can't get alarm numbers");
        return std::nullopt;
    }
    // Grouping yields rows only for MACs that have matches, so a unit without unresolved alarms is
    // missing from the map instead of counting "0".
    const auto rows = query("select devmac, count(*) from Alarm where reso = '0' and devmac in ("
                                + placeholders(params.size()) + ") group by devmac",
                            params);
    if (!rows || rows->empty())
        return std::nullopt;
    std::map<std::string, std::string> counts;
    for (const auto& row : *rows)
        counts[row[0]] = row[1];
    return counts;
}

bool AlarmTbl::delAllAlarmInfoOfDevice(const std::string& mac)
{
    if (mac.empty())
        return false;
    // There is no reso condition, so resolved alarms are deleted too.
    return execute("delete from Alarm where devmac = ? COLLATE NOCASE", {mac});
}

bool AlarmTbl::delAllAlarmInfo(const std::vector<std::string>& macs)
{
    if (macs.empty())
        return false;
    // The list is bound as given, empty texts included, so macs.size() is the right placeholder
    // count here.
    return execute("delete from Alarm where devmac in (" + placeholders(macs.size()) + ")",
                   TableOperation::Params(macs.begin(), macs.end()));
}
