// The air report end to end against the cloud stand-in, and its reader.
#include "AirReportList.h"
#include "EnergyCloudTest.h"

#include "basic/AirPurifier.h"
#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/User.h"
#include "storage/Device.h"
#include "util/AppState.h"
#include "util/LocalizedStrings.h"
#include "network/WebServiceReply.h"

#include <future>

namespace {

using Day = cloudstandin::EnergyOperations::Day;
constexpr const char* kAcType = "0000000000000000C040000000041410";

class AirReportListTest : public EnergyCloudTest {
protected:
    void SetUp() override
    {
        EnergyCloudTest::SetUp();
        login();
        manager = std::make_unique<AirconMng>();
        AppState::shared().setAirconMng(manager.get());
    }
    void TearDown() override
    {
        // AppState was given a plain pointer, so it is cleared before reset() destroys the
        // manager; the other order would leave it dangling in between.
        AppState::shared().setAirconMng(nullptr);
        manager.reset();
        EnergyCloudTest::TearDown();
    }

    void place(const std::string& mac, const std::string& name, bool purifier = false)
    {
        Device device;
        device.setMac(mac);
        device.setName(name);
        device.setType(purifier ? AirPurifier::kTypeId : kAcType);
        // The purifier branch is converted explicitly so that both sides of the conditional have
        // the one type shared_ptr of Aircon.
        std::shared_ptr<Aircon> unit = purifier ? std::shared_ptr<Aircon>(AirPurifier::initWithDeviceInfo(device))
                                                : Aircon::initWithDeviceInfo(device);
        ASSERT_TRUE(unit);
        manager->addAircon2GroupArr(unit, std::string("G1"), "Living");
    }

    // Runs the blocking request on a thread of its own, as std::launch::async demands, and get()
    // holds the test until the result is there. The result is nullopt when nothing was sent or the
    // reply was a refusal.
    static std::optional<AirReportList> fetch(const char* day, const char* flag)
    {
        return std::async(std::launch::async, [=] {
                   return AirReportList::parseAirReportListForSearchtime(std::string(day), std::string(flag));
               }).get();
    }

    std::unique_ptr<AirconMng> manager;
};

TEST_F(AirReportListTest, DayReportOfTheAirConditionersOnly)
{
    place("A0B1C2D3E401", "Living room");
    // Placed between the two air conditioners, so the joined MAC list below also shows that a unit
    // left out of the middle leaves no empty entry.
    place("A0B1C2D3E400", "Purifier", true);
    place("A0B1C2D3E402", "Bedroom");
    energy.setUnitName("A0B1C2D3E401", "Living room");
    energy.setUnitName("A0B1C2D3E402", "Bedroom");
    cloudstandin::EnergyOperations::HourReading reading;
    reading.kwh = 1.2;
    reading.minutes = 60;
    reading.temperature = 24;
    reading.humidity = 50;
    reading.pm25 = 30;
    energy.addReading("A0B1C2D3E401", {2015, 6, 4}, 0, reading);
    // The same struct is reused: from here on only the temperature differs, while 1.2 kWh, 60
    // minutes, humidity 50 and dust 30 carry over.
    reading.temperature = 26;
    energy.addReading("A0B1C2D3E401", {2015, 6, 4}, 1, reading);
    energy.addReading("A0B1C2D3E401", {2015, 6, 4}, 22, reading);
    // The bedroom's reading below still carries a dust value of 30, so an empty dust series must
    // come from this mark and not from an absent value.
    energy.markNoData("A0B1C2D3E402", cloudstandin::EnergyOperations::Measure::Pm25);
    energy.addReading("A0B1C2D3E402", {2015, 6, 4}, 5, reading);

    const auto report = fetch("2015-06-04", "1");
    const auto requests = requestsTo(AirReportList::kPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, "get_reportdata_info");
    // Comparing the full set catches an extra or missing field as well as a wrong value, whatever
    // order the fields were sent in. The MACs inside their field do have an order, that of the
    // place() calls.
    EXPECT_EQ(fieldSet(requests[0]), (std::set<std::pair<std::string, std::string>>{
                                         {"session", session()},
                                         {"searchtime", "2015-06-04"},
                                         {"timeflag", "1"},
                                         {"mac", "A0B1C2D3E401,A0B1C2D3E402"}}));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->airPmMark);
    EXPECT_EQ(report->timeType, "1");
    ASSERT_EQ(report->airconInfoList.size(), 2u);
    const AirconReport& living = report->airconInfoList[0];
    EXPECT_EQ(living.mac, "A0B1C2D3E401");
    EXPECT_EQ(living.devName, "Living room");
    // Three readings of 1.2 kWh add up to 3.60.
    EXPECT_EQ(living.electric, "3.60度");
    // Twelve two-hour slots; only those with readings remain (the gaps are left out).
    ASSERT_EQ(living.avgtempList.size(), 2u);
    // A slot is labelled with the hour at which it ends: hours 0 and 1 fall in slot "2", with the
    // mean (24 + 26) / 2 = 25.0, and hour 22 falls in slot "24".
    EXPECT_EQ(living.avgtempList[0].avgtempTime, "2");
    EXPECT_EQ(living.avgtempList[0].avgtempValue, "25.0");
    EXPECT_EQ(living.avgtempList[1].avgtempTime, "24");
    const AirconReport& bedroom = report->airconInfoList[1];
    EXPECT_TRUE(bedroom.pmavgList.empty());  // the unit never reports fine dust
    // The single reading at hour 5 still gives its humidity point, so the mark on fine dust leaves
    // the unit's other measures alone.
    EXPECT_EQ(bedroom.avghumList.size(), 1u);
}

