/*
 * Stores, reads and deletes one password per account through libsecret's blocking calls. Each
 * method passes the same schema and account attribute, so load and remove find what save wrote. A
 * GError goes to statusOf, which turns it into a status; without one, the return value decides.
 */
#include "SecretServiceCredentialStore.h"

#include "util/Log.h"

#include <libsecret/secret.h>

namespace {

const SecretSchema* accountSchema()
{
    // Static because libsecret is given a pointer to it on each call; the entry with a null name
    // ends the attribute list.
    static const SecretSchema schema = {
        SecretServiceCredentialStore::kSchemaName,
        SECRET_SCHEMA_NONE,
        {
            {SecretServiceCredentialStore::kAccountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// A failure to reach the bus or the service means there is no store to use; any other
// error is a failure of this one call.
CredentialStore::Status statusOf(GError* error)
{
    const bool unreachable = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR
        || g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT);
    Log::warn("Secret Service: %s", error->message);
    // The error is owned here: callers hand it over and must not touch it after the call.
    g_error_free(error);
    return unreachable ? CredentialStore::Status::Unavailable : CredentialStore::Status::Failed;
}

}  // namespace

CredentialStore::Status SecretServiceCredentialStore::save(const std::string& account, const std::string& secret)
{
    GError* error = nullptr;
    const std::string label = "Norvo Air password for " + account;
    // The attributes identify the item, so saving for an account that already has one updates it;
    // the last nullptr ends the variable argument list.
    const gboolean stored = secret_password_store_sync(accountSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secret.c_str(), nullptr, &error, kAccountAttribute,
                                                       account.c_str(), nullptr);
    if (error)
        return statusOf(error);
    return stored ? Status::Ok : Status::Failed;
}

CredentialStore::Lookup SecretServiceCredentialStore::load(const std::string& account)
{
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(accountSchema(), nullptr, &error, kAccountAttribute,
                                                account.c_str(), nullptr);
    if (error)
        return {statusOf(error), {}};
    // Null without an error means that no item matched.
    if (!secret)
        return {Status::NotFound, {}};
    Lookup found{Status::Ok, secret};
    // secret_password_free wipes the buffer before releasing it, which a plain g_free would not
    // do.
    secret_password_free(secret);
    return found;
}

CredentialStore::Status SecretServiceCredentialStore::remove(const std::string& account)
{
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(accountSchema(), nullptr, &error, kAccountAttribute,
                                                        account.c_str(), nullptr);
    if (error)
        return statusOf(error);
    // False without an error means there was no item to clear, which is reported as NotFound
    // rather than as a failure.
    return removed ? Status::Ok : Status::NotFound;
}
