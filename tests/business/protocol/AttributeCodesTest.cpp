/*
 * Checks the text side of the protocol helpers: lists of code:value pairs, alarm codes built from
 * bit numbers, the purifier test on a type id, and random serial numbers. The list cases go
 * through parse(), which turns the filled part of the table into string pairs, so a case states
 * just its text and the pairs it expects. AppendsAtTheGivenCount calls parse_oper_list() directly,
 * because it needs one table and count kept across calls.
 */
#include "AttributeCodes.h"
#include "ProtocolTypes.h"
#include "SerialNumbers.h"
#include "WireBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using Entries = std::vector<std::pair<std::string, std::string>>;

namespace {

Entries parse(const std::string& text)
{
    _attr_st table[unitproto::kOperListCapacity];
    std::memset(table, 0xAB, sizeof table);  // stored entries must be zero-filled, not leftovers
    int count = 0;
    EXPECT_EQ(parse_oper_list(text.c_str(), table, &count), 0);
    Entries out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(unitproto::fieldText(table[i].code), unitproto::fieldText(table[i].value));
    // Each field must be zero from the end of its text to its last byte. A copy that wrote only
    // the text and one terminator would leave 0xAB behind and fail here.
    for (int i = 0; i < count; ++i) {
        const size_t codeLength = out[i].first.size();
        for (size_t b = codeLength; b < sizeof table[i].code; ++b)
            EXPECT_EQ(table[i].code[b], 0);
        for (size_t b = out[i].second.size(); b < sizeof table[i].value; ++b)
            EXPECT_EQ(table[i].value[b], 0);
    }
    return out;
}

}  // namespace

// An empty expected list is not an error case: parse() still requires a return of 0, so text
// without the closing END gives no entries but succeeds.
struct OperListCase {
    const char* text;
    Entries expected;
};

class ParseOperList : public testing::TestWithParam<OperListCase> {};

TEST_P(ParseOperList, YieldsEntries)
{
    EXPECT_EQ(parse(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    CommandTexts, ParseOperList,
    testing::Values(
        OperListCase{"20e001:30e002,END", {{"20e001", "30e002"}}},
        OperListCase{" 20e001 : 30e002 , END", {{"20e001", "30e002"}}},
        OperListCase{"60e0ZZ,END", {{"60e0ZZ", ""}}},
        OperListCase{"60e0ZZ,20e001:30e002,END", {{"60e0ZZ", ""}, {"20e001", "30e002"}}},
        OperListCase{"20e00g:5,20e001:30e002,END", {{"20e001", "30e002"}}},
        OperListCase{"2:30e002,20e002:26,END", {{"20e002", "26"}}},
        OperListCase{"20e001:30e002", {}},
        OperListCase{"20e001:30e002,20e007:30e0M4,20e004:30e0W4,20e00c:30e002,END",
                     {{"20e001", "30e002"}, {"20e007", "30e0M4"}, {"20e004", "30e0W4"}, {"20e00c", "30e002"}}},
        // Entries without room in their fields are dropped whole, the rest still stands.
        OperListCase{"20e001abc:30e002,20e002:26,END", {{"20e002", "26"}}},
        OperListCase{"20e002:1234567890123456,20e001:30e002,END", {{"20e001", "30e002"}}},
        OperListCase{"20e0001:123456789012345,END", {{"20e0001", "123456789012345"}}},
        // Parsing stops at the first "END" after a comma.
        OperListCase{"20e001:30e002,END,20e002:26,", {{"20e001", "30e002"}}},
        OperListCase{"", {}}));

// 120 entries are offered and 100 kept, without an error for the rest. They share one code, so
// repeats are not merged. Entry 99 must hold 17, as 99 % 14 is 1.
TEST(ParseOperList, StopsAtOneHundredEntries)
{
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += "20e002:" + std::to_string(16 + i % 14) + ",";
    text += "END";
    const Entries entries = parse(text);
    ASSERT_EQ(entries.size(), 100u);
    EXPECT_EQ(entries[99].second, std::to_string(16 + 99 % 14));
}

// count is read as well as written: the second call stores its entry at index 1, behind the first.
// Null text returns 0 and leaves count alone.
TEST(ParseOperList, AppendsAtTheGivenCount)
{
    _attr_st table[unitproto::kOperListCapacity] = {};
    int count = 0;
    parse_oper_list("20e001:30e002,END", table, &count);
    parse_oper_list("20e002:26,END", table, &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(table[1].code, "20e002");
    EXPECT_EQ(parse_oper_list(nullptr, table, &count), 0);
    EXPECT_EQ(count, 2);
}

// k becomes two base-62 digits behind the prefix, in the order 0-9, a-z, A-Z: 10 is 0a, 36 is 0A,
// 61 is 0Z, and 62 carries over to 10. Zero names no bit and gives an empty string.
TEST(AlarmCode, FormsCodesFromBitNumbers)
{
    const std::pair<int, const char*> cases[] = {
        {1, "50e001"}, {10, "50e00a"}, {36, "50e00A"}, {61, "50e00Z"}, {62, "50e010"}, {124, "50e020"}};
    for (const auto& [k, code] : cases)
        EXPECT_EQ(unitproto::alarmCode("50e0", k), code) << k;
    EXPECT_EQ(unitproto::alarmCode("5210", 2), "521002");
    EXPECT_EQ(unitproto::alarmCode("50e0", 0), "");
}

TEST(UnitFamily, OnlyThePurifierIdIsAPurifier)
{
    char field[32];
    std::memcpy(field, unitproto::kPurifierTypeId, 32);  // fills the field, no terminator
    EXPECT_TRUE(unitproto::isPurifierType(field, sizeof field));
    field[31] = '1';
    EXPECT_FALSE(unitproto::isPurifierType(field, sizeof field));
    EXPECT_FALSE(unitproto::isPurifierType("01c1200240008108404000000000000", 32));
}

TEST(SerialNumbers, RandomNeverTakesReservedValues)
{
    using namespace unitproto::serial;
    EXPECT_TRUE(isReserved(kCloudModeEnd));
    EXPECT_TRUE(isReserved(kKeepAlive));
    EXPECT_TRUE(isReserved(kResent));
    EXPECT_TRUE(isReserved(kKeepWaiting));
    EXPECT_FALSE(isReserved(1));
    for (int i = 0; i < 10000; ++i) {
        const int32_t sn = unitproto::serial::random();
        ASSERT_GE(sn, 1);
        ASSERT_LE(sn, kRandomMax);
        ASSERT_FALSE(isReserved(sn));
    }
}
