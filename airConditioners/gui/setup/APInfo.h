#pragma once

#include <array>
#include <optional>
#include <string>

// One Wi-Fi network a new unit's module sees. The module names it in 32 raw bytes; the name
// text exists only when those bytes are valid UTF-8, and the raw bytes go back to the module
// unchanged whatever they are, so a network with an odd name can still be joined.
class APInfo {
public:
    static constexpr std::size_t kSsidBytes = 32;
    using RawSsid = std::array<char, kSsidBytes>;

    APInfo() = default;
    // The entry's 32 SSID bytes (read up to the first zero) and its signal power.
    APInfo(const char* ssidField, int power);

    // The name as text; absent when the bytes are not valid UTF-8.
    const std::optional<std::string>& sid() const { return m_sid; }
    // The name shown to the user: the text, or the bytes with replacement characters.
    std::string displayName() const;
    // The bytes as the module sent them, zero-padded.
    const RawSsid& rawSsid() const { return m_raw; }
    std::size_t rawLength() const { return m_rawLength; }
    int power() const { return m_power; }

private:
    std::optional<std::string> m_sid;
    RawSsid m_raw{};
    std::size_t m_rawLength = 0;
    int m_power = 0;
};
