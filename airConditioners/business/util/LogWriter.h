#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The one thread that writes log lines to stderr. A logging thread only hands its finished
// line over (a move under a short lock), so threads that log at the same time never wait for
// each other's writes; the writer stamps nothing, the line keeps the time and thread it was
// logged on. Before the writer starts, after exit() and in a child process after fork() the
// lines are written at once on the logging thread.
class LogWriter {
public:
    struct Line {
        std::chrono::system_clock::time_point time;
        int level = 0;            // 0 debug, 1 info, 2 warning, 3 error
        long threadId = 0;        // the logging thread's system id
        std::string text;
    };

    // The process's writer; never destroyed, so lines logged during exit still have a home.
    static LogWriter& shared();

    void write(Line line);
    // Returns once every line handed over before the call is written.
    void flush();
    static const char* levelName(int level);

    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

private:
    LogWriter();
    void run();
    void writeNow(const std::vector<Line>& lines);
    void stopAtExit();
    static void prepareFork();
    static void afterForkInParent();
    static void afterForkInChild();

    std::mutex m_mutex;
    std::condition_variable m_wake;     // the writer waits for lines
    std::condition_variable m_written;  // flush() waits for the writer
    std::vector<Line> m_pending;
    std::uint64_t m_handedOver = 0;     // lines handed to the writer thread
    std::uint64_t m_done = 0;           // of those, lines written
    bool m_writerWaiting = false;
    bool m_threaded = false;            // a writer thread of this process takes the lines
    bool m_stopping = false;
    std::thread* m_thread = nullptr;    // left alone in a forked child, where it does not run
    std::mutex m_outputMutex;           // one direct write at a time
};