TEST_F(AirReportListTest, NothingIsSentWithoutAnAirConditionerOrASession)
{
    place("A0B1C2D3E400", "Purifier", true);
    EXPECT_EQ(fetch("2015-06-04", "1"), std::nullopt);
    // With an air conditioner present, the next two refusals can no longer come from an empty unit
    // list, but from the session: first an empty one, then no login user at all.
    place("A0B1C2D3E401", "Living room");
    User::getLoginUser()->setSession("");
    EXPECT_EQ(fetch("2015-06-04", "1"), std::nullopt);
    User::releaseLoginUser();
    EXPECT_EQ(fetch("2015-06-04", "2"), std::nullopt);
    EXPECT_EQ(standin.requestCount(), 0u);
}

// One reading is looked at through the week and then the month flag, so the slot label is what
// changes between them. A scripted void session then checks that a refusal gives nullopt and one
// notification.
TEST_F(AirReportListTest, WeekAndMonthReportsAndARefusal)
{
    place("A0B1C2D3E401", "Living room");
    cloudstandin::EnergyOperations::HourReading reading;
    reading.temperature = 23;
    // 3 June 2015 is a Wednesday, the day before the one asked for, so the week report has to
    // reach back from the search day and label the point 周三.
    energy.addReading("A0B1C2D3E401", {2015, 6, 3}, 9, reading);
    auto report = fetch("2015-06-04", "2");
    ASSERT_TRUE(report);
    ASSERT_EQ(report->airconInfoList.size(), 1u);
    ASSERT_EQ(report->airconInfoList[0].avgtempList.size(), 1u);
    EXPECT_EQ(report->airconInfoList[0].avgtempList[0].avgtempTime, "周三");
    report = fetch("2015-06-04", "3");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->airconInfoList[0].avgtempList[0].avgtempTime, "2");  // the third day's slot

    // Created before the fetch, since it has to be listening when the refusal is posted.
    NetworkErrorRecorder recorder;
    auto expired = cloudstandin::StandinReply::sessionVoid();
    standin.scriptOnce(AirReportList::kPath, expired.inElement(AirReportList::kResult));
    EXPECT_EQ(fetch("2015-06-04", "1"), std::nullopt);
    EXPECT_EQ(recorder.onlyPayload(), (std::map<std::string, std::string>{{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}));
}

std::string reply(const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_reportdata_result>" + inner + "</get_reportdata_result>";
}

std::string unit(const std::string& inner)
{
    return "<dev_healthdate_list><dev_healthdate_info>" + inner + "</dev_healthdate_info></dev_healthdate_list>";
}

// Builds one measure's series. List, point and value elements are named differently for each
// measure, so the caller passes the names; time is common to them.
std::string points(const char* list, const char* point, const char* valueName,
                   std::vector<std::pair<std::string, std::optional<std::string>>> values)
{
    std::string out = std::string("<") + list + ">";
    for (const auto& [time, value] : values) {
        out += std::string("<") + point + "><time>" + time + "</time>";
        // Without a value the element is left out altogether, not written empty, which gives a
        // point that has a time and nothing else.
        if (value)
            out += std::string("<") + valueName + ">" + *value + "</" + valueName + ">";
        out += std::string("</") + point + ">";
    }
    return out + "</" + list + ">";
}

