/*
 * Checks how two status objects compare, how a purifier command string is built from an attribute
 * list, and what gets logged. The comparison tests build two default objects, change one through
 * its setters, and pass the resulting map through a shared helper that reduces it to its keys. The
 * command tests fill a device record, by parsing text or setting entries directly, and check which
 * codes survive and how long the result gets. Tests that read log output install a process-wide
 * capture and must clear it before the local variable it writes to goes away.
 */
#include "AirPurifierStatus.h"
#include "AttributeCodes.h"
#include "ProtocolTypes.h"
#include "Status.h"
#include "util/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Returns the changed keys in the map's iteration order, so expected lists must follow that order
// too. It also checks that the value stored under a key is the string "1", a marker of change
// rather than the new value. A value of another type makes std::get throw, which fails the test.
std::vector<std::string> keys(const UserInfo& changes)
{
    std::vector<std::string> out;
    for (const auto& [key, value] : changes) {
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_EQ(std::get<std::string>(value), "1") << key;
        out.push_back(key);
    }
    return out;
}

}  // namespace

TEST(Status, StartsWithItsDefaults)
{
    const Status s;
    EXPECT_EQ(s.outTemp(), -31);
    EXPECT_EQ(s.windSpeed(), 6);
    EXPECT_EQ(s.powerMode(), 2);
    EXPECT_EQ(s.stemp(), 16);
    EXPECT_EQ(s.temp(), 0);
    EXPECT_FALSE(s.isCloudValid());
    const AirPurifierStatus p;
    EXPECT_EQ(p.powerMode(), 2);
    EXPECT_EQ(p.purifyQuality(), 0);
    EXPECT_FALSE(p.purifyLock());
}

// Pairs a key with the one setter call expected to produce it.
struct CompareCase {
    const char* key;
    std::function<void(Status&)> change;
};

// Names the case by its key, so the test's name is the same in every build.
void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << c.key;
}

class StatusCompare : public testing::TestWithParam<CompareCase> {};

// Compares in both directions, since the result should name the changed property whichever object
// holds the new value. The expected list has exactly one key, so a setter that also altered
// another compared property would fail here.
TEST_P(StatusCompare, OneChangedPropertyGivesItsKey)
{
    Status before;
    Status after;
    GetParam().change(after);
    EXPECT_EQ(keys(after.statusCompare(before)), std::vector<std::string>{GetParam().key});
    EXPECT_EQ(keys(before.statusCompare(after)), std::vector<std::string>{GetParam().key});
}

// A case must set a value different from the default, or the comparison comes back empty: wind
// speed starts at 6, so 3 is used, and power mode starts at 2, so 1 is used. Some keys differ from
// their setter's name, such as "delJiaqian" for setDelOnOff and "pm2.5" for setPmIndex.
INSTANTIATE_TEST_SUITE_P(
    Keys, StatusCompare,
    testing::Values(CompareCase{"temp", [](Status& s) { s.setTemp(27); }},
                    CompareCase{"airQuality", [](Status& s) { s.setAirQuality(1); }},
                    CompareCase{"power", [](Status& s) { s.setPower(500); }},
                    CompareCase{"outTemp", [](Status& s) { s.setOutTemp(3); }},
                    CompareCase{Status::kRunModeKey, [](Status& s) { s.setRunMode(254); }},
                    CompareCase{Status::kWindSpeedKey, [](Status& s) { s.setWindSpeed(3); }},
                    CompareCase{"solidBlow", [](Status& s) { s.setSolidBlow(1); }},
                    CompareCase{Status::kPowerModeKey, [](Status& s) { s.setPowerMode(1); }},
                    CompareCase{"hotOnoff", [](Status& s) { s.setHotOnoff(1); }},
                    CompareCase{"health", [](Status& s) { s.setHealth(1); }},
                    CompareCase{"roundOnoff", [](Status& s) { s.setRoundOnoff(1); }},
                    CompareCase{"setRound", [](Status& s) { s.setSetRound(1); }},
                    CompareCase{"setAdd", [](Status& s) { s.setSetAdd(1); }},
                    CompareCase{"o2Onoffl", [](Status& s) { s.setO2Onoffl(1); }},
                    CompareCase{"ffOrnot", [](Status& s) { s.setFfOrnot(1); }},
                    CompareCase{"wetstat", [](Status& s) { s.setWetstat(45); }},
                    CompareCase{Status::kSetTempKey, [](Status& s) { s.setStemp(26); }},
                    CompareCase{"delJiaqian", [](Status& s) { s.setDelOnOff(1); }},
                    CompareCase{"lock", [](Status& s) { s.setLockOnOff(1); }},
                    CompareCase{"clean", [](Status& s) { s.setCleanOnOff(1); }},
                    CompareCase{"real", [](Status& s) { s.setRealActOnOff(1); }},
                    CompareCase{"isCloudValid", [](Status& s) { s.setIsCloudValid(true); }},
                    CompareCase{"pm2.5", [](Status& s) { s.setPmIndex(35); }}));

