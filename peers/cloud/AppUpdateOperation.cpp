/*
 * Answers the app's update query with the version currently on offer, if there is one. Offering or
 * withdrawing a version changes the shared State under its mutex, so the next request sees the
 * change. Each request must first carry a session that the account operations know.
 */
#include "AppUpdateOperation.h"

#include "AccountOperations.h"
#include "CloudStandin.h"

#include <mutex>

namespace cloudstandin {

struct AppUpdateOperation::State {
    explicit State(AccountOperations& accountOperations) : accounts(accountOperations) {}

    // Held by reference, so the account operations must outlive this State, which a running
    // handler can keep past the destructor.
    AccountOperations& accounts;
    mutable std::mutex mutex;
    std::optional<Version> version;

    StandinReply answer(const RecordedRequest& request)
    {
        // Checked before the lock is taken, so this mutex and the accounts' own are not held
        // together.
        if (!accounts.userForSession(request.field("session")))
            return StandinReply::sessionVoid();
        std::lock_guard lock(mutex);
        // No offer is still a success, just without an app_info record.
        if (!version)
            return StandinReply::ok();
        return StandinReply::ok({StandinField("app_info", std::vector<StandinField>{
                                                              {"appversion", version->appversion},
                                                              {"apppath", version->apppath},
                                                              {"comment", version->comment},
                                                          })});
    }
};

AppUpdateOperation::AppUpdateOperation(CloudStandin& standin, AccountOperations& accounts)
    : m_standin(standin)
    , m_state(std::make_shared<State>(accounts))
{
    auto state = m_state;
    standin.addOperation(kPath, [state](const RecordedRequest& r) { return state->answer(r); });
}

AppUpdateOperation::~AppUpdateOperation() { m_standin.removeOperation(kPath); }

void AppUpdateOperation::offer(Version version)
{
    std::lock_guard lock(m_state->mutex);
    m_state->version = std::move(version);
}

void AppUpdateOperation::withdraw()
{
    std::lock_guard lock(m_state->mutex);
    m_state->version.reset();
}

std::optional<AppUpdateOperation::Version> AppUpdateOperation::offered() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->version;
}

}  // namespace cloudstandin
