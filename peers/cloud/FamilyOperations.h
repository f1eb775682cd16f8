#pragma once

#include "DeviceOperations.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cloudstandin {

class AccountOperations;
class CloudStandin;

// The family operations of the stand-in under "familyauth/": a household master adds
// accounts as members, gives them units and grants them functions per unit. Kept in memory;
// a member's account becomes a family member (type "2") for its next login.
class FamilyOperations {
public:
    static constexpr const char* kListPath = "familyauth/get_family_user";
    static constexpr const char* kAddPath = "familyauth/add_familyuser";
    static constexpr const char* kSearchPath = "familyauth/search_family_user_info";
    static constexpr const char* kAssignPath = "familyauth/assign_equipment";
    static constexpr const char* kUnassignPath = "familyauth/unassign_equipment";
    static constexpr const char* kFunctionsPath = "familyauth/get_main_fun";
    static constexpr const char* kStartPath = "familyauth/start_main_fun";
    static constexpr const char* kStopPath = "familyauth/stop_main_fun";

    // Registers the eight operations on the stand-in; the destructor removes them.
    FamilyOperations(CloudStandin& standin, AccountOperations& accounts);
    ~FamilyOperations();
    FamilyOperations(const FamilyOperations&) = delete;
    FamilyOperations& operator=(const FamilyOperations&) = delete;

    // A unit bound to the master's account. Once a master has bound units, only those can be
    // given to its members; the name is what the member list shows.
    void bindUnit(const std::string& master, const std::string& mac, const std::string& name);

    // The master's members in the order they were added.
    std::vector<std::string> members(const std::string& master) const;
    // The units given to the member, in the order they were given.
    std::vector<std::string> unitsOf(const std::string& member) const;
    // The function codes granted to the member on the unit.
    std::set<std::string> functionsOf(const std::string& member, const std::string& mac) const;
    // Every code granted to the member on any unit, comma-separated and sorted: the rights
    // list that the member's unit list carries ("funid").
    std::string rightsListOf(const std::string& member) const;
    // The master whose family the account belongs to; none for an account outside a family.
    std::optional<std::string> masterOf(const std::string& member) const;
    // For DeviceOperations::setMemberLookup: a member's unit list is the master's units given
    // to the member, with the member's rights. Stays valid after this object is gone.
    DeviceOperations::MemberLookup memberLookup() const;

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;  // shared with the handlers, which may still be running
};

}  // namespace cloudstandin
