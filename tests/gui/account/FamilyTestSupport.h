#pragma once

// The cloud stand-in with the account and family operations, the app's settings pointing at
// it, a fresh data folder and account table and an in-memory credential store. Logging in
// runs the real asynchronous login; the caller says how to wait for the main queue.
#include "CloudLoginFixture.h"
#include "FamilyOperations.h"
#include "TestEnvironment.h"

#include "util/Base64.h"

#include <string>

class FamilyStandin : public CloudLoginFixture {
public:
    static constexpr const char* kMaster = "mother";
    static constexpr const char* kMember = "daughter";

    void setUp()
    {
        startCloud();
        accounts.addAccount(kMaster, {form(kMaster), "1", "", ""});
        accounts.addAccount(kMember, {form(kMember), "1", "", ""});
        captureLog();
    }

    void tearDown() { stopCloud(); }

    // Every account's password is its name with this prefix.
    static std::string password(const std::string& name) { return "pw-" + name; }
    static std::string form(const std::string& name) { return Base64::base64Encode(password(name)); }

    // Logs in for real; pump runs the main queue until the predicate holds.
    int login(const std::string& name, const Pump& pump) { return logIn(name, password(name), pump).value_or(-100); }

    cloudstandin::FamilyOperations family{standin, accounts};
};
