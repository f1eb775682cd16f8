// The curve model's text forms: the time check, the data and week strings, both readers.
#include "SleepCurve.h"

#include "util/Log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Points = SleepCurve::Points;

// A time is accepted only with exactly one colon, an hour from 0 to 23 and a minute of 0 or 30,
// and it comes back padded to HH:MM. So 7:0 becomes 07:00, while 22:15 is refused because it falls
// between half-hour slots.
TEST(SleepCurveText, ValidateTime)
{
    // Each side is read as a leading number: a space or plus sign before it and letters after it
    // are tolerated, and an empty side counts as 0, which is why a lone colon gives 00:00. A text
    // with no colon or with two is refused.
    const struct {
        const char* text;
        std::optional<std::string> expected;
    } cases[] = {
        {"7:0", "07:00"},
        {" 22:30", "22:30"},
        {"22:30am", "22:30"},
        {"0:30", "00:30"},
        {"23:30", "23:30"},
        {"+5:00", "05:00"},
        {":", "00:00"},
        {"22:15", std::nullopt},
        {"24:00", std::nullopt},
        {"-1:00", std::nullopt},
        {"22:30:00", std::nullopt},
        {"2230", std::nullopt},
        {"", std::nullopt},
        {"22:-30", std::nullopt},
        {"99999999999999999999:00", std::nullopt},
        {"4294967318:00", std::nullopt},  // an hour that wraps to 22 in 32 bits stays invalid
    };
    for (const auto& c : cases)
        EXPECT_EQ(SleepCurve::ValidateTime(c.text), c.expected) << '"' << c.text << '"';
}

