#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// The log of pushed texts, "MessageLog.txt" in Documents: a UTF-8 file that only grows. Appends
// are queued and return at once; one owned writer thread makes them one at a time, in the
// order of the calls, so entries never interleave.
class MessageLog {
public:
    static constexpr const char* kFileName = "MessageLog.txt";

    static MessageLog& shared();

    // Queues the text to be appended exactly as given.
    void append(std::string text);
    // Waits until every append queued before the call has been made (tests, shutdown).
    void waitUntilWritten();

    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

private:
    void run(std::stop_token stop);
    static void write(const std::string& text);

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_written;
    std::deque<std::string> m_queue;
    bool m_writing = false;
    std::jthread m_thread;  // started on the first append
};
