#include "Log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

// Shorter secrets ("1", "0", "ab") would blank out ordinary words and numbers.
constexpr std::size_t kMinimumSecretLength = 4;
constexpr const char* kMask = "***";
constexpr const char* kLinePattern = "%Y-%m-%d %H:%M:%S.%e [%l] [%t] %v";

struct LogState {
    std::shared_mutex secretsMutex;
    std::vector<std::string> secrets;  // longest first
    std::mutex captureMutex;
    std::shared_ptr<std::function<void(Log::Level, const std::string&)>> capture;
    std::atomic<Log::Level> level{Log::Level::Info};
    std::shared_ptr<spdlog::logger> logger;

    LogState()
    {
        auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        logger = std::make_shared<spdlog::logger>("norvo-air", sink);
        logger->set_pattern(kLinePattern);
        logger->set_level(spdlog::level::trace);  // filtering happens before formatting
    }
};

LogState& state()
{
    static LogState instance;
    return instance;
}

spdlog::level::level_enum toSpdlog(Log::Level level)
{
    switch (level) {
    case Log::Level::Debug: return spdlog::level::debug;
    case Log::Level::Info: return spdlog::level::info;
    case Log::Level::Warn: return spdlog::level::warn;
    case Log::Level::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

std::string format(const char* fmt, va_list args)
{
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

// One pass over the line, trying the longest secret first at each position, so that a
// replacement never exposes or creates a match for another secret.
std::string mask(const std::string& line, const std::vector<std::string>& secrets)
{
    if (secrets.empty())
        return line;
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        bool matched = false;
        for (const auto& secret : secrets) {
            if (line.compare(i, secret.size(), secret) == 0) {
                out += kMask;
                i += secret.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            out += line[i++];
    }
    return out;
}

void emit(Log::Level level, const char* fmt, va_list args)
{
    LogState& s = state();
    if (level < s.level.load(std::memory_order_relaxed))
        return;
    std::string line = format(fmt, args);
    {
        std::shared_lock lock(s.secretsMutex);
        line = mask(line, s.secrets);
    }
    s.logger->log(toSpdlog(level), spdlog::string_view_t(line));
    std::shared_ptr<std::function<void(Log::Level, const std::string&)>> capture;
    {
        std::lock_guard lock(s.captureMutex);
        capture = s.capture;
    }
    // Called outside the lock so that a capture may log or change the capture itself.
    if (capture)
        (*capture)(level, line);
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
    if (secret.size() < kMinimumSecretLength)
        return;
    LogState& s = state();
    std::unique_lock lock(s.secretsMutex);
    if (std::find(s.secrets.begin(), s.secrets.end(), secret) != s.secrets.end())
        return;
    s.secrets.push_back(secret);
    std::stable_sort(s.secrets.begin(), s.secrets.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void Log::setLevel(Level level)
{
    state().level.store(level);
}

void Log::setCapture(std::function<void(Level, const std::string&)> capture)
{
    LogState& s = state();
    std::lock_guard lock(s.captureMutex);
    if (capture)
        s.capture = std::make_shared<std::function<void(Level, const std::string&)>>(std::move(capture));
    else
        s.capture.reset();
}
