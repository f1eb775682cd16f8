#pragma once

#include <cstddef>
#include <string_view>

// Checks of user input (names, passwords, phone numbers). Texts are UTF-8.
class RegularExpressions {
public:
    // Counts UTF-16 units, a unit above 127 counting 2: ASCII 1, other BMP characters 2,
    // characters beyond the BMP 4. Bytes that are not UTF-8 count 2 each (as U+FFFD would).
    static std::size_t unicodeLengthOfString(std::string_view text);
    // ASCII digits only; the empty text passes.
    static bool isAllNumCharacterInString(std::string_view text);
    // None of the 45 forbidden punctuation characters; the empty text passes, text that is
    // not UTF-8 does not.
    static bool isNoSpecialCharacterInString(std::string_view text);
    // None of the 43 symbols a group name may not hold. That set differs from the one above:
    // it refuses the backslash and lets brackets and the fullwidth question mark pass. The
    // ASCII double quote passes unless `refuseDoubleQuote` (the group editor refuses it, the
    // name entry does not). The empty text passes, text that is not UTF-8 does not.
    static bool isNoGroupNameSymbolInString(std::string_view text, bool refuseDoubleQuote = false);
    // min <= unicodeLengthOfString(text) <= max.
    static bool isLengthOfString(std::string_view text, std::size_t inAreaMax, std::size_t min);
};
