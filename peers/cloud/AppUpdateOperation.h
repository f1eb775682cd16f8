#pragma once

#include <memory>
#include <optional>
#include <string>

namespace cloudstandin {

class AccountOperations;
class CloudStandin;

// "AppUpdateService/getApp/" of the stand-in: the newest version of the application, asked for
// with "session" and "appid" in "get_app". Until a version is offered the service answers
// "ERROR_OK" with no "app_info", as it does when there is nothing newer to offer.
class AppUpdateOperation {
public:
    struct Version {
        std::string appversion;
        std::string apppath;
        std::string comment;  // sent as it stands: escaped line breaks stay two characters
    };

    static constexpr const char* kPath = "AppUpdateService/getApp/";
    static constexpr const char* kRequestElement = "get_app";

    AppUpdateOperation(CloudStandin& standin, AccountOperations& accounts);
    ~AppUpdateOperation();
    AppUpdateOperation(const AppUpdateOperation&) = delete;
    AppUpdateOperation& operator=(const AppUpdateOperation&) = delete;

    void offer(Version version);
    void withdraw();
    std::optional<Version> offered() const;

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;
};

}  // namespace cloudstandin
