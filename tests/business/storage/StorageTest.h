#pragma once

#include "storage/InMemoryCredentialStore.h"
#include "storage/TableOperation.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Points XDG_DATA_HOME elsewhere for the life of the object: a data folder not used yet in
// this process, whose database is checked at its first use.
class DataHomeSwitch {
public:
    DataHomeSwitch() : m_saved(std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "") {}
    ~DataHomeSwitch() { setenv("XDG_DATA_HOME", m_saved.c_str(), 1); }
    void to(const std::string& folder) { ASSERT_EQ(setenv("XDG_DATA_HOME", folder.c_str(), 1), 0); }

private:
    std::string m_saved;
};

// Every storage test starts from a fresh data directory (the first table operation
// installs the shipped database), nobody logged in, an in-memory credential store and
// the English interface.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void loginAs(const std::string& name, const std::string& session = "session-1", const std::string& type = "1");
    void logout();
    void setUnitMacs(std::vector<std::string> macs);
    void setRelay(const std::string& host, int port);
    static void setLanguage(const std::string& language);

    // Rows of a query on a connection of its own; fails the test when it cannot run.
    static TableOperation::Rows rows(const std::string& statement, const TableOperation::Params& params = {});
    static void run(const std::string& statement, const TableOperation::Params& params = {});
    // Log lines written since the test began.
    bool logged(const std::string& text) const;

    std::shared_ptr<InMemoryCredentialStore> m_credentials;

private:
    mutable std::mutex m_logMutex;
    std::vector<std::string> m_log;
};
