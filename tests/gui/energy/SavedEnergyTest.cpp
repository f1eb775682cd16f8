// The electricity-use operations end to end against the cloud stand-in: what reaches the
// service, the refusals that send nothing, and the readers of the replies.
#include "EnergyCloudTest.h"
#include "SavedEnergy.h"
#include "energyData.h"

#include "network/User.h"
#include "util/LocalizedStrings.h"
#include "network/WebServiceReply.h"

namespace {

using Day = cloudstandin::EnergyOperations::Day;
// kMac1 and kMac2 get readings in the fixture's SetUp; kMac3 gets none, so naming it in a request
// shows that a device without use changes neither the days nor the sums.
constexpr const char* kMac1 = "A0B1C2D3E401";
constexpr const char* kMac2 = "A0B1C2D3E402";
constexpr const char* kMac3 = "A0B1C2D3E403";

// Keeps the handle and index the operation hands over.
class HandleKeeper : public RecordingDelegate {
public:
    // Holding the shared pointer lets a test tell an accepted request, which hands a handle over,
    // from a refused one, which leaves it null.
    void setRequestDataHandle(const std::shared_ptr<RequestData>& request, int index) override
    {
        handle = request;
        handedIndex = index;
    }
    // The operation has to ask the delegate for this number and pass it back with the handle; 7 is
    // unlike the starting -100, so finding 7 in handedIndex proves the round trip.
    int getCurrentIndex() override { return 7; }
    std::shared_ptr<RequestData> handle;
    int handedIndex = -100;
};

class SavedEnergyTest : public EnergyCloudTest {
protected:
    void SetUp() override
    {
        EnergyCloudTest::SetUp();
        login();
        // Arguments are device, day, hour, kWh and minutes. 1 June adds up over both devices to
        // 0.5 + 0.25 + 1.0 = 1.75 kWh and 30 + 15 + 60 = 105 minutes, which is 1.75 hours.
        reading(kMac1, {2015, 6, 1}, 1, 0.5, 30);
        reading(kMac1, {2015, 6, 1}, 2, 0.25, 15);
        reading(kMac2, {2015, 6, 1}, 1, 1.0, 60);
        reading(kMac2, {2015, 6, 3}, 20, 0.4, 20);
        // Lies outside June, so the by-day request must leave it out while the by-month request
        // must list July.
        reading(kMac1, {2015, 7, 2}, 8, 2.0, 60);
        reading(kMac1, {2015, 6, 8}, 8, 9.0, 60);  // the next week
    }

    void reading(const char* mac, Day day, int hour, double kwh, int minutes)
    {
        cloudstandin::EnergyOperations::HourReading r;
        r.kwh = kwh;
        r.minutes = minutes;
        energy.addReading(mac, day, hour, r);
    }

    // Sends through the operation and waits for the reply under "0".
    std::optional<std::string> replyOf(const std::shared_ptr<HandleKeeper>& delegate)
    {
        // A function that returns a value cannot use ASSERT, so a timeout is recorded here and the
        // size check below turns the empty report list into nullopt instead of indexing into it.
        EXPECT_TRUE(pump([&] { return !delegate->log()->reports.empty(); }));
        // The log grows with the delegate, and exactly one report is accepted. A test that wants
        // the reply text therefore needs a new delegate for each request.
        const auto& reports = delegate->log()->reports;
        if (reports.size() != 1 || !reports[0].finished || !reports[0].data.count("0"))
            return std::nullopt;
        return reports[0].data.at("0");
    }
};

TEST_F(SavedEnergyTest, ByDayRequestSendsTheJoinedMacsAndReadsTheDaysThatHaveUse)
{
    auto delegate = std::make_shared<HandleKeeper>();
    const std::vector<std::string> macs{kMac1, kMac2, kMac3};
    // 31 June is no calendar day but must be accepted: the month window of energyData ends on day
    // 31 in every month, so the period check may look at the form of the text and not at the
    // calendar.
    ASSERT_TRUE(SavedEnergy::getSavedEnergyOfDev(macs, "2015-06-01", "2015-06-31", SavedEnergy::ByDay, delegate));
    EXPECT_TRUE(delegate->handle);
    EXPECT_EQ(delegate->handedIndex, 7);
    const auto reply = replyOf(delegate);
    ASSERT_TRUE(reply);

    const auto requests = requestsTo(SavedEnergy::kPeriodPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, "get_zaircon_cloud_electric");
    // Compared as a set of pairs, so the order of the fields is free, but a missing field, an
    // extra one or a changed value fails. The three macs travel as one field joined by commas.
    EXPECT_EQ(fieldSet(requests[0]), (std::set<std::pair<std::string, std::string>>{
                                         {"session", session()},
                                         {"mac", "A0B1C2D3E401,A0B1C2D3E402,A0B1C2D3E403"},
                                         {"start", "2015-06-01"},
                                         {"end", "2015-06-31"},
                                         {"step", "STEP_DAY"}}));

    // The reader is given the request's own arguments again, and the checks below expect them back
    // in the result beside the items.
    const auto parsed = SavedEnergy::parseSavedEnergyOfDev(reply, macs, "2015-06-01", "2015-06-31", SavedEnergy::ByDay);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->step, SavedEnergy::ByDay);
    EXPECT_EQ(parsed->DevIDs, macs);
    EXPECT_EQ(parsed->start, "2015-06-01");
    EXPECT_EQ(parsed->end, "2015-06-31");
    // An item is date, kWh with two decimals and hours with one. 1 June has 105 minutes, 1.75
    // hours, shown as 1.8; 3 June has 20 minutes, 0.33 hours, shown as 0.3. Days without use, such
    // as 2 June, have no item at all.
    EXPECT_EQ(parsed->Saved, (std::vector<Energy>{{"2015-06-01", "1.75", "1.8"},
                                                  {"2015-06-03", "0.40", "0.3"},
                                                  {"2015-06-08", "9.00", "1.0"}}));
}

