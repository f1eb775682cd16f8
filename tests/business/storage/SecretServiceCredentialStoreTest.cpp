/*
 * Runs the credential store against a real Secret Service, first directly and then underneath
 * UserTable, and checks its answer when no session bus can be reached. The first test skips itself
 * if no service answers, unless the environment demands one. The second skips in exactly that
 * demanding setup, because it changes the bus address of the whole process.
 */
#include "storage/CredentialStore.h"
#include "storage/SecretServiceCredentialStore.h"
#include "storage/StorageContext.h"
#include "storage/TableOperation.h"
#include "storage/UserTable.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

// Under scripts/keyring-test.sh a Secret Service must answer; elsewhere its absence
// skips the test.
bool secretServiceRequired()
{
    const char* required = std::getenv("NORVO_AIR_REQUIRE_SECRET_SERVICE");
    // The null check comes first because building a std::string from a null pointer is undefined.
    return required && std::string(required) == "1";
}

// The process id keeps concurrent runs from sharing an entry in a real keyring.
std::string uniqueAccount(const std::string& base)
{
    return base + "-" + std::to_string(::getpid());
}

}  // namespace

TEST(SecretServiceCredentialStore, RealStoreKeepsReadsAndRemovesPasswords)
{
    TestEnvironment::reset();
    auto store = std::make_shared<SecretServiceCredentialStore>();
    const std::string account = uniqueAccount("keyring-test");
    // The first save also serves as the probe for a service.
    const auto saved = store->save(account, "c2VjcmV0LXB3");
    if (saved == CredentialStore::Status::Unavailable) {
        if (secretServiceRequired())
            FAIL() << "no Secret Service answered";
        GTEST_SKIP() << "no Secret Service on this session bus";
    }
    ASSERT_EQ(saved, CredentialStore::Status::Ok);
    const auto loaded = store->load(account);
    EXPECT_EQ(loaded.status, CredentialStore::Status::Ok);
    EXPECT_EQ(loaded.secret, "c2VjcmV0LXB3");

    // The account table end to end on the real store: the column stays empty.
    CredentialStore::install(store);
    StorageContext::reset();
    // Overwrites the password saved above, so reading back the new value shows that UserTable went
    // through the installed store.
    ASSERT_TRUE(UserTable::UpdateUserInfo(account, "bmV3LXB3", "1", true, true, true));
    auto user = UserTable::initWithUsrName(account);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->usrPwd(), "bmV3LXB3");
    auto operation = TableOperation::open();
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->selectData("select passwd from user where username = ?", {account}),
              (TableOperation::Rows{{""}}));
    ASSERT_TRUE(user->DelSelf());
    CredentialStore::install(nullptr);

    // DelSelf must have removed the password as well. The local shared pointer keeps the store
    // usable after it is uninstalled.
    EXPECT_EQ(store->load(account).status, CredentialStore::Status::NotFound);
    EXPECT_EQ(store->remove(account), CredentialStore::Status::NotFound);
}

TEST(SecretServiceCredentialStore, WithoutASessionBusTheStoreIsUnavailable)
{
    if (secretServiceRequired())
        GTEST_SKIP() << "this test replaces the session bus address";
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string saved = previous ? previous : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + TestEnvironment::tempRoot() + "/no-bus").c_str(), 1);
    SecretServiceCredentialStore store;
    // EXPECT rather than ASSERT, since a failed ASSERT would return before the address is
    // restored.
    EXPECT_EQ(store.save("nobody", "c2VjcmV0"), CredentialStore::Status::Unavailable);
    EXPECT_EQ(store.load("nobody").status, CredentialStore::Status::Unavailable);
    // An address that was unset is unset again, not left as an empty string.
    if (previous)
        setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
