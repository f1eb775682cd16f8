#include "LogWriter.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace {

// "2024-05-01 12:00:00.123 [info] [<thread>] text": the time and the thread it was logged on.
void appendLine(std::string& out, const LogWriter::Line& line)
{
    using namespace std::chrono;
    const auto sinceEpoch = line.time.time_since_epoch();
    const std::time_t seconds = duration_cast<std::chrono::seconds>(sinceEpoch).count();
    const int millis = static_cast<int>(duration_cast<milliseconds>(sinceEpoch).count() % 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char prefix[96];
    const std::size_t dateLength = std::strftime(prefix, sizeof prefix, "%Y-%m-%d %H:%M:%S", &local);
    const int length = std::snprintf(prefix + dateLength, sizeof prefix - dateLength, ".%03d [%s] [%lu] ", millis,
                                     LogWriter::levelName(line.level), static_cast<unsigned long>(line.threadId));
    out.append(prefix, dateLength + static_cast<std::size_t>(std::max(length, 0)));
    out += line.text;
    out += '\n';
}

void writeAll(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // nowhere to log to: lines are dropped rather than blocking the app
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

LogWriter& LogWriter::shared()
{
    static LogWriter* writer = new LogWriter();
    return *writer;
}

LogWriter::LogWriter()
{
    m_threaded = true;
    m_thread = new std::thread([this] { run(); });
    std::atexit([] { shared().stopAtExit(); });
    ::pthread_atfork(&LogWriter::prepareFork, &LogWriter::afterForkInParent, &LogWriter::afterForkInChild);
}

void LogWriter::write(Line line)
{
    std::unique_lock lock(m_mutex);
    if (!m_threaded) {
        lock.unlock();
        writeNow({std::move(line)});
        return;
    }
    m_pending.push_back(std::move(line));
    ++m_handedOver;
    // A burst of lines wakes the writer once.
    const bool wake = m_writerWaiting;
    m_writerWaiting = false;
    lock.unlock();
    if (wake)
        m_wake.notify_one();
}

void LogWriter::flush()
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_handedOver;
    m_written.wait(lock, [&] { return m_done >= target || !m_threaded; });
}

void LogWriter::run()
{
    std::vector<Line> batch;
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (m_pending.empty() && !m_stopping) {
            m_writerWaiting = true;
            m_wake.wait(lock);
        }
        m_writerWaiting = false;
        if (m_pending.empty()) {
            // Stopping with nothing left: later lines are written where they are logged.
            m_threaded = false;
            m_written.notify_all();
            return;
        }
        batch.clear();
        batch.swap(m_pending);
        lock.unlock();
        writeNow(batch);
        lock.lock();
        m_done += batch.size();
        m_written.notify_all();
    }
}

void LogWriter::writeNow(const std::vector<Line>& lines)
{
    std::string text;
    for (const Line& line : lines)
        appendLine(text, line);
    std::lock_guard lock(m_outputMutex);
    writeAll(text.data(), text.size());
}

const char* LogWriter::levelName(int level)
{
    switch (level) {
    case 0: return "debug";
    case 1: return "info";
    case 2: return "warning";
    case 3: return "error";
    default: return "log";
    }
}

void LogWriter::stopAtExit()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_threaded || !m_thread)
            return;
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread->join();
    delete m_thread;
    m_thread = nullptr;
}

// A fork() while another thread holds a lock would leave it held in the child for ever.
void LogWriter::prepareFork()
{
    shared().m_outputMutex.lock();
    shared().m_mutex.lock();
}

void LogWriter::afterForkInParent()
{
    shared().m_mutex.unlock();
    shared().m_outputMutex.unlock();
}

void LogWriter::afterForkInChild()
{
    LogWriter& writer = shared();
    // The writer thread did not come along: the child writes its own lines, and the lines the
    // parent had not written yet stay the parent's.
    writer.m_threaded = false;
    writer.m_thread = nullptr;
    writer.m_pending.clear();
    writer.m_writerWaiting = false;
    writer.m_done = writer.m_handedOver;
    writer.m_mutex.unlock();
    writer.m_outputMutex.unlock();
}
