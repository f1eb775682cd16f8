#pragma once

#include <fstream>
#include <mutex>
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
class StandinJournal {
public:
    // The operations whose accepted requests are kept.
    static const std::vector<std::string>& changingOperations();

    StandinJournal(CloudStandin& standin, AccountOperations& accounts, std::string path);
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

    CloudStandin& m_standin;
    AccountOperations& m_accounts;
    std::string m_path;
    std::mutex m_mutex;
    std::ofstream m_out;
};

}  // namespace cloudstandin
