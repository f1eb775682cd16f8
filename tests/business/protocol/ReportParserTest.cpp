/*
 * Checks how a report frame becomes attributes and alarms in a device record. frame() builds a
 * frame with length, mask and checksum, record() an empty record whose type id decides between air
 * conditioner and purifier, and parse() passes both to parse_report_dev(). The results are read
 * back through attributes(), alarms() and valueOf(). Some tests write the bytes by hand, for
 * instance where length and data must disagree, and others parse into one record repeatedly to
 * show what a report keeps and what it clears.
 */
#include "AttributeCodes.h"
#include "ProtocolTestSupport.h"
#include "ProtocolTypes.h"
#include "ReportParser.h"
#include "WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using protocoltest::Bytes;
using protocoltest::hex;
using Entries = std::vector<std::pair<std::string, std::string>>;

namespace {

const char* const kExampleData = "00 1B 01 3A 00 05 00 23 00 00 00 01 00 01 00 01 80 01 00 00 37 2D 00 0A";

// The length counts itself and everything up to the checksum, so 24 data bytes give 34 (0x22);
// beyond 245 data bytes it would wrap. The checksum is the sum modulo 256 of the bytes from the
// length on, without the checksum itself.
Bytes frame(uint8_t cls, uint8_t command, const Bytes& data, uint8_t maskHigh = 0, uint8_t maskLow = 1)
{
    const uint8_t head[] = {0xFF, 0xFF, uint8_t(10 + data.size()), 0, 0, 0, 0, maskHigh, maskLow, 0x02, cls, command};
    Bytes f(sizeof head + data.size() + 1, 0);
    std::copy(std::begin(head), std::end(head), f.begin());
    std::copy(data.begin(), data.end(), f.begin() + sizeof head);
    uint8_t sum = 0;
    for (size_t i = 2; i + 1 < f.size(); ++i)
        sum = uint8_t(sum + f[i]);
    f.back() = sum;
    return f;
}

std::unique_ptr<_dev_st> record(bool purifier = false)
{
    auto dev = std::make_unique<_dev_st>();
    if (purifier)
        std::memcpy(dev->type_id, unitproto::kPurifierTypeId, 32);
    return dev;
}

int parse(_dev_st& dev, const Bytes& body, int32_t sn = 77)
{
    _report_st report{};
    report.body = body;
    // One spare byte follows the report and is not counted in len.
    report.body.push_back(0);
    report.len = int32_t(body.size());
    report.sn = sn;
    const int rc = parse_report_dev(&dev, &report);
    EXPECT_TRUE(report.body.empty());  // the body is taken over and released
    return rc;
}

Entries attributes(const _dev_st& dev)
{
    Entries out;
    // attr_num counts slots, not entries: an air conditioner status sets it to 32 but fills 25, so
    // slots with an empty code are skipped.
    for (int i = 0; i < dev.attr_num; ++i)
        if (dev.attrs[i].code[0])
            out.emplace_back(unitproto::fieldText(dev.attrs[i].code), unitproto::fieldText(dev.attrs[i].value));
    return out;
}

std::vector<std::string> alarms(const _dev_st& dev)
{
    std::vector<std::string> out;
    for (int i = 0; i < dev.alarm_num; ++i)
        out.push_back(unitproto::fieldText(dev.alarms[i].code));
    return out;
}

std::string valueOf(const _dev_st& dev, const std::string& code)
{
    for (const auto& [c, v] : attributes(dev))
        if (c == code)
            return v;
    return "(absent)";
}

}  // namespace

