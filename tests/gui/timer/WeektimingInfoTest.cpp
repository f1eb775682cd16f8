// The week-timer task: command-list codec, new tasks, unit names and the repeat text.
#include "WeektimingInfo.h"

#include "TestEnvironment.h"
#include "util/LocalizedStrings.h"
#include "util/Settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

namespace {

using Texts = WeektimingInfo::Texts;

class WeektimingInfoTest : public ::testing::Test {
protected:
    // RepeatText expects English texts straight after this reset and itself ends with another
    // language set, so the tests depend on it to stay independent of their order.
    void SetUp() override { TestEnvironment::reset(); }
};

// Gathers the four fields a command list decodes to, so that a case can state and compare them as
// one value.
struct Decoded {
    bool power;
    int mode;
    int temperature;
    int wind;
    // The defaulted comparison takes in a field added later by itself. The printing operator below
    // does not and has to be extended by hand.
    bool operator==(const Decoded&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup, so it must stay in the same
// namespace as Decoded. Without it a failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& out, const Decoded& d)
{
    return out << "{power " << d.power << ", mode " << d.mode << ", " << d.temperature << " degrees, wind " << d.wind
               << "}";
}

// The kind is set before anything is read, because it decides which entries count. No explicit
// parse is needed: the first getter decodes the list.
Decoded decode(int kind, const Texts& commands)
{
    WeektimingInfo task;
    task.setDeviceType(kind);
    task.setCommandArray(commands);
    return {task.powerOn(), task.mode(), task.temperature(), task.wind()};
}

TEST_F(WeektimingInfoTest, DecodesCommandLists)
{
    // Kind 0 is an air conditioner, 1 a purifier. A field that no entry sets keeps its default:
    // off, mode 0, 24 degrees, wind 3. The expected temperatures fit a pair of character codes:
    // 4954 is 49 and 54, the digits 1 and 6, so 16. A text read as 0 gives (0 - 48) * 10 + (0 -
    // 48) = -528, and an overlong number ends at INT_MAX.
    const struct {
        const char* name;
        int kind;
        Texts commands;
        Decoded expected;
    } cases[] = {
        {"empty list", 0, {}, {false, 0, 24, 3}},
        {"on, cool, 16, high", 0, {"20e001:30e002", "20e007:30e0M2", "20e002:4954", "20e004:30e0W2", "END"}, {true, 1, 16, 2}},
        {"heat and mid", 0, {"20e001:30e002", "20e007:30e0M3", "20e004:30e0W3"}, {true, 2, 24, 1}},
        {"dehumidify is M5", 0, {"20e007:30e0M5"}, {false, 3, 24, 3}},
        {"fan is M4, low is W4", 0, {"20e007:30e0M4", "20e004:30e0W4"}, {false, 4, 24, 0}},
        {"auto wind", 0, {"20e004:30e0W6", "20e007:30e0M1"}, {false, 0, 24, 3}},
        {"later temperature wins", 0, {"20e002:5052", "20e002:5148"}, {false, 0, 30, 3}},
        {"later power wins", 0, {"20e001:30e002", "20e001:30e001"}, {false, 0, 24, 3}},
        {"unknown entries ignored", 0, {"20e00r:30e002", "20e007:30e0M9", "20e002", "garbage", "END"}, {false, 0, 24, 3}},
        {"no digits read as 0", 0, {"20e002:abc"}, {false, 0, -528, 3}},
        {"whole-text comparison", 0, {"20e001:30e002 "}, {false, 0, 24, 3}},
        {"huge value stays in range", 0, {"20e002:99999999999999999999999"}, {false, 0, INT_MAX, 3}},
        {"purifier on", 1, {"221001:221001", "END"}, {true, 0, 24, 3}},
        {"purifier off", 1, {"221001:221001", "221002:221002"}, {false, 0, 24, 3}},
        {"purifier ignores AC entries", 1, {"20e001:30e002", "20e007:30e0M2", "20e002:4954"}, {false, 0, 24, 3}},
        {"AC ignores purifier entries", 0, {"221001:221001"}, {false, 0, 24, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.kind, c.commands), c.expected) << c.name;
}

TEST_F(WeektimingInfoTest, EncodesTheDecodedFields)
{
    // Entries come out in a fixed order: power, wind, mode, temperature, then END. An "off" list
    // stops after the power entry, a value outside its range drops its own entry, and in these
    // cases the 20e00r entry appears with mode 0 alone. temperatureAfter is there because encoding
    // can change the task: fan mode turns 20 into 25.
    const struct {
        const char* name;
        int kind;
        Decoded fields;
        Texts expected;
        int temperatureAfter;
    } cases[] = {
        {"on, auto, 24, wind auto", 0, {true, 0, 24, 3},
         {"20e001:30e002", "20e004:30e0W6", "20e007:30e0M1", "20e002:5052", "20e00r:30e002", "END"}, 24},
        {"fan forces 25", 0, {true, 4, 20, 0}, {"20e001:30e002", "20e004:30e0W4", "20e007:30e0M4", "20e002:5053", "END"}, 25},
        {"cool has no cloud function", 0, {true, 1, 16, 1}, {"20e001:30e002", "20e004:30e0W3", "20e007:30e0M2", "20e002:4954", "END"}, 16},
        {"dehumidify is M5", 0, {true, 3, 30, 2}, {"20e001:30e002", "20e004:30e0W2", "20e007:30e0M5", "20e002:5148", "END"}, 30},
        {"off is power only", 0, {false, 2, 28, 1}, {"20e001:30e001", "END"}, 28},
        {"one digit has no temperature", 0, {true, 2, 5, 9}, {"20e001:30e002", "20e007:30e0M3", "END"}, 5},
        {"mode out of range", 0, {true, 7, 26, -1}, {"20e001:30e002", "20e002:5054", "END"}, 26},
        {"purifier on", 1, {true, 2, 30, 1}, {"221001:221001", "END"}, 30},
        {"purifier off", 1, {false, 0, 24, 3}, {"221002:221002", "END"}, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WeektimingInfo task;
        task.setDeviceType(c.kind);
        task.parseCommandArray();  // decode first, so that the setters are not overridden
        task.setPowerOn(c.fields.power);
        task.setMode(c.fields.mode);
        task.setTemperature(c.fields.temperature);
        task.setWind(c.fields.wind);
        task.processCommandArray();
        EXPECT_EQ(task.commandArray(), c.expected);
        EXPECT_EQ(task.temperature(), c.temperatureAfter);
    }
}

TEST_F(WeektimingInfoTest, EncodeThenDecodeGivesTheSameFields)
{
    // Runs through 5 modes, 4 winds and 15 temperatures, 300 combinations. From 16 to 30 every
    // temperature has two digits, which the encoder needs in order to write one.
    for (int mode = 0; mode <= 4; ++mode)
        for (int wind = 0; wind <= 3; ++wind)
            for (int temperature = 16; temperature <= 30; ++temperature) {
                WeektimingInfo task;
                task.parseCommandArray();
                task.setPowerOn(true);
                task.setMode(mode);
                task.setWind(wind);
                task.setTemperature(temperature);
                task.processCommandArray();
                // The explicit call is needed: the task has been decoded once already, so the
                // getters alone would return the values just set and the new list would go unread.
                task.parseCommandArray();
                const Decoded expected{true, mode, mode == 4 ? 25 : temperature, wind};
                // The extra parentheses keep the preprocessor from splitting the braced list at
                // its commas into several macro arguments.
                EXPECT_EQ((Decoded{task.powerOn(), task.mode(), task.temperature(), task.wind()}), expected);
            }
}

// A getter decodes once, on the first read, and overwrites what a setter stored before: 18 becomes
// the list's 30. After that a new list changes nothing until parseCommandArray is called. Code
// that sets fields therefore has to decode first, and code that replaces the list has to parse
// again.
TEST_F(WeektimingInfoTest, DecodingIsLazyAndNotRedoneByANewList)
{
    WeektimingInfo task;
    task.setCommandArray(Texts{"20e001:30e002", "20e002:5148"});
    task.setTemperature(18);  // never decoded: the first read replaces it
    EXPECT_EQ(task.temperature(), 30);
    task.setCommandArray(Texts{"20e001:30e001"});
    EXPECT_TRUE(task.powerOn());  // still the old list's value
    task.parseCommandArray();
    EXPECT_FALSE(task.powerOn());
}

TEST_F(WeektimingInfoTest, NewTaskAppliesToTheUnitsOfItsKind)
{
    // A new task starts as a running timer at midnight on all seven days, with an empty command
    // list. It has no task id and no dt yet, and its fields read as the decoder's defaults.
    const auto task = WeektimingInfo::newWeektimingInfo(0, {"AABBCCDDEE01", "AABBCCDDEE02"});
    EXPECT_EQ(task->deviceType(), 0);
    EXPECT_EQ(task->macArray(), (Texts{"AABBCCDDEE01", "AABBCCDDEE02"}));
    EXPECT_EQ(task->time(), "00:00");
    EXPECT_EQ(task->commandArray(), Texts{});
    EXPECT_EQ(task->repeat(), "Y");
    EXPECT_EQ(task->periodArray(), (Texts{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(task->status(), "START");
    EXPECT_FALSE(task->taskId());
    EXPECT_FALSE(task->dt());
    EXPECT_EQ((Decoded{task->powerOn(), task->mode(), task->temperature(), task->wind()}), (Decoded{false, 0, 24, 3}));

    const auto purifier = WeektimingInfo::newWeektimingInfo(1, {});
    EXPECT_EQ(purifier->deviceType(), 1);
    // An empty unit list is kept as a list that is there but empty. An absent one would not
    // compare equal to Texts{}.
    EXPECT_EQ(purifier->macArray(), Texts{});
}

TEST_F(WeektimingInfoTest, UnitNamesCountsAndMatching)
{
    // One address is listed twice under different names, and the later name, "Office", is the one
    // expected. The names follow the order of the task's own list, not of this one, and an address
    // that no known unit has is left out of both the names and the count.
    const std::vector<WeektimingInfo::KnownUnit> units{
        {"AABBCCDDEE01", "Bedroom"}, {"AABBCCDDEE02", "Study"}, {"AABBCCDDEE03", "Purifier"}, {"AABBCCDDEE02", "Office"}};
    WeektimingInfo task;
    EXPECT_EQ(task.namesForMacArray(units), "");
    EXPECT_EQ(task.countOfAcMacArray(units), 0);
    task.setMacArray(Texts{"AABBCCDDEE03", "FFFFFFFFFFFF", "AABBCCDDEE02", "AABBCCDDEE01"});
    EXPECT_EQ(task.namesForMacArray(units), "Purifier, Office, Bedroom");
    EXPECT_EQ(task.countOfAcMacArray(units), 3);
    EXPECT_TRUE(task.isApplyOnDeviceMac("AABBCCDDEE02"));
    EXPECT_FALSE(task.isApplyOnDeviceMac("aabbccddee02"));
    // Eleven characters against the task's twelve: a mere beginning of an address does not match.
    EXPECT_FALSE(task.isApplyOnDeviceMac("FFFFFFFFFFF"));
    task.setMacArray(Texts{"FFFFFFFFFFFF"});
    EXPECT_EQ(task.namesForMacArray(units), "");
    EXPECT_EQ(task.countOfAcMacArray(units), 0);
}

TEST_F(WeektimingInfoTest, RepeatText)
{
    auto text = [](const char* key) { return LocalizedStrings::text(key); };
    // Repeat "N" wins over any days. Days are named in the order given, and entries outside 1 to 7
    // are skipped, so 7, 6, 0, 8, x reads "Sun, Sat". When no valid day is left, the bare prefix
    // remains.
    const struct {
        const char* repeat;
        std::optional<Texts> days;
        std::string expected;
    } cases[] = {
        {"N", Texts{"1", "2", "3", "4", "5", "6", "7"}, text("onelyONE")},
        {"Y", Texts{"1", "2", "3", "4", "5", "6", "7"}, text("everyDay")},
        {"Y", Texts{"1", "3"}, "Weekly: Mon, Wed"},
        {"Y", Texts{"7", "6", "0", "8", "x"}, "Weekly: Sun, Sat"},
        {"Y", Texts{}, text("WeekEn")},
        {"Y", std::nullopt, text("WeekEn")},
        {"Y", Texts{"9"}, text("WeekEn")},
    };
    for (const auto& c : cases) {
        WeektimingInfo task;
        task.setRepeat(std::string(c.repeat));
        task.setPeriodArray(c.days);
        EXPECT_EQ(task.repeatDescription(), c.expected);
    }
    EXPECT_EQ(text("WeekEn") + text("MondayEN"), "Weekly: Mon");
    Settings::shared().set("interface", "language", "zh-Hans");
    // Changing the setting is not enough here; the texts follow after a reload.
    LocalizedStrings::reload();
    WeektimingInfo task;
    task.setRepeat(std::string("Y"));
    task.setPeriodArray(Texts{"1", "3"});
    // Chinese parts the days with "、"; every other language with its own separator.
    EXPECT_EQ(task.repeatDescription(), "每周一、三");
    const std::map<std::string, std::string> otherLanguages{
        {"fr", "Semaine : Lun, Mer"}, {"ru", "Еженедельно: Пн, Ср"}, {"it", "Settimanale: Lun, Mer"}, {"es", "Semanal: Lun, Mié"}};
    // The same task object is asked in each language, which shows that the text is put together on
    // every call and not kept from an earlier one.
    for (const auto& [language, expected] : otherLanguages) {
        Settings::shared().set("interface", "language", language);
        LocalizedStrings::reload();
        EXPECT_EQ(task.repeatDescription(), expected) << language;
    }
}

}  // namespace
