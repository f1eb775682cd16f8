#pragma once

// The cloud stand-in with its account operations for tests that log in for real: fresh login
// state, data folder and account table, an in-memory credential store, the app's settings
// pointing at the stand-in and a capture of the log. Only for tests that link the stand-in and
// the network library.
#include "AccountOperations.h"
#include "CloudStandin.h"

#include "network/User.h"
#include "network/userLoginDelegate.h"
#include "storage/CredentialStore.h"
#include "storage/InMemoryCredentialStore.h"
#include "storage/StorageContext.h"
#include "util/Log.h"
#include "util/Settings.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CloudLoginFixture {
public:
    // Runs the main queue until the predicate holds; false when it never did.
    using Pump = std::function<bool(const std::function<bool()>&)>;

    class LoginWaiter : public userLoginDelegate {
    public:
        void requestDataDidFinish(int result) override { results.push_back(result); }
        void requestDataError(int code, const std::string&) override { results.push_back(-code); }
        std::vector<int> results;
    };

    CloudLoginFixture() = default;
    CloudLoginFixture(const CloudLoginFixture&) = delete;
    CloudLoginFixture& operator=(const CloudLoginFixture&) = delete;

    // Fresh login state and storage, then the stand-in started and the settings pointing at it.
    // Whether the stand-in started.
    bool startCloud()
    {
        resetUsers();
        StorageContext::reset();
        User::installStorageContext();
        credentials = std::make_shared<InMemoryCredentialStore>();
        CredentialStore::install(credentials);
        const bool started = standin.start();
        pointAtStandin();
        return started;
    }

    void captureLog()
    {
        Log::setCapture([this](Log::Level, const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        });
    }

    void stopCloud()
    {
        Log::setCapture(nullptr);
        resetUsers();
        standin.stop();
        CredentialStore::install(nullptr);
        credentials.reset();
        StorageContext::reset();
    }

    void pointAtStandin()
    {
        Settings::shared().set("cloud", "host", "127.0.0.1");
        Settings::shared().set("cloud", "port", std::to_string(standin.port()));
    }

    static void resetUsers()
    {
        User::clearbackupLoginUser();
        User::releaseLoginUser();
        User::restoreFromBackupLoginUser();
        User::restoreFromBackupLoginUser();
    }

    // Logs in for real. The login's first answer (1 when accepted, an error as its negated
    // code); nothing when none came while pumping.
    static std::optional<int> logIn(const std::string& name, const std::string& password, const Pump& pump)
    {
        auto waiter = std::make_shared<LoginWaiter>();
        User::UsrLogin(name, password, true, false, false, waiter);
        if (!pump([&] { return !waiter->results.empty(); }))
            return std::nullopt;
        return waiter->results.front();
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

    std::vector<std::string> logLines() const
    {
        std::lock_guard lock(m_logMutex);
        return m_log;
    }

    cloudstandin::CloudStandin standin;
    cloudstandin::AccountOperations accounts{standin};
    std::shared_ptr<InMemoryCredentialStore> credentials;

private:
    mutable std::mutex m_logMutex;
    std::vector<std::string> m_log;
};