TEST(ReportParser, AirConditionerStatusGivesTwentyFiveAttributes)
{
    auto dev = record();
    ASSERT_EQ(parse(*dev, frame(0x6D, 0x01, hex(kExampleData)), 1234), 0);
    EXPECT_EQ(dev->report_kind, 0);
    EXPECT_EQ(dev->sn, 1234);
    EXPECT_EQ(dev->attr_num, 32);
    const Entries expected = {
        {"20e001", "30e002"}, {"20e002", "26"},     {"60e003", "27"},     {"20e004", "30e0W3"}, {"20e007", "30e0M2"},
        {"60e00j", "30e0P2"}, {"60e00k", "27"},     {"60e00l", "500"},    {"20e005", "30e002"}, {"20e006", "30e001"},
        {"20e00f", "30e002"}, {"20e00g", "55"},     {"60e00h", "45"},     {"20e00b", "30e001"}, {"20e00c", "30e001"},
        {"20e00m", "30e001"}, {"20e00n", "30e001"}, {"20e00e", "30e001"}, {"20e00o", "30e002"}, {"20e00d", "30e001"},
        {"20e00q", "30e001"}, {"20e00a", "30e001"}, {"20e00r", "30e001"}, {"20e00s", "30e001"}, {"60e00t", "35"}};
    EXPECT_EQ(attributes(*dev), expected);
}

TEST(ReportParser, ModeWindAndQualityWords)
{
    // Each case changes one byte of the example. Mode byte 5 has no word of its own and gives
    // 30e0M1 as 0 does. 0xF6 is read as signed, 246 - 256 = -10. Byte 3 is shifted by 31, so 0
    // gives -31 and the example's 0x3A (58) gives 27.
    struct {
        int offset;
        uint8_t byte;
        const char* code;
        const char* word;
    } cases[] = {{11, 48, "20e007", "30e0M8"}, {11, 0, "20e007", "30e0M1"}, {11, 5, "20e007", "30e0M1"},
                 {11, 4, "20e007", "30e0M5"}, {13, 7, "20e004", "30e0W6"}, {13, 2, "20e004", "30e0W4"},
                 {2, 9, "60e00j", "30e0P4"},  {2, 0, "60e00j", "30e0P1"},  {20, 0xF6, "20e00g", "-10"},
                 {3, 0, "60e00k", "-31"}};
    for (const auto& c : cases) {
        Bytes data = hex(kExampleData);
        data[c.offset] = c.byte;
        auto dev = record();
        ASSERT_EQ(parse(*dev, frame(0x6D, 0x01, data)), 0);
        EXPECT_EQ(valueOf(*dev, c.code), c.word) << c.code << " byte " << int(c.byte);
    }
}

TEST(ReportParser, PurifierStatusGivesFifteenAttributes)
{
    Bytes data(24, 0);
    data[2] = 4;      // quality step 4
    data[3] = 2;      // fragrance
    data[4] = 0x01;   // 400
    data[5] = 0x90;
    data[6] = 0x00;
    data[7] = 0x23;
    data[9] = 7;      // timer at or above its limit: default
    data[11] = 3;
    data[13] = 9;     // wind at or above its limit: default
    data[15] = 1;
    data[16] = 0x80;
    data[17] = 0x55;  // power, bit 2, bit 4, bit 6
    // Read as signed, so 0xFE becomes the -2 in 621002. Bytes 4 and 5 above are one big-endian
    // number, 0x0190 = 400.
    data[21] = 0xFE;
    auto dev = record(true);
    ASSERT_EQ(parse(*dev, frame(0x6D, 0x01, data)), 0);
    const Entries expected = {{"221001", "221001"}, {"221003", "321001"}, {"221005", "221005"},
                              {"221007", "221007"}, {"221008", "321003"}, {"221009", "321002"},
                              {"22100a", "321004"}, {"22100b", "321004"}, {"621003", "400"},
                              {"621004", "7"},      {"621005", "321002"}, {"621006", "321002"},
                              {"621007", "321005"}, {"621002", "-2"},     {"621008", "35"}};
    EXPECT_EQ(attributes(*dev), expected);

    // With byte 17 clear, the codes 221002, 221004 and 221006 appear, none of which the first
    // report has: a changed bit shows in the code, not only in the value.
    Bytes off(24, 0);
    off[15] = 3;
    auto cleared = record(true);
    ASSERT_EQ(parse(*cleared, frame(0x6D, 0x01, off)), 0);
    EXPECT_EQ(valueOf(*cleared, "221002"), "221002");
    EXPECT_EQ(valueOf(*cleared, "221004"), "221004");
    EXPECT_EQ(valueOf(*cleared, "221006"), "221006");
    EXPECT_EQ(valueOf(*cleared, "221009"), "321003");
    EXPECT_EQ(valueOf(*cleared, "621006"), "321001");
}

