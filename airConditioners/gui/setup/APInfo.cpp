/*
 * Tests network-name bytes for valid UTF-8 and turns them into something to show. The constructor
 * keeps the bytes first and sets the text only when a walk over the whole name succeeds.
 * displayName returns that text or repeats the walk, replacing what the walk refuses.
 */
#include "APInfo.h"

#include <cstring>

namespace {

// Length of a valid UTF-8 sequence starting at text[i], or 0 when it is not valid
// (overlong forms, surrogates and code points above U+10FFFF are refused).
std::size_t sequenceLength(const unsigned char* text, std::size_t i, std::size_t size)
{
    const unsigned char c = text[i];
    if (c < 0x80)
        return 1;
    std::size_t length;
    unsigned min;
    unsigned codePoint;
    if ((c & 0xE0) == 0xC0) {
        length = 2, min = 0x80, codePoint = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, min = 0x800, codePoint = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, codePoint = c & 0x07;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the name
    // is refused without reading past it.
    if (i + length > size)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((text[i + k] & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (text[i + k] & 0x3F);
    }
    // The bytes C0 80 decode to 0, below the two-byte minimum of 0x80, and are refused.
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

APInfo::APInfo(const char* ssidField, int power) : m_power(power)
{
    // A name that fills the field has no closing zero, hence the bounded length.
    m_rawLength = ::strnlen(ssidField, kSsidBytes);
    std::memcpy(m_raw.data(), ssidField, m_rawLength);
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_raw.data());
    for (std::size_t i = 0; i < m_rawLength;) {
        const std::size_t n = sequenceLength(bytes, i, m_rawLength);
        if (n == 0)
            return;
        i += n;
    }
    m_sid = std::string(m_raw.data(), m_rawLength);
}

std::string APInfo::displayName() const
{
    if (m_sid)
        return *m_sid;
    static constexpr const char* kReplacement = "\xEF\xBF\xBD";
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_raw.data());
    std::string shown;
    for (std::size_t i = 0; i < m_rawLength;) {
        const std::size_t n = sequenceLength(bytes, i, m_rawLength);
        if (n == 0) {
            shown += kReplacement;
            // Only one byte is skipped, so a valid character right after a broken one still shows.
            ++i;
        } else {
            shown.append(m_raw.data() + i, n);
            i += n;
        }
    }
    return shown;
}
