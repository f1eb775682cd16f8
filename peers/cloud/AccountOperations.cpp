/*
 * Answers registration, login and logout from accounts and sessions held in memory, and lets other
 * code look up, open or add to them. The handlers share one State with the object, and a single
 * mutex guards its maps and the relay address. Registration, login and openSession record a
 * session both by its id and as the account's newest; logout erases only the first record, so a
 * lookup of the newest session has to check that it is still open.
 */
#include "AccountOperations.h"

#include "CloudStandin.h"
#include "PasswordDigest.h"

#include <map>
#include <mutex>
#include <random>

namespace cloudstandin {

// The mutex is not recursive: the three handlers take it themselves, while newSession and
// serverRecord take no lock and are called with it held.
struct AccountOperations::State {
    mutable std::mutex mutex;
    std::map<std::string, Account> accounts;
    // An account may have several sessions at once, since a new login leaves the earlier ones
    // valid.
    std::map<std::string, std::string> sessions;  // session -> account name
    std::map<std::string, std::string> latest;    // account name -> newest session
    std::string relayHost = "127.0.0.1";
    int relayPort = 56801;

    std::string newSession()
    {
        static constexpr char kHex[] = "0123456789abcdef";
        std::random_device random;
        std::string session;
        // 32 hex digits, 4 random bits each, make a 128-bit id; no check is made against the ids
        // already in use.
        for (int i = 0; i < 32; ++i)
            session += kHex[random() % 16];
        return session;
    }

    StandinField serverRecord() const
    {
        return StandinField("server", std::vector<StandinField>{
                                          {"ip", relayHost},
                                          {"port", std::to_string(relayPort)},
                                          {"name", "relay"},
                                          {"url", "http://" + relayHost + "/"},
                                      });
    }

    StandinReply registerAccount(const RecordedRequest& request)
    {
        const std::string name = request.field("user");
        const std::string pass = request.field("pass");
        if (name.empty() || pass.empty())
            return StandinReply::code("ERROR_PARAM", std::string("user name and password are required"));
        std::lock_guard lock(mutex);
        if (accounts.count(name))
            return StandinReply::code("ERROR_USER_EXIST", std::string("the user name is already taken"));
        static const std::string kMaster = "1", kMember = "2";
        Account account;
        setPass(account, pass, request.replayed);
        // Whatever is not exactly "2" becomes a master: an empty or missing type, or "3", is
        // stored as "1".
        account.userType = request.field("usertype") == kMember ? kMember : kMaster;
        account.province = request.field("province");
        account.city = request.field("city");
        // Looked up before the new account is stored, so a member that names itself as its master
        // still gets ERROR_MASTER.
        const bool masterMissing = account.userType == "2" && !accounts.count(request.field("masteruser"));
        accounts[name] = account;
        if (masterMissing)  // the account stays created, as the service does
            return StandinReply::code("ERROR_MASTER", std::string("the master account does not exist"));
        const std::string session = newSession();
        sessions[session] = name;
        latest[name] = session;
        return StandinReply::ok({{"session", session}, serverRecord()});
    }

    StandinReply login(const RecordedRequest& request)
    {
        std::lock_guard lock(mutex);
        const auto found = accounts.find(request.field("user"));
        // An unknown name and a wrong password get the same reply.
        if (found == accounts.end() || !passMatches(found->second, request.field("pass")))
            return StandinReply::code("PASSWORD_ERROR", std::string("user name or password is wrong"));
        const std::string session = newSession();
        sessions[session] = found->first;
        latest[found->first] = session;
        return StandinReply::ok({{"session", session},
                                 {"province", found->second.province},
                                 {"city", found->second.city},
                                 {"usertype", found->second.userType},
                                 serverRecord()});
    }

    StandinReply logout(const RecordedRequest& request)
    {
        std::lock_guard lock(mutex);
        // The erase count tells whether the session was open, so a second logout with the same
        // session is answered as void. The account's other sessions stay open.
        if (sessions.erase(request.field("session")) == 0)
            return StandinReply::sessionVoid();
        return StandinReply::ok();
    }
};

AccountOperations::AccountOperations(CloudStandin& standin)
    : m_standin(standin)
    , m_state(std::make_shared<State>())
{
    // The handlers capture this local copy of the pointer, not the object, so a call still running
    // after the destructor keeps the State alive.
    auto state = m_state;
    standin.addOperation(kRegisterPath, [state](const RecordedRequest& r) { return state->registerAccount(r); });
    standin.addOperation(kLoginPath, [state](const RecordedRequest& r) { return state->login(r); });
    standin.addOperation(kLogoutPath, [state](const RecordedRequest& r) { return state->logout(r); });
}

AccountOperations::~AccountOperations()
{
    m_standin.removeOperation(kRegisterPath);
    m_standin.removeOperation(kLoginPath);
    m_standin.removeOperation(kLogoutPath);
}

void AccountOperations::addAccount(const std::string& name, Account account)
{
    std::lock_guard lock(m_state->mutex);
    // Replaces an account of the same name; sessions already open under that name stay valid.
    m_state->accounts[name] = std::move(account);
}

bool AccountOperations::passMatches(const Account& account, const std::string& passForm)
{
    // A stored digest takes precedence, and the plain form is then not looked at.
    if (!account.passDigest.empty())
        return PasswordDigest::matches(account.passDigest, passForm);
    return account.passForm == passForm;
}

void AccountOperations::setPass(Account& account, const std::string& fieldText, bool replayed)
{
    // Each branch clears the other form. A digest left behind would win in passMatches, and the
    // newly set password would be refused.
    if (replayed) {
        account.passForm.clear();
        account.passDigest = fieldText;
    } else {
        account.passForm = fieldText;
        account.passDigest.clear();
    }
}

std::optional<AccountOperations::Account> AccountOperations::account(const std::string& name) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->accounts.find(name);
    if (found == m_state->accounts.end())
        return std::nullopt;
    // A copy, so changing it does not alter the stored account.
    return found->second;
}

void AccountOperations::setRelayServer(const std::string& host, int port)
{
    std::lock_guard lock(m_state->mutex);
    m_state->relayHost = host;
    m_state->relayPort = port;
}

std::optional<std::string> AccountOperations::userForSession(const std::string& session) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->sessions.find(session);
    if (found == m_state->sessions.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> AccountOperations::sessionOf(const std::string& name) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->latest.find(name);
    // Only the newest session counts: after logins giving A and then B, a logout of B yields
    // nothing here, though A is still valid.
    if (found == m_state->latest.end() || !m_state->sessions.count(found->second))
        return std::nullopt;
    return found->second;
}

std::optional<std::string> AccountOperations::openSession(const std::string& name)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->accounts.count(name))
        return std::nullopt;
    const std::string session = m_state->newSession();
    m_state->sessions[session] = name;
    m_state->latest[name] = session;
    return session;
}

}  // namespace cloudstandin
