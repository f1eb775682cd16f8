/*
 * Classifies a pushed text by testing its prefixes in a fixed order and cutting out the parts
 * behind them. The first matching prefix decides, even when what follows is unusable; a text that
 * matches none is read as a message reference.
 */
#include "PushText.h"

#include <cstring>
#include <vector>

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so no length check is needed first.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Gives at least one piece, and keeps empty ones: "7," split at the comma gives "7" and an empty
// string.
std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(separator, start)) != std::string::npos; start = found + separator.size())
        pieces.push_back(text.substr(start, found - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

bool PushText::isTimerText(const std::string& text)
{
    return text.size() > std::strlen(kTimerPrefix) && startsWith(text, kTimerPrefix);
}

bool PushText::isAroundTempText(const std::string& text)
{
    return text.size() > std::strlen(kAroundTempPrefix) && startsWith(text, kAroundTempPrefix);
}

PushText PushText::parse(const std::string& text)
{
    PushText result;
    if (text.empty())
        return result;

    // "online" needs one character more than its own six, as "offline" does.
    const std::size_t stateLength = std::strlen(kOfflinePrefix);
    // A bare "offline" enters here and is dropped for its empty MAC, while a bare "online" is too
    // short and ends up as a message reference.
    if (text.size() >= stateLength && (startsWith(text, kOfflinePrefix) || startsWith(text, kOnlinePrefix))) {
        const bool offline = startsWith(text, kOfflinePrefix);
        const std::string mac = text.substr(std::strlen(offline ? kOfflinePrefix : kOnlinePrefix));
        if (mac.size() < kMinMacLength || mac.size() > kMaxMacLength)
            return result;
        result.m_kind = offline ? Kind::Offline : Kind::Online;
        result.m_mac = mac;
        result.m_hasMac = true;
        return result;
    }
    if (isTimerText(text)) {
        result.m_kind = Kind::Timer;
        return result;
    }
    if (isAroundTempText(text)) {
        result.m_kind = Kind::AroundTemp;
        const auto pieces = split(text.substr(std::strlen(kAroundTempPrefix)), kMacSeparator);
        // "Around_Temp:23|Mac:" and a MAC gives temperature "23" and that MAC, whose length is not
        // checked here. With any other number of pieces the kind stays AroundTemp but hasMac() is
        // false.
        if (pieces.size() == 2) {
            result.m_temperature = pieces[0];
            result.m_mac = pieces[1];
            result.m_hasMac = true;
        }
        return result;
    }
    return messageReference(text);
}

PushText PushText::messageReference(const std::string& text)
{
    PushText result;
    result.m_kind = Kind::MessageReference;
    if (text.find(kReferenceSeparator) == std::string::npos) {
        result.m_messageId = text;
        return result;
    }
    const auto pieces = split(text, kReferenceSeparator);
    // The separator was found, so there are at least two pieces; "a,b,c" gives id "a" and MAC "b".
    result.m_messageId = pieces[0];
    result.m_mac = pieces[1];
    result.m_hasMac = true;
    return result;
}