TEST(ReportParser, ReportingIndexIsTheLowestMaskBit)
{
    // The two mask bytes form one 16-bit number whose bits count from 1: 0x0006 gives 2 and 0x0100
    // gives 9. In 0x0180 the lower bit wins, so 8. An empty mask gives 0.
    const std::pair<std::pair<uint8_t, uint8_t>, int> cases[] = {
        {{0x00, 0x00}, 0}, {{0x00, 0x06}, 2}, {{0x01, 0x00}, 9}, {{0x80, 0x00}, 16}, {{0x01, 0x80}, 8}};
    for (const auto& [mask, index] : cases) {
        auto dev = record();
        ASSERT_EQ(parse(*dev, frame(0x6D, 0x01, hex(kExampleData), mask.first, mask.second)), 0);
        EXPECT_EQ(dev->report_index, index);
    }
}

TEST(ReportParser, AlarmReportsGiveCodes)
{
    // Bits count from 1 at the low end of the last data byte, so the data length matters: 80 alone
    // is bit 8. In eight bytes, 0x10 in the first is 7 * 8 + 5 = 61, written 0Z, and 0x20 is 62,
    // written 10.
    struct {
        bool purifier;
        const char* data;
        std::vector<std::string> codes;
    } cases[] = {{false, "00 03", {"50e001", "50e002"}},
                 {true, "00 03", {"521001", "521002"}},
                 {false, "00 01", {"50e001"}},
                 {false, "01 00", {"50e009"}},
                 {false, "80", {"50e008"}},
                 {false, "00 00", {}},
                 {false, "10 00 00 00 00 00 00 00", {"50e00Z"}},
                 {false, "20 00 00 00 00 00 00 00", {"50e010"}}};
    for (const auto& c : cases) {
        auto dev = record(c.purifier);
        ASSERT_EQ(parse(*dev, frame(0x0F, 0x5A, hex(c.data))), 0) << c.data;
        EXPECT_EQ(dev->report_kind, 1);
        EXPECT_EQ(alarms(*dev), c.codes) << c.data;
    }
}

TEST(ReportParser, AlarmCountStopsAtTwoHundred)
{
    auto dev = record();
    // 30 bytes of 0xFF set 240 bits, more than are kept. The last one kept is 200 = 3 * 62 + 14,
    // written 3e.
    ASSERT_EQ(parse(*dev, frame(0x0F, 0x5A, Bytes(30, 0xFF))), 0);
    EXPECT_EQ(dev->alarm_num, 200);
    EXPECT_EQ(unitproto::fieldText(dev->alarms[199].code), "50e03e");  // k = 200
}

TEST(ReportParser, AlarmLengthIsClampedToTheReportWindow)
{
    // L claims 117 data bytes; the payload holds four, the window 116.
    Bytes body = {0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 1, 2, 0x0F, 0x5A, 0x01, 0x00, 0x00, 0x00};
    auto dev = record();
    ASSERT_EQ(parse(*dev, body), 0);
    // Bit 0 of data byte 0 is bit k = 8 * 116 - 7 of the clamped field.
    ASSERT_EQ(dev->alarm_num, 1);
    // 115 bytes lie below byte 0, so its lowest bit is 115 * 8 + 1 = 921. Bytes beyond the payload
    // count as zeros, so they add no alarms.
    EXPECT_EQ(unitproto::fieldText(dev->alarms[0].code), unitproto::alarmCode("50e0", 8 * 116 - 7));
}

