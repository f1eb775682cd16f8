#pragma once

#include <memory>
#include <string>

// The platform's secure store for account passwords (their Base64 form), keyed by
// account name. Passwords never go to the database.
class CredentialStore {
public:
    enum class Status {
        Ok,
        NotFound,     // nothing stored for the account
        Unavailable,  // no store answers (no Secret Service on the session bus)
        Failed,
    };
    struct Lookup {
        Status status = Status::NotFound;
        std::string secret;  // set only with Status::Ok
    };

    virtual ~CredentialStore() = default;
    virtual Status save(const std::string& account, const std::string& secret) = 0;
    virtual Lookup load(const std::string& account) = 0;
    virtual Status remove(const std::string& account) = 0;

    // The store the app uses: the installed one, else the Secret Service store.
    static std::shared_ptr<CredentialStore> shared();
    // Replaces the app's store (tests install an in-memory one); nullptr restores the
    // default.
    static void install(std::shared_ptr<CredentialStore> store);
};
