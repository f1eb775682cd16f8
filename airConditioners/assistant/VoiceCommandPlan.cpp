/*
 * Turns recognised keywords into a plan for the air conditioner: what to say, which attribute
 * codes to set, or why to refuse. A phrase's position in one ordered list is its index, and that
 * index alone decides its command or chat answer. planForKeywords looks each keyword up, lets
 * setOneCommand gather the command set, and then tests the set against the unit's state to choose
 * the outcome. The remaining functions work on a finished set or a unit's state and build the
 * sentences for them. Apart from tables built once on first use, nothing is remembered between
 * calls.
 */
#include "VoiceCommandPlan.h"

#include <sstream>

namespace {

constexpr const char* kPower = "20e001";
constexpr const char* kTemperature = "20e002";
constexpr const char* kWind = "20e004";
constexpr const char* kMode = "20e007";
constexpr const char* kStep = "UD_ATTEM";
constexpr const char* kStatus = "60e0ZZ";
constexpr const char* kPowerOff = "30e001";
constexpr const char* kPowerOn = "30e002";
constexpr const char* kSmart = "30e0M1";
constexpr const char* kFan = "30e0M4";

// The order is the contract: 0-1 power, 2-8 modes, 9-13 wind, 14-28 temperatures, 29-32 steps, 33
// status, 34-44 chat. Inserting or moving a phrase shifts the ranges in setOneCommand and the
// index constants of the class.
const std::vector<std::string>& phrases()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out = {"关机", "开机", "智能", "云模式", "云适应", "制冷", "制热", "送风", "除湿",
                                        "高风", "中风", "低风", "微风", "自动风"};
        for (int degrees = 16; degrees <= 30; ++degrees)
            out.push_back(std::to_string(degrees) + "度");
        for (const char* rest : {"-1", "+1", "-3", "+3", "空调状态", "你好，我是诺沃语音生活管家！",
                                 "我可以按照您的指示为您服务！", "你好，需要帮忙吗？", "byebye",
                                 "你好，我叫Tavo（岚朵），很高兴认识您！", "呵呵，这应该属于个人隐私吧！",
                                 "我想你应该能够听出来的。", "我还小，正在成长中。", "多和我聊聊，我会变聪明的。",
                                 "不好意思，我走神了。", "对不起，我没有听清楚，请重新说一遍。"})
            out.emplace_back(rest);
        return out;
    }();
    return list;
}

bool has(const VoiceCommandPlan::CommandSet& set, const char* code) { return set.count(code) != 0; }

std::string valueOf(const VoiceCommandPlan::CommandSet& set, const char* code)
{
    const auto it = set.find(code);
    return it == set.end() ? std::string() : it->second;
}

}  // namespace

const std::string& VoiceCommandPlan::phraseText()
{
    static const std::string text = [] {
        std::string joined;
        for (const auto& phrase : phrases())
            joined += (joined.empty() ? "" : ",") + phrase;
        return joined;
    }();
    return text;
}

// Splits the joined text at ASCII commas and numbers the pieces as they come, so a phrase holding
// such a comma would become two entries and push later indices up.
std::map<std::string, int> VoiceCommandPlan::makeAudioCmdIdx()
{
    std::map<std::string, int> table;
    std::istringstream words(phraseText());
    std::string phrase;
    int index = 0;
    while (std::getline(words, phrase, ','))
        table.emplace(phrase, index++);
    return table;
}

bool VoiceCommandPlan::setOneCommand(int index, CommandSet& set)
{
    // Three different phrases (indices 2 to 4) all ask for the smart mode.
    static const char* const kModes[] = {kSmart, kSmart, kSmart, "30e0M2", "30e0M3", kFan, "30e0M5"};
    static const char* const kWinds[] = {"30e0W2", "30e0W3", "30e0W4", "30e0W5", "30e0W6"};
    static const char* const kSteps[] = {"-1", "1", "-3", "3"};
    if (index < 0 || index >= kApologyIndex)
        return false;
    if (index <= 1)
        set[kPower] = index == 0 ? kPowerOff : kPowerOn;
    else if (index <= 8)
        set[kMode] = kModes[index - 2];
    else if (index <= 13)
        set[kWind] = kWinds[index - 9];
    else if (index <= 28)
        set[kTemperature] = std::to_string(index + 2);
    else if (index <= 32)
        set[kStep] = kSteps[index - 29];
    else if (index == 33)
        set[kStatus] = kStatus;
    return true;
}

std::string VoiceCommandPlan::greeting() { return "你好，欢迎使用诺沃泊屿语音系统！"; }
std::string VoiceCommandPlan::apology() { return phrases()[kApologyIndex]; }

// The introduction is answered with other words than its phrase; an index outside the table gives
// an empty string.
std::string VoiceCommandPlan::chatAnswer(int index)
{
    if (index == kIntroductionIndex)
        return "你好，我是诺沃智能语音助手，很高兴认识您！";
    return index >= 0 && index < kPhraseCount ? phrases()[static_cast<std::size_t>(index)] : std::string();
}

