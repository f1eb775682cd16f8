#pragma once

// The cloud stand-in with the account and family operations, the app's settings pointing at
// it, a fresh data folder and account table and an in-memory credential store. Logging in
// runs the real asynchronous login; the caller says how to wait for the main queue.
#include "AccountOperations.h"
#include "CloudStandin.h"
#include "FamilyOperations.h"
#include "TestEnvironment.h"

#include "network/User.h"
#include "network/userLoginDelegate.h"
#include "storage/CredentialStore.h"
#include "storage/InMemoryCredentialStore.h"
#include "storage/StorageContext.h"
#include "util/Base64.h"
#include "util/Log.h"
#include "util/Settings.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FamilyStandin {
public:
    class LoginWaiter : public userLoginDelegate {
    public:
        void requestDataDidFinish(int result) override { results.push_back(result); }
        void requestDataError(int code, const std::string&) override { results.push_back(-code); }
        std::vector<int> results;
    };

    static constexpr const char* kMaster = "mother";
    static constexpr const char* kMember = "daughter";

    void setUp()
    {
        resetUsers();
        StorageContext::reset();
        User::installStorageContext();
        CredentialStore::install(std::make_shared<InMemoryCredentialStore>());
        standin.start();
        pointAtStandin();
        accounts.addAccount(kMaster, {form(kMaster), "1", "", ""});
        accounts.addAccount(kMember, {form(kMember), "1", "", ""});
        Log::setCapture([this](Log::Level, const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        });
    }

    void tearDown()
    {
        Log::setCapture(nullptr);
        resetUsers();
        standin.stop();
        CredentialStore::install(nullptr);
        StorageContext::reset();
    }

    void pointAtStandin()
    {
        Settings::shared().set("cloud", "host", "127.0.0.1");
        Settings::shared().set("cloud", "port", std::to_string(standin.port()));
    }

    // Every account's password is its name with this prefix.
    static std::string password(const std::string& name) { return "pw-" + name; }
    static std::string form(const std::string& name) { return Base64::base64Encode(password(name)); }

    // Logs in for real; pump runs the main queue until the predicate holds.
    int login(const std::string& name, const std::function<bool(const std::function<bool()>&)>& pump)
    {
        auto waiter = std::make_shared<LoginWaiter>();
        User::UsrLogin(name, password(name), true, false, false, waiter);
        if (!pump([&] { return !waiter->results.empty(); }))
            return -100;
        return waiter->results.front();
    }

    static void resetUsers()
    {
        User::clearbackupLoginUser();
        User::releaseLoginUser();
        User::restoreFromBackupLoginUser();
        User::restoreFromBackupLoginUser();
    }

    std::vector<cloudstandin::RecordedRequest> requestsTo(const std::string& path) const
    {
        std::vector<cloudstandin::RecordedRequest> out;
        for (auto& request : standin.requests())
            if (request.operation == path)
                out.push_back(request);
        return out;
    }

    bool logged(const std::string& text) const
    {
        std::lock_guard lock(m_logMutex);
        for (const auto& line : m_log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    cloudstandin::CloudStandin standin;
    cloudstandin::AccountOperations accounts{standin};
    cloudstandin::FamilyOperations family{standin, accounts};

private:
    mutable std::mutex m_logMutex;
    std::vector<std::string> m_log;
};
