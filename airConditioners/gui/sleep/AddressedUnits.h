#pragma once

#include <optional>
#include <string>
#include <vector>

// What the unit manager holds at the moment of a curve operation that acts on units: whether
// it has unit groups and a valid current group, the focused unit of that group and the MACs of
// all the group's units in the manager's order. The operations pick the focused unit or the
// whole group from the logged-in user's control mode.
struct AddressedUnits {
    bool hasGroups = false;                 // at least one unit group
    bool hasCurrentGroup = false;           // the current group index is valid
    std::optional<std::string> focusedMac;  // the focused unit of the current group, when there is one
    std::vector<std::string> groupMacs;     // every unit of the current group, in order
};