// True when the set may go to the unit. The rules are tried in order and the first one broken
// refuses the whole set, so no part of it is sent.
bool VoiceCommandPlan::checkMultiCommand(const CommandSet& set, const UnitView& unit)
{
    // While an alarm stands, only a set holding the power command and nothing else passes.
    if (unit.alarmNum > 0 && !(set.size() == 1 && has(set, kPower)))
        return false;
    if (unit.pageStatus == 1) {
        const std::string mode = valueOf(set, kMode);
        // With isRealCloud set, the set must switch to a mode other than smart or carry a power
        // command. A temperature of 26 alone is refused, while cooling with 26 passes this test.
        if (unit.isRealCloud && !((!mode.empty() && mode != kSmart) || has(set, kPower)))
            return false;
        // The same test for isRealWind, with the fan mode as the one that does not count as
        // leaving.
        if (unit.isRealWind && !((!mode.empty() && mode != kFan) || has(set, kPower)))
            return false;
    }
    // The smart mode takes no temperature or wind beside it, and below, switching off takes no
    // other command at all.
    if (valueOf(set, kMode) == kSmart && (has(set, kTemperature) || has(set, kWind)))
        return false;
    if (valueOf(set, kPower) == kPowerOff && set.size() > 1)
        return false;
    return true;
}

VoiceCommandPlan::Plan VoiceCommandPlan::planForKeywords(const std::vector<std::string>& keywords, const UnitView& unit,
                                                         const std::string& wrongString)
{
    static const std::map<std::string, int> table = makeAudioCmdIdx();
    Plan plan;
    for (const auto& keyword : keywords) {
        const auto it = table.find(keyword);
        if (it == table.end()) {
            // One unknown keyword drops all commands gathered so far, but chat answers already in
            // the plan stay and are said before the apology.
            plan.said.push_back(apology());
            plan.outcome = Outcome::Apology;
            plan.set.clear();
            plan.echo.clear();
            return plan;
        }
        if (it->second >= kFirstChatIndex) {
            plan.said.push_back(chatAnswer(it->second));
            continue;
        }
        // A later keyword of the same code overwrites the earlier value, yet both stay in the
        // echo: cooling then heating sends heating and echoes the two.
        setOneCommand(it->second, plan.set);
        plan.echo += keyword + ",";
    }
    // No echo means no command was found, so the outcome stays Nothing. Returning here also keeps
    // pop_back, which removes the trailing comma, off an empty string.
    if (plan.echo.empty())
        return plan;
    plan.echo.pop_back();
    const bool statusAlone = isLoneStatusQuery(plan.set);
    // Tested before the combination rules, so a unit that is off gets its own alert. A temperature
    // alone ends here, while power on with a temperature goes on to the next check.
    if (unit.focused && unit.powerState == 2 && !statusAlone && valueOf(plan.set, kPower) != kPowerOn) {
        plan.outcome = Outcome::UnitOffAlert;
        plan.alertMessage = "您说的是：" + plan.echo + ",\n关机状态下无法执行指令，请先开机。";
        return plan;
    }
    if (!checkMultiCommand(plan.set, unit)) {
        plan.outcome = Outcome::InvalidAlert;
        plan.alertMessage = "您说的是：" + wrongString + ",\n指令无效。";
        return plan;
    }
    if (statusAlone)
        plan.outcome = Outcome::AnswerStatus;
    else
        plan.outcome = valueOf(plan.set, kMode) == kSmart ? Outcome::SendCloudMode : Outcome::SendSet;
    return plan;
}

bool VoiceCommandPlan::isLoneStatusQuery(const CommandSet& set) { return set.size() == 1 && has(set, kStatus); }

VoiceCommandPlan::CommandSet VoiceCommandPlan::sentSettings(const CommandSet& set)
{
    CommandSet settings = set;
    settings.erase(kStatus);
    return settings;
}

bool VoiceCommandPlan::changesTemperature(const CommandSet& set) { return has(set, kTemperature) || has(set, kStep); }

// Only a set of one entry gets a specific word: a lone temperature that succeeded gives "设置温度成功",
// a mode with a temperature just "设置成功".
std::string VoiceCommandPlan::answerSentence(const CommandSet& set, bool success)
{
    if (set.empty() || isLoneStatusQuery(set))
        return {};
    std::string word = "设置";
    if (set.size() == 1) {
        const auto& [code, value] = *set.begin();
        if (code == kPower)
            word = value == kPowerOff ? "关机" : "开机";
        else if (code == kTemperature || code == kStep)
            word = "设置温度";
        else if (code == kWind)
            word = "设置风速";
        else if (code == kMode)
            word = "模式设置";
    }
    return word + (success ? "成功" : "失败");
}

// Each part is added only when its value is known, and the temperature goes with the wind part.
// Power 1, mode 1, wind 2 and 26 degrees give "开机,", the cold text, the high fan text and "26度",
// parted by commas.
std::string VoiceCommandPlan::statusSentence(const UnitView& unit,
                                             const std::function<std::string(const std::string&)>& localized)
{
    std::string sentence;
    if (unit.powerState == 1)
        sentence += "开机,";
    else if (unit.powerState == 2)
        sentence += "关机,";
    static const std::map<int, const char*> modes = {{0, "autoModel"}, {4, "autoModel"}, {1, "coldModel"},
                                                      {2, "hotModel"}, {3, "dryModel"}, {254, "cloudModel"}};
    if (const auto it = modes.find(unit.runMode); it != modes.end())
        sentence += localized(it->second) + ",";
    static const std::map<int, const char*> winds = {{2, "highFanSpeed"}, {3, "MidFanSpeed"}, {4, "LowFanSpeed"},
                                                      {6, "AutoFanSpeed"}};
    if (const auto it = winds.find(unit.windSpeed); it != winds.end())
        sentence += localized(it->second) + "," + std::to_string(unit.setTemperature) + "度";
    return sentence;
}

std::string VoiceCommandPlan::shownStatus(std::string sentence)
{
    const std::string from = "终风", to = "中风";
    // The search resumes behind the text just put in, so replaced text is not scanned again.
    for (std::size_t at = sentence.find(from); at != std::string::npos; at = sentence.find(from, at + to.size()))
        sentence.replace(at, from.size(), to);
    return sentence;
}
