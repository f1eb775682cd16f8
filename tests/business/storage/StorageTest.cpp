/*
 * Gives storage tests a freshly reset environment, credentials held in memory and a captured log.
 * Helpers replace the providers that StorageContext asks for the account, units and relay, and run
 * SQL directly. TearDown undoes the installed hooks so they do not reach the next test.
 */
#include "StorageTest.h"

#include "storage/StorageContext.h"

#include "util/Log.h"
#include "util/Settings.h"
#include "TestEnvironment.h"

void StorageTest::SetUp()
{
    TestEnvironment::reset();
    StorageContext::reset();
    m_credentials = std::make_shared<InMemoryCredentialStore>();
    CredentialStore::install(m_credentials);
    // The callback holds this, so TearDown must clear it before the fixture is destroyed. The lock
    // covers lines logged from other threads.
    Log::setCapture([this](Log::Level, const std::string& line) {
        std::lock_guard lock(m_logMutex);
        m_log.push_back(line);
    });
}

void StorageTest::TearDown()
{
    Log::setCapture(nullptr);
    StorageContext::reset();
    CredentialStore::install(nullptr);
}

void StorageTest::loginAs(const std::string& name, const std::string& session, const std::string& type)
{
    // Captures copies, because the provider runs after the arguments are gone.
    StorageContext::setAccountProvider([=]() -> std::optional<StorageContext::Account> {
        return StorageContext::Account{name, session, type};
    });
}

void StorageTest::logout()
{
    StorageContext::setAccountProvider(nullptr);
}

void StorageTest::setUnitMacs(std::vector<std::string> macs)
{
    StorageContext::setUnitMacsProvider([macs] { return macs; });
}

void StorageTest::setRelay(const std::string& host, int port)
{
    StorageContext::setRelayAddressProvider([=] { return StorageContext::RelayAddress{host, port}; });
}

void StorageTest::setLanguage(const std::string& language)
{
    Settings::shared().set("interface", "language", language);
}

TableOperation::Rows StorageTest::rows(const std::string& statement, const TableOperation::Params& params)
{
    auto operation = TableOperation::open();
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded and empty
    // rows are returned.
    EXPECT_TRUE(operation);
    if (!operation)
        return {};
    auto result = operation->selectData(statement, params);
    EXPECT_TRUE(result.has_value()) << statement;
    return result.value_or(TableOperation::Rows{});
}

void StorageTest::run(const std::string& statement, const TableOperation::Params& params)
{
    auto operation = TableOperation::open();
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(operation);
    ASSERT_TRUE(operation->dealData(statement, params)) << statement;
}

bool StorageTest::logged(const std::string& text) const
{
    std::lock_guard lock(m_logMutex);
    for (const auto& line : m_log) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}
