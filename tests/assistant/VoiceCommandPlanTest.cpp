/*
 * Checks how recognised phrases become a plan, and how the plan's results are put into words. Most
 * of the weight is in one parameterised test: each row gives keywords and a unit view to
 * planForKeywords and compares the outcome, the command set, the words said and the alert. The
 * alarm, cloud and fan views start from the cooling unit, so a row that uses one differs from a
 * plain cooling row only in the fields set there. The remaining tests cover the phrase table, the
 * filter before sending, the answer and status sentences, and the reading of a unit through its
 * getters.
 */
#include "VoiceCommandPlan.h"

#include <gtest/gtest.h>

namespace {

using Set = VoiceCommandPlan::CommandSet;
using Outcome = VoiceCommandPlan::Outcome;

// Power state 2 means off here: the status sentence for this unit begins with 关机, and asking it
// for cooling alone gives UnitOffAlert.
VoiceCommandPlan::UnitView offUnit()
{
    VoiceCommandPlan::UnitView unit;
    unit.focused = true;
    unit.powerState = 2;
    unit.pageStatus = 2;
    return unit;
}

// The unit's own numbering is not the command's: run mode 1 reads as 制冷 in the status sentence,
// while the command that sets cooling carries 30e0M2.
VoiceCommandPlan::UnitView coolingUnit()
{
    VoiceCommandPlan::UnitView unit;
    unit.focused = true;
    unit.powerState = 1;
    unit.pageStatus = 1;
    unit.runMode = 1;
    return unit;
}

TEST(VoiceCommandPlan, TheTableHoldsFortyFivePhrasesInTheirOrder)
{
    const auto table = VoiceCommandPlan::makeAudioCmdIdx();
    EXPECT_EQ(table.size(), 45u);
    EXPECT_EQ(table.at("关机"), 0);
    // The temperature phrases span 16 to 30 degrees at indexes 14 to 28, so both ends fit index =
    // degrees - 2. An entry added or removed before them shifts both.
    EXPECT_EQ(table.at("16度"), 14);
    EXPECT_EQ(table.at("30度"), 28);
    EXPECT_EQ(table.at("+3"), 32);
    EXPECT_EQ(table.at("空调状态"), 33);
    // Full-width commas inside phrases do not split them.
    EXPECT_EQ(table.at("你好，我叫Tavo（岚朵），很高兴认识您！"), 38);
    EXPECT_EQ(table.at("对不起，我没有听清楚，请重新说一遍。"), 44);
    Set set;
    // One set is carried through the three calls. Index 12 puts in the wind entry, index 40 is
    // accepted yet the size stays 1, and index 44, the apology, is refused.
    EXPECT_TRUE(VoiceCommandPlan::setOneCommand(12, set));
    EXPECT_EQ(set, (Set{{"20e004", "30e0W5"}}));
    EXPECT_TRUE(VoiceCommandPlan::setOneCommand(40, set));
    EXPECT_EQ(set.size(), 1u);
    EXPECT_FALSE(VoiceCommandPlan::setOneCommand(44, set));
}

// One row of the table below. Rows are filled by position, so reordering or inserting a field
// means changing every row.
struct PlanCase {
    const char* name;
    std::vector<std::string> keywords;
    VoiceCommandPlan::UnitView unit;
    Outcome outcome;
    Set set;
    std::vector<std::string> said;
    std::string alert;
};

class KeywordPlans : public testing::TestWithParam<PlanCase> {};

TEST_P(KeywordPlans, PlanTheSentSetTheWordsAndTheAlerts)
{
    const PlanCase& c = GetParam();
    // The third argument is the text quoted by the InvalidAlert rows. The UnitOffAlert row quotes
    // the keyword 制冷 instead, so the two alerts draw on different inputs.
    const auto plan = VoiceCommandPlan::planForKeywords(c.keywords, c.unit, "raw words");
    EXPECT_EQ(plan.outcome, c.outcome) << c.name;
    // The set is compared only for the outcomes listed here. For an alert, an apology or Nothing,
    // the {} in the row is a filler and does not prove that the plan's set is empty.
    if (c.outcome == Outcome::SendSet || c.outcome == Outcome::SendCloudMode || c.outcome == Outcome::AnswerStatus) {
        EXPECT_EQ(plan.set, c.set) << c.name;
    }
    EXPECT_EQ(plan.said, c.said) << c.name;
    EXPECT_EQ(plan.alertMessage, c.alert) << c.name;
}

// With alarms present, switching the power by itself still goes through, while a mode request is
// refused.
VoiceCommandPlan::UnitView withAlarm()
{
    auto unit = coolingUnit();
    unit.alarmNum = 2;
    return unit;
}

// Cloud mode is given both as a run mode and as a flag. In this state the plain status question
// gets the invalid alert, although a cooling unit answers it.
VoiceCommandPlan::UnitView inCloudMode()
{
    auto unit = coolingUnit();
    unit.runMode = 254;
    unit.isRealCloud = true;
    return unit;
}

// A temperature is refused in this state, but a request for another mode is accepted.
VoiceCommandPlan::UnitView inFanMode()
{
    auto unit = coolingUnit();
    unit.runMode = 4;
    unit.isRealWind = true;
    return unit;
}

// Keywords are judged together, not one at a time: 关机 passes alone but is refused beside 高风.
// Entries with the same key overwrite each other, so 制冷 then 制热 leaves only 20e007 with 30e0M3. A
// greeting goes to the said words and does not stop the 开机 that follows it, whereas one unknown
// keyword turns the whole request into an apology.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeywordPlans,
    testing::Values(
        PlanCase{"power on, cool, 26 on an off unit", {"开机", "制冷", "26度"}, offUnit(), Outcome::SendSet,
                 {{"20e001", "30e002"}, {"20e007", "30e0M2"}, {"20e002", "26"}}, {}, ""},
        PlanCase{"cool on an off unit", {"制冷"}, offUnit(), Outcome::UnitOffAlert, {}, {},
                 "您说的是：制冷,\n关机状态下无法执行指令，请先开机。"},
        PlanCase{"status on an off unit", {"空调状态"}, offUnit(), Outcome::AnswerStatus, {{"60e0ZZ", "60e0ZZ"}}, {}, ""},
        PlanCase{"status on a cooling unit", {"空调状态"}, coolingUnit(), Outcome::AnswerStatus, {{"60e0ZZ", "60e0ZZ"}}, {},
                 ""},
        PlanCase{"status with a mode", {"空调状态", "制热"}, coolingUnit(), Outcome::SendSet,
                 {{"60e0ZZ", "60e0ZZ"}, {"20e007", "30e0M3"}}, {}, ""},
        PlanCase{"status in cloud mode", {"空调状态"}, inCloudMode(), Outcome::InvalidAlert, {}, {},
                 "您说的是：raw words,\n指令无效。"},
        PlanCase{"off with high wind", {"关机", "高风"}, coolingUnit(), Outcome::InvalidAlert, {}, {},
                 "您说的是：raw words,\n指令无效。"},
        PlanCase{"smart with 24", {"智能", "24度"}, coolingUnit(), Outcome::InvalidAlert, {}, {},
                 "您说的是：raw words,\n指令无效。"},
        PlanCase{"smart with a step", {"智能", "+1"}, coolingUnit(), Outcome::SendCloudMode,
                 {{"20e007", "30e0M1"}, {"UD_ATTEM", "1"}}, {}, ""},
        PlanCase{"chat then power on", {"你好，需要帮忙吗？", "开机"}, offUnit(), Outcome::SendSet,
                 {{"20e001", "30e002"}}, {"你好，需要帮忙吗？"}, ""},
        PlanCase{"unknown keyword", {"开机", "唱首歌"}, offUnit(), Outcome::Apology, {},
                 {"对不起，我没有听清楚，请重新说一遍。"}, ""},
        PlanCase{"introduction", {"你好，我叫Tavo（岚朵），很高兴认识您！"}, coolingUnit(), Outcome::Nothing, {},
                 {"你好，我是诺沃智能语音助手，很高兴认识您！"}, ""},
        PlanCase{"nothing", {}, coolingUnit(), Outcome::Nothing, {}, {}, ""},
        PlanCase{"later mode replaces", {"制冷", "制热"}, coolingUnit(), Outcome::SendSet, {{"20e007", "30e0M3"}}, {}, ""},
        PlanCase{"three up", {"+3"}, coolingUnit(), Outcome::SendSet, {{"UD_ATTEM", "3"}}, {}, ""},
        PlanCase{"alarms allow power alone", {"关机"}, withAlarm(), Outcome::SendSet, {{"20e001", "30e001"}}, {}, ""},
        PlanCase{"alarms refuse more", {"制冷"}, withAlarm(), Outcome::InvalidAlert, {}, {},
                 "您说的是：raw words,\n指令无效。"},
        PlanCase{"fan mode refuses temperature", {"26度"}, inFanMode(), Outcome::InvalidAlert, {}, {},
                 "您说的是：raw words,\n指令无效。"},
        PlanCase{"fan mode takes another mode", {"制冷"}, inFanMode(), Outcome::SendSet, {{"20e007", "30e0M2"}}, {}, ""},
        PlanCase{"no focused unit", {"制冷"}, VoiceCommandPlan::UnitView{}, Outcome::SendSet, {{"20e007", "30e0M2"}}, {},
                 ""}));