TEST_F(SavedEnergyTest, EachGroupingSendsItsStepAndOneMacAlone)
{
    struct Case {
        int groupBy;
        const char* start;
        const char* end;
        const char* step;
        std::vector<std::string> dates;
    };
    // The form of start and end goes with the grouping: day and hour for ByHour, year and month
    // for ByMonth. The dates follow from kMac1's readings alone: hours 1 and 2 on 1 June, and use
    // in June and July.
    const Case cases[] = {
        {SavedEnergy::ByHour, "2015-06-01 00", "2015-06-01 23", "STEP_HOUR", {"2015-06-01 01", "2015-06-01 02"}},
        {SavedEnergy::ByMonth, "2015-01", "2015-12", "STEP_MONTH", {"2015-06", "2015-07"}},
    };
    for (const auto& c : cases) {
        // Without this the second pass would find the first pass's request too, and the count of
        // one below would fail.
        standin.clearRequests();
        auto delegate = std::make_shared<HandleKeeper>();
        ASSERT_TRUE(SavedEnergy::getSavedEnergyOfDev({kMac1}, c.start, c.end, c.groupBy, delegate));
        const auto reply = replyOf(delegate);
        const auto requests = requestsTo(SavedEnergy::kPeriodPath);
        ASSERT_EQ(requests.size(), 1u);
        // A single device goes out bare, with no trailing comma.
        EXPECT_EQ(requests[0].field("mac"), kMac1);
        EXPECT_EQ(requests[0].field("step"), c.step);
        const auto parsed = SavedEnergy::parseSavedEnergyOfDev(reply, {kMac1}, c.start, c.end, c.groupBy);
        ASSERT_TRUE(parsed);
        std::vector<std::string> dates;
        for (const auto& item : parsed->Saved)
            dates.push_back(item.DateTime);
        EXPECT_EQ(dates, c.dates) << c.step;
    }
}

TEST_F(SavedEnergyTest, WeekRequestSendsTheDateAsGivenAndNamesTheDaysByWeekday)
{
    auto delegate = std::make_shared<HandleKeeper>();
    // 4 June 2015 is a Thursday. Its week runs from Monday 1 to Sunday 7 June, so the reading of 8
    // June must stay out of the reply.
    ASSERT_TRUE(SavedEnergy::getWeekSavedEnergy({kMac1, kMac2}, "2015-06-04", delegate));
    const auto reply = replyOf(delegate);
    const auto requests = requestsTo(SavedEnergy::kWeekPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, "get_electric_week");
    EXPECT_EQ(fieldSet(requests[0]), (std::set<std::pair<std::string, std::string>>{
                                         {"session", session()}, {"mac", "A0B1C2D3E401,A0B1C2D3E402"}, {"date", "2015-06-04"}}));
    const auto parsed = SavedEnergy::parseWeekSavedEnergy(reply, {kMac1, kMac2}, "2015-06-04");
    ASSERT_TRUE(parsed);
    // A week result is stepped by day like a day request, but it has no start, since the caller
    // gave one date and not a period.
    EXPECT_EQ(parsed->step, SavedEnergy::ByDay);
    EXPECT_FALSE(parsed->start);
    ASSERT_EQ(parsed->Saved.size(), 2u);
    EXPECT_EQ(parsed->Saved[0].DateTime, "Mon");
    EXPECT_EQ(parsed->Saved[1].DateTime, "Wed");
    // Ties the reply to the chart: the weekday name must lead to slot 3. The name is matched in
    // the interface language, so this holds while that is English.
    EXPECT_EQ(energyData::getValueFromDate(QString::fromStdString(parsed->Saved[1].DateTime), energyData::Week), 3);

    // The date is passed on whatever its form.
    standin.clearRequests();
    auto odd = std::make_shared<HandleKeeper>();
    ASSERT_TRUE(SavedEnergy::getWeekSavedEnergy({kMac1}, "2015-6-4 late", odd));
    // The reply's content does not matter here; the call just waits until the request has gone
    // through.
    replyOf(odd);
    ASSERT_EQ(requestsTo(SavedEnergy::kWeekPath).size(), 1u);
    EXPECT_EQ(requestsTo(SavedEnergy::kWeekPath)[0].field("date"), "2015-6-4 late");
}

