#pragma once

#include <optional>
#include <string>

// What the account code needs of the unit manager, which lives in a library above this one.
// The unit library installs the link when it makes a manager; until then the account code
// behaves as with no manager running.
class UnitManagerLink {
public:
    virtual ~UnitManagerLink() = default;

    // Whether a unit manager runs now.
    virtual bool hasManager() const = 0;
    // This machine's MAC address as the running manager read it at its start.
    virtual std::optional<std::string> localMac() const = 0;
    // Drops the running manager's units and groups (a new account logs in).
    virtual void clearUnits() = 0;

    // The link stays installed for the process's life; nullptr removes it.
    static void install(UnitManagerLink* link);
    static UnitManagerLink* installed();
};
