/*
 * Exercises the local store of alarms and the table of fault codes behind it. Alarms go in through
 * AlarmTbl, are changed or listed through it, and are then often read with plain SQL so that the
 * stored row itself is compared. The interface language set beforehand decides the text and time
 * format a row is stored with. Later tests go through AlarmInfo, which picks the units from the
 * login state and the unit manager, and through row keys that stop resolving once an alarm
 * changes.
 */
#include "StorageTest.h"

#include "storage/AlarmInfo.h"
#include "storage/AlarmTbl.h"
#include "storage/FaultCodeTable.h"

#include <regex>

namespace {

// Contains letters, so its lower-case form can show which calls compare MACs exactly and which
// ignore case.
const std::string kMac = "AABBCCDDEEFF";

// Turns each alarm into text such as "50e001@AABBCCDDEEFF", keeping the order. A missing list and
// an empty one both give an empty vector, so tests that care about the difference check the
// optional directly.
std::vector<std::string> codesOf(const std::optional<std::vector<AlarmTbl>>& alarms)
{
    std::vector<std::string> codes;
    if (alarms) {
        for (const auto& alarm : *alarms)
            codes.push_back(alarm.errCode() + "@" + alarm.DevMac());
    }
    return codes;
}

}  // namespace

using AlarmTblTest = StorageTest;

// The digits run 0-9, then a-z, then A-Z, after the fixed prefix 50e. For example 200 = 3 * 62 +
// 14, and digit 14 is e, which gives 50e03e.
TEST_F(AlarmTblTest, FaultCodesAreBase62AlarmNumbers)
{
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "50e000"}, {9, "50e009"}, {10, "50e00a"}, {35, "50e00z"}, {36, "50e00A"},
        {61, "50e00Z"}, {62, "50e010"}, {200, "50e03e"},
    };
    for (const auto& [number, code] : cases) {
        EXPECT_EQ(FaultCodeTable::codeOf(number), code);
        EXPECT_EQ(FaultCodeTable::alarmNumber(code), number) << code;
    }
    // In turn: a number past the last one (3 * 62 + 15 = 201), an upper-case prefix, a different
    // prefix, too few characters, a character that is no digit, too many characters, and nothing.
    for (const std::string code : {"50e03f", "50E00a", "5210a1", "50e0", "50e00-", "50e00a0", ""})
        EXPECT_FALSE(FaultCodeTable::alarmNumber(code)) << code;
    // Out of range in this direction gives an empty string, while alarmNumber reports failure
    // through an empty optional.
    EXPECT_EQ(FaultCodeTable::codeOf(201), "");
    int reserved = 0;
    for (int number = 0; number < FaultCodeTable::kAlarmCount; ++number)
        reserved += FaultCodeTable::isReserved(FaultCodeTable::codeOf(number)) ? 1 : 0;
    EXPECT_EQ(reserved, 35);
}