TEST(AirReportReader, FieldsSeriesAndMarkers)
{
    // There is no fixture here to do this: the test resets the environment itself and picks the
    // language in which the failure texts below are looked up.
    TestEnvironment::reset();
    energytest::useLanguage("en");
    // Missing elements stay unset; each field is read on its own.
    auto report = AirReportList::getAirReportListParserXML(
        reply("<error>ERROR_OK</error><pmMark>85</pmMark><pmMark>86</pmMark>"
              + unit("<devName>Hall</devName><mac>M1</mac>"
                     + points("avgtemp_indoor_info_list", "avgtemp_indoor_info", "temp",
                              {{"2", "21.5"}, {"4", "9999"}, {"6", "22.0"}, {"8", "9999.4"}, {"10", std::nullopt}})
                     + points("avghum_indoor_info_list", "avghum_indoor_info", "hum",
                              {{"2", "40"}, {"4", "41"}, {"6", "-9999"}, {"8", "42"}})
                     + points("pmavg_indoor_info_list", "pmavg_indoor_info", "pmvalue", {{"2", "35"}}))));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->airPmMark, "86");  // the last of the score elements
    EXPECT_FALSE(report->searchPeriod);
    ASSERT_EQ(report->airconInfoList.size(), 1u);
    const AirconReport& hall = report->airconInfoList[0];
    EXPECT_EQ(hall.devName, "Hall");
    EXPECT_FALSE(hall.electric);
    // Five points go in and three come out: 9999 at "4" and 9999.4 at "8" are both taken as gaps,
    // so a fraction does not turn the marker into a reading.
    ASSERT_EQ(hall.avgtempList.size(), 3u);
    EXPECT_EQ(hall.avgtempList[0].avgtempValue, "21.5");
    EXPECT_EQ(hall.avgtempList[1].avgtempTime, "6");
    EXPECT_EQ(hall.avgtempList[2].avgtempTime, "10");
    EXPECT_FALSE(hall.avgtempList[2].avgtempValue);  // kept, without a value
    // The marker stands third of four: the points 40 and 41 before it are dropped, and 42 after it
    // does not start the series again.
    EXPECT_TRUE(hall.avghumList.empty());            // -9999 empties the series
    EXPECT_EQ(hall.pmavgList.size(), 1u);            // and the next series is still read

    // Here the marker is written -9999.0 and comes last, so it must be recognised by its number
    // and not by its exact text. The unit has an electricity figure but no name, the reverse of
    // the first reply.
    report = AirReportList::getAirReportListParserXML(
        reply("<error>ERROR_OK</error>" + unit("<electric>3度</electric>"
                                               + points("avgtemp_indoor_info_list", "avgtemp_indoor_info", "temp",
                                                        {{"2", "20"}, {"4", "-9999.0"}}))));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->airconInfoList[0].electric, "3度");
    EXPECT_FALSE(report->airconInfoList[0].devName);
    EXPECT_TRUE(report->airconInfoList[0].avgtempList.empty());

    // A reply with no unit list at all is still a report, with an empty list, and not a failure.
    report = AirReportList::getAirReportListParserXML(reply("<error>ERROR_OK</error><pmMark>70</pmMark>"));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->airconInfoList.empty());
    EXPECT_EQ(report->airPmMark, "70");

    // The score shown: a whole number from 0 to 100, anything else none at all.
    const std::pair<const char*, int> scores[] = {{"<pmMark>70</pmMark>", 70},     {"<pmMark>100</pmMark>", 100},
                                                  {"<pmMark>0</pmMark>", 0},       {"<pmMark>101</pmMark>", 0},
                                                  {"<pmMark>-5</pmMark>", 0},      {"<pmMark>abc</pmMark>", 0},
                                                  {"<pmMark>99999999999999999999999</pmMark>", 0}, {"", 0}};
    // The long row of nines does not fit a 64-bit integer and has to end as 0 like the other bad
    // marks, without upsetting the parse: the report itself exists in each row.
    for (const auto& [mark, shown] : scores) {
        report = AirReportList::getAirReportListParserXML(reply(std::string("<error>ERROR_OK</error>") + mark));
        ASSERT_TRUE(report) << mark;
        EXPECT_EQ(report->score(), shown) << mark;
    }

    // The notification for an unreadable text uses the localized message as its key, so the
    // expected key has to be looked up in the same language.
    const std::string failed = LocalizedStrings::text("getInfoFailed");
    // Pairs a reply with the payload it should post; an empty map means that no notification is
    // expected, as for ERROR_SERVER.
    const std::pair<std::string, std::map<std::string, std::string>> failures[] = {
        {reply("<error>ERROR_SESSION_VOID</error>"), {{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}},
        {reply("<error>ERROR_SERVER</error>"), {}},
        {"not a document", {{failed, LocalizedStrings::text("workBad")}}},
    };
    for (const auto& [text, notification] : failures) {
        // A new recorder for each reply keeps the posts of one round out of the next round's
        // count.
        NetworkErrorRecorder recorder;
        EXPECT_EQ(AirReportList::getAirReportListParserXML(text), std::nullopt) << text;
        EXPECT_EQ(recorder.posts().size(), notification.empty() ? 0u : 1u) << text;
        if (!notification.empty()) {
            EXPECT_EQ(recorder.onlyPayload(), notification);
        }
    }
}

}  // namespace
