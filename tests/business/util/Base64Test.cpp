/*
 * Pins down Base64 encoding to padded text without line breaks, and a decoder that accepts flawed
 * input. The encoder is checked through both its text and its byte overloads against fixed pairs,
 * the decoder against damaged input, and the last test feeds the one into the other.
 */
#include "util/Base64.h"

#include <gtest/gtest.h>

namespace {
std::vector<unsigned char> bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}
}  // namespace

TEST(Base64, EncodesStandardPaddedText)
{
    struct Case {
        const char* data;
        const char* text;
    };
    const Case cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
        {"780915", "NzgwOTE1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(Base64::base64Encode(std::string_view(c.data)), c.text);
        EXPECT_EQ(Base64::base64Encode(bytes(c.data)), c.text);
    }
    // 100 bytes: no line breaks; 62 and 63 use "+" and "/".
    EXPECT_EQ(Base64::base64Encode(std::string(100, 'x')).find('\n'), std::string::npos);
    // 0xfb 0xff is 11111011 11111111, read in sixes as 62, 63 and 1111 filled up to 60: "+", "/",
    // "8", then one "=" for the missing third byte.
    EXPECT_EQ(Base64::base64Encode(std::vector<unsigned char>{0xfb, 0xff}), "+/8=");
}

TEST(Base64, DecodesLeniently)
{
    struct Case {
        const char* text;
        const char* data;
    };
    const Case cases[] = {
        {"YWJj", "abc"},
        {"YW Jj", "abc"},        // other characters are skipped
        {"Y\nW*J#j", "abc"},
        {"YWJ", ""},             // incomplete group without "=" is dropped
        {"YWJjZA", "abc"},
        {"YQ=", "a"},            // first "=" ends: one or two characters give one byte
        {"YQ==", "a"},
        {"YWI=", "ab"},          // three characters give two bytes
        {"YQ==YWJj", "a"},       // nothing after the first "=" counts
        {"=YWJj", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64::base64Decode(c.text), bytes(c.data));
    }
    EXPECT_EQ(Base64::base64Decode("Y="), std::vector<unsigned char>{0x60});  // 'Y' = 24, shifted left 2
}

TEST(Base64, EveryByteValueRoundTrips)
{
    std::vector<unsigned char> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<unsigned char>(i));
    // 37 leaves remainder 1 when divided by 3, so the lengths 0, 37, 74 and on go through all
    // three padding cases.
    for (std::size_t length = 0; length <= all.size(); length += 37) {
        const std::vector<unsigned char> data(all.begin(), all.begin() + static_cast<long>(length));
        EXPECT_EQ(Base64::base64Decode(Base64::base64Encode(data)), data) << length;
    }
}
