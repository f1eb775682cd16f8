#include "Log.h"

#include "LogRedactor.h"
#include "LogWriter.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// A capture with the count of threads inside it, so that replacing it can wait for them: a
// capture usually refers to its owner, which goes away once the capture is replaced.
struct Capture {
    explicit Capture(std::function<void(Log::Level, const std::string&)> f) : function(std::move(f)) {}
    std::function<void(Log::Level, const std::string&)> function;
    std::mutex mutex;
    std::condition_variable idle;
    int calls = 0;
};

struct LogState {
    LogRedactor redactor;
    std::atomic<Log::Level> level{Log::Level::Info};
    // Read on every line without the lock; the capture itself only under it.
    std::atomic<bool> capturing{false};
    std::mutex captureMutex;
    std::shared_ptr<Capture> capture;
};

// The capture the calling thread is inside, if any: replacing it from within must not wait
// for itself.
thread_local const Capture* insideCapture = nullptr;

// The open holds of the calling thread and the lines they keep.
thread_local int holdDepth = 0;
thread_local std::vector<LogWriter::Line> heldLines;

// Never destroyed: threads may log while the process exits.
LogState& state()
{
    static LogState* instance = new LogState();
    return *instance;
}

// The writer's level number: the position in Log::Level.
int levelNumber(Log::Level level)
{
    return static_cast<int>(level);
}

// The system's id of the calling thread, read once per thread.
long threadId()
{
    thread_local const long id = static_cast<long>(::gettid());
    return id;
}

std::string format(const char* fmt, va_list args)
{
    if (!fmt)
        return {};
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int needed = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (needed < 0)
        return fmt;
    if (static_cast<std::size_t>(needed) < sizeof small)
        return std::string(small, static_cast<std::size_t>(needed));
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(static_cast<std::size_t>(needed));
    return text;
}

void emit(Log::Level level, const char* fmt, va_list args)
{
    if (!Log::isEnabled(level))
        return;
    LogState& s = state();
    const auto time = std::chrono::system_clock::now();
    std::string line = s.redactor.clean(format(fmt, args));
    std::shared_ptr<Capture> capture;
    if (s.capturing.load(std::memory_order_acquire)) {
        std::lock_guard lock(s.captureMutex);
        capture = s.capture;
        if (capture) {
            // Counted while the capture is still the current one, so a replacement sees it.
            std::lock_guard count(capture->mutex);
            ++capture->calls;
        }
    }
    if (capture) {
        // Called outside the lock so that a capture may log or change the capture itself.
        const Capture* outer = std::exchange(insideCapture, capture.get());
        capture->function(level, line);
        insideCapture = outer;
        std::lock_guard count(capture->mutex);
        if (--capture->calls == 0)
            capture->idle.notify_all();
    }
    if (holdDepth > 0) {
        heldLines.push_back({time, levelNumber(level), threadId(), std::move(line)});
        return;
    }
    LogWriter::shared().write({time, levelNumber(level), threadId(), std::move(line)});
}

}  // namespace

void Log::debug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emit(Level::Debug, format, args);
    va_end(args);
}

void Log::info(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emit(Level::Info, format, args);
    va_end(args);
}

void Log::warn(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emit(Level::Warn, format, args);
    va_end(args);
}

void Log::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emit(Level::Error, format, args);
    va_end(args);
}

void Log::addSecret(const std::string& secret)
{
    state().redactor.addSecret(secret);
}

void Log::setLevel(Level level)
{
    state().level.store(level);
}

bool Log::isEnabled(Level level)
{
    return level != Level::Off && level >= state().level.load(std::memory_order_relaxed);
}

void Log::flush()
{
    LogWriter::shared().flush();
}

void Log::setCapture(std::function<void(Level, const std::string&)> capture)
{
    LogState& s = state();
    std::shared_ptr<Capture> previous;
    {
        std::lock_guard lock(s.captureMutex);
        previous = std::exchange(s.capture, capture ? std::make_shared<Capture>(std::move(capture)) : nullptr);
        s.capturing.store(s.capture != nullptr, std::memory_order_release);
    }
    // Lines other threads are handing to the previous capture end before its owner may go.
    if (previous) {
        std::unique_lock count(previous->mutex);
        const int own = insideCapture == previous.get() ? 1 : 0;
        previous->idle.wait(count, [&] { return previous->calls <= own; });
    }
}

Log::HoldLines::HoldLines()
{
    ++holdDepth;
}

Log::HoldLines::~HoldLines()
{
    if (--holdDepth > 0)
        return;
    std::vector<LogWriter::Line> lines = std::move(heldLines);
    heldLines.clear();
    for (LogWriter::Line& line : lines)
        LogWriter::shared().write(std::move(line));
}
