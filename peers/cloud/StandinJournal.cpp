/*
 * Keeps accepted state-changing requests in a text file, one per line as operation, account and
 * escaped body, and runs them again at a later start. replay() reads the file and feeds each
 * request back under a fresh session; keep() then opens it for appending and wraps the handlers of
 * the listed operations so that accepted requests are added. Both pass bodies through keptBody,
 * which replaces or removes password fields. replay() belongs before keep(), since it may put a
 * new file in place of the one keep() would have open.
 */
#include "StandinJournal.h"

#include "AccountOperations.h"
#include "CloudStandin.h"
#include "PasswordDigest.h"
#include "ProfileOperations.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace cloudstandin {

namespace {

constexpr mode_t kOwnerOnly = 0600;

// The password fields of the kept operations, and what the journal keeps of each.
enum class Keeping { Digest, Leave };
// Names one child element of an operation's request and its treatment. An operation may have
// several rows, and keptBody applies each that matches.
struct PasswordField {
    const char* operation;
    const char* field;
    Keeping keeping;
};
constexpr PasswordField kPasswordFields[] = {
    {AccountOperations::kRegisterPath, "pass", Keeping::Digest},
    {ProfileOperations::kChangeInfoPath, "new_pass", Keeping::Digest},
    // Checked when the change was accepted; nothing needs it again.
    {ProfileOperations::kChangeInfoPath, "old_pass", Keeping::Leave},
};

// Makes a body fit the line format: tabs separate fields and line breaks end entries, so neither
// may appear raw. The backslash is escaped too, or a body holding a backslash followed by "t"
// would come back as a tab.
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

// Reverses escaped(). A lone backslash at the end or an unknown escape gives nothing, which marks
// the line as unreadable.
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

std::string lineOf(const std::string& operation, const std::string& account, const std::string& body)
{
    // Only the body is escaped; the operation and the account must be free of tabs and line
    // breaks, which append() checks for the account.
    return operation + '\t' + account + '\t' + escaped(body) + '\n';
}

// The account a request acts for: the one its session belongs to, or the one it registers.
std::string accountOf(const AccountOperations& accounts, const RecordedRequest& request)
{
    // A registration creates the account, so the name comes from the request and not from a
    // session. For other operations an unknown session gives an empty account.
    if (request.operation == AccountOperations::kRegisterPath)
        return request.field("user");
    return accounts.userForSession(request.field("session")).value_or(std::string());
}

bool writeAll(int fd, const std::string& text)
{
    // write() may store only part of the text, so the loop continues after the bytes already
    // written.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

// The operations that keep() wraps. One that is not listed still works but leaves no line in the
// journal, so its changes are not replayed.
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

// Returns the body as it may be written to disk: unchanged for operations without password fields,
// otherwise with those fields digested or removed. It gives nothing if the XML does not parse or
// no digest can be made, and callers then drop the request. Values that are already digests are
// left alone, so applying it again on replay does not digest twice.
std::optional<std::string> StandinJournal::keptBody(const std::string& operation, const std::string& body)
{
    bool holdsPasswords = false;
    for (const PasswordField& field : kPasswordFields)
        holdsPasswords = holdsPasswords || operation == field.operation;
    if (!holdsPasswords)
        return body;
    pugi::xml_document document;
    if (!document.load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_declaration,
                              pugi::encoding_utf8))
        return std::nullopt;
    pugi::xml_node root = document.document_element();
    for (const PasswordField& field : kPasswordFields) {
        if (operation != field.operation)
            continue;
        // Every element of the name: the service reads the first, and no second one slips by.
        std::vector<pugi::xml_node> found;
        // Collected before anything is changed, because removing an element would break the walk
        // to its next sibling.
        for (pugi::xml_node child = root.child(field.field); child; child = child.next_sibling(field.field))
            found.push_back(child);
        for (pugi::xml_node child : found) {
            if (field.keeping == Keeping::Leave) {
                root.remove_child(child);
                continue;
            }
            const std::string text = child.text().get();  // what the service read
            if (PasswordDigest::isDigest(text))
                continue;  // kept already: a line the journal wrote
            const std::string digest = PasswordDigest::of(text);
            if (digest.empty())
                return std::nullopt;
            // Clears all content first: the text may be split over several nodes, and setting it
            // would replace only one, leaving the rest of the password behind.
            while (child.first_child())
                child.remove_child(child.first_child());
            child.text().set(digest.c_str());
        }
    }
    std::ostringstream out;
    // The request's own declaration stays; none is added to a body without one.
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

StandinJournal::StandinJournal(CloudStandin& standin, AccountOperations& accounts, std::string path)
    : m_standin(standin)
    , m_accounts(accounts)
    , m_path(std::move(path))
{
}

StandinJournal::~StandinJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int StandinJournal::replay()
{
    std::ifstream in(m_path);
    std::map<std::string, std::string> sessions;  // account -> the replay's session of it
    std::vector<std::string> keptLines;
    bool heldPasswords = false;
    int replayed = 0;
    std::string line;
    while (std::getline(in, line)) {
        // Only the first two tabs separate fields. In a line starting "userauth/register", tab,
        // "ann", tab, they are at 17 and 21, so the account is the 3 characters from 18.
        const auto firstTab = line.find('\t');
        const auto secondTab = firstTab == std::string::npos ? firstTab : line.find('\t', firstTab + 1);
        const auto body = secondTab == std::string::npos ? std::nullopt : unescaped(line.substr(secondTab + 1));
        if (!body) {
            // An unreadable line is not replayed but is carried over as it stands, so a rewrite
            // does not lose it.
            keptLines.push_back(line + '\n');
            continue;
        }
        const std::string operation = line.substr(0, firstTab);
        const std::string account = line.substr(firstTab + 1, secondTab - firstTab - 1);
        // A line of an earlier version may still hold a password as sent.
        const auto kept = keptBody(operation, *body);
        if (!kept) {
            heldPasswords = true;  // dropped: it cannot be kept without its password
            continue;
        }
        // Bodies without password fields come back identical, so a difference arises only in the
        // operations that have them and calls for a rewrite.
        heldPasswords = heldPasswords || *kept != *body;
        // Stored before the request is tried, so a line that fails to replay stays in the journal.
        keptLines.push_back(lineOf(operation, account, *kept));
        RecordedRequest request = CloudStandin::requestFor(operation, *kept);
        if (!request.parsed)
            continue;
        request.replayed = true;
        // The session the request carried ended with its run: it acts under a new one of the
        // same account.
        if (!account.empty() && operation != AccountOperations::kRegisterPath) {
            // One session per account is opened on first use and shared by its later lines. If
            // none can be opened, just this request is skipped and the next line of the account
            // tries again.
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
    if (heldPasswords && !rewrite(keptLines))
        std::fprintf(stderr, "air-cloud-standin: cannot rewrite %s without its passwords\n", m_path.c_str());
    return replayed;
}

// Writes the lines to a second file and renames it over the journal, so the path holds either the
// old content or the complete new one. On failure the new file is removed and the journal stays as
// it was.
bool StandinJournal::rewrite(const std::vector<std::string>& lines) const
{
    // Placed beside the journal because rename() cannot move a file across file systems.
    const std::string fresh = m_path + ".new";
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kOwnerOnly);
    if (fd < 0)
        return false;
    // The mode given to open() applies only to a file it creates, so a leftover file needs its
    // permissions set here.
    bool written = ::fchmod(fd, kOwnerOnly) == 0;
    for (const std::string& line : lines)
        written = written && writeAll(fd, line);
    // Flushed before the rename, so that a crash cannot leave the journal's name on content that
    // never reached the disk.
    written = ::fsync(fd) == 0 && written;
    ::close(fd);
    if (!written || std::rename(fresh.c_str(), m_path.c_str()) != 0) {
        std::remove(fresh.c_str());
        return false;
    }
    return true;
}

// Starts recording. The wrapped handlers hold a pointer to this object, so it must live as long as
// they can be called. If the file cannot be opened they still answer requests, but nothing is
// kept.
void StandinJournal::keep()
{
    {
        std::lock_guard lock(m_mutex);
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kOwnerOnly);
        // A journal of an earlier version may have been readable by others.
        if (m_fd >= 0)
            ::fchmod(m_fd, kOwnerOnly);
        else
            std::fprintf(stderr, "air-cloud-standin: cannot open the journal %s\n", m_path.c_str());
    }
    for (const std::string& operation : changingOperations()) {
        CloudStandin::OperationHandler handler = m_standin.operation(operation);
        if (!handler)
            continue;
        m_standin.addOperation(operation, [this, handler](const RecordedRequest& request) {
            // The account is read before the request runs: a request may end its own session.
            const std::string account = accountOf(m_accounts, request);
            StandinReply reply = handler(request);
            // Refused requests changed nothing worth repeating, so only accepted ones are written,
            // after the handler has run.
            if (reply.accepted())
                append(request.operation, account, request.body);
            return reply;
        });
    }
}

void StandinJournal::append(const std::string& operation, const std::string& account, const std::string& body)
{
    // Such a name would break the line into wrong fields on replay, so the request is left out.
    if (account.find_first_of("\t\n\r") != std::string::npos)
        return;
    const auto kept = keptBody(operation, body);
    if (!kept) {
        std::fprintf(stderr, "air-cloud-standin: a %s request is not kept: its password could not be digested\n",
                     operation.c_str());
        return;
    }
    // Requests may arrive on several connection threads; the lock keeps a line that needs more
    // than one write from being mixed with another.
    std::lock_guard lock(m_mutex);
    if (m_fd >= 0 && !writeAll(m_fd, lineOf(operation, account, *kept)))
        std::fprintf(stderr, "air-cloud-standin: cannot write to the journal %s\n", m_path.c_str());
}

}  // namespace cloudstandin
