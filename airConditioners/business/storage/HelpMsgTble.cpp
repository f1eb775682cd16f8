/*
 * Stores information messages per account and reads them back as objects. Writers check their
 * arguments, take an id from newMessageId where none is given, and run one statement through
 * execute. Readers either load an account's whole list or fetch its row keys first and then just
 * the messages wanted, and both ways build the objects in messageOfRow. The last issued id is the
 * only state kept between calls, and a mutex guards it.
 */
#include "HelpMsgTble.h"

#include "ReportTime.h"
#include "TableOperation.h"

#include "util/Log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

// Positions in a "select *" row, so they must follow the table's own column order. A select that
// puts rowid in front shifts them by one, which messageOfRow takes as `first`.
enum Column { kId = 0, kContent, kUser, kTime, kRead, kIcon };

// Four year digits, five two-digit fields and three digits of milliseconds: 4 + 10 + 3 = 17.
constexpr size_t kMessageIdLength = 17;

bool execute(const std::string& statement, const TableOperation::Params& params)
{
    auto operation = TableOperation::open();
    return operation && operation->dealData(statement, params);
}

// The message of a stored row whose columns start at `first`.
HelpMsgTble messageOfRow(const TableOperation::Row& row, size_t first)
{
    HelpMsgTble message;
    message.setMsgCode(row[first + kId]);
    const auto& content = row[first + kContent];
    // Only the first comma separates title from content: "Filter,clean it, please" gives the title
    // "Filter" and the content "clean it, please".
    if (const auto comma = content.find(','); comma != std::string::npos) {
        message.setMsgTitle(content.substr(0, comma));
        message.setMsgContent(content.substr(comma + 1));
    } else {
        message.setMsgContent(content);
    }
    message.setUserid(row[first + kUser]);
    message.setReporttime(row[first + kTime]);
    message.setReadSts(row[first + kRead] == "1");
    message.setIcon(row[first + kIcon]);
    return message;
}

// The id one millisecond after the given one, by calendar arithmetic on its own fields,
// so that it stays a valid date-time text of the same form.
std::string idAfter(const std::string& id)
{
    std::tm fields{};
    int milliseconds = 0;
    // The widths cut the unbroken digits into seven fields. An id that does not yield all seven is
    // returned unchanged.
    if (std::sscanf(id.c_str(), "%4d%2d%2d%2d%2d%2d%3d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                    &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &milliseconds)
        != 7)
        return id;
    // std::tm counts years from 1900 and months from 0; both shifts are undone when the text is
    // written.
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    // timegm and gmtime_r both work in UTC, so no daylight-saving jump can alter the fields on the
    // way there and back.
    std::time_t seconds = timegm(&fields);
    // The carry runs through the seconds count: a time part of 235959999 becomes 000000000 on the
    // next calendar day.
    if (++milliseconds == 1000) {
        milliseconds = 0;
        ++seconds;
    }
    std::tm next{};
    gmtime_r(&seconds, &next);
    char text[96];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", next.tm_year + 1900, next.tm_mon + 1,
                  next.tm_mday, next.tm_hour, next.tm_min, next.tm_sec, milliseconds);
    return text;
}

}  // namespace

// Gives ids that keep rising while the process runs. A second call in the same millisecond, or
// after the clock was set back, gets the last id plus one millisecond.
std::string HelpMsgTble::newMessageId()
{
    static std::mutex mutex;
    static std::string lastIssued;
    // Taken before the lock, so a waiting thread may hold an older time than the one just issued;
    // the comparison under the lock corrects that.
    std::string id = ReportTime::stamp(std::chrono::system_clock::now());
    std::lock_guard lock(mutex);
    // Same-length digit texts order like the times they spell.
    if (lastIssued.size() == kMessageIdLength && id <= lastIssued)
        id = idAfter(lastIssued);
    // Has to be stored under the same lock as the comparison, or two threads could be given the
    // same id.
    lastIssued = id;
    return id;
}