TEST_F(AlarmTblTest, FaultTextsInEveryInterfaceLanguage)
{
    struct Case {
        std::string code;
        std::string language;
        std::string text;
    };
    // Simplified Chinese has a specific text for a fault where other languages may show a short
    // code or a general message. A regional tag such as es-MX still gets the Spanish text, but
    // zh-Hant falls back to English.
    const std::vector<Case> cases = {
        {"50e000", "zh-Hans", "报警解除"},
        {"50e000", "en", "Alarm lifted"},
        {"50e000", "fr", "Alarme levée"},
        {"50e00a", "zh-Hans", "室内外通讯故障"},
        {"50e00a", "en", "E7"},
        {"50e00a", "ru", "E7"},
        {"50e00A", "zh-Hans", "湿度传感器故障"},
        {"50e00A", "en", "E10"},
        {"50e001", "en", "Air Conditioner Failure"},
        {"50e001", "it", "Guasto del condizionatore"},
        {"50e001", "es", "Avería del aire acondicionado"},
        {"50e001", "es-MX", "Avería del aire acondicionado"},
        {"50e001", "ru", "Неисправность кондиционера"},
        {"50e001", "zh-Hant", "Air Conditioner Failure"},
        {"50e02W", "zh-Hans", "CT电流过低或电流传感器故障"},
        {"50e02W", "fr", "Panne du climatiseur"},
        {"50e00H", "zh-Hans", "预留"},
        {"50e00H", "en", "Reserved"},
        {"50e03e", "es", "Reservado"},
        {"50e01p", "zh-Hans", "排气温度 Td 过高保护"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaultCodeTable::textForLanguage(c.code, c.language), c.text) << c.code << " " << c.language;
    EXPECT_FALSE(FaultCodeTable::textForLanguage("5210a1", "en"));
}

// Case is significant in a fault code: 50e00a is number 10 and 50e00A is number 36. Storing,
// marking as read and deleting must each keep the two apart.
TEST_F(AlarmTblTest, CodesThatDifferInCaseAreDifferentAlarms)
{
    for (const std::string language : {"zh-Hans", "en"}) {
        setLanguage(language);
        // Both languages run inside one test on the same database, so the rows of the previous
        // round have to go first.
        run("delete from Alarm");
        ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e00a", kMac, "Living room"));
        ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e00A", kMac, "Living room"));
        // In byte order 'A' (65) comes before 'a' (97), so 50e00A is the first row.
        const auto stored = rows("select errcode, errmsg from Alarm order by errcode");
        if (language == "en")
            EXPECT_EQ(stored, (TableOperation::Rows{{"50e00A", "E10"}, {"50e00a", "E7"}}));
        else
            EXPECT_EQ(stored, (TableOperation::Rows{{"50e00A", "湿度传感器故障"}, {"50e00a", "室内外通讯故障"}}));
        // The two calls aim at different codes on the same unit. If either ignored case, the
        // surviving row would be missing, or the wrong one would remain.
        ASSERT_TRUE(AlarmTbl::setRead("50e00a", kMac));
        ASSERT_TRUE(AlarmTbl::delAlarmInfo("50e00A", kMac));
        EXPECT_EQ(rows("select errcode, read from Alarm"), (TableOperation::Rows{{"50e00a", "1"}}));
    }
}

TEST_F(AlarmTblTest, StoredAlarmRowAndTimeFormats)
{
    struct Case {
        std::string language;
        std::string timePattern;
    };
    // Only Simplified Chinese uses the form with the year first; Traditional Chinese shares the
    // slashed form with English.
    for (const auto& c : std::vector<Case>{{"zh-Hans", R"(\d{4}年\d{2}月\d{2}日 \d{2}:\d{2})"},
                                           {"en", R"(\d{2}/\d{2}/\d{4} \d{2}:\d{2})"},
                                           {"zh-Hant", R"(\d{2}/\d{2}/\d{4} \d{2}:\d{2})"}}) {
        setLanguage(c.language);
        run("delete from Alarm");
        ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e000", kMac, ""));
        const auto stored = rows("select errcode, devmac, devname, reporttime, read, reso from Alarm");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0][0], "50e000");
        EXPECT_EQ(stored[0][1], kMac);
        EXPECT_EQ(stored[0][2], kMac);   // no unit name: the MAC
        // regex_match has to cover the entire string, so seconds or any other trailing text would
        // fail the test.
        EXPECT_TRUE(std::regex_match(stored[0][3], std::regex(c.timePattern))) << stored[0][3];
        // A newly stored alarm starts unread and unresolved.
        EXPECT_EQ(stored[0][4], "0");
        EXPECT_EQ(stored[0][5], "0");
    }
}

TEST_F(AlarmTblTest, ReservedAndUnknownCodesAreNotStored)
{
    for (const std::string language : {"zh-Hans", "en"}) {
        setLanguage(language);
        // The first four are well-formed numbers (43, 48, 64 and 200) that are still refused. The
        // next two have another prefix, and 50e03f would be 201, one past the end.
        for (const std::string code : {"50e00H", "50e00M", "50e012", "50e03e", "5210a1", "521001", "50e03f"})
            EXPECT_FALSE(AlarmTbl::addAlarmInfo(code, kMac, "n")) << code;
    }
    // An empty code or an empty MAC is refused too, while an empty unit name is accepted elsewhere
    // and replaced by the MAC.
    EXPECT_FALSE(AlarmTbl::addAlarmInfo("", kMac, "n"));
    EXPECT_FALSE(AlarmTbl::addAlarmInfo("50e001", "", "n"));
    EXPECT_TRUE(rows("select * from Alarm").empty());
}

// Code and MAC together identify an alarm: adding the same pair again leaves one row, with fresh
// text and time and the read mark cleared.
TEST_F(AlarmTblTest, StoringAgainMakesTheAlarmUnreadWithTheNewText)
{
    setLanguage("en");
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e002", kMac, "Hall"));
    ASSERT_TRUE(AlarmTbl::setRead("50e002", kMac));
    // Stored times go down to the minute only. A marker that no clock produces makes the
    // replacement visible however fast the test runs.
    run("update Alarm set reporttime = 'earlier'");
    setLanguage("zh-Hans");
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e002", kMac, "Hall"));
    const auto stored = rows("select errmsg, read, reporttime <> 'earlier' from Alarm");
    EXPECT_EQ(stored, (TableOperation::Rows{{"室外模块故障", "0", "1"}}));
}