// A refusal is a false return, a reason in getError, no request and no handle. One delegate serves
// all the refusals, so a handle given out by any of them would still be there at the check.
TEST_F(SavedEnergyTest, RefusedRequestsSendNothingAndLeaveTheirReason)
{
    auto delegate = std::make_shared<HandleKeeper>();
    const auto text = [](const char* key) { return LocalizedStrings::text(key); };
    struct Case {
        // Kept as a callable so that the request runs inside the loop, after the reason has been
        // overwritten.
        std::function<bool()> request;
        std::string reason;
    };
    // A missing date gives the same reason as an empty device list. In both format cases start and
    // end are written in different forms: an hour against a plain day, then a month against a day.
    const Case cases[] = {
        {[&] { return SavedEnergy::getSavedEnergyOfDev({}, "2015-06-01", "2015-06-31", 1, delegate); }, text("selectMachine")},
        {[&] { return SavedEnergy::getSavedEnergyOfDev({kMac1}, std::nullopt, "2015-06-31", 1, delegate); },
         text("selectMachine")},
        {[&] { return SavedEnergy::getSavedEnergyOfDev({kMac1}, "2015-06-01 00", "2015-06-31", 1, delegate); },
         text("can't get data because period format incorrect.")},
        {[&] { return SavedEnergy::getSavedEnergyOfDev({kMac1}, "2015-06", "2015-06-31", 2, delegate); },
         text("can't get data because period format incorrect.")},
        {[&] { return SavedEnergy::getWeekSavedEnergy({}, "2015-06-01", delegate); }, text("selectMachine")},
        {[&] { return SavedEnergy::getWeekSavedEnergy({kMac1}, std::nullopt, delegate); }, text("selectMachine")},
    };
    for (const auto& c : cases) {
        // The reason outlives the call and neighbouring cases expect the same text, so without
        // this marker a refusal that set nothing would pass on the reason left by the case before.
        SavedEnergy::setError("before");
        EXPECT_FALSE(c.request());
        EXPECT_EQ(SavedEnergy::getError(), c.reason);
    }
    // A local login has no session.
    User::getLoginUser()->setSession("");
    SavedEnergy::setError("before");
    EXPECT_FALSE(SavedEnergy::getSavedEnergyOfDev({kMac1}, "2015-06-01", "2015-06-31", 1, delegate));
    EXPECT_EQ(SavedEnergy::getError(), text("localLoginCannotUseControl"));
    SavedEnergy::setError("before");
    EXPECT_FALSE(SavedEnergy::getWeekSavedEnergy({kMac1}, "2015-06-01", delegate));
    EXPECT_EQ(SavedEnergy::getError(), text("localLoginCannotUseControl"));
    // Counts over all the refusals so far, those for a bad argument and those for the empty
    // session alike.
    EXPECT_EQ(standin.requestCount(), 0u);
    EXPECT_FALSE(delegate->handle);

    // A success leaves the last reason as it was.
    User::getLoginUser()->setSession(session());
    ASSERT_TRUE(SavedEnergy::getSavedEnergyOfDev({kMac1}, "2015-06-01", "2015-06-31", 1, delegate));
    replyOf(delegate);
    // getError still holds the reason of the earlier refusal, so it tells something only after a
    // call that returned false.
    EXPECT_EQ(SavedEnergy::getError(), text("localLoginCannotUseControl"));
    const auto sent = standin.requestCount();
    EXPECT_EQ(sent, 1u);

    // Nobody logged in at all: refused with the same reason, nothing more is sent.
    User::releaseLoginUser();
    for (const auto& request : std::vector<std::function<bool()>>{
             [&] { return SavedEnergy::getSavedEnergyOfDev({kMac1}, "2015-06-01", "2015-06-31", 1, delegate); },
             [&] { return SavedEnergy::getWeekSavedEnergy({kMac1}, "2015-06-01", delegate); }}) {
        // Needed here above all: the reason expected next is the very one still standing from the
        // empty session.
        SavedEnergy::setError("before");
        EXPECT_FALSE(request());
        EXPECT_EQ(SavedEnergy::getError(), text("localLoginCannotUseControl"));
    }
    EXPECT_EQ(standin.requestCount(), sent);
}

