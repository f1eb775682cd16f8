#pragma once

#include <string>

// The grammar of the short texts the relay server pushes, tried in this order: "offline" or
// "online" followed by a unit MAC, "Timer:" followed by any text, "Around_Temp:" with the
// temperature, "|Mac:" and a MAC, and otherwise a message reference (an id, optionally
// followed by "," and a MAC). Prefixes are compared exactly.
class PushText {
public:
    enum class Kind {
        Dropped,           // empty, or an online state whose MAC has the wrong length
        Offline,           // mac
        Online,            // mac
        Timer,             // the week timers changed
        AroundTemp,        // temperature and mac, when the text splits into exactly those two
        MessageReference,  // messageId, and mac when the text names a unit
    };

    static constexpr const char* kOfflinePrefix = "offline";
    static constexpr const char* kOnlinePrefix = "online";
    static constexpr const char* kTimerPrefix = "Timer:";
    static constexpr const char* kAroundTempPrefix = "Around_Temp:";
    static constexpr const char* kMacSeparator = "|Mac:";
    static constexpr const char* kReferenceSeparator = ",";
    static constexpr std::size_t kMinMacLength = 12;
    static constexpr std::size_t kMaxMacLength = 16;

    static PushText parse(const std::string& text);
    // The text read as a message reference whatever it holds: the id before the first ",",
    // the MAC after it (up to a further ",").
    static PushText messageReference(const std::string& text);

    // Longer than "Timer:" and beginning with it.
    static bool isTimerText(const std::string& text);
    // Longer than "Around_Temp:" and beginning with it (whatever follows).
    static bool isAroundTempText(const std::string& text);

    Kind kind() const { return m_kind; }
    const std::string& mac() const { return m_mac; }
    bool hasMac() const { return m_hasMac; }
    const std::string& temperature() const { return m_temperature; }
    const std::string& messageId() const { return m_messageId; }

private:
    Kind m_kind = Kind::Dropped;
    std::string m_mac;
    bool m_hasMac = false;
    std::string m_temperature;
    std::string m_messageId;
};