std::optional<std::vector<HelpMsgTble>> HelpMsgTble::getAllMsgInfos(const std::string& user)
{
    if (user.empty()) {
        Log::warn("you have did not login yet, use name of NorvoVirtual");
        return std::nullopt;
    }
    auto operation = TableOperation::open();
    if (!operation)
        return std::nullopt;
    const auto rows = operation->selectData("select * from HelpMsgTbl where user = ? order by rowid", {user});
    if (!rows || rows->empty())
        return std::nullopt;
    std::vector<HelpMsgTble> messages;
    for (const auto& row : *rows) {
        // messageOfRow reads up to kIcon without checks, so shorter rows are skipped.
        if (row.size() > kIcon)
            messages.push_back(messageOfRow(row, 0));
    }
    return messages;
}

// An empty list can mean no messages, an empty user or a failed read.
std::vector<long long> HelpMsgTble::messageKeys(const std::string& user)
{
    auto operation = user.empty() ? nullptr : TableOperation::open();
    if (!operation)
        return {};
    return operation->selectKeys("select rowid from HelpMsgTbl where user = ? order by rowid", {user})
        .value_or(std::vector<long long>{});
}

// Keys that have no row, or whose row belongs to another account, are simply absent from the map.
std::map<long long, HelpMsgTble> HelpMsgTble::messagesByKey(const std::string& user, const std::vector<long long>& keys)
{
    auto operation = user.empty() || keys.empty() ? nullptr : TableOperation::open();
    if (!operation)
        return {};
    TableOperation::Params params{user};
    std::string list;
    for (const long long key : keys) {
        // The user is already in params, so a size of 1 marks the first key; three keys give "?,
        // ?, ?". Placeholders and values must stay equal in number and order.
        list += params.size() > 1 ? ", ?" : "?";
        params.emplace_back(key);
    }
    const auto rows = operation->selectData("select rowid, * from HelpMsgTbl where user = ? and rowid in (" + list + ")",
                                            params);
    std::map<long long, HelpMsgTble> messages;
    for (const auto& row : rows.value_or(TableOperation::Rows{})) {
        // One column more than in getAllMsgInfos, because rowid comes first.
        if (row.size() > kIcon + 1)
            messages.emplace(std::stoll(row[0]), messageOfRow(row, 1));
    }
    return messages;
}

bool HelpMsgTble::setRead(const std::string& msgId, const std::string& user)
{
    if (msgId.empty() || user.empty()) {
        Log::error("Failed to set alarm info status to read. Invalid param");
        return false;
    }
    return execute("update HelpMsgTbl set readsts = '1' where user = ? and msgID = ?", {user, msgId});
}

bool HelpMsgTble::delAlarmInfo(const std::string& msgId, const std::string& user)
{
    if (msgId.empty() || user.empty()) {
        Log::error("Failed to delAlarmInfo. Invalid param");
        return false;
    }
    return execute("delete from HelpMsgTbl where user = ? and msgID = ?", {user, msgId});
}

bool HelpMsgTble::addAlarmInfo(const std::string& text, const std::string& user)
{
    if (text.empty() || user.empty()) {
        Log::error("can't add alarminfo to database, Invalid parameter");
        return false;
    }
    return addAlarmInfo(text, ReportTime::now(), user);
}

bool HelpMsgTble::addAlarmInfo(const std::string& text, const std::string& receivedAt, const std::string& user)
{
    if (text.empty() || user.empty()) {
        Log::error("can't add alarminfo to database, Invalid parameter");
        return false;
    }
    // The new row starts unread, and the icon column is not set here.
    return execute("insert or replace into HelpMsgTbl (msgID, msgContent, user, datetime, readsts) "
                   "values(?, ?, ?, ?, '0')",
                   {newMessageId(), text, user, receivedAt});
}

bool HelpMsgTble::addContent(const std::string& text, const std::string& icon, const std::string& user,
                             const std::string& msgId)
{
    if (text.empty() || user.empty())
        return false;
    // With a given id, a row that conflicts on a unique key is replaced, which also makes the
    // message unread again.
    return execute("insert or replace into HelpMsgTbl (msgID, msgContent, user, datetime, readsts, icon) "
                   "values(?, ?, ?, ?, '0', ?)",
                   {msgId.empty() ? newMessageId() : msgId, text, user, ReportTime::now(),
                    icon.empty() ? std::string(kDefaultIcon) : icon});
}
