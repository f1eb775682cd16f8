/*
 * Keeps messages in memory by id and answers a request with the one it names, once the session is
 * known to the account operations. setMessage() fills the same map that the handler reads, both
 * under the mutex in the shared State. Reading does not remove a message, so it can be fetched
 * again.
 */
#include "MessageOperations.h"

#include "AccountOperations.h"
#include "CloudStandin.h"

#include <map>
#include <mutex>

namespace cloudstandin {

struct MessageOperations::State {
    explicit State(AccountOperations& accountOperations) : accounts(accountOperations) {}

    AccountOperations& accounts;
    std::mutex mutex;
    std::map<std::string, StoredMessage> messages;

    StandinReply answer(const RecordedRequest& request)
    {
        if (!accounts.userForSession(request.field("session")))
            return StandinReply::sessionVoid();
        std::lock_guard lock(mutex);
        const auto found = messages.find(request.field("messageId"));
        if (found == messages.end())
            return StandinReply::code("ERROR_MESSAGE_NULL", std::string("no such message"));
        const StoredMessage& message = found->second;
        std::vector<StandinField> fields;
        // Skips a field that was never set, while one set to an empty string is still sent, so the
        // two cases stay distinct in the reply.
        const auto add = [&fields](const char* name, const std::optional<std::string>& value) {
            if (value)
                fields.emplace_back(name, *value);
        };
        add("id", message.id);
        add("type", message.type);
        add("viewtype", message.viewtype);
        add("title", message.title);
        add("content", message.content);
        add("icon", message.icon);
        add("show_type", message.showType);
        return StandinReply::ok(std::move(fields));
    }
};

MessageOperations::MessageOperations(CloudStandin& standin, AccountOperations& accounts)
    : m_standin(standin)
    , m_state(std::make_shared<State>(accounts))
{
    // The handler holds its own share of the State, which therefore outlives this object while a
    // call is running.
    auto state = m_state;
    standin.addOperation(kPath, [state](const RecordedRequest& r) { return state->answer(r); });
}

MessageOperations::~MessageOperations() { m_standin.removeOperation(kPath); }

void MessageOperations::setMessage(const std::string& messageId, StoredMessage message)
{
    std::lock_guard lock(m_state->mutex);
    // A second message under the same id replaces the first whole, including fields the new one
    // leaves unset.
    m_state->messages[messageId] = std::move(message);
}

}  // namespace cloudstandin
