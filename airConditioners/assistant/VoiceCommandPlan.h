#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// What the control screen's voice commands decide, apart from any screen: the fixed table of
// 45 phrases, the command set a keyword list makes, the checks that may refuse it, and the
// sentences that answer it. The screen shows, speaks and sends what this plans.
class VoiceCommandPlan {
public:
    // Attribute code -> value; one value per code, a later keyword replacing an earlier one.
    using CommandSet = std::map<std::string, std::string>;

    static constexpr int kPhraseCount = 45;
    static constexpr int kFirstChatIndex = 34;
    static constexpr int kApologyIndex = 44;
    static constexpr int kIntroductionIndex = 38;
    static constexpr int kUnitOffAlertTag = 102;
    static constexpr int kInvalidAlertTag = 103;

    // The 45 phrases joined by "," in index order (commas inside phrases are full-width).
    static const std::string& phraseText();
    // Phrase -> index 0..44 (the screen's AudioCmdIdx); phrases match whole and exactly.
    static std::map<std::string, int> makeAudioCmdIdx();
    // Adds the command of a keyword index; true for 0..43 (34..43 add nothing), false from 44 on.
    static bool setOneCommand(int index, CommandSet& set);

    static std::string greeting();                 // "你好，欢迎使用诺沃泊屿语音系统！"
    static std::string apology();                  // phrase 44
    // What is said for a chat phrase (38 answers with a replacement sentence).
    static std::string chatAnswer(int index);

    // The focused unit as the checks see it.
    struct UnitView {
        bool focused = false;   // a focused unit exists
        int powerState = 0;     // 1 on, 2 off
        int runMode = 0;        // 0 smart, 1 cool, 2 heat, 3 dry, 4 fan, 254 cloud
        int windSpeed = 0;      // 2 high, 3 middle, 4 low, 6 automatic
        int setTemperature = 0;
        int alarmNum = 0;
        int pageStatus = 0;     // 1 powered on (the control screen's page status)
        bool isRealCloud = false;
        bool isRealWind = false;
    };
    // The focused unit's own state, read through the unit manager's getters (an Aircon); the
    // page's fields are the screen's to fill.
    template <class Unit>
    static UnitView viewOf(const Unit& focused)
    {
        UnitView unit;
        unit.focused = true;
        unit.powerState = focused.getPowerSts();
        unit.runMode = focused.getRunMode();
        unit.windSpeed = focused.getWindSpeed();
        unit.setTemperature = focused.getSTemp();
        unit.alarmNum = focused.alarmNum();
        return unit;
    }
    static bool checkMultiCommand(const CommandSet& set, const UnitView& unit);

    enum class Outcome {
        Nothing,        // the list was empty or held only chat phrases
        Apology,        // a keyword outside the table: nothing is sent
        UnitOffAlert,   // alert 102: the unit is off and the set does not power it on
        InvalidAlert,   // alert 103: the combination is refused
        SendCloudMode,  // the page's cloud (smart) mode, nothing else of the set
        SendSet,        // the set's settings (sentSettings) through the page's multi-attribute command
        AnswerStatus,   // the status question alone: answered at once from the unit's known state
    };
    struct Plan {
        Outcome outcome = Outcome::Nothing;
        std::vector<std::string> said;   // chat answers and the apology, in order
        CommandSet set;
        std::string echo;                // the command keywords joined by ","
        std::string alertMessage;
    };
    // Runs the keyword algorithm over a list; wrongString is the raw recognised text.
    static Plan planForKeywords(const std::vector<std::string>& keywords, const UnitView& unit,
                                const std::string& wrongString);

    // The answer of a remembered set: the word of its single entry (or "设置" for more) with
    // "成功" or "失败". Empty for a lone status query (its status sentence answers) or no set.
    static std::string answerSentence(const CommandSet& set, bool success);
    static bool isLoneStatusQuery(const CommandSet& set);
    // What of the set goes to the unit: its settings. The status question is no setting (a
    // settings command carrying it has no frame and never leaves); the unit's state that the
    // app already holds answers it.
    static CommandSet sentSettings(const CommandSet& set);
    static bool changesTemperature(const CommandSet& set);
    // The status sentence of the unit; the localised texts come from the lookup
    // ("autoModel", "coldModel", ..., "highFanSpeed", ...).
    static std::string statusSentence(const UnitView& unit, const std::function<std::string(const std::string&)>& localized);
    // The status sentence as shown: every "终风" as "中风" (the spoken text keeps it).
    static std::string shownStatus(std::string sentence);
};