TEST(StatusCompare, FreshStatusesAreEqualAndTheCountIsLogged)
{
    std::vector<std::string> lines;
    Log::setCapture([&](Log::Level, const std::string& line) { lines.push_back(line); });
    Status a;
    Status b;
    EXPECT_TRUE(a.statusCompare(b).empty());
    b.setStemp(20);
    b.setPowerMode(1);
    EXPECT_EQ(keys(a.statusCompare(b)), (std::vector<std::string>{Status::kPowerModeKey, Status::kSetTempKey}));
    // Cleared before the ASSERT below, which returns early on failure and would otherwise leave a
    // callback holding a reference to a destroyed vector.
    Log::setCapture(nullptr);
    // One line per statusCompare call, including the call that found no change.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("!!  Status changed 0 items"), std::string::npos);
    EXPECT_NE(lines[1].find("!!  Status changed 2 items"), std::string::npos);
}

TEST(AirPurifierStatusCompare, ComparesPowerAndItsOwnPropertiesOnly)
{
    AirPurifierStatus before;
    AirPurifierStatus after;
    after.setTemp(30);  // inherited and not compared
    after.setStemp(25);
    EXPECT_TRUE(after.statusCompare(before).empty());
    after.setPowerMode(1);
    after.setPurifyMode(2);
    after.setPurifyWind(4);
    after.setPurifyQuality(5);
    after.setPurifyLock(true);
    after.setPurifyAddWet(true);
    after.setPurifyWindSwing(true);
    after.setPurifyFilterAlert(true);
    EXPECT_EQ(keys(after.statusCompare(before)),
              (std::vector<std::string>{Status::kPowerModeKey, "purifyAddWet", "purifyFilterAlert", "purifyLock", "purifyMode",
                                        "purifyQuality", "purifyWind", "purifyWindSwing"}));
    // The copy must keep inherited values as well. Comparison ignores the set temperature here, so
    // it is checked separately.
    const AirPurifierStatus copy = after;
    EXPECT_TRUE(copy.statusCompare(after).empty());
    EXPECT_EQ(copy.stemp(), 25);
}

TEST(AirPurifierStatus, CommandFromAttributeListTakesSettableCodes)
{
    _dev_st dev{};
    // Of these ten entries six are kept, in input order and with a trailing comma. The entries for
    // 221003, 221008, 621003 and 621006 are dropped.
    const char* text =
        "221001:221001,221003:321002,221005:221005,221007:221007,221008:321001,221009:321002,22100a:321004,"
        "22100b:321003,621003:400,621006:321001,END";
    parse_oper_list(text, dev.attrs, &dev.attr_num);
    EXPECT_EQ(AirPurifierStatus::commandFromAttrList(&dev),
              "221001:221001,221005:221005,221007:221007,221009:321002,22100a:321004,22100b:321003,");
    const _dev_st empty{};
    EXPECT_EQ(AirPurifierStatus::commandFromAttrList(&empty), "");
    EXPECT_EQ(AirPurifierStatus::commandFromAttrList(nullptr), "");
}

TEST(AirPurifierStatus, CommandStaysWithin511CharactersOfWholeEntries)
{
    // An entry takes 6 + 1 + 15 + 1 = 23 characters with its colon and comma. Twenty-two entries
    // make 506, and a twenty-third would reach 529, past 511, so it is left out whole instead of
    // being cut.
    _dev_st dev{};
    dev.attr_num = unitproto::kRecordAttrCapacity;
    for (_attr_st& entry : dev.attrs)
        unitproto::setAttr(entry, "221001", "123456789012345");
    const std::string command = AirPurifierStatus::commandFromAttrList(&dev);
    EXPECT_EQ(command.size(), 22u * 23u);
    EXPECT_EQ(command.substr(command.size() - 23), "221001:123456789012345,");
}

TEST(AirPurifierStatus, CanSetTheNinePurifierCodes)
{
    for (const char* code : {"221001", "221002", "22100b", "22100a", "221009", "221004", "221005", "221006", "221007"}) {
        _attr_st entry{};
        unitproto::setAttr(entry, code, code);
        EXPECT_TRUE(AirPurifierStatus::canSet(entry)) << code;
    }
    // The value stays the same throughout, so the refusal follows from the code alone; an empty
    // code is refused too.
    for (const char* code : {"221003", "221008", "621007", "20e001", ""}) {
        _attr_st entry{};
        unitproto::setAttr(entry, code, "321001");
        EXPECT_FALSE(AirPurifierStatus::canSet(entry)) << code;
    }
}

TEST(Status, OutputStatusWritesEveryProperty)
{
    std::string text;
    // Lines are joined into one text, so the checks hold however the output is split across log
    // calls.
    Log::setCapture([&](Log::Level, const std::string& line) { text += line + "\n"; });
    AirPurifierStatus s;
    s.setStemp(23);
    s.setPurifyMode(4);
    s.OutputStatus("a0b1c2d3e4f5");
    Log::setCapture(nullptr);
    for (const char* part : {"a0b1c2d3e4f5", "stemp 23", "outTemp -31", "isCloudValid NO", "purifyMode 4",
                             "purifyFilterAlert NO"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}
