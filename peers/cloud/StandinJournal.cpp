#include "StandinJournal.h"

#include "AccountOperations.h"
#include "CloudStandin.h"

#include <map>
#include <optional>

namespace cloudstandin {

namespace {

std::string escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::string> unescaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

// The account a request acts for: the one its session belongs to, or the one it registers.
std::string accountOf(const AccountOperations& accounts, const RecordedRequest& request)
{
    if (request.operation == AccountOperations::kRegisterPath)
        return request.field("user");
    return accounts.userForSession(request.field("session")).value_or(std::string());
}

}  // namespace

const std::vector<std::string>& StandinJournal::changingOperations()
{
    static const std::vector<std::string> operations = {
        "userauth/register",
        "userauth/change_info",
        "tel/tel_bind",
        "tel/tel_ok",
        "device/dev_bind",
        "device/dev_unbind",
        "device/del_class",
        "device/change_class",
        "device/change_classname",
        "device/change_city",
        "airconditioner/update_macname",
        "air/auto_set/",
        "air/auto_cancel/",
        // Waiting messages are handed out once: the app keeps those it was given.
        "message_receive/message_not_receive",
        "sleepline/add_sleep",
        "sleepline/update_sleep",
        "sleepline/del_sleep",
        "sleepline/sleep_exec_by_mac",
        "sleepline/sleep_unexec_by_mac",
        "weektiming/set_weektiming",
        "weektiming/change_weektiming_status",
        "weektiming/del_weektiming",
        "familyauth/add_familyuser",
        "familyauth/assign_equipment",
        "familyauth/unassign_equipment",
        "familyauth/start_main_fun",
        "familyauth/stop_main_fun",
        "suggestion/send_suggestion",
    };
    return operations;
}

StandinJournal::StandinJournal(CloudStandin& standin, AccountOperations& accounts, std::string path)
    : m_standin(standin)
    , m_accounts(accounts)
    , m_path(std::move(path))
{
}

int StandinJournal::replay()
{
    std::ifstream in(m_path);
    std::map<std::string, std::string> sessions;  // account -> the replay's session of it
    int replayed = 0;
    std::string line;
    while (std::getline(in, line)) {
        const auto firstTab = line.find('\t');
        const auto secondTab = firstTab == std::string::npos ? firstTab : line.find('\t', firstTab + 1);
        if (secondTab == std::string::npos)
            continue;
        const std::string operation = line.substr(0, firstTab);
        const std::string account = line.substr(firstTab + 1, secondTab - firstTab - 1);
        const auto body = unescaped(line.substr(secondTab + 1));
        if (!body)
            continue;
        RecordedRequest request = CloudStandin::requestFor(operation, *body);
        if (!request.parsed)
            continue;
        // The session the request carried ended with its run: it acts under a new one of the
        // same account.
        if (!account.empty() && operation != AccountOperations::kRegisterPath) {
            auto session = sessions.find(account);
            if (session == sessions.end()) {
                const auto opened = m_accounts.openSession(account);
                if (!opened)
                    continue;
                session = sessions.emplace(account, *opened).first;
            }
            for (auto& field : request.fields)
                if (field.name == "session")
                    field.text = session->second;
        }
        if (m_standin.replay(request))
            ++replayed;
    }
    return replayed;
}

void StandinJournal::keep()
{
    {
        std::lock_guard lock(m_mutex);
        m_out.open(m_path, std::ios::app);
    }
    for (const std::string& operation : changingOperations()) {
        CloudStandin::OperationHandler handler = m_standin.operation(operation);
        if (!handler)
            continue;
        m_standin.addOperation(operation, [this, handler](const RecordedRequest& request) {
            // The account is read before the request runs: a request may end its own session.
            const std::string account = accountOf(m_accounts, request);
            StandinReply reply = handler(request);
            if (reply.accepted())
                append(request.operation, account, request.body);
            return reply;
        });
    }
}

void StandinJournal::append(const std::string& operation, const std::string& account, const std::string& body)
{
    if (account.find_first_of("\t\n\r") != std::string::npos)
        return;
    std::lock_guard lock(m_mutex);
    m_out << operation << '\t' << account << '\t' << escaped(body) << '\n';
    m_out.flush();
}

}  // namespace cloudstandin
