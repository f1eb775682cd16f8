#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cloudstandin {

class AccountOperations;
class CloudStandin;

// Keeps what users change on the stand-in across its restarts: every accepted request to one
// of the changing operations (registrations, bindings, groups, names, curves, timers, family
// rights...) is appended to a journal file, and at the next start the journal is replayed on
// the freshly seeded service in the same order, each request acting for the account whose
// session it carried. Reading operations are not kept. One line a request:
//   OPERATION <tab> ACCOUNT <tab> BODY   (the body with \, tab, CR and LF escaped)
// No password is written: a registration's or a new password is kept as a salted digest
// (PasswordDigest), which is all a later login is checked against, and an old password that
// a change was checked with is left out. The file is the owner's alone (mode 0600); a journal
// of an earlier version that still holds passwords is rewritten so at the next start.
class StandinJournal {
public:
    // The operations whose accepted requests are kept.
    static const std::vector<std::string>& changingOperations();
    // The request body as the journal keeps it: its password fields digested or left out;
    // nothing when a password field cannot be kept safely (no digest could be made).
    static std::optional<std::string> keptBody(const std::string& operation, const std::string& body);

    StandinJournal(CloudStandin& standin, AccountOperations& accounts, std::string path);
    ~StandinJournal();
    StandinJournal(const StandinJournal&) = delete;
    StandinJournal& operator=(const StandinJournal&) = delete;

    // Runs the journal's requests again on the stand-in's operations; the number replayed.
    // Lines that cannot be read are passed over.
    int replay();
    // From now on, keeps the accepted requests to the changing operations registered on the
    // stand-in (wraps their handlers).
    void keep();

private:
    void append(const std::string& operation, const std::string& account, const std::string& body);
    // Writes the lines in place of the journal's (a new owner-only file renamed over it).
    bool rewrite(const std::vector<std::string>& lines) const;

    CloudStandin& m_standin;
    AccountOperations& m_accounts;
    std::string m_path;
    std::mutex m_mutex;
    int m_fd = -1;
};

}  // namespace cloudstandin
