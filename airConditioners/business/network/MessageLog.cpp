/*
 * Appends texts to a log file of bounded size from a thread of its own, so a caller only takes a
 * lock and queues. The thread starts with the first text, takes over the whole queue at once and
 * writes it with the lock released, so appending goes on during slow disk work. The mutex guards
 * the queue, its byte count, the count of dropped texts and the writing flag. When the file would
 * grow too large, it is moved to a second name and a new one begun.
 */
#include "MessageLog.h"

#include "util/AppPaths.h"
#include "util/Log.h"
#include "util/StorageFull.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Cuts an over-long entry at a character boundary and ends it with a line feed.
void cut(std::string& text)
{
    if (text.size() <= MessageLog::kMaxEntryBytes)
        return;
    // In UTF-8 the bytes after a character's first have 10 as their top bits. Stepping back until
    // the first byte to be cut starts a character drops a split character whole; starting one
    // below the limit leaves room for the line feed.
    std::size_t end = MessageLog::kMaxEntryBytes - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    text += '\n';
}

// What a waiting entry holds in memory: short texts cost mostly their string.
std::size_t costOf(const std::string& text)
{
    return text.size() + sizeof(std::string);
}

int openLog(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Saved first, since logging may change errno.
        const int error = errno;
        Log::warn("MessageLog: cannot open %s (errno %d)", MessageLog::kFileName, error);
        StorageFull::noticeWriteError(error);  // a full folder has no room for a new file either
    }
    return fd;
}

std::size_t sizeOf(int fd)
{
    struct stat info{};
    return ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

bool appendAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        // A write may take only part of the text, so the loop goes on from the first byte not yet
        // written.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;  // a write of nothing: no room left
            Log::warn("MessageLog: cannot append to %s (errno %d)", MessageLog::kFileName, error);
            StorageFull::noticeWriteError(error);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

MessageLog& MessageLog::shared()
{
    static MessageLog log;
    return log;
}

MessageLog::MessageLog() = default;

MessageLog::~MessageLog()
{
    // Waits for the queue to drain, then stops and joins the thread while the members it uses
    // still exist.
    waitUntilWritten();
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_wake.notify_all();
        m_thread.join();
    }
}

void MessageLog::append(std::string text)
{
    cut(text);
    std::lock_guard lock(m_mutex);
    if (m_pendingBytes + costOf(text) > kMaxPendingBytes) {
        ++m_dropped;
        return;
    }
    // The note goes in ahead of the next text that fits, so it marks the gap where it happened.
    // Its own size is added without a check against the limit.
    if (m_dropped > 0) {
        std::string note = "(" + std::to_string(m_dropped) + " pushed texts not logged)\n";
        m_pendingBytes += costOf(note);
        m_queue.push_back(std::move(note));
        m_dropped = 0;
    }
    m_pendingBytes += costOf(text);
    m_queue.push_back(std::move(text));
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
    m_wake.notify_one();
}

void MessageLog::waitUntilWritten()
{
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough: a batch already taken from it may still be on its way to the
    // file.
    m_written.wait(lock, [this] { return m_queue.empty() && !m_writing; });
}

void MessageLog::run(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    while (true) {
        // A stop request ends the wait too, but texts still queued are written before the thread
        // returns.
        m_wake.wait(lock, stop, [this] { return !m_queue.empty(); });
        if (m_queue.empty())
            return;  // asked to stop with nothing left to write
        // Whatever waits is written with one opening of the file.
        std::vector<std::string> entries(std::make_move_iterator(m_queue.begin()),
                                         std::make_move_iterator(m_queue.end()));
        m_queue.clear();
        m_pendingBytes = 0;
        m_writing = true;
        lock.unlock();
        write(entries);
        lock.lock();
        m_writing = false;
        m_written.notify_all();
    }
}

void MessageLog::write(const std::vector<std::string>& entries)
{
    const std::string path = AppPaths::documentPath(kFileName);
    int fd = openLog(path);
    if (fd < 0)
        return;
    std::size_t size = sizeOf(fd);
    for (const std::string& text : entries) {
        // An empty file takes its first entry whatever the size, as moving it aside would gain
        // nothing.
        if (size > 0 && size + text.size() > kMaxFileBytes) {
            ::close(fd);
            if (std::rename(path.c_str(), AppPaths::documentPath(kOldFileName).c_str()) != 0)
                Log::warn("MessageLog: cannot move %s aside (errno %d)", kFileName, errno);
            fd = openLog(path);
            if (fd < 0)
                return;
            // When the move failed the file is emptied instead: the bound holds either way.
            if (sizeOf(fd) > 0 && ::ftruncate(fd, 0) != 0) {
                ::close(fd);
                return;
            }
            size = 0;
        }
        // A failed write gives up the rest of this batch; the next batch opens the file anew.
        if (!appendAll(fd, text))
            break;
        size += text.size();
    }
    ::close(fd);
}
