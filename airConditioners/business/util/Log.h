#pragma once

#include <functional>
#include <string>

// Formatted log lines to stderr, written by one writer thread so that threads logging at once
// never wait for each other's writes. Every line is cleaned in one pass before it leaves the
// logging thread: secrets (passwords, session ids, push tokens, Wi-Fi passwords), registered
// with addSecret() when they enter the app, become "***" — a second guard behind the rule that
// bodies and secrets are never logged — and control characters are escaped, so text from a
// peer cannot forge a line.
class Log {
public:
    enum class Level { Debug, Info, Warn, Error, Off };

    static void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Secrets shorter than 4 characters are ignored, so that "1" or "0" cannot blank out lines.
    static void addSecret(const std::string& secret);
    // Lines below the level (default Info) are dropped before formatting; Off drops them all.
    static void setLevel(Level level);
    // Whether a line of that level would be written: callers check it before building
    // costly arguments (hex dumps, joined lists).
    static bool isEnabled(Level level);
    // Returns once every line logged before the call is written (before an abort, in tests
    // that read stderr).
    static void flush();
    // Sends every line that passes the level (cleaned, without the time and level prefix) to
    // the capture as well, on the logging thread; nullptr stops capturing. Returns once no
    // other thread is inside the previous capture any more.
    static void setCapture(std::function<void(Level, const std::string&)> capture);

    // While one is open, the lines this thread logs are kept (formatted, with the time they
    // were logged at, and captured at once) and handed to the writer when the outermost one
    // closes: a burst of sends to many units does not wake the log's thread, which would take
    // a processor from the sends, until the burst is over.
    class HoldLines {
    public:
        HoldLines();
        ~HoldLines();
        HoldLines(const HoldLines&) = delete;
        HoldLines& operator=(const HoldLines&) = delete;
    };
};