TEST_F(AlarmTblTest, ListingComparesMacsExactlyAndMarkingReadDoesNot)
{
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e001", kMac, "Hall"));
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e002", "112233445566", "Office"));
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e003", kMac, "Hall"));
    // The lower-case MAC matches no stored row here, although setRead below accepts it for the
    // same unit.
    EXPECT_FALSE(AlarmTbl::getAllAlarmInfos({"aabbccddeeff"}));
    // The result follows the order of storing, not the order of the MACs asked for: the Office
    // alarm sits between the two of the Hall. The empty entry is passed over.
    EXPECT_EQ(codesOf(AlarmTbl::getAllAlarmInfos({kMac, "", "112233445566"})),
              (std::vector<std::string>{"50e001@" + kMac, "50e002@112233445566", "50e003@" + kMac}));

    ASSERT_TRUE(AlarmTbl::setRead("50e001", "aabbccddeeff"));
    const auto alarms = AlarmTbl::getAllAlarmInfos({kMac});
    ASSERT_TRUE(alarms);
    ASSERT_EQ(alarms->size(), 2u);
    EXPECT_TRUE((*alarms)[0].readSts());
    EXPECT_FALSE((*alarms)[0].reso());
    EXPECT_EQ((*alarms)[0].DevName(), "Hall");
    // No language is set in this test, so the English text depends on the language the base
    // fixture starts with.
    EXPECT_EQ((*alarms)[0].errMsg(), "Air Conditioner Failure");
    EXPECT_FALSE((*alarms)[1].readSts());

    // Resolved alarms stay in the table but drop out of the listing.
    run("update Alarm set reso = '1' where errcode = '50e003'");
    EXPECT_EQ(codesOf(AlarmTbl::getAllAlarmInfos({kMac})), (std::vector<std::string>{"50e001@" + kMac}));
}

// When nothing is found the answer is an empty optional, not an empty vector, whether the MACs are
// blank, absent or simply unknown.
TEST_F(AlarmTblTest, ListingWithoutUsableMacsAnswersNothing)
{
    EXPECT_FALSE(AlarmTbl::getAllAlarmInfos({"", ""}));
    EXPECT_FALSE(AlarmTbl::getAllAlarmInfos({}));
    EXPECT_FALSE(AlarmTbl::getAllAlarmInfos({"001122334455"}));
}

TEST_F(AlarmTblTest, SummaryCountsUnresolvedAlarmsPerMac)
{
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e001", kMac, ""));
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e002", kMac, ""));
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e002", "112233445566", ""));
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e003", "112233445566", ""));
    run("update Alarm set reso = '1' where errcode = '50e003'");
    // The second unit has two rows, one of them resolved, so it counts 1. The third has none and
    // gets no entry instead of a "0"; counts are text.
    EXPECT_EQ(AlarmTbl::getAlarmSummer({kMac, "112233445566", "001122334455"}),
              (std::map<std::string, std::string>{{kMac, "2"}, {"112233445566", "1"}}));
    // With no unit left to count, the whole map is absent.
    EXPECT_FALSE(AlarmTbl::getAlarmSummer({"001122334455"}));
    EXPECT_FALSE(AlarmTbl::getAlarmSummer({}));
    EXPECT_FALSE(AlarmTbl::getAlarmSummer({""}));
}

TEST_F(AlarmTblTest, Deleting)
{
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e001", kMac, ""));
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e002", kMac, ""));
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e001", "112233445566", ""));
    // This unit is never deleted below; it shows that each deletion stays within the MACs it was
    // given.
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e001", "665544332211", ""));

    // Both deletions for a single unit ignore the case of the MAC, unlike the deletion for a list
    // of units further down.
    EXPECT_TRUE(AlarmTbl::delAlarmInfo("50e002", "aabbccddeeff"));
    EXPECT_TRUE(AlarmTbl::delAllAlarmInfoOfDevice("aabbccddeeff"));
    EXPECT_EQ(rows("select count(*) from Alarm where devmac = ?", {kMac}), (TableOperation::Rows{{"0"}}));

    // Several units: exact MACs, empty entries included.
    EXPECT_TRUE(AlarmTbl::delAllAlarmInfo({"", "112233445566"}));
    // Succeeds although no row has this MAC: the result does not say that something was removed.
    EXPECT_TRUE(AlarmTbl::delAllAlarmInfo({"001122334455"}));
    EXPECT_EQ(rows("select devmac from Alarm"), (TableOperation::Rows{{"665544332211"}}));

    // An empty list or an empty key field is refused with false, in contrast to a list that merely
    // contains an empty entry.
    EXPECT_FALSE(AlarmTbl::delAllAlarmInfo({}));
    EXPECT_FALSE(AlarmTbl::delAllAlarmInfoOfDevice(""));
    EXPECT_FALSE(AlarmTbl::delAlarmInfo("", kMac));
    EXPECT_FALSE(AlarmTbl::setRead("50e001", ""));
    // The refusals left the last unit's alarm as it was: there, unread.
    EXPECT_EQ(rows("select devmac, errcode, read from Alarm"), (TableOperation::Rows{{"665544332211", "50e001", "0"}}));
}

