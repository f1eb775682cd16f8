/*
 * Compares the serial frames built for air conditioners and purifiers byte for byte with expected
 * hex text. Four small helpers call the builders and turn the result into hex, or into "refused"
 * when a builder returns non-zero, so one string comparison covers both outcomes. Single settings
 * and unit masks run from tables of cases; lists of settings are first parsed into entries and
 * then packed into one long frame. The last tests call the packing step and the step builders
 * directly, for escaping, buffer limits and fallback values.
 */
#include "AttributeCodes.h"
#include "ProtocolTestSupport.h"
#include "ProtocolTypes.h"
#include "SerialFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using protocoltest::Bytes;
using protocoltest::hex;
using protocoltest::toHex;

namespace {

// One row of a table: an attribute code, its value and the expected result, which is either the
// frame as hex text or the word "refused".
struct FrameCase {
    const char* code;
    const char* value;
    const char* frame;
};

// Builds a one-setting frame. The default index selects indoor unit 1, which is why most expected
// frames hold 01 in byte 8, counted from 0.
std::string acFrame(const char* code, const char* value, const char* index = "1,END")
{
    uint8_t buf[unitproto::kFrameBufferSize] = {};
    int len = 0;
    if (get_ac_exeoper_buf(code, value, buf, &len, index) != 0)
        return "refused";
    return toHex(Bytes(buf, buf + len));
}

std::string purifierFrame(const char* code, const char* value)
{
    uint8_t buf[unitproto::kFrameBufferSize] = {};
    int len = 0;
    if (get_cl_e_exeoper_buf(code, value, buf, &len) != 0)
        return "refused";
    return toHex(Bytes(buf, buf + len));
}

std::vector<_attr_st> entries(const std::string& text)
{
    // parse_oper_list is given no capacity, so the table must have its full size before the call.
    // It is cut down to the parsed count afterwards, because callers pass list.size() on as the
    // number of entries.
    std::vector<_attr_st> table(unitproto::kOperListCapacity);
    int count = 0;
    parse_oper_list(text.c_str(), table.data(), &count);
    table.resize(count);
    return table;
}

std::string acAllSettings(const std::string& text, const char* index = "1,END")
{
    const auto list = entries(text);
    uint8_t buf[unitproto::kFrameBufferSize] = {};
    int len = 0;
    if (set_ac_group_cmd(list.data(), int(list.size()), buf, &len, index) != 0)
        return "refused";
    return toHex(Bytes(buf, buf + len));
}

std::string purifierAllSettings(const std::string& text)
{
    const auto list = entries(text);
    uint8_t buf[unitproto::kFrameBufferSize] = {};
    int len = 0;
    if (set_cl_e_group_cmd(list.data(), int(list.size()), buf, &len) != 0)
        return "refused";
    return toHex(Bytes(buf, buf + len));
}

}  // namespace

class AcSingleFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(AcSingleFrame, HasExactBytes)
{
    EXPECT_EQ(acFrame(GetParam().code, GetParam().value), GetParam().frame);
}

