// Numbers read from and written for the outside the same under every locale, including those
// that write a decimal comma.
#include "util/NumberText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <clocale>
#include <optional>
#include <string>

namespace {

// Runs the test body under each locale the app meets, as the GUI sets it from the user's.
class NumberTextUnderLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // With a null name setlocale() only reports the current locale. The string it returns may
        // be overwritten by a later call, hence the copy.
        m_saved = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, GetParam()))
            FAIL() << GetParam() << " is not installed; scripts/install-deps.sh generates it";
    }
    // The locale belongs to the whole process, so it has to be put back for the tests that follow.
    // GoogleTest calls this even when SetUp() failed.
    void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};

TEST_P(NumberTextUnderLocale, ReadsTheWholeTextAsAPlainNumber)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // White space around the number is accepted, but everything between must belong to it. "0,35"
    // is refused even under de_DE, where the comma is the decimal mark, and a value too large for
    // a double, such as 1e999, is refused instead of becoming infinity.
    const Case cases[] = {
        {"0.35", 0.35}, {"12.75", 12.75}, {" -3.5 ", -3.5}, {"+2", 2.0}, {"1e3", 1000.0}, {"2.5E-1", 0.25},
        {".5", 0.5}, {"5.", 5.0}, {"\t7\n", 7.0},
        {"0,35", std::nullopt}, {"12.75kWh", std::nullopt}, {"", std::nullopt}, {" ", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"-infinity", std::nullopt}, {"0x1p3", std::nullopt},
        {"1e999", std::nullopt}, {"--1", std::nullopt}, {"+-1", std::nullopt}, {".", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberText::parse(c.text), c.value);
    }
}

TEST_P(NumberTextUnderLocale, ReadsTheLeadingNumberAndIgnoresTheRest)
{
    struct Case {
        const char* text;
        double value;
    };
    // Reading stops where the number can no longer go on: "0,35" gives 0 at the comma, "0x10"
    // gives 0 at the x, and "2e+" gives 2 because an exponent needs digits. With no number at the
    // start, or one out of range such as 1e999, the answer is 0.
    const Case cases[] = {
        {"0.35", 0.35}, {"12.75度", 12.75}, {"  3.5小时", 3.5}, {"0,35", 0.0}, {"2e", 2.0}, {"2e+", 2.0},
        {"2e2x", 200.0}, {"-0.5-", -0.5}, {"abc", 0.0}, {"", 0.0}, {"nan", 0.0}, {"inf", 0.0},
        {"0x10", 0.0}, {"1e999", 0.0}, {"-", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(NumberText::leading(c.text), c.value);
    }
}

TEST_P(NumberTextUnderLocale, WritesADecimalPoint)
{
    EXPECT_EQ(NumberText::fixed(13.1, 2), "13.10");
    EXPECT_EQ(NumberText::fixed(0.005, 1), "0.0");
    EXPECT_EQ(NumberText::fixed(52.52, 6), "52.520000");
    // -2.5 is exact in binary, so this is a true tie, and it goes to the even neighbour, -2 and
    // not -3.
    EXPECT_EQ(NumberText::fixed(-2.5, 0), "-2");
    EXPECT_EQ(NumberText::fixed(7, 0), "7");
    // What it writes reads back the same.
    EXPECT_EQ(NumberText::parse(NumberText::fixed(23.45, 2)), 23.45);
}

TEST_P(NumberTextUnderLocale, ReadsTheNumberATextStartsWithInFullAndSaturated)
{
    struct Case {
        const char* text;
        std::size_t length;  // 0: no number
        double value;
    };
    // The length covers sign, point and exponent: "2.5e-1em" uses 6 characters. An e without
    // digits after it belongs to the unit, so "3em" has length 1. Unlike parse() and leading(),
    // this call does not skip white space, and it saturates out-of-range values while still
    // counting their full length.
    const Case cases[] = {
        {"1e8px", 3, 1e8},
        {"1E+8;", 4, 1e8},
        {"2.5e-1em", 6, 0.25},
        {"-1e8", 4, -1e8},
        {"+.5e3", 5, 500},
        {"3em", 1, 3},
        {"3ex", 1, 3},
        {"7e", 1, 7},
        {"12.75%", 5, 12.75},
        {"1e999", 5, HUGE_VAL},
        {"-9e99999", 8, -HUGE_VAL},
        {"1e-999", 6, 0},
        {" 5", 0, 0},
        {"px", 0, 0},
        {"-", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto prefix = NumberText::prefix(c.text);
        if (c.length == 0) {
            EXPECT_FALSE(prefix);
            continue;
        }
        ASSERT_TRUE(prefix);
        EXPECT_EQ(prefix->length, c.length);
        EXPECT_DOUBLE_EQ(prefix->value, c.value);
    }
    // 400 nines lie beyond the largest double, about 1.8e308, so the overflow comes from the
    // digits alone and not from an exponent.
    const std::string manyDigits(400, '9');
    const auto huge = NumberText::prefix(manyDigits + "px");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->length, manyDigits.size());
    EXPECT_EQ(huge->value, HUGE_VAL);
    // 403 characters for 1e-401, which is below the smallest double: the value becomes 0, but no
    // digit may be left out of the length.
    const std::string manyZeros = "0." + std::string(400, '0') + "1";
    const auto tiny = NumberText::prefix(manyZeros + "px");
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->length, manyZeros.size());
    EXPECT_EQ(tiny->value, 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberTextUnderLocale,
                         ::testing::Values("C", "en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"),
                         [](const auto& info) {
                             // GoogleTest wants test names made of letters, digits and
                             // underscores, so "de_DE.UTF-8" becomes "de_DE_UTF_8". The cast is
                             // needed because isalnum() is undefined for negative char values.
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