// AlarmInfo takes no MACs for listing and summary: the login state chooses between the demo unit
// FFFFFFFFFFFF and the units held by the manager.
TEST_F(AlarmTblTest, AlarmInfoWorksOnTheUnitManagersUnits)
{
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e001", "FFFFFFFFFFFF", ""));
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e002", kMac, ""));
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e003", "112233445566", ""));

    // Nobody logged in: the demo unit's alarms, whatever units the manager holds, and no summary.
    setUnitMacs({kMac, "112233445566"});
    EXPECT_EQ(codesOf(AlarmInfo::getAllAlarmsInfo()), (std::vector<std::string>{"50e001@FFFFFFFFFFFF"}));
    EXPECT_FALSE(AlarmInfo::getAlarmSummary());

    loginAs("alice");
    // Once logged in, the demo unit's alarm is no longer listed, although its row is still in the
    // table.
    EXPECT_EQ(codesOf(AlarmInfo::getAllAlarmsInfo()),
              (std::vector<std::string>{"50e002@" + kMac, "50e003@112233445566"}));
    EXPECT_EQ(AlarmInfo::getAlarmSummary(), (std::map<std::string, std::string>{{kMac, "1"}, {"112233445566", "1"}}));
    EXPECT_TRUE(AlarmInfo::setRead("50e002", kMac));
    EXPECT_TRUE(AlarmInfo::delAlarmInfo("50e003", "112233445566"));
    EXPECT_EQ(rows("select errcode, read from Alarm where devmac <> 'FFFFFFFFFFFF'"),
              (TableOperation::Rows{{"50e002", "1"}}));

    // A logged-in user without units gets no list; there is no fallback to the demo unit.
    setUnitMacs({});
    EXPECT_FALSE(AlarmInfo::getAllAlarmsInfo());
}

TEST_F(AlarmTblTest, KeysListTheAlarmsInOrderAndReadBackOnlyThoseStillUnresolved)
{
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e001", kMac, "Hall"));
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e002", "112233445566", "Office"));
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e003", kMac, "Hall"));
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e004", "665544332211", "Attic"));  // a unit not listed
    const std::vector<std::string> macs = {kMac, "", "112233445566"};
    // Three keys, not four: the blank MAC adds nothing and the Attic unit was not asked for. The
    // keys are kept unchanged below to see which of them still lead to an alarm.
    const std::vector<long long> keys = AlarmTbl::unresolvedAlarmKeys(macs);
    ASSERT_EQ(keys.size(), 3u);
    auto byKey = AlarmTbl::unresolvedAlarmsByKey(macs, keys);
    // The lookup result is addressed by key, so the list order is rebuilt by walking the key
    // vector. at() throws if a key has no alarm, which fails the test.
    std::optional<std::vector<AlarmTbl>> inKeyOrder(std::vector<AlarmTbl>{});
    for (const long long key : keys)
        inKeyOrder->push_back(byKey.at(key));
    EXPECT_EQ(codesOf(inKeyOrder), codesOf(AlarmTbl::getAllAlarmInfos(macs)));
    EXPECT_EQ(byKey.at(keys[1]).DevName(), "Office");

    // Resolved, cleared, or reported again (a new row at the end): no longer under its key.
    run("update Alarm set reso = '1' where errcode = '50e001'");
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e003", kMac, "Hall"));
    // Same three keys as before: the first alarm is resolved and the third was stored anew under
    // another key, so only keys[1] still answers. A key without an alarm is left out silently.
    byKey = AlarmTbl::unresolvedAlarmsByKey(macs, keys);
    ASSERT_EQ(byKey.size(), 1u);
    EXPECT_EQ(byKey.at(keys[1]).errCode(), "50e002");
    // A unit's alarms are read only for the units asked for.
    EXPECT_TRUE(AlarmTbl::unresolvedAlarmsByKey({kMac}, {keys[1]}).empty());
    EXPECT_TRUE(AlarmTbl::unresolvedAlarmKeys({"", ""}).empty());
    EXPECT_TRUE(AlarmTbl::unresolvedAlarmsByKey({}, keys).empty());
}
