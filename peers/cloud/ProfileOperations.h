#pragma once

#include <memory>
#include <optional>
#include <string>

namespace cloudstandin {

class AccountOperations;
class CloudStandin;

// The account-data operations of the stand-in: "userauth/get_info", "userauth/change_info",
// "tel/tel_bind" (sends an SMS code, kept here for tests to read) and "tel/tel_ok" (binds the
// number to the session's account). Sessions and passwords are those of AccountOperations.
class ProfileOperations {
public:
    struct Profile {
        std::string email;
        std::string mobile;
    };

    static constexpr const char* kGetInfoPath = "userauth/get_info";
    static constexpr const char* kChangeInfoPath = "userauth/change_info";
    static constexpr const char* kTelBindPath = "tel/tel_bind";
    static constexpr const char* kTelOkPath = "tel/tel_ok";

    // Registers the four operations; the destructor removes them. Both references must
    // outlive this object.
    ProfileOperations(CloudStandin& standin, AccountOperations& accounts);
    ~ProfileOperations();
    ProfileOperations(const ProfileOperations&) = delete;
    ProfileOperations& operator=(const ProfileOperations&) = delete;

    void setProfile(const std::string& name, Profile profile);
    Profile profile(const std::string& name) const;
    // The code the last "tel/tel_bind" sent to the number, or nothing.
    std::optional<std::string> sentCode(const std::string& phone) const;

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;
};

}  // namespace cloudstandin