// Items are taken two at a time, time then temperature. A bad time drops its whole pair, so in
// 22:00,25,22:15,26,22:30,27 the 26 goes too and 27 stays with 22:30. A time left without a
// partner is dropped. The temperature isn't checked, so "hot" passes.
TEST(SleepCurveText, CurveListReaderTrimsAndDropsBadPairs)
{
    const struct {
        const char* data;
        Points expected;
    } cases[] = {
        {"22:00,26,22:30,25,23:00,25", {{"22:00", "26"}, {"22:30", "25"}, {"23:00", "25"}}},
        {"22:00,25,22:30", {{"22:00", "25"}}},
        {"22:00,25,22:15,26,22:30,27", {{"22:00", "25"}, {"22:30", "27"}}},
        {" 7:0 , 25 ,22:30,26", {{"07:00", "25"}, {"22:30", "26"}}},
        {"\t23:30\t,\t24", {{"23:30", "24"}}},
        {"23:30,hot", {{"23:30", "hot"}}},
        {"", {}},
        {"noon,25", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SleepCurve::pointsFromListData(c.data), c.expected) << '"' << c.data << '"';
}

// Only the temperature shows the difference from the list reader: " 25 " keeps its spaces here.
// The time still comes out as 07:00, and bad or unpaired items are dropped in the same way.
TEST(SleepCurveText, SleepSelectReaderLeavesItemsUntrimmed)
{
    const struct {
        const char* data;
        Points expected;
    } cases[] = {
        {" 7:0 , 25 ,22:30,26", {{"07:00", " 25 "}, {"22:30", "26"}}},
        {"22:00,25,22:15,26,22:30,27", {{"22:00", "25"}, {"22:30", "27"}}},
        {"22:00,25,22:30", {{"22:00", "25"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SleepCurve::pointsFromSelectData(c.data), c.expected) << '"' << c.data << '"';
}

TEST(SleepCurveText, DataStringWritersAndTheirRoundTrip)
{
    // These points cross midnight. Both writers keep the given order and don't sort by clock time.
    const Points points{{"23:30", "24"}, {"00:00", "24"}, {"00:30", "23"}};
    EXPECT_EQ(SleepCurve::curveDataString(points), "23:30,24,00:00,24,00:30,23");
    // The mark form puts a space inside each pair, before the temperature, but none between pairs.
    EXPECT_EQ(SleepCurve::downloadMarkDataString(points), "23:30, 24,00:00, 24,00:30, 23");
    EXPECT_EQ(SleepCurve::curveDataString({{"22:00", "26"}}), "22:00,26");
    EXPECT_EQ(SleepCurve::curveDataString({}), "");
    // What the service gets back reads as the same points.
    EXPECT_EQ(SleepCurve::pointsFromListData(SleepCurve::curveDataString(points)), points);
    // This reader can return equal points only because curveDataString writes no spaces; it would
    // keep one as part of the temperature.
    EXPECT_EQ(SleepCurve::pointsFromSelectData(SleepCurve::curveDataString(points)), points);
}

TEST(SleepCurveText, WeekStringWriterAndReader)
{
    using Texts = SleepCurve::Texts;
    EXPECT_EQ(SleepCurve::weekString(Texts{"1", "3", "5"}), "1,3,5");
    EXPECT_EQ(SleepCurve::weekString(Texts{"6", "6", "x"}), "6,6,x");  // written as held
    EXPECT_EQ(SleepCurve::weekString(Texts{}), "");
    // An absent list, an empty list and a list holding one empty text all write "", so the text
    // can't tell them apart. Reading "" back gives one empty item, not an empty list.
    EXPECT_EQ(SleepCurve::weekString(std::nullopt), "");
    EXPECT_EQ(SleepCurve::weekString(Texts{""}), "");
    EXPECT_EQ(SleepCurve::splitAtCommas("1,2,3,4,5,6,7"), (Texts{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(SleepCurve::splitAtCommas("6, 7"), (Texts{"6", " 7"}));
    EXPECT_EQ(SleepCurve::splitAtCommas(""), (Texts{""}));
    // A trailing comma produces a final empty item. Nothing is trimmed or discarded, so callers
    // have to expect empty and padded items.
    EXPECT_EQ(SleepCurve::splitAtCommas("AABBCCDDEEFF,"), (Texts{"AABBCCDDEEFF", ""}));
}

TEST(SleepCurveText, ModelObjects)
{
    std::vector<std::string> lines;
    // The callback holds a reference to the local lines, so it is removed before the first ASSERT,
    // which could leave the test early and let the callback outlive the vector.
    Log::setCapture([&](Log::Level, const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(SleepCurve::initWithData(true, "c1", "A", {}, std::nullopt), nullptr);
    Log::setCapture(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("param invalid,can init sleepcurve object"), std::string::npos);

    // customID starts out equal to the ID. The execution days are absent until set, which differs
    // from an empty list.
    const auto curve = SleepCurve::initWithData(false, "c1", "A", {{"22:00", "25"}, {"06:00", "24"}},
                                                SleepCurve::Texts{"AABBCCDDEEFF"});
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->ID(), "c1");
    EXPECT_EQ(curve->customID(), "c1");
    EXPECT_EQ(curve->name(), "A");
    EXPECT_EQ(curve->devmac(), SleepCurve::Texts{"AABBCCDDEEFF"});
    EXPECT_FALSE(curve->executeDays());
    EXPECT_FALSE(curve->isSystem());
    EXPECT_FALSE(curve->bExistInLocal());
    // The title takes its times from the first and last points in list order. With a single point,
    // as below, both are the same time.
    EXPECT_EQ(curve->titleForNameAndTime(), "A(22:00-06:00)");

    const auto single = SleepCurve::initWithData(false, "c2", "A", {{"22:00", "25"}}, std::nullopt);
    EXPECT_EQ(single->titleForNameAndTime(), "A(22:00-22:00)");

    // An object made from an ID alone is valid without points, and its devmac is absent rather
    // than empty.
    const auto fresh = SleepCurve::initWithID("c3");
    EXPECT_EQ(fresh->ID(), "c3");
    EXPECT_EQ(fresh->name(), "");
    EXPECT_TRUE(fresh->values().empty());
    EXPECT_FALSE(fresh->devmac());
}

}  // namespace
