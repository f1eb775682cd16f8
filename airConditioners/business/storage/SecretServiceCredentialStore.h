#pragma once

#include "CredentialStore.h"

// Passwords in the desktop's Secret Service (gnome-keyring, KWallet) through libsecret,
// one item per account under the schema "com.norvo-air.account".
class SecretServiceCredentialStore : public CredentialStore {
public:
    static constexpr const char* kSchemaName = "com.norvo-air.account";
    static constexpr const char* kAccountAttribute = "account";

    Status save(const std::string& account, const std::string& secret) override;
    Lookup load(const std::string& account) override;
    Status remove(const std::string& account) override;
};
