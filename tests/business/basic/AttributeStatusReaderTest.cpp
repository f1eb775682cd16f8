/*
 * Checks how attribute entries become status objects for air conditioners and purifiers, and how
 * codes become labels. The helpers parse a comma-separated text list into _attr_st entries and
 * hand them to the reader, while one test starts from a raw report body instead. Entries take
 * effect in list order, so a later entry can override an earlier one. Several tests use that to
 * show whether a value was changed or left alone.
 */
#include "AirPurifierStatus.h"
#include "AttributeCodes.h"
#include "basic/AttributeStatusReader.h"
#include "ProtocolTypes.h"
#include "ReportParser.h"
#include "Status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The table gets its full capacity before parsing because parse_oper_list writes through a plain
// pointer and is not told the size. The count it reports then trims the table to the entries
// really found.
std::vector<_attr_st> entries(const std::string& text)
{
    std::vector<_attr_st> table(unitproto::kOperListCapacity);
    int count = 0;
    parse_oper_list(text.c_str(), table.data(), &count);
    table.resize(count);
    return table;
}

// The parsed table is gone when this returns, so the status is read later without it. The result
// is null when the list has no entries.
std::unique_ptr<Status> acStatus(const std::string& text)
{
    const auto list = entries(text);
    return AttributeStatusReader::getStatusInfoFromData(list.data(), int(list.size()));
}

std::unique_ptr<AirPurifierStatus> purifierStatus(const std::string& text)
{
    const auto list = entries(text);
    return AttributeStatusReader::purifierStatusFromAttrList(list.data(), int(list.size()));
}

}  // namespace

TEST(AttributeStatusReader, ReportExampleBecomesAStatus)
{
    const uint8_t body[] = {0xFF, 0xFF, 0x22, 0, 0, 0, 0, 0, 1, 2, 0x6D, 0x01, 0x00, 0x1B, 0x01, 0x3A, 0x00, 0x05, 0x00,
                            0x23, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x80, 0x01, 0x00, 0x00, 0x37, 0x2D,
                            0x00, 0x0A, 0x00};
    // The body passes through two steps: parse_report_dev fills dev.attrs and dev.attr_num, and
    // the reader turns these into the status. A wrong value below can therefore come from either
    // step.
    _dev_st dev{};
    _report_st report{};
    report.body.assign(std::begin(body), std::end(body));
    report.len = int32_t(sizeof body);
    ASSERT_EQ(parse_report_dev(&dev, &report), 0);
    const auto status = AttributeStatusReader::getStatusInfoFromData(dev.attrs, dev.attr_num);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->powerMode(), 1);
    EXPECT_EQ(status->stemp(), 26);
    EXPECT_EQ(status->temp(), 27);
    EXPECT_EQ(status->windSpeed(), 3);
    EXPECT_EQ(status->runMode(), 1);
    EXPECT_EQ(status->airQuality(), 1);
    EXPECT_EQ(status->solidBlow(), 1);
    EXPECT_EQ(status->lockOnOff(), 1);
    EXPECT_EQ(status->wetstat(), 45);
    EXPECT_EQ(status->pmIndex(), 35);
    EXPECT_FALSE(status->isCloudValid());
    EXPECT_EQ(status->outTemp(), -31);
    EXPECT_EQ(status->power(), 0);
}

TEST(AttributeStatusReader, ModeAndWindWords)
{
    // The mode numbers do not simply follow the last digit of the word: M3 gives 2, but M4 gives 4
    // and M5 gives 3, and M8 jumps to 254.
    const std::pair<const char*, int> modes[] = {{"30e0M1", 0}, {"30e0M2", 1}, {"30e0M3", 2}, {"30e0M4", 4},
                                                 {"30e0M5", 3}, {"30e0M6", 5}, {"30e0M7", 6}, {"30e0M8", 254}};
    for (const auto& [word, mode] : modes)
        EXPECT_EQ(acStatus(std::string("20e007:") + word + ",END")->runMode(), mode) << word;
    // A known word first sets the mode to 1, so that an ignored second entry can be told from one
    // that resets the mode.
    EXPECT_EQ(acStatus("20e007:30e0M2,20e007:30e0M9,END")->runMode(), 1);  // unknown character: unchanged
    EXPECT_EQ(acStatus("20e007:30e0M2,20e007:xxxxM1,END")->runMode(), 1);  // wrong prefix: unchanged
    // Several words share one speed: W1 and W2 give 2, W4, W5 and W7 give 4, W6 and W9 give 6.
    const std::pair<const char*, int> winds[] = {{"30e0W1", 2}, {"30e0W2", 2}, {"30e0W3", 3}, {"30e0W4", 4},
                                                 {"30e0W5", 4}, {"30e0W7", 4}, {"30e0W6", 6}, {"30e0W9", 6}};
    for (const auto& [word, wind] : winds)
        EXPECT_EQ(acStatus(std::string("20e004:") + word + ",END")->windSpeed(), wind) << word;
    EXPECT_EQ(acStatus("60e00j:30e0P4,END")->airQuality(), 3);
    // The P5 entry comes second and the 3 from P4 stays.
    EXPECT_EQ(acStatus("60e00j:30e0P4,60e00j:30e0P5,END")->airQuality(), 3);
}