// Byte 2 is a length that counts itself and what follows up to the checksum: 0A is 10, so the
// frame has 2 + 10 + 1 = 13 bytes. The last byte is the low byte of the sum from byte 2 on: 0A +
// 01 + 01 + 4D + 02 = 5B. A temperature is sent as its distance from 16, so 26 becomes 0A and 30
// becomes 0E. Modes M1 to M5 become 0 to 4, but M8 becomes 30, so the value can't be computed from
// the digit alone.
INSTANTIATE_TEST_SUITE_P(
    Frames, AcSingleFrame,
    testing::Values(
        FrameCase{"20e001", "30e002", "FF FF 0A 00 00 00 00 00 01 01 4D 02 5B"},
        FrameCase{"20e001", "30e001", "FF FF 0A 00 00 00 00 00 01 01 4D 03 5C"},
        FrameCase{"20e002", "26", "FF FF 0C 00 00 00 00 00 01 01 5D 01 00 0A 76"},
        FrameCase{"20e002", "16", "FF FF 0C 00 00 00 00 00 01 01 5D 01 00 00 6C"},
        FrameCase{"20e002", "30", "FF FF 0C 00 00 00 00 00 01 01 5D 01 00 0E 7A"},
        FrameCase{"20e004", "30e0W2", "FF FF 0C 00 00 00 00 00 01 01 5D 07 00 00 72"},
        FrameCase{"20e004", "30e0W3", "FF FF 0C 00 00 00 00 00 01 01 5D 07 00 01 73"},
        FrameCase{"20e004", "30e0W4", "FF FF 0C 00 00 00 00 00 01 01 5D 07 00 02 74"},
        FrameCase{"20e004", "30e0W6", "FF FF 0C 00 00 00 00 00 01 01 5D 07 00 03 75"},
        FrameCase{"20e007", "30e0M1", "FF FF 0C 00 00 00 00 00 01 01 5D 08 00 00 73"},
        FrameCase{"20e007", "30e0M2", "FF FF 0C 00 00 00 00 00 01 01 5D 08 00 01 74"},
        FrameCase{"20e007", "30e0M3", "FF FF 0C 00 00 00 00 00 01 01 5D 08 00 02 75"},
        FrameCase{"20e007", "30e0M4", "FF FF 0C 00 00 00 00 00 01 01 5D 08 00 03 76"},
        FrameCase{"20e007", "30e0M5", "FF FF 0C 00 00 00 00 00 01 01 5D 08 00 04 77"},
        FrameCase{"20e007", "30e0M8", "FF FF 0C 00 00 00 00 00 01 01 5D 08 00 30 A3"},
        FrameCase{"20e005", "30e002", "FF FF 0C 00 00 00 00 00 01 01 4D 22 00 01 7E"},
        FrameCase{"20e005", "30e001", "FF FF 0C 00 00 00 00 00 01 01 4D 22 00 00 7D"},
        FrameCase{"20e006", "30e002", "FF FF 0C 00 00 00 00 00 01 01 4D 23 00 01 7F"},
        FrameCase{"20e00f", "30e002", "FF FF 0C 00 00 00 00 00 01 01 4D 24 00 01 80"},
        FrameCase{"20e00f", "30e001", "FF FF 0C 00 00 00 00 00 01 01 4D 24 00 00 7F"},
        FrameCase{"20e00a", "30e002", "FF FF 0A 00 00 00 00 00 01 01 4D 26 7F"},
        FrameCase{"20e00b", "30e002", "FF FF 0A 00 00 00 00 00 01 01 4D 05 5E"},
        FrameCase{"20e00b", "30e001", "FF FF 0A 00 00 00 00 00 01 01 4D 04 5D"},
        FrameCase{"20e00c", "30e002", "FF FF 0A 00 00 00 00 00 01 01 4D 09 62"},
        FrameCase{"20e00c", "30e001", "FF FF 0A 00 00 00 00 00 01 01 4D 08 61"},
        FrameCase{"20e00d", "30e002", "FF FF 0A 00 00 00 00 00 01 01 4D 1F 78"},
        FrameCase{"20e00d", "30e001", "FF FF 0A 00 00 00 00 00 01 01 4D 1E 77"},
        FrameCase{"20e00e", "30e002", "FF FF 0A 00 00 00 00 00 01 01 4D 1D 76"},
        FrameCase{"20e00e", "30e001", "FF FF 0A 00 00 00 00 00 01 01 4D 1C 75"},
        FrameCase{"20e00o", "30e002", "FF FF 0A 00 00 00 00 00 01 01 4D 19 72"},
        FrameCase{"20e00o", "30e001", "FF FF 0A 00 00 00 00 00 01 01 4D 18 71"},
        FrameCase{"20e00q", "30e002", "FF FF 0A 00 00 00 00 00 01 01 4D 27 80"},
        FrameCase{"20e00q", "30e001", "FF FF 0A 00 00 00 00 00 01 01 4D 28 81"},
        // Refused: nothing to send.
        FrameCase{"20e00a", "30e001", "refused"},
        FrameCase{"20e001", "30e003", "refused"},
        FrameCase{"20e001", "", "refused"},
        FrameCase{"20e004", "30e0W5", "refused"},
        FrameCase{"20e007", "30e0M6", "refused"},
        FrameCase{"20e008", "30e002", "refused"},
        FrameCase{"20e009", "30e002", "refused"},
        FrameCase{"20e00m", "30e002", "refused"},
        FrameCase{"60e003", "27", "refused"},
        // A humidity setting alone would only reach the unit as a temperature command.
        FrameCase{"20e00g", "50", "refused"},
        FrameCase{"221001", "221001", "refused"}));

class PurifierSingleFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(PurifierSingleFrame, HasExactBytes)
{
    EXPECT_EQ(purifierFrame(GetParam().code, GetParam().value), GetParam().frame);
}

// A switch is accepted here only when its value repeats its code, so 221001 with 221002 is
// refused. A step value is sent as its last digit minus one: 321005 becomes 04. The highest step
// depends on the code: 321009 is fine for 22100b, while 321004 is already too high for 221009.
INSTANTIATE_TEST_SUITE_P(
    Frames, PurifierSingleFrame,
    testing::Values(FrameCase{"221001", "221001", "FF FF 0A 00 00 00 00 00 01 01 4D 02 5B"},
                    FrameCase{"221002", "221002", "FF FF 0A 00 00 00 00 00 01 01 4D 03 5C"},
                    FrameCase{"221003", "321005", "FF FF 0C 00 00 00 00 00 01 01 4D 04 00 04 63"},
                    FrameCase{"221004", "221004", "FF FF 0A 00 00 00 00 00 01 01 4D 05 5E"},
                    FrameCase{"221005", "221005", "FF FF 0A 00 00 00 00 00 01 01 4D 06 5F"},
                    FrameCase{"221006", "221006", "FF FF 0A 00 00 00 00 00 01 01 4D 07 60"},
                    FrameCase{"221007", "221007", "FF FF 0A 00 00 00 00 00 01 01 4D 08 61"},
                    FrameCase{"221008", "321007", "FF FF 0C 00 00 00 00 00 01 01 4D 0B 00 06 6C"},
                    FrameCase{"221009", "321001", "FF FF 0C 00 00 00 00 00 01 01 4D 0E 00 00 69"},
                    FrameCase{"22100a", "321003", "FF FF 0C 00 00 00 00 00 01 01 5D 07 00 02 74"},
                    FrameCase{"22100b", "321009", "FF FF 0C 00 00 00 00 00 01 01 5D 08 00 08 7B"},
                    FrameCase{"221001", "221002", "refused"},
                    FrameCase{"221003", "321006", "refused"},
                    FrameCase{"221009", "321004", "refused"},
                    FrameCase{"22100a", "32100a", "refused"},
                    FrameCase{"221008", "321000", "refused"},
                    FrameCase{"22100c", "321001", "refused"},
                    FrameCase{"20e001", "30e002", "refused"}));

struct MaskCase {
    const char* index;
    const char* frame;
};

class IndexMask : public testing::TestWithParam<MaskCase> {};

TEST_P(IndexMask, SelectsIndoorUnitsAndEscapesFF)
{
    // The expected text also fixes that an inserted 55 counts in the checksum but not in the
    // length byte. For units 1 to 8 the sum is 0A + FF + 55 + 01 + 4D + 02 = 1AE, sent as AE, and
    // the length stays 0A.
    EXPECT_EQ(acFrame("20e001", "30e002", GetParam().index), GetParam().frame);
}

