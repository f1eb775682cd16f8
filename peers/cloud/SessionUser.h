#pragma once

#include "AccountOperations.h"
#include "RecordedRequest.h"
#include "StandinReply.h"

#include <mutex>

namespace cloudstandin {

// Runs an operation for the account whose session the request carries, under the operation
// set's lock; a request without a known session gets the session-void reply.
template <typename Operation>
StandinReply withSessionUser(const AccountOperations& accounts, std::mutex& mutex, const RecordedRequest& request,
                             Operation operation)
{
    const auto user = accounts.userForSession(request.field("session"));
    if (!user)
        return StandinReply::sessionVoid();
    std::lock_guard lock(mutex);
    return operation(*user);
}

}  // namespace cloudstandin