TEST(AttributeStatusReader, SwingBitsFollowTheEntries)
{
    // Each code owns one bit: with both on the value is 1 + 2 = 3, and switching 20e005 off again
    // leaves 2, so 20e005 is bit 0 and 20e006 is bit 1.
    EXPECT_EQ(acStatus("20e005:30e002,20e006:30e002,END")->solidBlow(), 3);
    EXPECT_EQ(acStatus("20e005:30e002,20e006:30e002,20e005:30e001,END")->solidBlow(), 2);
}

TEST(AttributeStatusReader, SwitchesAndNumbers)
{
    // Switch entries carry the word 30e002 for on, while 60e00h and 60e00t carry their number as
    // decimal text.
    const auto s = acStatus("20e009:30e002,20e00a:30e002,20e00b:30e002,20e00c:30e002,20e00o:30e002,20e00d:30e002,"
                            "20e00q:30e002,20e00e:30e002,20e00r:30e002,60e00h:52,60e00t:120,20e008:30e002,END");
    EXPECT_EQ(s->delOnOff(), 1);
    EXPECT_EQ(s->cleanOnOff(), 1);
    EXPECT_EQ(s->hotOnoff(), 1);
    EXPECT_EQ(s->health(), 1);
    EXPECT_EQ(s->lockOnOff(), 1);
    EXPECT_EQ(s->o2Onoffl(), 1);
    EXPECT_EQ(s->realActOnOff(), 1);
    EXPECT_EQ(s->setAdd(), 1);
    EXPECT_TRUE(s->isCloudValid());
    EXPECT_EQ(s->wetstat(), 52);
    EXPECT_EQ(s->pmIndex(), 120);
    EXPECT_EQ(acStatus("20e00b:30e002,20e00b:30e001,END")->hotOnoff(), 0);
}

TEST(AttributeStatusReader, NoEntriesGiveNothing)
{
    // A real entry stands behind the pointer, so in the last two calls the count alone, 0 or -1,
    // is the reason for the null result.
    _attr_st one{};
    EXPECT_EQ(AttributeStatusReader::getStatusInfoFromData(nullptr, 3), nullptr);
    EXPECT_EQ(AttributeStatusReader::getStatusInfoFromData(&one, 0), nullptr);
    EXPECT_EQ(AttributeStatusReader::purifierStatusFromAttrList(&one, -1), nullptr);
}

TEST(AttributeStatusReader, PurifierList)
{
    // Power, lock and humidifying switch on when the value repeats the code. Swing, wind, mode,
    // alert and quality take a separate 3210xx word, whose last digit is not always the result:
    // 321005 gives wind 4.
    const auto p = purifierStatus("221001:221001,221005:221005,221007:221007,221009:321002,22100a:321005,"
                                  "22100b:321004,621006:321002,621007:321004,END");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->powerMode(), 1);
    EXPECT_TRUE(p->purifyLock());
    EXPECT_TRUE(p->purifyAddWet());
    EXPECT_TRUE(p->purifyWindSwing());
    EXPECT_EQ(p->purifyWind(), 4);
    EXPECT_EQ(p->purifyMode(), 2);
    EXPECT_TRUE(p->purifyFilterAlert());
    EXPECT_EQ(p->purifyQuality(), 4);

    // Indexed by d - 1. Two pairs of words share a mode: 2 and 5 both give 1, 3 and 6 both give 3.
    const int modes[] = {0, 1, 3, 2, 1, 3, 4, 5, 6};
    for (int d = 1; d <= 9; ++d)
        EXPECT_EQ(purifierStatus("22100b:32100" + std::to_string(d) + ",END")->purifyMode(), modes[d - 1]) << d;

    // The list switches things on and then off again, and ends with 221001 paired with the value
    // 221002. Power stays at 2, so that mismatched pair does not switch the purifier back on.
    const auto off = purifierStatus("221001:221001,221002:221002,221005:221005,221004:221004,221009:321002,"
                                    "221009:321003,221001:221002,END");
    EXPECT_EQ(off->powerMode(), 2);
    EXPECT_FALSE(off->purifyLock());
    EXPECT_FALSE(off->purifyWindSwing());
    EXPECT_EQ(purifierStatus("221002:221001,END")->powerMode(), 2);  // value must repeat the code
}

TEST(AttributeStatusReader, AttributeConvertGivesLabels)
{
    EXPECT_EQ(AttributeStatusReader::AttributeConvert("20e00r"), "云适应功能");
    EXPECT_EQ(AttributeStatusReader::AttributeConvert("20e001"), "开关机");
    EXPECT_EQ(AttributeStatusReader::AttributeConvert("60e00t"), "PM2.5");
    EXPECT_EQ(AttributeStatusReader::AttributeConvert("20e00d"), "换新风（加氧）");
    // A code without a label comes back unchanged, here a purifier code and one with another
    // prefix.
    EXPECT_EQ(AttributeStatusReader::AttributeConvert("221001"), "221001");
    EXPECT_EQ(AttributeStatusReader::AttributeConvert("50e001"), "50e001");
}