// Units 1 to 8 are the bits of byte 8 and units 9 to 16 those of byte 7, so unit 16 gives 80 in
// byte 7. A 0 in the list clears what was selected before it: "1,0,2,END" leaves only unit 2. A
// list without END selects nothing, and neither does 17, yet the frame is still built with a zero
// mask.
INSTANTIATE_TEST_SUITE_P(
    Masks, IndexMask,
    testing::Values(MaskCase{"1,END", "FF FF 0A 00 00 00 00 00 01 01 4D 02 5B"},
                    MaskCase{"1,2,3,4,5,6,7,8,END", "FF FF 0A 00 00 00 00 00 FF 55 01 4D 02 AE"},
                    MaskCase{"1,9,END", "FF FF 0A 00 00 00 00 01 01 01 4D 02 5C"},
                    MaskCase{"0,END", "FF FF 0A 00 00 00 00 00 00 01 4D 02 5A"},
                    MaskCase{"16,END", "FF FF 0A 00 00 00 00 80 00 01 4D 02 DA"},
                    MaskCase{"9,10,11,12,13,14,15,16,END", "FF FF 0A 00 00 00 00 FF 55 00 01 4D 02 AE"},
                    MaskCase{"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,END",
                             "FF FF 0A 00 00 00 00 FF 55 FF 55 01 4D 02 02"},
                    MaskCase{"1,0,2,END", "FF FF 0A 00 00 00 00 00 02 01 4D 02 5C"},
                    MaskCase{"1,2", "FF FF 0A 00 00 00 00 00 00 01 4D 02 5A"},
                    MaskCase{"17,END", "FF FF 0A 00 00 00 00 00 00 01 4D 02 5A"}));

TEST(IndexMask, MissingTextLeavesZeroMask)
{
    // The bytes start as EE so that the zeros below prove that parse_index_mask wrote them.
    uint8_t b7 = 0xEE, b8 = 0xEE;
    parse_index_mask(nullptr, &b7, &b8);
    EXPECT_EQ(b7, 0);
    EXPECT_EQ(b8, 0);
    EXPECT_EQ(acFrame("20e001", "30e002", nullptr), "FF FF 0A 00 00 00 00 00 00 01 4D 02 5A");
}

TEST(AllSettingsFrame, AirConditionerCarriesEverySetting)
{
    // Each setting has a fixed place in the 37 bytes. Here byte 23 is the mode (M2 as 01), byte 25
    // the wind (W3 as 01), byte 29 holds the power bit, byte 32 the humidity (55 as 37) and byte
    // 35 the temperature (26 as 0A). Settings that aren't named stay zero.
    EXPECT_EQ(acAllSettings("20e001:30e002,20e002:26,20e004:30e0W3,20e007:30e0M2,20e005:30e002,"
                            "20e006:30e001,20e00o:30e002,20e00g:55,END"),
              "FF FF 22 00 00 00 00 00 01 01 4D 5F 00 00 00 00 00 00 00 00 00 00 00 01 00 01 00 01 80 01 00 00 "
              "37 00 00 0A 95");
    // Every bit at once, mode 8, and the mask of all sixteen indoor units (escaped).
    EXPECT_EQ(acAllSettings("20e007:30e0M8,20e004:30e0W6,20e00f:30e002,20e00q:30e002,20e00r:30e002,"
                            "20e00s:30e002,20e00o:30e002,20e001:30e002,20e00b:30e002,20e00a:30e002,"
                            "20e00c:30e002,20e00e:30e002,20e00d:30e002,20e00g:90,20e002:30,END",
                            "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,END"),
              "FF FF 22 00 00 00 00 FF 55 FF 55 01 4D 5F 00 00 00 00 00 00 00 00 00 00 00 30 00 03 00 03 F0 4F 00 "
              "01 5A 00 00 0E 55");
}

TEST(AllSettingsFrame, LaterEntriesOverrideEarlierOnes)
{
    // 20e00f sets both low bits of byte 27, giving 03. The later 20e005 switches off bit 0 alone,
    // which leaves 02. In the opposite order the result would be 03.
    const std::string both = acAllSettings("20e00f:30e002,20e005:30e001,20e002:26,END");
    const Bytes frame = hex(both);
    ASSERT_EQ(frame.size(), 37u);
    EXPECT_EQ(frame[27], 0x02);
    EXPECT_EQ(frame[35], 0x0A);
}