TEST(ReportParser, AlarmWithoutDataIsBad)
{
    // The length includes ten bytes before the data, so 0x0A leaves no data and 0x05 less than
    // none. 0x90 would mean 134 bytes and is refused outright, not clamped as 0x7F is.
    for (uint8_t length : {uint8_t(0x0A), uint8_t(0x05), uint8_t(0x90)}) {
        Bytes body = {0xFF, 0xFF, length, 0, 0, 0, 0, 0, 1, 2, 0x0F, 0x5A, 0x00};
        auto dev = record();
        EXPECT_EQ(parse(*dev, body), unitproto::result::badReport) << int(length);
    }
}

TEST(ReportParser, RefusalGives40017)
{
    auto dev = record();
    // The 03 at index 9 marks the refusal. sn is taken from the report even though the call
    // returns an error.
    EXPECT_EQ(parse(*dev, hex("FF FF 0A 00 00 00 00 00 01 03 00 00 0E"), 9), unitproto::result::refused);
    EXPECT_EQ(dev->sn, 9);
    // Close to a refusal but with another frame type: a bad report.
    EXPECT_EQ(parse(*dev, hex("FF FF 0A 00 00 00 00 00 01 02 00 00 0E")), unitproto::result::badReport);
}

TEST(ReportParser, UnknownFrameLeavesAttributesAndSetsSerialNumber)
{
    auto dev = record();
    ASSERT_EQ(parse(*dev, frame(0x6D, 0x01, hex(kExampleData))), 0);
    const Entries before = attributes(*dev);
    // A frame of an unknown class fails, yet sn is updated, while the attributes of the report
    // before stay as they were.
    EXPECT_EQ(parse(*dev, frame(0x33, 0x01, hex("00 00")), 555), unitproto::result::badReport);
    EXPECT_EQ(dev->sn, 555);
    EXPECT_EQ(dev->alarm_num, 0);
    EXPECT_EQ(attributes(*dev), before);
}

TEST(ReportParser, StatusAfterAlarmClearsTheAlarmsButAlarmKeepsAttributes)
{
    auto dev = record();
    ASSERT_EQ(parse(*dev, frame(0x6D, 0x01, hex(kExampleData))), 0);
    ASSERT_EQ(parse(*dev, frame(0x0F, 0x5A, hex("00 03"))), 0);
    EXPECT_EQ(dev->alarm_num, 2);
    EXPECT_EQ(valueOf(*dev, "20e002"), "26");
    ASSERT_EQ(parse(*dev, frame(0x6D, 0x01, hex(kExampleData))), 0);
    EXPECT_EQ(dev->alarm_num, 0);
    EXPECT_EQ(dev->report_kind, 0);
}

TEST(ReportParser, ShortStatusReadsZerosBeyondItsEnd)
{
    auto dev = record();
    // 0x22 claims 24 data bytes, but only 00 1B is there. The zeros read behind them still give
    // values: 20e002 comes out as 16, where the full example gives 26.
    ASSERT_EQ(parse(*dev, hex("FF FF 22 00 00 00 00 00 01 02 6D 01 00 1B")), 0);
    EXPECT_EQ(valueOf(*dev, "60e003"), "27");
    EXPECT_EQ(valueOf(*dev, "20e002"), "16");
    EXPECT_EQ(valueOf(*dev, "20e001"), "30e001");
}

TEST(ReportParser, MissingInputs)
{
    auto dev = record();
    _report_st report{};
    EXPECT_EQ(parse_report_dev(nullptr, &report), unitproto::result::badReport);
    EXPECT_EQ(parse_report_dev(dev.get(), nullptr), unitproto::result::badReport);
    EXPECT_EQ(parse_report_dev(dev.get(), &report), unitproto::result::badReport);
    _attr_st entries[32];
    // Called directly, these parsers return 1 for null data, for a length of 0 and for a missing
    // count.
    EXPECT_EQ(parse_ac_data_status(nullptr, 24, 32, entries), 1);
    const uint8_t byte = 0;
    EXPECT_EQ(parse_cl_e_data_status(&byte, 0, 32, entries), 1);
    int32_t count = 0;
    _alarm_st list[200];
    EXPECT_EQ(parse_ac_alarm(&byte, 0, &count, list), 1);
    EXPECT_EQ(parse_cl_e_alarm(&byte, 1, nullptr, list), 1);
}
