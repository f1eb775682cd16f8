#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the table classes read of the running app: the logged-in account, the relay
// server's address and the unit manager's units. The account and app-state code fills
// these in at start-up; until then nobody is logged in, no relay host is known and no
// unit is bound.
class StorageContext {
public:
    struct Account {
        std::string name;
        std::string session;   // empty after a local login
        std::string userType;  // "1" household master, "2" family member
    };
    struct RelayAddress {
        std::optional<std::string> host;  // none until a login reply named one
        int port = 0;                     // 0 or less: the default port
    };

    using AccountProvider = std::function<std::optional<Account>()>;
    using RelayAddressProvider = std::function<RelayAddress()>;
    using UnitMacsProvider = std::function<std::vector<std::string>()>;

    static void setAccountProvider(AccountProvider provider);
    static void setRelayAddressProvider(RelayAddressProvider provider);
    // MACs of every unit of every group of the unit manager, group by group.
    static void setUnitMacsProvider(UnitMacsProvider provider);
    // Drops all three providers.
    static void reset();

    static std::optional<Account> loginAccount();
    static RelayAddress relayAddress();
    static std::vector<std::string> unitMacs();
};