TEST(AllSettingsFrame, OneBadEntryRefusesTheWholeFrame)
{
    // In each list at least one other entry is valid, so "refused" shows that nothing is sent in
    // part. The humidity limits are tested just outside, at 29 and 91; 90 is carried in the test
    // above.
    for (const char* text : {"20e001:30e002,20e00m:30e002,END", "20e001:30e002,20e009:30e002,END",
                             "20e001:30e002,20e008:30e002,END", "20e001:30e003,20e002:26,END",
                             "20e004:30e0W1,20e002:26,END", "20e007:30e0M7,20e002:26,END",
                             "20e00g:29,20e002:26,END", "20e00g:91,20e002:26,END", "60e003:27,20e002:26,END",
                             "60e0ZZ,20e001:30e002,END"})
        EXPECT_EQ(acAllSettings(text), "refused") << text;
}

TEST(AllSettingsFrame, PurifierCarriesStepsAndSwitches)
{
    // The entries are out of frame order on purpose of no effect: each code has its own byte, such
    // as 06 in byte 15 for 221008 and 08 in byte 23 for 22100b. Switches share bytes as bits.
    EXPECT_EQ(purifierAllSettings("221008:321007,221003:321005,22100b:321009,22100a:321005,221009:321003,"
                                  "221005:221005,221001:221001,221007:221007,END"),
              "FF FF 22 00 00 00 00 00 01 01 4D 5F 00 00 00 06 00 00 00 00 00 04 00 08 00 04 00 02 80 41 00 00 00 "
              "00 00 00 A9");
    // A switch whose value does not repeat its code is left out without refusing.
    EXPECT_EQ(purifierAllSettings("221001:221001,22100b:321003,221007:221006,END"),
              "FF FF 22 00 00 00 00 00 01 01 4D 5F 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 00 00 01 00 00 00 "
              "00 00 00 D3");
    // Leaving a switch out means the same frame as if it had not been listed, so its bit stays
    // zero, which differs from the single-setting builder that refuses such a value.
    EXPECT_EQ(purifierAllSettings("221001:221002,22100b:321003,END"), purifierAllSettings("22100b:321003,END"));
    // A step that is too high, or a code of the other kind of unit, still refuses the whole list.
    EXPECT_EQ(purifierAllSettings("221001:221001,22100a:321006,END"), "refused");
    EXPECT_EQ(purifierAllSettings("221001:221001,20e001:30e002,END"), "refused");
}

TEST(PackFrame, EscapesEveryFFAfterTheStart)
{
    const Bytes frame = hex("FF FF 0C 00 00 00 00 00 01 01 5D 07 FF 02");
    uint8_t out[64] = {};
    // The 14 input bytes grow to 16: one 55 after the inner FF and one checksum, 1C8 cut to C8.
    // The two start bytes are neither escaped nor summed.
    const int n = pack_frame(frame.data(), out, sizeof out);
    EXPECT_EQ(toHex(Bytes(out, out + n)), "FF FF 0C 00 00 00 00 00 01 01 5D 07 FF 55 02 C8");
    // With length 0 only the two start bytes and a checksum of 0 remain. out still holds 0C at
    // index 2 from the call before, so the zero must have been written.
    const Bytes empty = hex("FF FF 00");
    EXPECT_EQ(pack_frame(empty.data(), out, sizeof out), 3);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(pack_frame(frame.data(), out, 8), 0);  // no room: nothing
}

TEST(StepBuilders, UseTheirFixedStepOutsideTheRange)
{
    // For a 15-byte frame byte 13 is the low byte of the value, just before the checksum. Step 99
    // is out of range for each builder, which then sends its own fixed step instead of refusing.
    uint8_t buf[unitproto::kFrameBufferSize];
    struct {
        int (*build)(uint8_t*, int);
        uint8_t fallback;
    } builders[] = {{set_cl_e_time_turn_off, 0}, {set_cl_e_fragrance, 0}, {set_cl_e_guide, 2},
                    {set_cl_e_wind, 4}, {set_cl_e_mode, 0}};
    for (const auto& b : builders) {
        ASSERT_EQ(b.build(buf, 99), 15);
        EXPECT_EQ(buf[13], b.fallback);
    }
    // These builders return the frame length on success, so 1, shorter than a frame can be, marks
    // a refusal: here for switching auto clean off and for a missing buffer.
    EXPECT_EQ(set_ac_auto_clean(buf, 0), 1);
    EXPECT_EQ(set_ac_turn_on_off(nullptr, 1), 1);
}
