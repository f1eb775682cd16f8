/*
 * Answers questions about groups from the device rows, since a group exists here only as the id
 * and name repeated on its units. Each lookup checks its arguments or the login, runs one
 * parameterised select through query, and reduces the repeated rows to names, one id or a map. A
 * failed read and an empty result both come back as nullopt, so callers cannot tell them apart.
 */
#include "GroupMngTable.h"

#include "StorageContext.h"
#include "TableOperation.h"

#include "util/Log.h"

namespace {

// Opens the table access for a single statement; nullopt means that opening or reading failed.
std::optional<TableOperation::Rows> query(const std::string& statement, const TableOperation::Params& params)
{
    auto operation = TableOperation::open();
    if (!operation)
        return std::nullopt;
    return operation->selectData(statement, params);
}

}  // namespace

std::optional<std::vector<std::string>> GroupMngTable::getAllGroupNames()
{
    const auto account = StorageContext::loginAccount();
    if (!account) {
        Log::warn("can't get Group name because user not login");
        return std::nullopt;
    }
    // distinct is needed because two units in one group would otherwise list its name twice.
    const auto rows = query("select distinct GroupName from device where userid = ? and GroupID is not null and "
                            "GroupID <> ''",
                            {account->name});
    if (!rows || rows->empty())
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto& row : *rows)
        names.push_back(row[0]);
    return names;
}

std::optional<std::string> GroupMngTable::getGroupIDByNameOfUser(const std::string& groupName, const std::string& user)
{
    if (groupName.empty()) {
        Log::error("Err:you did not specify a group name");
        return std::nullopt;
    }
    if (!StorageContext::loginAccount()) {
        Log::warn("can't get Group name because user not login");
        return std::nullopt;
    }
    // Units of one group share its id, so the first row is enough.
    const auto rows = query("select GroupID from device where userid = ? and GroupName = ?", {user, groupName});
    if (!rows || rows->empty())
        return std::nullopt;
    return rows->front()[0];
}

std::optional<std::map<std::string, std::string>> GroupMngTable::getAllGroupsOfUser(const std::string& user)
{
    if (user.empty()) {
        Log::error("getAllGroupsOfUser:User Name cant be nil");
        return std::nullopt;
    }
    const auto rows = query("select GroupID, GroupName from device where userid = ? and GroupID is not null and "
                            "GroupID <> ''",
                            {user});
    if (!rows || rows->empty())
        return std::nullopt;
    std::map<std::string, std::string> groups;
    // emplace ignores an id already present, so the first row read decides the name of a group.
    for (const auto& row : *rows)
        groups.emplace(row[0], row[1]);
    return groups;
}
