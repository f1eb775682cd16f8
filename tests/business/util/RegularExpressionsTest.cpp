/*
 * Runs tables of sample texts through the static checks of RegularExpressions: a weighted length,
 * a digits-only test and two symbol filters. The filters keep separate lists of forbidden symbols,
 * and the tests pin down both what each refuses and what it lets through. The tests share no
 * state, and the trace in each loop names the text that failed.
 */
#include "util/RegularExpressions.h"

#include <gtest/gtest.h>

#include <string>

TEST(RegularExpressions, UnicodeLengthCountsWideUnitsTwice)
{
    struct Case {
        // A std::string and not a char pointer, so that the case with a NUL inside keeps all three
        // of its bytes.
        std::string text;
        std::size_t length;
    };
    // ASCII counts 1 and any other UTF-16 unit counts 2, whatever its size in UTF-8: "a我b" is 1 +
    // 2 + 1 = 4, and "é" is 2 although it is a single narrow letter.
    const Case cases[] = {
        {"", 0},
        {"ab", 2},
        {"我的", 4},
        {"é", 2},
        {"a我b", 4},
        {"\xF0\x9F\x98\x80", 4},        // outside the BMP: two units above 127
        {std::string("a\0b", 3), 3},    // NUL is an ASCII unit
        {std::string("a\xff", 2), 3},   // a stray byte counts as a replacement character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RegularExpressions::unicodeLengthOfString(c.text), c.length);
    }
}

TEST(RegularExpressions, AllDigits)
{
    // Empty text passes, so a caller that needs a number has to check for it separately.
    // Full-width digits do not pass: only ASCII 0 to 9 count.
    for (const auto& [text, digits] : std::initializer_list<std::pair<const char*, bool>>{
             {"", true}, {"0123456789", true}, {"12a", false}, {" 12", false}, {"-1", false},
             {"１２", false}, {"1.5", false}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RegularExpressions::isAllNumCharacterInString(text), digits);
    }
}

TEST(RegularExpressions, EachOfTheFortyFiveForbiddenCharactersFails)
{
    const char* const forbidden[] = {
        "`", "~", "!", "@", "#", "$", "^", "&", "*", "(", ")", "%", "=", "|", "{", "}", "'", ":",
        ";", ",", "[", "]", ".", "<", ">", "/", "?",
        "€", "！", "￥", "…", "（", "）", "—", "【", "】", "‘", "；", "：", "”", "“", "。", "，", "、", "？",
    };
    // Guards the table itself, so that an entry lost or added in an edit is noticed.
    ASSERT_EQ(std::size(forbidden), 45u);
    for (const char* c : forbidden) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(RegularExpressions::isNoSpecialCharacterInString(c));
        // The symbol also has to be found in the middle of a text, not only when it stands alone.
        EXPECT_FALSE(RegularExpressions::isNoSpecialCharacterInString(std::string("room ") + c + " 2"));
    }
}

TEST(RegularExpressions, OtherCharactersPass)
{
    // Near misses that must pass: the double quote, the backslash and the closing quote ’, while
    // the opening quote ‘ is in the forbidden table above.
    for (const char* text : {"", "my-room_2", "Living Room", "客厅 一", "Гостиная", "a+b", "say \"hi\"",
                             "back\\slash", "it’s", "Ñandú"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(RegularExpressions::isNoSpecialCharacterInString(text));
    }
    EXPECT_FALSE(RegularExpressions::isNoSpecialCharacterInString("room#2"));
    // Text that is not valid UTF-8 is refused even though it holds none of the forbidden symbols.
    EXPECT_FALSE(RegularExpressions::isNoSpecialCharacterInString(std::string("bad\xff", 4)));
}

TEST(RegularExpressions, GroupNamesRefuseTheirOwnFortyThreeSymbols)
{
    // Compared with the 45 symbols above, this list lacks [, ] and the full-width ？ and adds the
    // backslash: 45 - 3 + 1 = 43. A change to one list should not be copied blindly to the other.
    const char* const forbidden[] = {
        "`", "~", "!", "@", "#", "$", "€", "^", "&", "*", "(", ")", "%", "=", "|", "{", "}", "'", ":", ";", ",",
        "\\", ".", "<", ">", "/", "?", "！", "￥", "…", "（", "）", "—", "【", "】", "‘", "；", "：", "”", "“",
        "。", "，", "、",
    };
    ASSERT_EQ(std::size(forbidden), 43u);
    for (const char* c : forbidden) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(RegularExpressions::isNoGroupNameSymbolInString(c));
        EXPECT_FALSE(RegularExpressions::isNoGroupNameSymbolInString(std::string("room ") + c + " 2", true));
    }
    // What the login forms refuse and group names may hold; the double quote only where asked.
    for (const char* text : {"", "[2]", "Room？", "客厅 一", "Гостиная", "a+b-c_d", "say \"hi\"", "it’s"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(RegularExpressions::isNoGroupNameSymbolInString(text));
    }
    // The second argument adds the double quote to the refused symbols; without it the same text
    // passes in the loop above.
    EXPECT_FALSE(RegularExpressions::isNoGroupNameSymbolInString("say \"hi\"", true));
    EXPECT_TRUE(RegularExpressions::isNoGroupNameSymbolInString("[2]", true));
    EXPECT_FALSE(RegularExpressions::isNoGroupNameSymbolInString(std::string("bad\xff", 4)));
}

TEST(RegularExpressions, LengthWithinBothBoundsIncluded)
{
    struct Case {
        const char* text;
        // The maximum comes before the minimum, in the order isLengthOfString() takes them; both
        // are of the same type, so a swap would compile.
        std::size_t max;
        std::size_t min;
        bool inside;
    };
    // Lengths are the weighted ones: "我的家" is 3 × 2 = 6, so it fits a maximum of 6 but not 5.
    const Case cases[] = {
        {"abcdef", 6, 6, true}, {"abcdef", 5, 1, false}, {"abcdef", 20, 7, false},
        {"我的家", 6, 6, true},   {"我的家", 5, 0, false},  {"", 6, 0, true}, {"", 6, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RegularExpressions::isLengthOfString(c.text, c.max, c.min), c.inside);
    }
}
