#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// Makes a log line safe to write, in one pass over it whatever the number of secrets:
// registered secrets become "***" and control characters (line breaks, terminal escapes)
// become visible escapes, so text that came from a peer can neither show a secret nor start a
// forged line. Secrets are looked up by their first four bytes, so a position that starts no
// secret costs one hash and one bit test.
class LogRedactor {
public:
    // Shorter secrets ("1", "0", "ab") would blank out ordinary words and numbers.
    static constexpr std::size_t kMinimumSecretLength = 4;
    static constexpr std::string_view kMask = "***";

    LogRedactor();
    ~LogRedactor();
    LogRedactor(const LogRedactor&) = delete;
    LogRedactor& operator=(const LogRedactor&) = delete;

    // Any thread. Secrets shorter than kMinimumSecretLength are ignored.
    void addSecret(const std::string& secret);
    // Any thread; lines being cleaned at the same time see the secrets before or after.
    std::string clean(std::string_view line) const;

    // The escape of one line without masking (also what clean() writes for control bytes).
    static void appendEscaped(std::string& out, std::string_view text);

private:
    struct Index;
    std::shared_ptr<const Index> snapshot() const;

    mutable std::mutex m_mutex;  // guards m_index; held only to swap or copy the pointer
    std::shared_ptr<const Index> m_index;
    // Bumped on every change, so a thread re-reads m_index only after one.
    std::atomic<std::uint64_t> m_version{0};
    const std::uint64_t m_serial;  // tells redactors apart in the per-thread cache
};
