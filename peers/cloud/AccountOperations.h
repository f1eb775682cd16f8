#pragma once

#include <memory>
#include <optional>
#include <string>

namespace cloudstandin {

class CloudStandin;

// The account operations of the stand-in: "userauth/register", "userauth/login" and
// "userauth/logout", with accounts and sessions kept in memory.
class AccountOperations {
public:
    struct Account {
        std::string passForm;      // the password as sent ("pass": Base64 of its UTF-8 bytes)
        std::string userType = "1";
        std::string province;
        std::string city;
        // Instead of the pass form, for an account the journal brought back: a salted digest
        // of it (PasswordDigest), the only form of a password that is written to disk.
        std::string passDigest{};
    };

    static constexpr const char* kRegisterPath = "userauth/register";
    static constexpr const char* kLoginPath = "userauth/login";
    static constexpr const char* kLogoutPath = "userauth/logout";

    // Registers the three operations on the stand-in; the destructor removes them.
    explicit AccountOperations(CloudStandin& standin);
    ~AccountOperations();
    AccountOperations(const AccountOperations&) = delete;
    AccountOperations& operator=(const AccountOperations&) = delete;

    void addAccount(const std::string& name, Account account);
    // Whether the pass form sent is the account's password.
    static bool passMatches(const Account& account, const std::string& passForm);
    // Sets the account's password from a request's field: the pass form as sent, or, in a
    // request the journal runs again, the digest it kept instead.
    static void setPass(Account& account, const std::string& fieldText, bool replayed);
    std::optional<Account> account(const std::string& name) const;
    // The relay server named in the "server" record of login and registration replies.
    void setRelayServer(const std::string& host, int port);
    // The account a session belongs to, or nothing when the session is not valid.
    std::optional<std::string> userForSession(const std::string& session) const;
    // The newest session handed to the account, or nothing.
    std::optional<std::string> sessionOf(const std::string& name) const;
    // A new session of the account as a login opens it, without its password (the journal's
    // replay acts for the account), or nothing when there is no such account.
    std::optional<std::string> openSession(const std::string& name);

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;  // shared with the handlers, which may still be running
};

}  // namespace cloudstandin
