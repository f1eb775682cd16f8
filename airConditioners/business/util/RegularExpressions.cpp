#include "RegularExpressions.h"

#include <algorithm>
#include <array>
#include <glib.h>

namespace {

constexpr std::size_t kAsciiUnitLength = 1;
constexpr std::size_t kWideUnitLength = 2;
constexpr gunichar kLastAscii = 127;
constexpr gunichar kLastBmp = 0xFFFF;

constexpr std::array<gunichar, 45> kForbidden = {
    // ASCII
    U'`', U'~', U'!', U'@', U'#', U'$', U'^', U'&', U'*', U'(', U')', U'%', U'=', U'|',
    U'{', U'}', U'\'', U':', U';', U',', U'[', U']', U'.', U'<', U'>', U'/', U'?',
    // euro, fullwidth ! and yen, ellipsis, fullwidth ( ), em dash, lenticular brackets,
    // left single quote, fullwidth ; :, right and left double quotes, ideographic full stop,
    // fullwidth comma, ideographic comma, fullwidth ?
    0x20AC, 0xFF01, 0xFFE5, 0x2026, 0xFF08, 0xFF09, 0x2014, 0x3010, 0x3011,
    0x2018, 0xFF1B, 0xFF1A, 0x201D, 0x201C, 0x3002, 0xFF0C, 0x3001, 0xFF1F,
};

constexpr std::array<gunichar, 43> kGroupNameForbidden = {
    U'`', U'~', U'!', U'@', U'#', U'$', 0x20AC, U'^', U'&', U'*', U'(', U')', U'%', U'=', U'|',
    U'{', U'}', U'\'', U':', U';', U',', U'\\', U'.', U'<', U'>', U'/', U'?',
    // fullwidth ! and yen, ellipsis, fullwidth ( ), em dash, lenticular brackets, left single
    // quote, fullwidth ; :, right and left double quotes, ideographic full stop, fullwidth
    // comma, ideographic comma
    0xFF01, 0xFFE5, 0x2026, 0xFF08, 0xFF09, 0x2014, 0x3010, 0x3011, 0x2018, 0xFF1B, 0xFF1A,
    0x201D, 0x201C, 0x3002, 0xFF0C, 0x3001,
};

// Walks the text's characters; an invalid byte is reported as (gunichar)-1 and skipped alone.
template <typename Visit>
void forEachCharacter(std::string_view text, Visit visit)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        if (*p == '\0') {  // GLib treats NUL as invalid; it is the one-unit character U+0000
            visit(0);
            ++p;
            continue;
        }
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            visit(static_cast<gunichar>(-1));
            ++p;
            continue;
        }
        visit(c);
        p = g_utf8_next_char(p);
    }
}

}  // namespace

std::size_t RegularExpressions::unicodeLengthOfString(std::string_view text)
{
    std::size_t length = 0;
    forEachCharacter(text, [&](gunichar c) {
        if (c == static_cast<gunichar>(-1))
            length += kWideUnitLength;
        else if (c <= kLastAscii)
            length += kAsciiUnitLength;
        else if (c <= kLastBmp)
            length += kWideUnitLength;
        else
            length += 2 * kWideUnitLength;  // a surrogate pair: two units above 127
    });
    return length;
}

bool RegularExpressions::isAllNumCharacterInString(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool RegularExpressions::isNoSpecialCharacterInString(std::string_view text)
{
    bool clean = true;
    forEachCharacter(text, [&](gunichar c) {
        if (c == static_cast<gunichar>(-1) || std::find(kForbidden.begin(), kForbidden.end(), c) != kForbidden.end())
            clean = false;
    });
    return clean;
}

bool RegularExpressions::isNoGroupNameSymbolInString(std::string_view text, bool refuseDoubleQuote)
{
    bool clean = true;
    forEachCharacter(text, [&](gunichar c) {
        if (c == static_cast<gunichar>(-1) || (refuseDoubleQuote && c == U'"') ||
            std::find(kGroupNameForbidden.begin(), kGroupNameForbidden.end(), c) != kGroupNameForbidden.end())
            clean = false;
    });
    return clean;
}

bool RegularExpressions::isLengthOfString(std::string_view text, std::size_t inAreaMax, std::size_t min)
{
    const std::size_t length = unicodeLengthOfString(text);
    return length >= min && length <= inAreaMax;
}
