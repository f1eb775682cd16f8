#include "AroundTempOperation.h"

#include "AccountOperations.h"
#include "CloudStandin.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace cloudstandin {

namespace {

std::string lower(std::string text)
{
    // std::tolower is undefined for negative values, so each char arrives as unsigned char; "AB0C"
    // becomes "ab0c".
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

struct AroundTempOperation::State {
    explicit State(AccountOperations& accountOperations) : accounts(accountOperations) {}

    AccountOperations& accounts;
    std::mutex mutex;
    std::map<std::string, std::string> temps;  // lower-case MAC -> "temp"

    StandinReply answer(const RecordedRequest& request)
    {
        if (!accounts.userForSession(request.field("session")))
            return StandinReply::sessionVoid();
        std::lock_guard lock(mutex);
        const auto found = temps.find(lower(request.field("mac")));
        if (found == temps.end())
            return StandinReply::code("ERROR_NO_TEMP", std::string("no temperature for this unit"));
        return StandinReply::ok({StandinField("temp", found->second)});
    }
};

AroundTempOperation::AroundTempOperation(CloudStandin& standin, AccountOperations& accounts)
    : m_standin(standin)
    , m_state(std::make_shared<State>(accounts))
{
    // The handler owns a share of the State, so a copy still running after the destructor has
    // removed the path keeps the map alive. The AccountOperations object is only referenced and
    // must outlive such calls.
    auto state = m_state;
    standin.addOperation(kPath, [state](const RecordedRequest& r) { return state->answer(r); });
}

AroundTempOperation::~AroundTempOperation() { m_standin.removeOperation(kPath); }

void AroundTempOperation::setTemperature(const std::string& mac, const std::string& temp)
{
    std::lock_guard lock(m_state->mutex);
    m_state->temps[lower(mac)] = temp;
}

void AroundTempOperation::clearTemperature(const std::string& mac)
{
    std::lock_guard lock(m_state->mutex);
    m_state->temps.erase(lower(mac));
}

}  // namespace cloudstandin
