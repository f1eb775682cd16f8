#include "MessageLog.h"

#include "util/AppPaths.h"
#include "util/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

MessageLog& MessageLog::shared()
{
    static MessageLog log;
    return log;
}

MessageLog::MessageLog() = default;

MessageLog::~MessageLog()
{
    waitUntilWritten();
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_wake.notify_all();
        m_thread.join();
    }
}

void MessageLog::append(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(text));
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
    m_wake.notify_one();
}

void MessageLog::waitUntilWritten()
{
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [this] { return m_queue.empty() && !m_writing; });
}

void MessageLog::run(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, stop, [this] { return !m_queue.empty(); });
        if (m_queue.empty())
            return;  // asked to stop with nothing left to write
        std::string text = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        lock.unlock();
        write(text);
        lock.lock();
        m_writing = false;
        m_written.notify_all();
    }
}

void MessageLog::write(const std::string& text)
{
    const std::string path = AppPaths::documentPath(kFileName);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::warn("MessageLog: cannot open %s (errno %d)", kFileName, errno);
        return;
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Log::warn("MessageLog: cannot append to %s (errno %d)", kFileName, errno);
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}