// The status question can share a set with real settings, as the "status with a mode" row shows.
// The filter has to drop that entry, keep the others unchanged, and give an empty set when nothing
// else was there.
TEST(VoiceCommandPlan, OnlySettingsAreSentTheStatusQuestionNever)
{
    EXPECT_EQ(VoiceCommandPlan::sentSettings({{"60e0ZZ", "60e0ZZ"}, {"20e007", "30e0M3"}}), (Set{{"20e007", "30e0M3"}}));
    EXPECT_EQ(VoiceCommandPlan::sentSettings({{"60e0ZZ", "60e0ZZ"}}), Set{});
    const Set settings{{"20e001", "30e002"}, {"20e002", "26"}, {"UD_ATTEM", "1"}};
    EXPECT_EQ(VoiceCommandPlan::sentSettings(settings), settings);
}

TEST(VoiceCommandPlan, AnswersNameTheSingleEntryOrSayTheSetInGeneral)
{
    struct Case {
        Set set;
        bool success;
        std::string sentence;
    };
    // A single entry is named by its key, and for power by its value too: 30e001 gives 关机 and
    // 30e002 gives 开机. An absolute temperature and a step share one wording, and three entries get
    // the general 设置成功. The status question alone and an empty set both give an empty sentence, so
    // there is nothing to announce.
    const Case cases[] = {
        {{{"20e001", "30e001"}}, true, "关机成功"},
        {{{"20e001", "30e002"}}, false, "开机失败"},
        {{{"UD_ATTEM", "3"}}, true, "设置温度成功"},
        {{{"20e002", "26"}}, false, "设置温度失败"},
        {{{"20e004", "30e0W2"}}, true, "设置风速成功"},
        {{{"20e007", "30e0M2"}}, true, "模式设置成功"},
        {{{"20e001", "30e002"}, {"20e007", "30e0M2"}, {"20e002", "26"}}, true, "设置成功"},
        {{{"60e0ZZ", "60e0ZZ"}}, true, ""},
        {{}, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceCommandPlan::answerSentence(c.set, c.success), c.sentence);
    EXPECT_TRUE(VoiceCommandPlan::changesTemperature({{"UD_ATTEM", "3"}}));
    EXPECT_FALSE(VoiceCommandPlan::changesTemperature({{"20e004", "30e0W2"}}));
}

TEST(VoiceCommandPlan, TheStatusSentenceReadsTheUnitAndIsShownWithTheMiddleWindWord)
{
    // An unknown key comes back as itself, so a word missing from this map would appear in the
    // sentence as its raw key and fail the comparison.
    const auto lookup = [](const std::string& key) {
        const std::map<std::string, std::string> words = {{"coldModel", "制冷"}, {"MidFanSpeed", "终风"},
                                                          {"autoModel", "自动"}, {"AutoFanSpeed", "自动风"}};
        const auto it = words.find(key);
        return it == words.end() ? key : it->second;
    };
    auto unit = coolingUnit();
    unit.windSpeed = 3;
    unit.setTemperature = 26;
    const std::string spoken = VoiceCommandPlan::statusSentence(unit, lookup);
    EXPECT_EQ(spoken, "开机,制冷,终风,26度");
    // Only the wind word differs between the two forms: 终风 in the spoken sentence becomes 中风 in
    // the shown one.
    EXPECT_EQ(VoiceCommandPlan::shownStatus(spoken), "开机,制冷,中风,26度");
    // The fan mode has no word of its own; an unknown wind adds no temperature.
    auto fan = offUnit();
    fan.runMode = 4;
    fan.windSpeed = 0;
    EXPECT_EQ(VoiceCommandPlan::statusSentence(fan, lookup), "关机,自动,");
}

// A unit with the unit manager's getters, each answering a different value.
struct HeatingUnit {
    // Because no two getters agree, a view that mixed up two of them would fail at least one check
    // below.
    int getPowerSts() const { return 1; }
    int getRunMode() const { return 2; }
    int getWindSpeed() const { return 6; }
    int getSTemp() const { return 27; }
    int alarmNum() const { return 3; }
};

TEST(VoiceCommandPlan, TheFocusedUnitIsSeenThroughItsGettersAndThePageIsLeftToTheScreen)
{
    // HeatingUnit derives from nothing, so viewOf has to work with any type that has these getter
    // names. Renaming a getter breaks this at compile time.
    const VoiceCommandPlan::UnitView unit = VoiceCommandPlan::viewOf(HeatingUnit{});
    EXPECT_TRUE(unit.focused);
    EXPECT_EQ(unit.powerState, 1);
    EXPECT_EQ(unit.runMode, 2);
    EXPECT_EQ(unit.windSpeed, 6);
    EXPECT_EQ(unit.setTemperature, 27);
    EXPECT_EQ(unit.alarmNum, 3);
    // The unit has no getters for the page status or the two flags, so viewOf leaves them at their
    // defaults and its caller has to fill them in.
    EXPECT_EQ(unit.pageStatus, 0);
    EXPECT_FALSE(unit.isRealCloud);
    EXPECT_FALSE(unit.isRealWind);
}

}  // namespace