struct ReplyCase {
    const char* name;
    // Optional because the readers take an optional reply; an empty string and no reply at all are
    // different inputs with different outcomes.
    std::optional<std::string> reply;
    bool parses;
    // Compared only when the reply parses.
    std::vector<Energy> items;
    std::map<std::string, std::string> notification;  // empty: none
};

TEST(SavedEnergyReplies, ReadersOfBothOperations)
{
    TestEnvironment::reset();
    // Set before the two texts are looked up, since they are compared with the ones the readers
    // post.
    energytest::useLanguage("en");
    const std::string failed = LocalizedStrings::text("getInfoFailed");
    const std::string bad = LocalizedStrings::text("workBad");
    const auto wrap = [](const std::string& root, const std::string& inner) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + ">" + inner + "</" + root + ">";
    };
    for (const std::string root : {"get_zaircon_cloud_electric_result", "get_electric_week_result"}) {
        // Built anew for each root, as wrap puts the root's name into the text. An item needs a
        // date and a usable value: of the four under "items", the second lacks a value and the
        // third a date, so two remain, the last with an empty time. A kept value stays as written,
        // leading space included. A void session posts its own code, a plain server error posts
        // nothing, and a reply that cannot be read posts the general failure.
        const ReplyCase cases[] = {
            {"no group", wrap(root, "<error>ERROR_OK</error>"), true, {}, {}},
            {"items", wrap(root, "<error>ERROR_OK</error><group><item><date>2015-06-01</date><value>1.5</value><time>2.0</time></item>"
                                 "<item><date>2015-06-02</date><time>1</time></item>"
                                 "<item><value>3</value></item>"
                                 "<item><date>2015-06-04</date><value>0.25</value></item></group>"),
             true, {{"2015-06-01", "1.5", "2.0"}, {"2015-06-04", "0.25", ""}}, {}},
            // Values no household could have used count as missing, as an item without a value.
            {"impossible values", wrap(root, "<error>ERROR_OK</error><group>"
                                             "<item><date>2015-06-01</date><value>-15116868.12</value></item>"
                                             "<item><date>2015-06-02</date><value>" + std::string(86, '9') + "</value></item>"
                                             "<item><date>2015-06-03</date><value>nan</value></item>"
                                             "<item><date>2015-06-04</date><value>kwh</value></item>"
                                             "<item><date>2015-06-05</date><value>2000000</value></item>"
                                             "<item><date>2015-06-06</date><value> 12.5</value></item>"
                                             "<item><date>2015-06-07</date><value>0</value></item></group>"),
             true, {{"2015-06-06", " 12.5", ""}, {"2015-06-07", "0", ""}}, {}},
            {"session void", wrap(root, "<error>ERROR_SESSION_VOID</error>"), false, {}, {{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}},
            {"server error", wrap(root, "<error>ERROR_SERVER</error>"), false, {}, {}},
            {"not xml", std::string("it broke"), false, {}, {{failed, bad}}},
            {"empty", std::string(), false, {}, {{failed, bad}}},
            {"other root", wrap("other_result", "<error>ERROR_OK</error>"), false, {}, {{failed, bad}}},
        };
        const bool week = root == "get_electric_week_result";
        for (const auto& c : cases) {
            // Made inside the loop so that its posts belong to this case alone.
            NetworkErrorRecorder recorder;
            const auto parsed = week ? SavedEnergy::ParseWeekSavedEnergy(c.reply) : SavedEnergy::ParseSavedEnergy(c.reply, 1);
            EXPECT_EQ(parsed.has_value(), c.parses) << root << ": " << c.name;
            if (parsed) {
                EXPECT_EQ(parsed->Saved, c.items) << c.name;
            }
            EXPECT_EQ(recorder.posts().size(), c.notification.empty() ? 0u : 1u) << c.name;
            if (!c.notification.empty()) {
                EXPECT_EQ(recorder.onlyPayload(), c.notification) << c.name;
            }
        }
    }
    NetworkErrorRecorder recorder;
    // No reply at all gives no result and stays silent, unlike the empty string above, which posts
    // the general failure.
    EXPECT_EQ(SavedEnergy::parseSavedEnergyOfDev(std::nullopt, {"M"}, "a", "b", 1), std::nullopt);
    EXPECT_TRUE(recorder.posts().empty());
}

}  // namespace
