/*
 * Serves a user's e-mail address and mobile number, password changes, and the binding of a phone
 * by a code. Binding takes two steps: telBind() stores a code for the number, and telOk() takes it
 * back and writes the number to the profile of the session's user. Profiles and codes live in a
 * State shared with the handlers under one mutex, while passwords stay with the account
 * operations.
 */
#include "ProfileOperations.h"

#include "AccountOperations.h"
#include "CloudStandin.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <random>

namespace cloudstandin {

struct ProfileOperations::State {
    explicit State(AccountOperations& accountOperations) : accounts(accountOperations) {}

    AccountOperations& accounts;
    mutable std::mutex mutex;
    std::map<std::string, Profile> profiles;
    std::map<std::string, std::string> sentCodes;  // phone -> code

    StandinReply getInfo(const RecordedRequest& request)
    {
        const auto name = accounts.userForSession(request.field("session"));
        if (!name)
            return StandinReply::sessionVoid();
        std::lock_guard lock(mutex);
        // A user without a stored profile gets a blank one here, so the reply carries empty fields
        // and not an error.
        const Profile& profile = profiles[*name];
        return StandinReply::ok({{"email", profile.email}, {"mobile", profile.mobile}});
    }

    // Each refusal comes before the first write, so a refused request leaves both the password and
    // the profile as they were.
    StandinReply changeInfo(const RecordedRequest& request)
    {
        const auto name = accounts.userForSession(request.field("session"));
        if (!name)
            return StandinReply::sessionVoid();
        auto account = accounts.account(*name);
        if (!account)
            return StandinReply::sessionVoid();
        if (request.hasField("old_pass") && !AccountOperations::passMatches(*account, request.field("old_pass")))
            return StandinReply::code("ERROR_PASSWORD", std::string("the old password is wrong"));
        if (request.hasField("new_pass")) {
            if (request.field("new_pass").empty())
                return StandinReply::code("ERROR_PARAM", std::string("the new password is empty"));
            AccountOperations::setPass(*account, request.field("new_pass"), request.replayed);
            accounts.addAccount(*name, *account);
        }
        // Taken only now, so that the account operations above run without this mutex held.
        std::lock_guard lock(mutex);
        Profile& profile = profiles[*name];
        // A field that is absent keeps its old value, while one sent empty clears it.
        if (request.hasField("email"))
            profile.email = request.field("email");
        if (request.hasField("mobile"))
            profile.mobile = request.field("mobile");
        return StandinReply::ok();
    }

    StandinReply telBind(const RecordedRequest& request)
    {
        const std::string phone = request.field("tel");
        // The parameter is unsigned char because std::isdigit is undefined for negative values,
        // which a plain char can hold for non-ASCII bytes. Signs and spaces are refused too, so
        // "+49" fails.
        if (phone.empty() || !std::all_of(phone.begin(), phone.end(), [](unsigned char c) { return std::isdigit(c); }))
            return StandinReply::code("ERROR_TEL", std::string("the phone number is not valid"));
        std::random_device random;
        // Built as text so that leading zeros survive: the draws 0, 4, 2, 9, 1, 7 give "042917".
        std::string code;
        for (int i = 0; i < 6; ++i)
            code += static_cast<char>('0' + random() % 10);
        std::lock_guard lock(mutex);
        // Asking again for the same phone replaces its code, so only the latest one is accepted.
        sentCodes[phone] = code;
        return StandinReply::ok();
    }

    StandinReply telOk(const RecordedRequest& request)
    {
        const auto name = accounts.userForSession(request.field("session"));
        if (!name)
            return StandinReply::sessionVoid();
        const std::string phone = request.field("tel");
        std::lock_guard lock(mutex);
        const auto sent = sentCodes.find(phone);
        // The code is tied to the phone it was made for; one made for another number is refused
        // like a wrong one.
        if (sent == sentCodes.end() || sent->second != request.field("code"))
            return StandinReply::code("ERROR_CODE", std::string("the verification code is wrong"));
        // Removed on success, so a code binds a phone once.
        sentCodes.erase(sent);
        profiles[*name].mobile = phone;
        return StandinReply::ok();
    }
};

ProfileOperations::ProfileOperations(CloudStandin& standin, AccountOperations& accounts)
    : m_standin(standin)
    , m_state(std::make_shared<State>(accounts))
{
    // The handlers share the State and not this object, so a call still running after the
    // destructor has valid data.
    auto state = m_state;
    standin.addOperation(kGetInfoPath, [state](const RecordedRequest& r) { return state->getInfo(r); });
    standin.addOperation(kChangeInfoPath, [state](const RecordedRequest& r) { return state->changeInfo(r); });
    standin.addOperation(kTelBindPath, [state](const RecordedRequest& r) { return state->telBind(r); });
    standin.addOperation(kTelOkPath, [state](const RecordedRequest& r) { return state->telOk(r); });
}

ProfileOperations::~ProfileOperations()
{
    m_standin.removeOperation(kGetInfoPath);
    m_standin.removeOperation(kChangeInfoPath);
    m_standin.removeOperation(kTelBindPath);
    m_standin.removeOperation(kTelOkPath);
}

void ProfileOperations::setProfile(const std::string& name, Profile profile)
{
    std::lock_guard lock(m_state->mutex);
    m_state->profiles[name] = std::move(profile);
}

// An unknown name gives a blank profile, and find() avoids storing one for it.
ProfileOperations::Profile ProfileOperations::profile(const std::string& name) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->profiles.find(name);
    return found == m_state->profiles.end() ? Profile{} : found->second;
}

// Gives the code still waiting to be used; there is none before telBind() or after telOk() has
// accepted it.
std::optional<std::string> ProfileOperations::sentCode(const std::string& phone) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->sentCodes.find(phone);
    if (found == m_state->sentCodes.end())
        return std::nullopt;
    return found->second;
}

}  // namespace cloudstandin
