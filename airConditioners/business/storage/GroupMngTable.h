#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// Group names and ids of an account, read from the table "device".
class GroupMngTable {
public:
    // Distinct group names of the logged-in account; nullopt when nobody is logged in
    // or there is none.
    static std::optional<std::vector<std::string>> getAllGroupNames();
    static std::optional<std::string> getGroupIDByNameOfUser(const std::string& groupName, const std::string& user);
    // Group id to group name over the account's rows that have a group.
    static std::optional<std::map<std::string, std::string>> getAllGroupsOfUser(const std::string& user);
};
