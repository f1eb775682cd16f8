#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The log of pushed texts, "MessageLog.txt" in Documents, UTF-8. Appends are queued and return
// at once; one owned writer thread makes them one at a time, in the order of the calls, so
// entries never interleave.
//
// A relay may push as fast as it likes, so the log is bounded on disk and in memory: an entry
// that would take the file past kMaxFileBytes first moves the file to kOldFileName (replacing
// the older copy there), so the two files together never hold more than twice that; and
// entries that arrive while kMaxPendingBytes already wait for the writer are dropped and
// counted, the count written in their place.
class MessageLog {
public:
    static constexpr const char* kFileName = "MessageLog.txt";
    static constexpr const char* kOldFileName = "MessageLog.txt.1";
    static constexpr std::size_t kMaxFileBytes = 512 * 1024;
    static constexpr std::size_t kMaxPendingBytes = 1024 * 1024;
    // Longer entries are cut to this and end with a line feed.
    static constexpr std::size_t kMaxEntryBytes = 16 * 1024;

    static MessageLog& shared();

    // Queues the text to be appended as given (cut when longer than kMaxEntryBytes).
    void append(std::string text);
    // Waits until every append queued before the call has been made (tests, shutdown).
    void waitUntilWritten();

    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

private:
    void run(std::stop_token stop);
    static void write(const std::vector<std::string>& entries);

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_written;
    std::deque<std::string> m_queue;
    std::size_t m_pendingBytes = 0;
    std::size_t m_dropped = 0;  // entries not queued since the last note of them
    bool m_writing = false;
    std::jthread m_thread;  // started on the first append
};
