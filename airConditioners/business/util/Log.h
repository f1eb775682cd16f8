#pragma once

#include <functional>
#include <string>

// Formatted log lines to stderr. Secrets (passwords, session ids, push tokens, Wi-Fi
// passwords) are registered with addSecret() when they enter the app and are masked in
// every line, as a second guard behind the rule that bodies and secrets are never logged.
class Log {
public:
    enum class Level { Debug, Info, Warn, Error };

    static void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Secrets shorter than 4 characters are ignored, so that "1" or "0" cannot blank out lines.
    static void addSecret(const std::string& secret);
    // Lines below the level (default Info) are dropped before formatting.
    static void setLevel(Level level);
    // Sends every line that passes the level (after masking, without the time and level
    // prefix) to the capture as well; nullptr stops capturing.
    static void setCapture(std::function<void(Level, const std::string&)> capture);
};
