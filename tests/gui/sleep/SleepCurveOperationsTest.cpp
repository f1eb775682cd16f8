// The sleep-curve web operations end to end against the cloud stand-in: what reaches the
// service, what the operations give, what they post and what the local table keeps.
#include "CloudAccountTest.h"

#include "SleepCurve.h"
#include "network/RequestData.h"
#include "storage/SleepCurveTable.h"
#include "util/LocalizedStrings.h"
#include "network/WebServiceReply.h"

#include <map>
#include <set>

using namespace cloudstandin;

namespace {

using Payload = std::map<std::string, std::string>;
using Texts = SleepCurve::Texts;
using Points = SleepCurve::Points;
using AddressedUnits = SleepCurve::AddressedUnits;

// In groupUnits() the first unit is both the focused one and a member of the group, the second is
// only a member. A request that carries the second MAC was therefore addressed to the group, not
// to the focused unit.
constexpr const char* kMac1 = "AABBCCDDEE01";
constexpr const char* kMac2 = "AABBCCDDEE02";

// The data text is a flat run of time and value pairs, so this curve has three points: 22:00 at
// 26, 22:30 at 25 and 23:00 at 25. The own curve below differs in id, days and values, so a test
// can tell which of the two it got.
const SleepLineOperations::Curve kSystemCurve{"S1", "Deep sleep", "1,2,3,4,5,6,7", "22:00,26,22:30,25,23:00,25"};
const SleepLineOperations::Curve kOwnCurve{"C100", "Mine", "6,7", "23:00,24,23:30,24"};

// The two flags say that there are groups and that one of them is current; then come the focused
// unit and the group's members. Which of the two is addressed is not decided here but by the
// logged-in user's control mode, so the same value serves both modes.
AddressedUnits groupUnits()
{
    return AddressedUnits{true, true, std::string(kMac1), {kMac1, kMac2}};
}

// Posted payloads use the localized title as their key, so expectations look the text up by its
// key instead of spelling it out.
std::string L(const char* key)
{
    return LocalizedStrings::text(key);
}

// Keeps "no answer" and "an answer with nothing in it" apart: a missing list gives "none", an
// empty one "list:0". The operations treat these differently, so a test must not fold them
// together.
std::string describe(const std::optional<SleepCurve::List>& list)
{
    return list ? "list:" + std::to_string(list->size()) : "none";
}

std::string describe(const std::optional<std::vector<CurveExecPoint>>& list)
{
    return list ? "list:" + std::to_string(list->size()) : "none";
}

std::string describe(bool value)
{
    return value ? "YES" : "NO";
}

// Gives a list of pairs and not a map, so comparisons also pin the order of the fields and would
// show a duplicate. Only name and text are taken; nested fields such as those of a curve have to
// be compared by passing the field's children.
std::vector<std::pair<std::string, std::string>> fieldsOf(const std::vector<StandinField>& fields)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& field : fields)
        out.emplace_back(field.name, field.text);
    return out;
}

// Records every report and the request handle it is offered.
class HandleKeepingDelegate : public RecordingDelegate {
public:
    // An index unlike the request indexes "0" and "1" that key the replies, so a test sees that
    // the handle came with the delegate's own index and not with that of a request.
    static constexpr int kIndex = 7;
    int getCurrentIndex() override { return kIndex; }
    void setRequestDataHandle(const std::shared_ptr<RequestData>& request, int index) override
    {
        // Keeping the shared pointer also keeps the request object alive for as long as the
        // delegate lives.
        handles.emplace_back(request, index);
    }
    // One entry for each offer. Tests read an empty list as proof that a refused operation started
    // no request.
    std::vector<std::pair<std::shared_ptr<RequestData>, int>> handles;
};

// Each test starts with alice logged in, one system curve S1 and her one own curve C100. Expected
// counts such as "list:2" and positions such as stored[1] for a newly added curve rest on this.
class SleepCurveOperationsTest : public CloudAccountTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because the curves and the login are put into what the base
        // class provides.
        CloudAccountTest::SetUp();
        sleepLines.addSystemCurve(kSystemCurve);
        sleepLines.addCurve("alice", kOwnCurve);
        loginAs("alice");
    }

    // The replies of one exchange, keyed by the request index.
    std::map<std::string, std::string> waitForReplies(const std::shared_ptr<HandleKeepingDelegate>& delegate,
                                                      std::size_t count)
    {
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns
        // nothing. If too few reports come, the test is marked failed and goes on with those it
        // has, so a caller's at("0") may then throw.
        EXPECT_TRUE(pump([&] { return delegate->log()->reports.size() >= count; }));
        std::map<std::string, std::string> replies;
        // The texts of all reports so far go into one map, and a later text with the same index
        // replaces the earlier one. The log of a delegate only grows, so tests make a new delegate
        // for each exchange they want to look at.
        for (const auto& report : delegate->log()->reports) {
            EXPECT_TRUE(report.finished);
            EXPECT_TRUE(report.onMainThread);
            for (const auto& [key, text] : report.data)
                replies[key] = text;
        }
        return replies;
    }
};

// ---- Every blocking operation against every kind of reply.

enum class Kind { Ok, SessionVoid, OtherCode, LineNull, NoError, NullText, Transport };

// Turns a kind into the reply to script. The error text of OtherCode matters: refused() in the big
// table expects exactly this text in the posted payload.
StandinReply replyOf(Kind kind)
{
    switch (kind) {
    case Kind::SessionVoid: return StandinReply::sessionVoid();
    case Kind::OtherCode: return StandinReply::code("ERROR_SERVER", std::string("the service failed"));
    case Kind::LineNull: return StandinReply::code("ERROR_LINE_NULL", std::string("no such curve"));
    // A success reply wrapped in an element that no operation looks for, so the operation finds no
    // error code to judge by.
    case Kind::NoError: return StandinReply::ok().inElement("unrelated_result");
    case Kind::NullText: return StandinReply::nullText();
    case Kind::Transport: return StandinReply::drop();
    case Kind::Ok: break;
    }
    return StandinReply::ok();
}

// Names the kind in the trace of a failed expectation. Without a default label a compiler can warn
// when a kind is added and not named here; the return at the end is for values outside the list.
const char* nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Ok: return "ERROR_OK";
    case Kind::SessionVoid: return "ERROR_SESSION_VOID";
    case Kind::OtherCode: return "ERROR_SERVER";
    case Kind::LineNull: return "ERROR_LINE_NULL";
    case Kind::NoError: return "no error element";
    case Kind::NullText: return "(null)";
    case Kind::Transport: return "transport failure";
    }
    return "";
}

struct Outcome {
    // The operation's return value as one of the describe() texts, or "curve" and "none" for the
    // adding, so that operations of different return types fit one table.
    std::string result;
    Payload payload;  // empty: nothing posted
};

// One row of the table: the path whose reply is scripted, the call to make, and what is expected
// for each kind of reply.
struct OperationCase {
    const char* name;
    const char* path;
    std::function<std::string()> run;
    // Only the kinds listed here are run, so a missing kind is simply not tested for that
    // operation. The map is ordered by the enum, which puts Ok first, before any failure is
    // scripted for the path.
    std::map<Kind, Outcome> outcomes;
};

TEST_F(SleepCurveOperationsTest, EveryBlockingOperationAnswersEachReplyKind)
{
    // A void session gives the same payload whichever operation met it, unlike the other failures,
    // whose title depends on the operation.
    const Payload sessionVoid{{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}};
    const Payload none;
    // For a reply that cannot be read: the title is the operation's own, the message a fixed
    // localized text.
    auto notValid = [](const char* title) { return Payload{{L(title), L("workBad")}}; };
    // For a refusal with an error code: the message is the service's own error text, passed on as
    // it came.
    auto refused = [](const char* title) { return Payload{{L(title), "the service failed"}}; };
    // Shared by adding and deleting to keep names and ids distinct between runs. Adding runs for
    // six kinds and uses "New 1" to "New 6", so deleting goes on with "D7".
    int serial = 0;
    std::optional<bool> flag;

    // The order of the rows matters. The listing expects exactly the two curves of SetUp, so it
    // has to run before the rows that add curves to alice's account and partly leave them there.
    const std::vector<OperationCase> operations = {
        {"getSleepCurvesList", "sleepline/get_info", [] { return describe(SleepCurve::getSleepCurvesList()); },
         {{Kind::Ok, {"list:2", none}},
          {Kind::SessionVoid, {"none", sessionVoid}},
          {Kind::OtherCode, {"none", none}},
          {Kind::NoError, {"none", notValid("getInfoFailed")}},
          {Kind::NullText, {"none", notValid("getInfoFailed")}},
          {Kind::Transport, {"none", none}}}},
        {"addNewSleepCurve", "sleepline/add_sleep",
         [&] {
             const auto curve = SleepCurve::addNewSleepCurve("New " + std::to_string(++serial),
                                                             Points{{"22:00", "26"}, {"22:30", "25"}}, Texts{"1"});
             return curve ? std::string("curve") : std::string("none");
         },
         {{Kind::Ok, {"curve", none}},
          {Kind::SessionVoid, {"none", sessionVoid}},
          {Kind::OtherCode, {"none", none}},
          {Kind::NoError, {"none", notValid("makeFailed")}},
          {Kind::NullText, {"none", notValid("makeFailed")}},
          {Kind::Transport, {"none", none}}}},
        {"editSleepCurve", "sleepline/update_sleep",
         [] {
             // The object is built here and not fetched, so the request under test is the only one
             // sent. Its id has to be one the service holds, C100 from SetUp, or the Ok case would
             // be refused.
             const auto curve = SleepCurve::initWithData(false, "C100", "Mine", {{"23:00", "24"}}, std::nullopt);
             return describe(curve->editSleepCurve(std::nullopt, {{"23:00", "25"}, {"23:30", "25"}}, Texts{"6"}));
         },
         {{Kind::Ok, {"YES", none}},
          {Kind::SessionVoid, {"NO", sessionVoid}},
          {Kind::OtherCode, {"NO", refused("editSleepFailed")}},
          {Kind::LineNull, {"NO", none}},
          {Kind::NoError, {"NO", none}},
          {Kind::NullText, {"NO", none}},
          {Kind::Transport, {"NO", none}}}},
        {"deleteSleepCurve", "sleepline/del_sleep",
         [&] {
             const std::string id = "D" + std::to_string(++serial);
             // The curve is put at the service just before it is deleted, since the service
             // answers an unknown id with a refusal. The runs with a scripted failure leave theirs
             // behind.
             sleepLines.addCurve("alice", {id, id, "", "22:00,25"});
             return describe(SleepCurve::deleteSleepCurve(id));
         },
         {{Kind::Ok, {"YES", none}},
          {Kind::SessionVoid, {"NO", sessionVoid}},
          {Kind::OtherCode, {"NO", refused("delSleepFailed")}},
          {Kind::LineNull, {"NO", none}},
          {Kind::NoError, {"NO", none}},
          {Kind::NullText, {"NO", none}},
          {Kind::Transport, {"NO", none}}}},
        {"getCurrentCurveWithDevice", "sleepline/sleep_select",
         [&] {
             // With one running curve the Ok case has something to give, "list:1", and tells the
             // flag true.
             sleepLines.setRunning("alice", kMac2, "S1");
             // Emptied before each run, so a value left by the previous kind cannot pass for an
             // answer of this one.
             flag.reset();
             return describe(SleepCurve::getCurrentCurveWithDevice(groupUnits(), [&](bool value) { flag = value; }));
         },
         {{Kind::Ok, {"list:1", none}},
          {Kind::SessionVoid, {"none", sessionVoid}},
          {Kind::OtherCode, {"none", none}},
          {Kind::NoError, {"none", notValid("getInfoFailed")}},
          {Kind::NullText, {"none", notValid("getInfoFailed")}},
          {Kind::Transport, {"none", none}}}},
        {"execSleepCurveOnCurrentGroup", "sleepline/sleep_exec_by_mac",
         [] { return describe(SleepCurve::execSleepCurveOnCurrentGroup("C100", groupUnits())); },
         {{Kind::Ok, {"YES", none}},
          {Kind::SessionVoid, {"NO", sessionVoid}},
          {Kind::OtherCode, {"NO", refused("runSleepFailed")}},
          {Kind::LineNull, {"NO", none}},
          {Kind::NoError, {"NO", none}},
          {Kind::NullText, {"NO", none}},
          {Kind::Transport, {"NO", none}}}},
        {"getCurrentExecPoint", "device/get_active_info",
         [&] {
             // Both units run the curve, and the reply has one entry for each unit, hence "list:2"
             // for a single curve.
             sleepLines.setRunning("alice", kMac1, "C100");
             sleepLines.setRunning("alice", kMac2, "C100");
             return describe(SleepCurve::getCurrentExecPoint(groupUnits()));
         },
         {{Kind::Ok, {"list:2", none}},
          {Kind::SessionVoid, {"none", sessionVoid}},
          {Kind::OtherCode, {"none", none}},
          {Kind::NoError, {"none", notValid("makeFailed")}},
          {Kind::NullText, {"none", notValid("makeFailed")}},
          {Kind::Transport, {"none", none}}}},
        {"cancelExecSleepCurve", "sleepline/sleep_unexec_by_mac",
         [&] {
             // Something has to run for the Ok case to stop. A refused cancel also gives YES, so
             // with nothing running a success and a refusal could not be told apart.
             sleepLines.setRunning("alice", kMac1, "C100");
             return describe(SleepCurve::cancelExecSleepCurve(std::nullopt, groupUnits()));
         },
         {{Kind::Ok, {"YES", none}},
          {Kind::SessionVoid, {"NO", sessionVoid}},
          {Kind::OtherCode, {"YES", none}},
          {Kind::LineNull, {"YES", none}},
          {Kind::NoError, {"NO", none}},
          {Kind::NullText, {"NO", none}},
          {Kind::Transport, {"NO", none}}}},
    };

    for (const auto& operation : operations) {
        for (const auto& [kind, expected] : operation.outcomes) {
            SCOPED_TRACE(std::string(operation.name) + " with " + nameOf(kind));
            if (kind == Kind::Ok)
                standin.clearScripts();
            else
                standin.script(operation.path, replyOf(kind));
            standin.clearRequests();
            // Made anew for each run, so its posts can only come from the call below.
            NetworkErrorRecorder recorder;
            EXPECT_EQ(onWorker(operation.run), expected.result);
            // A dropped connection that the client had reused is tried once more.
            if (kind == Kind::Transport)
                EXPECT_GE(requestsTo(operation.path).size(), 1u);
            else
                EXPECT_EQ(requestsTo(operation.path).size(), 1u);
            const auto posts = recorder.posts();
            // An empty expected payload stands for "nothing may be posted", which is a stronger
            // check than leaving the posts unread.
            if (expected.payload.empty()) {
                EXPECT_TRUE(posts.empty());
            } else {
                EXPECT_EQ(recorder.onlyPayload(), expected.payload);
                ASSERT_EQ(posts.size(), 1u);
                EXPECT_EQ(posts[0].object, SleepCurve::classObject());
            }
            // The name is a plain character pointer. Comparing it as a string compares the text,
            // where == on two pointers would compare addresses.
            if (std::string(operation.name) == "getCurrentCurveWithDevice") {
                // The manager's flag follows every read reply; nothing is told without one.
                if (kind == Kind::Transport)
                    EXPECT_FALSE(flag.has_value());
                else
                    EXPECT_EQ(flag, std::optional<bool>(kind == Kind::Ok));
            }
        }
        // Transport is the last kind of each row, so its dropped reply would otherwise stay
        // scripted for this path.
        standin.clearScripts();
    }
}

// ---- The curve list.

TEST_F(SleepCurveOperationsTest, ListGivesSystemCurvesFirstWithTheirLocalMarks)
{
    // A download mark: the row of S1 points to the copy C100. Alice has that curve at the service,
    // so the listing keeps the mark. Note that the arguments run type, user, week, copy id, while
    // a stored row reads week, type, user, copy id.
    ASSERT_TRUE(SleepCurveTable::save2Local("S1", "Deep sleep", "22:00, 26", 0, "alice", "1", "C100"));
    const auto curves = onWorker([] { return SleepCurve::getSleepCurvesList(); });
    ASSERT_TRUE(curves);
    ASSERT_EQ(curves->size(), 2u);
    const auto& system = *curves->at(0);
    EXPECT_EQ(system.ID(), "S1");
    EXPECT_EQ(system.name(), "Deep sleep");
    EXPECT_TRUE(system.isSystem());
    EXPECT_TRUE(system.bExistInLocal());
    // The comma-separated week and data texts come out as lists: "1,2,3,4,5,6,7" gives seven days,
    // and the six parts of the data text give three points.
    EXPECT_EQ(system.executeDays(), (Texts{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(system.values(), (Points{{"22:00", "26"}, {"22:30", "25"}, {"23:00", "25"}}));
    // The curve list says nothing about units. They are only filled in from the selection reply.
    EXPECT_FALSE(system.devmac());
    const auto& own = *curves->at(1);
    EXPECT_EQ(own.ID(), "C100");
    EXPECT_FALSE(own.isSystem());
    EXPECT_FALSE(own.bExistInLocal());
    EXPECT_EQ(own.executeDays(), (Texts{"6", "7"}));

    const auto requests = requestsTo("sleepline/get_info");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, "get_zaircon_sleep_curve");
    // The whole list of fields is compared, so an extra field in the request would fail the test
    // too.
    EXPECT_EQ(fieldsOf(requests[0].fields),
              (std::vector<std::pair<std::string, std::string>>{{"session", *accounts.sessionOf("alice")}}));
}

TEST_F(SleepCurveOperationsTest, ListSkipsCurvesMissingTheirElements)
{
    // S1 has no week, the third curve no id and S5 no data, so they are left out. S4 has no name,
    // but neither has C7, which is kept; what parts S4 from it is its time 22:15. S2 shows that an
    // empty week counts as present.
    standin.scriptOnce("sleepline/get_info", StandinReply::ok({
        StandinField("system_sleep_curve_list", std::vector<StandinField>{
            StandinField("curve", std::vector<StandinField>{{"id", "S1"}, {"name", "no week"}, {"data", "22:00,25"}}),
            StandinField("curve", std::vector<StandinField>{{"id", "S2"}, {"name", "empty week"}, {"week", ""}, {"data", "22:00,25"}}),
            StandinField("curve", std::vector<StandinField>{{"name", "no id"}, {"week", "1"}, {"data", "22:00,25"}}),
            StandinField("curve", std::vector<StandinField>{{"id", "S4"}, {"week", "1"}, {"data", "22:15,25"}}),
            StandinField("curve", std::vector<StandinField>{{"id", "S5"}, {"week", "1"}}),
        }),
        StandinField("custom_sleep_curve_list", std::vector<StandinField>{
            StandinField("curve", std::vector<StandinField>{{"id", "C7"}, {"week", "2"}, {"data", " 7:0 , 25 "}}),
        }),
    }));
    const auto curves = onWorker([] { return SleepCurve::getSleepCurvesList(); });
    ASSERT_TRUE(curves);
    ASSERT_EQ(curves->size(), 2u);
    EXPECT_EQ(curves->at(0)->ID(), "S2");
    // An empty week text gives a list with one empty text, not an empty list. Code that counts the
    // days has to reckon with this.
    EXPECT_EQ(curves->at(0)->executeDays(), Texts{""});
    EXPECT_EQ(curves->at(1)->ID(), "C7");
    // A missing name does not drop a curve; it comes out as an empty text.
    EXPECT_EQ(curves->at(1)->name(), "");
    // Times are padded and blanks removed here: " 7:0 , 25 " becomes 07:00 and 25.
    EXPECT_EQ(curves->at(1)->values(), (Points{{"07:00", "25"}}));
}

TEST_F(SleepCurveOperationsTest, ListWithTwoEmptyListsGivesNothingAndCleansNothing)
{
    // The copy C555 does not exist at the service, so a normal listing would remove this mark. Two
    // empty lists must not be taken as proof that all copies are gone, so the mark has to survive.
    ASSERT_TRUE(SleepCurveTable::save2Local("S1", "Deep sleep", "22:00, 26", 0, "alice", "1", "C555"));
    standin.scriptOnce("sleepline/get_info", StandinReply::ok({StandinField("system_sleep_curve_list", ""),
                                                               StandinField("custom_sleep_curve_list", "")}));
    NetworkErrorRecorder recorder;
    // An answer with no curve at all is given as nothing, not as an empty list, and without any
    // failure being posted.
    EXPECT_FALSE(onWorker([] { return SleepCurve::getSleepCurvesList(); }));
    EXPECT_TRUE(recorder.posts().empty());
    EXPECT_TRUE(SleepCurveTable::isExistInLocal("S1", "alice"));
}

TEST_F(SleepCurveOperationsTest, ListForgetsTheMarkOfACopyDeletedElsewhere)
{
    // The copy C555 of S1 was downloaded on this machine and later deleted on another one.
    ASSERT_TRUE(SleepCurveTable::save2Local("C555", "Copy", "22:00,26", 1, "alice", "1", "C555"));
    // This form takes points and days and writes for the logged-in user, while the table function
    // takes finished texts and a user name. Type 0 marks a system curve whose copy is named by the
    // last argument; type 1, used for C555 itself, is an own curve.
    ASSERT_TRUE(SleepCurve::saveCurve2Local(std::string("S1"), "Deep sleep", Points{{"22:00", "26"}}, Texts{"1"}, 0,
                                            "C555"));
    // A mark whose copy still exists stays.
    ASSERT_TRUE(SleepCurveTable::save2Local("S9", "Other", "22:00, 26", 0, "alice", "1", "C100"));
    EXPECT_TRUE(SleepCurve::isExistInLocal("S1"));
    // Only the copy ids of the type 0 rows are given, so C555 comes once, from the mark of S1 and
    // not from its own row.
    EXPECT_EQ(SleepCurve::getAllCustomIDDownloadFromShop(), (Texts{"C555", "C100"}));

    // The curves get their marks from the table first, and only then are the rows of vanished
    // copies removed. The first listing therefore still says that S1 is downloaded, although its
    // mark is gone when the call returns.
    const auto first = onWorker([] { return SleepCurve::getSleepCurvesList(); });
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->at(0)->bExistInLocal());  // read before the cleaning
    EXPECT_FALSE(SleepCurve::isExistInLocal("S1"));
    // The own row of the vanished copy goes as well, not just the mark that pointed to it.
    EXPECT_FALSE(SleepCurveTable::isExistInLocal("C555", "alice"));
    EXPECT_TRUE(SleepCurveTable::isExistInLocal("S9", "alice"));
    // Only the next listing reads the cleaned table, so this is the first one whose curve objects
    // show the change.
    const auto next = onWorker([] { return SleepCurve::getSleepCurvesList(); });
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->at(0)->bExistInLocal());
}

// ---- Add, download, update, delete.

TEST_F(SleepCurveOperationsTest, AddSendsTheCurveAndRecordsTheOwnRow)
{
    // The points cross midnight. They have to be sent and kept in the given order, since sorting
    // by time would put 00:00 before 23:30.
    const Points points{{"23:30", "24"}, {"00:00", "24"}, {"00:30", "23"}};
    // The ampersand in the name has to come out unchanged at the service, although it is a
    // reserved character in XML.
    const auto curve = onWorker([&] { return SleepCurve::addNewSleepCurve("Night & day", points, Texts{"1", "3", "5"}); });
    ASSERT_TRUE(curve);
    const auto stored = sleepLines.curves("alice");
    ASSERT_EQ(stored.size(), 2u);
    // The id is the one the service gave the new curve. stored[0] is C100 from SetUp, so the new
    // curve is stored[1].
    EXPECT_EQ(curve->ID(), stored[1].id);
    EXPECT_EQ(stored[1].name, "Night & day");
    EXPECT_EQ(stored[1].week, "1,3,5");
    EXPECT_EQ(stored[1].data, "23:30,24,00:00,24,00:30,23");
    EXPECT_EQ(curve->name(), "Night & day");
    EXPECT_EQ(curve->values(), points);
    // The days are sent and kept in the local row, but the object that comes back does not have
    // them.
    EXPECT_FALSE(curve->executeDays());

    const auto requests = requestsTo("sleepline/add_sleep");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, "add_zaircon_sleep_curve");
    EXPECT_EQ(requests[0].field("session"), *accounts.sessionOf("alice"));
    // Without this check the loop below would pass in silence if the request had no curve field.
    ASSERT_TRUE(requests[0].hasField("curve"));
    for (const auto& field : requests[0].fields) {
        if (field.name == "curve") {
            EXPECT_EQ(fieldsOf(field.children), (std::vector<std::pair<std::string, std::string>>{
                                                    {"name", "Night & day"}, {"week", "1,3,5"},
                                                    {"data", "23:30,24,00:00,24,00:30,23"}}));
        }
    }
    // An own curve is recorded with type 1 and names itself as its copy, which is why the new id
    // stands at both ends of the row.
    EXPECT_EQ(SleepCurveTable::getAllLocalCurvesOfUser("alice"),
              (SleepCurveTable::Rows{{curve->ID(), "Night & day", "23:30,24,00:00,24,00:30,23", "1,3,5", "1", "alice",
                                      curve->ID()}}));
    EXPECT_TRUE(SleepCurve::isExistInLocal(curve->ID()));
}

TEST_F(SleepCurveOperationsTest, AddRefusesMissingArgumentsWithoutARequest)
{
    // Refused before any request is made: a missing name, missing points, and points that are
    // there but empty. The empty list of days is not what causes the refusal.
    EXPECT_FALSE(SleepCurve::addNewSleepCurve(std::nullopt, Points{{"22:00", "25"}}, Texts{}));
    EXPECT_FALSE(SleepCurve::addNewSleepCurve("A", std::nullopt, Texts{}));
    EXPECT_FALSE(SleepCurve::addNewSleepCurve("A", Points{}, Texts{}));
    EXPECT_EQ(standin.requestCount(), 0u);
    // No rows may be given as nothing or as an empty list, and both are accepted here.
    const auto stored = SleepCurveTable::getAllLocalCurvesOfUser("alice");
    EXPECT_TRUE(!stored || stored->empty());
}

TEST_F(SleepCurveOperationsTest, DownloadingASystemCurveLeavesTheCopyAndTheMark)
{
    const Points points = SleepCurve::pointsFromListData(kSystemCurve.data);
    const Texts days = SleepCurve::splitAtCommas(kSystemCurve.week);
    // A download takes two steps. The adding creates the own curve and gives its id; only then can
    // the mark be saved, because it ties the system curve's id to that of the copy.
    const auto copy = onWorker([&] { return SleepCurve::addNewSleepCurve(kSystemCurve.name, points, days); });
    ASSERT_TRUE(copy);
    ASSERT_TRUE(SleepCurve::saveCurve2Local(kSystemCurve.id, kSystemCurve.name, points, days,
                                            SleepCurve::kDownloadMarkType, copy->ID()));
    // The mark's data text has a blank between time and value, "22:00, 26", while the row of an
    // added or edited curve has none. Comparing the two texts directly would not match even for
    // the same points.
    EXPECT_EQ(SleepCurveTable::getAllCurveFromShop("alice"),
              (SleepCurveTable::Rows{{"S1", "Deep sleep", "22:00, 26,22:30, 25,23:00, 25", "1,2,3,4,5,6,7", "0",
                                      "alice", copy->ID()}}));
    EXPECT_EQ(SleepCurve::getAllCustomIDDownloadFromShop(), Texts{copy->ID()});
    const auto list = onWorker([] { return SleepCurve::getSleepCurvesList(); });
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->at(0)->bExistInLocal());
    EXPECT_TRUE(SleepCurve::isExistInLocal("S1"));
}

TEST_F(SleepCurveOperationsTest, LocalCopyOperationsRefuseWithoutArgumentsOrLogin)
{
    // The two calls each lack one thing, first the id and then the points; everything else in them
    // is acceptable.
    EXPECT_FALSE(SleepCurve::saveCurve2Local(std::nullopt, "n", Points{{"22:00", "25"}}, Texts{}, 0, "c"));
    EXPECT_FALSE(SleepCurve::saveCurve2Local(std::string("S1"), "n", Points{}, Texts{}, 0, "c"));
    // Counts alice's own rows and marks together, taking a missing list as zero. It names the user
    // itself instead of asking for the logged-in one, so it still works after the logout below.
    const auto kept = [] {
        const auto local = SleepCurveTable::getAllLocalCurvesOfUser("alice");
        const auto shop = SleepCurveTable::getAllCurveFromShop("alice");
        return (local ? local->size() : 0u) + (shop ? shop->size() : 0u);
    };
    EXPECT_EQ(kept(), 0u);
    EXPECT_FALSE(SleepCurve::getAllCustomIDDownloadFromShop());  // no marks: nothing, not an empty list
    resetUsers();
    // The arguments are complete this time, so the missing login is the only reason left for the
    // refusal.
    EXPECT_FALSE(SleepCurve::saveCurve2Local(std::string("S1"), "n", Points{{"22:00", "25"}}, Texts{}, 0, "c"));
    EXPECT_FALSE(SleepCurve::isExistInLocal("S1"));
    EXPECT_FALSE(SleepCurve::getAllCustomIDDownloadFromShop());
    EXPECT_EQ(kept(), 0u);
}

TEST_F(SleepCurveOperationsTest, EditSendsTheCurveAndUpdatesItsRow)
{
    // The row begins with the week "6,7", so that the comparison after the edit can show which
    // columns an update touches.
    ASSERT_TRUE(SleepCurveTable::save2Local("C100", "Mine", "23:00,24,23:30,24", 1, "alice", "6,7", "C100"));
    // The object's points differ from those passed to the edit, so the request shows that the
    // arguments are sent and not what the object holds.
    const auto curve = SleepCurve::initWithData(false, "C100", "Mine", {{"23:00", "24"}}, std::nullopt);
    const Points points{{"22:00", "27"}, {"22:30", "26"}};
    // Without a new name the object's own name is sent, so the service still gets "Mine".
    EXPECT_TRUE(onWorker([&] { return curve->editSleepCurve(std::nullopt, points, Texts{"1", "2"}); }));
    const auto requests = requestsTo("sleepline/update_sleep");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, "update_zaircon_sleep_curve");
    EXPECT_EQ(requests[0].field("session"), *accounts.sessionOf("alice"));
    for (const auto& field : requests[0].fields) {
        if (field.name == "curve") {
            // The order of the fields is id, week, name, data, whereas adding sends name, week,
            // data.
            EXPECT_EQ(fieldsOf(field.children),
                      (std::vector<std::pair<std::string, std::string>>{
                          {"id", "C100"}, {"week", "1,2"}, {"name", "Mine"}, {"data", "22:00,27,22:30,26"}}));
        }
    }
    // The week is not kept locally by an update.
    EXPECT_EQ(SleepCurveTable::getAllLocalCurvesOfUser("alice"),
              (SleepCurveTable::Rows{{"C100", "Mine", "22:00,27,22:30,26", "6,7", "1", "alice", "C100"}}));

    // Without days the week is sent as an empty text, which clears the week at the service instead
    // of leaving the old one.
    EXPECT_TRUE(onWorker([&] { return curve->editSleepCurve(std::string("Renamed"), points, std::nullopt); }));
    EXPECT_EQ(sleepLines.curves("alice")[0].name, "Renamed");
    EXPECT_EQ(sleepLines.curves("alice")[0].week, "");
    EXPECT_EQ(SleepCurveTable::getAllLocalCurvesOfUser("alice")->front()[1], "Renamed");
    EXPECT_EQ(curve->name(), "Mine");  // the object is the editor's to change

    standin.clearRequests();
    // Empty points are refused before a request is made, as in adding.
    EXPECT_FALSE(curve->editSleepCurve(std::nullopt, Points{}, Texts{}));
    EXPECT_EQ(standin.requestCount(), 0u);
}

TEST_F(SleepCurveOperationsTest, DeleteRemovesTheOwnRowAndTheMarksPointingToIt)
{
    ASSERT_TRUE(SleepCurveTable::save2Local("C100", "Mine", "23:00,24", 1, "alice", "6,7", "C100"));
    ASSERT_TRUE(SleepCurveTable::save2Local("S1", "Deep sleep", "22:00, 26", 0, "alice", "1", "C100"));
    // A row with the same id for another user. The deletion may only touch the rows of the
    // logged-in user, so this one has to stay.
    ASSERT_TRUE(SleepCurveTable::save2Local("C100", "Mine", "23:00,24", 1, "bob", "", "C100"));
    EXPECT_TRUE(onWorker([] { return SleepCurve::deleteSleepCurve("C100"); }));
    EXPECT_TRUE(sleepLines.curves("alice").empty());
    // With no own row left the table gives nothing, not an empty list.
    EXPECT_FALSE(SleepCurveTable::getAllLocalCurvesOfUser("alice"));
    EXPECT_TRUE(SleepCurveTable::getAllLocalCurvesOfUser("bob"));
    const auto requests = requestsTo("sleepline/del_sleep");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].element, "delete_zaircon_sleep_curve");
    EXPECT_EQ(fieldsOf(requests[0].fields), (std::vector<std::pair<std::string, std::string>>{
                                                {"session", *accounts.sessionOf("alice")}, {"curve_id", "C100"}}));

    // A refused delete keeps the rows.
    ASSERT_TRUE(SleepCurveTable::save2Local("C7", "Other", "23:00,24", 1, "alice", "", "C7"));
    // C7 was only put into the local table, so the service does not know it and refuses. The local
    // row may go only after the service has agreed.
    EXPECT_FALSE(onWorker([] { return SleepCurve::deleteSleepCurve("C7"); }));  // ERROR_LINE_NULL
    EXPECT_TRUE(SleepCurveTable::isExistInLocal("C7", "alice"));
}

// ---- Curves on units.

TEST_F(SleepCurveOperationsTest, UnitsAreAddressedByControlMode)
{
    const AddressedUnits units = groupUnits();
    // Sends every operation once in the control mode that is set when it is called, and sorts the
    // MAC fields by operation. Starting and stopping give two texts each, the blocking call's
    // first and then the asynchronous one's.
    auto runAll = [&] {
        standin.clearRequests();
        onWorker([&] {
            SleepCurve::execSleepCurveOnCurrentGroup("C100", units);
            SleepCurve::getCurrentCurveWithDevice(units, nullptr);
            SleepCurve::getCurrentExecPoint(units);
            SleepCurve::cancelExecSleepCurve(std::string("C100"), units);
            return 0;
        });
        auto delegate = std::make_shared<HandleKeepingDelegate>();
        EXPECT_TRUE(SleepCurve::execSleepCurveOnCurrentGroupWithAsynchronous("C100", delegate, units));
        EXPECT_TRUE(SleepCurve::cancelExecSleepCurveWithAsynchronous(std::nullopt, delegate, units));
        // Both answers have to be in before the requests are read, or those of the asynchronous
        // calls could be missing from the map.
        waitForReplies(delegate, 2);
        std::map<std::string, std::vector<std::string>> macs;
        for (const auto& request : standin.requests())
            macs[request.operation].push_back(request.field("mac"));
        return macs;
    };
    using Macs = std::map<std::string, std::vector<std::string>>;
    EXPECT_EQ(runAll(), (Macs{{"sleepline/sleep_exec_by_mac", {"AABBCCDDEE01,AABBCCDDEE02", "AABBCCDDEE01,AABBCCDDEE02"}},
                              {"sleepline/sleep_select", {"AABBCCDDEE01,AABBCCDDEE02"}},
                              {"device/get_active_info", {"AABBCCDDEE01,AABBCCDDEE02"}},
                              {"sleepline/sleep_unexec_by_mac", {"AABBCCDDEE01,AABBCCDDEE02", "AABBCCDDEE01,AABBCCDDEE02"}}}));
    // The same units are used again with only the user's mode changed. Now the focused unit alone
    // is addressed, and only the start puts a comma after its MAC; the selection, the execution
    // points and the stop send it bare.
    User::getLoginUser()->setControlSingel(true);
    EXPECT_EQ(runAll(), (Macs{{"sleepline/sleep_exec_by_mac", {"AABBCCDDEE01,", "AABBCCDDEE01,"}},
                              {"sleepline/sleep_select", {"AABBCCDDEE01"}},
                              {"device/get_active_info", {"AABBCCDDEE01"}},
                              {"sleepline/sleep_unexec_by_mac", {"AABBCCDDEE01", "AABBCCDDEE01"}}}));
}

TEST_F(SleepCurveOperationsTest, RequestsCarryTheirElementsAndFields)
{
    using Fields = std::vector<std::pair<std::string, std::string>>;
    const std::string session = *accounts.sessionOf("alice");
    // The calls block, so they reach the service in this order and the checks below can find each
    // request by its position.
    onWorker([] {
        SleepCurve::execSleepCurveOnCurrentGroup("S1", groupUnits());
        SleepCurve::getCurrentCurveWithDevice(groupUnits(), nullptr);
        SleepCurve::getCurrentExecPoint(groupUnits());
        SleepCurve::cancelExecSleepCurve(std::string("S1"), groupUnits());
        // The text "(null)" stands for "no id" and has to reach the service as an empty field,
        // just like the missing id in the next call.
        SleepCurve::cancelExecSleepCurve(std::string("(null)"), groupUnits());
        SleepCurve::cancelExecSleepCurve(std::nullopt, groupUnits());
        return 0;
    });
    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 6u);
    const std::string macs = "AABBCCDDEE01,AABBCCDDEE02";
    EXPECT_EQ(requests[0].element, "sleep_exec_by_mac");
    EXPECT_EQ(fieldsOf(requests[0].fields), (Fields{{"session", session}, {"curve_id", "S1"}, {"mac", macs}}));
    EXPECT_EQ(requests[1].element, "sleep_select");
    EXPECT_EQ(fieldsOf(requests[1].fields), (Fields{{"session", session}, {"mac", macs}}));
    EXPECT_EQ(requests[2].element, "get_active_info");
    EXPECT_EQ(fieldsOf(requests[2].fields), (Fields{{"session", session}, {"mac", macs}}));
    EXPECT_EQ(requests[3].element, "sleep_unexec_by_mac");
    // Stopping sends the MACs before the curve id, the other way round from starting.
    EXPECT_EQ(fieldsOf(requests[3].fields), (Fields{{"session", session}, {"mac", macs}, {"curve_id", "S1"}}));
    EXPECT_EQ(requests[4].field("curve_id"), "");
    // The field has to be sent even when it is empty, so its presence is checked apart from its
    // value.
    EXPECT_TRUE(requests[4].hasField("curve_id"));
    EXPECT_EQ(requests[5].field("curve_id"), "");
    EXPECT_TRUE(requests[5].hasField("curve_id"));
    EXPECT_TRUE(sleepLines.running("alice").empty());
}

TEST_F(SleepCurveOperationsTest, NothingIsSentWithoutAUnitToAddress)
{
    // Each case lacks one thing needed for an address. In the last one the group has a unit, but
    // under single control only the focused one counts, and there is none.
    const struct {
        const char* name;
        AddressedUnits units;
        bool single;
    } cases[] = {
        {"no groups", AddressedUnits{}, false},
        {"no current group", AddressedUnits{true, false, std::string(kMac1), {kMac1}}, false},
        {"empty group", AddressedUnits{true, true, std::nullopt, {}}, false},
        {"no focused unit", AddressedUnits{true, true, std::nullopt, {kMac1}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every case, so that the mode of one does not carry over to the next.
        User::getLoginUser()->setControlSingel(c.single);
        auto delegate = std::make_shared<HandleKeepingDelegate>();
        // Without a request there is no answer to report, so the callback must stay silent and not
        // tell false.
        bool told = false;
        onWorker([&] {
            EXPECT_FALSE(SleepCurve::getCurrentCurveWithDevice(c.units, [&](bool) { told = true; }));
            EXPECT_FALSE(SleepCurve::execSleepCurveOnCurrentGroup("C100", c.units));
            EXPECT_FALSE(SleepCurve::getCurrentExecPoint(c.units));
            EXPECT_FALSE(SleepCurve::cancelExecSleepCurve(std::nullopt, c.units));
            return 0;
        });
        EXPECT_FALSE(SleepCurve::execSleepCurveOnCurrentGroupWithAsynchronous("C100", delegate, c.units));
        EXPECT_FALSE(SleepCurve::cancelExecSleepCurveWithAsynchronous(std::nullopt, delegate, c.units));
        EXPECT_FALSE(SleepCurve::cancelExecAllSleepCurveWithAsynchronous(Texts{"C100"}, delegate, c.units));
        EXPECT_FALSE(told);
        EXPECT_TRUE(delegate->handles.empty());
    }
    EXPECT_EQ(standin.requestCount(), 0u);
}

TEST_F(SleepCurveOperationsTest, SelectionReplyGivesCurvesWithUnitsAndDays)
{
    // The first two entries are kept, the second although it has no week. The others each fall
    // short in one point: an empty unit, no id, no name, no data, the time 22:15, or no curve at
    // all. Unlike in the curve list, a curve without a name is left out here.
    standin.scriptOnce("sleepline/sleep_select", StandinReply::ok({
        StandinField("info", std::vector<StandinField>{
            {"mac", "AABBCCDDEE01,AABBCCDDEE02"},
            StandinField("curve", std::vector<StandinField>{{"id", "S1"}, {"name", "Deep"}, {"data", " 7:0 , 25 ,22:30,26"}}),
            {"week", "1,7"}}),
        StandinField("info", std::vector<StandinField>{
            {"mac", "AABBCCDDEE03"},
            StandinField("curve", std::vector<StandinField>{{"id", "C9"}, {"name", "No week"}, {"data", "22:00,25"}})}),
        StandinField("info", std::vector<StandinField>{
            {"mac", ""}, StandinField("curve", std::vector<StandinField>{{"id", "X"}, {"name", "n"}, {"data", "22:00,25"}})}),
        StandinField("info", std::vector<StandinField>{
            {"mac", "M"}, StandinField("curve", std::vector<StandinField>{{"name", "n"}, {"data", "22:00,25"}})}),
        StandinField("info", std::vector<StandinField>{
            {"mac", "M"}, StandinField("curve", std::vector<StandinField>{{"id", "X"}, {"data", "22:00,25"}})}),
        StandinField("info", std::vector<StandinField>{
            {"mac", "M"}, StandinField("curve", std::vector<StandinField>{{"id", "X"}, {"name", "n"}})}),
        StandinField("info", std::vector<StandinField>{
            {"mac", "M"}, StandinField("curve", std::vector<StandinField>{{"id", "X"}, {"name", "n"}, {"data", "22:15,25"}})}),
        StandinField("info", std::vector<StandinField>{{"mac", "M"}}),
    }));
    std::optional<bool> flag;
    const auto curves = onWorker([&] {
        return SleepCurve::getCurrentCurveWithDevice(groupUnits(), [&](bool value) { flag = value; });
    });
    ASSERT_TRUE(curves);
    ASSERT_EQ(curves->size(), 2u);
    EXPECT_EQ(flag, std::optional<bool>(true));
    const auto& first = *curves->at(0);
    EXPECT_EQ(first.ID(), "S1");
    EXPECT_EQ(first.devmac(), (Texts{"AABBCCDDEE01", "AABBCCDDEE02"}));
    EXPECT_EQ(first.executeDays(), (Texts{"1", "7"}));
    // The time is padded to 07:00, but the value keeps its blanks: " 25 " and not "25". The curve
    // list removes them, so values from the two replies cannot be compared as plain texts.
    EXPECT_EQ(first.values(), (Points{{"07:00", " 25 "}, {"22:30", "26"}}));
    // In a selection a missing week gives an empty list of days and keeps the curve, whereas the
    // curve list drops such a curve.
    EXPECT_EQ(curves->at(1)->executeDays(), Texts{});
    // (The four entries without a unit, an id, a name or data are the ones left out above.)

    // A selection with no curve is an empty list, and the manager hears that none is selected.
    standin.scriptOnce("sleepline/sleep_select", StandinReply::ok());
    // The flag is still true from the first reply, so finding it false afterwards proves that the
    // callback was called again.
    const auto empty = onWorker([&] {
        return SleepCurve::getCurrentCurveWithDevice(groupUnits(), [&](bool value) { flag = value; });
    });
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(flag, std::optional<bool>(false));
}

TEST_F(SleepCurveOperationsTest, ExecutionPointsOfTheUnits)
{
    onWorker([] { return SleepCurve::execSleepCurveOnCurrentGroup("S1", groupUnits()); });
    EXPECT_EQ(sleepLines.running("alice"), (std::map<std::string, std::string>{{kMac1, "S1"}, {kMac2, "S1"}}));
    const auto points = onWorker([] { return SleepCurve::getCurrentExecPoint(groupUnits()); });
    ASSERT_TRUE(points);
    // Each unit has its own entry even though both run the same curve, and the time is that of the
    // curve's first point.
    EXPECT_EQ(*points, (std::vector<CurveExecPoint>{{kMac1, "S1", "22:00"}, {kMac2, "S1", "22:00"}}));

    // The entries lack the unit, the id or the time, so none is usable. The answer is then nothing
    // at all, unlike a selection without curves, which is an empty list.
    standin.scriptOnce("device/get_active_info", StandinReply::ok({
        StandinField("info", std::vector<StandinField>{{"id", "S1"}, {"time", "1"}}),
        StandinField("info", std::vector<StandinField>{{"mac", "M"}, {"time", "1"}}),
        StandinField("info", std::vector<StandinField>{{"mac", "M"}, {"id", "S1"}, {"time", ""}}),
    }));
    EXPECT_FALSE(onWorker([] { return SleepCurve::getCurrentExecPoint(groupUnits()); }));
}

TEST_F(SleepCurveOperationsTest, CancelStopsOnlyTheNamedCurveAndARefusalCountsAsDone)
{
    // The two units run different curves. The cancel is addressed to both but names S1, so only
    // the first unit may stop.
    sleepLines.setRunning("alice", kMac1, "S1");
    sleepLines.setRunning("alice", kMac2, "C100");
    EXPECT_TRUE(onWorker([] { return SleepCurve::cancelExecSleepCurve(std::string("S1"), groupUnits()); }));
    EXPECT_EQ(sleepLines.running("alice"), (std::map<std::string, std::string>{{kMac2, "C100"}}));
    // Made after the first cancel, so it watches only the ones that follow.
    NetworkErrorRecorder recorder;
    // Nothing runs with that id: the service refuses, and the cancel still counts as done.
    EXPECT_TRUE(onWorker([] { return SleepCurve::cancelExecSleepCurve(std::string("S1"), groupUnits()); }));
    EXPECT_TRUE(recorder.posts().empty());
    // Without an id the cancel stops whatever runs on the addressed units, here C100.
    EXPECT_TRUE(onWorker([] { return SleepCurve::cancelExecSleepCurve(std::nullopt, groupUnits()); }));
    EXPECT_TRUE(sleepLines.running("alice").empty());
}

TEST_F(SleepCurveOperationsTest, RepliesStayOutOfTheLog)
{
    // Every call has to succeed, since a failed one might bring no reply that could have got into
    // the log. These six requests and the asynchronous one below make up the seven expected
    // further down.
    onWorker([] {
        EXPECT_TRUE(SleepCurve::getSleepCurvesList());
        EXPECT_TRUE(SleepCurve::addNewSleepCurve("Logged", Points{{"22:00", "26"}}, Texts{"1"}));
        EXPECT_TRUE(SleepCurve::execSleepCurveOnCurrentGroup("C100", groupUnits()));
        EXPECT_TRUE(SleepCurve::getCurrentExecPoint(groupUnits()));
        EXPECT_TRUE(SleepCurve::getCurrentCurveWithDevice(groupUnits(), [](bool) {}));
        EXPECT_TRUE(SleepCurve::cancelExecSleepCurve(std::nullopt, groupUnits()));
        return 0;
    });
    auto delegate = std::make_shared<HandleKeepingDelegate>();
    ASSERT_TRUE(SleepCurve::execSleepCurveOnCurrentGroupWithAsynchronous("S1", delegate, groupUnits()));
    const std::string reply = waitForReplies(delegate, 1).at("0");
    // Makes sure that the reply really contains the element name looked for below; otherwise its
    // absence from the log would prove nothing.
    ASSERT_NE(reply.find(SleepCurve::kExecResult), std::string::npos);
    EXPECT_TRUE(SleepCurve::parseXMLForExecSleepCurve(reply));
    EXPECT_GE(standin.requestCount(), 7u);
    const auto lines = logLines();
    // The log does speak of replies, so the checks below show that their content was left out and
    // not merely that logging was off.
    EXPECT_TRUE(logged("Response: "));
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("<?xml"), std::string::npos) << line;
        EXPECT_EQ(line.find("</"), std::string::npos) << line;
        EXPECT_EQ(line.find(SleepCurve::kExecResult), std::string::npos) << line;
    }
}

// ---- Refusals.

TEST_F(SleepCurveOperationsTest, DemoAccountChangesNothingOnTheService)
{
    // The demo account is whichever one the settings name, so the test picks a name of its own.
    Settings::shared().set("demo", "account", "showroom");
    loginAs("showroom");
    // The account owns C100, so the refused deletion and start cannot be put down to an unknown
    // curve.
    sleepLines.addCurve("showroom", kOwnCurve);
    auto delegate = std::make_shared<HandleKeepingDelegate>();
    onWorker([] {
        EXPECT_FALSE(SleepCurve::addNewSleepCurve("A", Points{{"22:00", "25"}}, Texts{}));
        EXPECT_FALSE(SleepCurve::deleteSleepCurve("C100"));
        EXPECT_FALSE(SleepCurve::execSleepCurveOnCurrentGroup("C100", groupUnits()));
        EXPECT_FALSE(SleepCurve::cancelExecSleepCurve(std::nullopt, groupUnits()));
        return 0;
    });
    // This form returns nothing. That it was refused shows only in the request count and in the
    // handles that were never offered.
    SleepCurve::deleteSleepCurveWithAsynchronous("C100", delegate);
    EXPECT_FALSE(SleepCurve::execSleepCurveOnCurrentGroupWithAsynchronous("C100", delegate, groupUnits()));
    EXPECT_FALSE(SleepCurve::cancelExecSleepCurveWithAsynchronous(std::nullopt, delegate, groupUnits()));
    EXPECT_FALSE(SleepCurve::cancelExecAllSleepCurveWithAsynchronous(Texts{"C100"}, delegate, groupUnits()));
    EXPECT_EQ(standin.requestCount(), 0u);
    EXPECT_TRUE(delegate->handles.empty());

    // Reading and updating are sent as for any user.
    onWorker([] {
        EXPECT_TRUE(SleepCurve::getSleepCurvesList());
        // Nothing is running, so the answer is an empty list. That still counts as an answer; only
        // a missing list would fail here.
        EXPECT_TRUE(SleepCurve::getCurrentCurveWithDevice(groupUnits(), nullptr));
        const auto curve = SleepCurve::initWithData(false, "C100", "Mine", {{"22:00", "25"}}, std::nullopt);
        EXPECT_TRUE(curve->editSleepCurve(std::nullopt, {{"22:00", "26"}}, Texts{}));
        return 0;
    });
    EXPECT_EQ(standin.requestCount(), 3u);

    // The literal name of the default demo account is an ordinary user now.
    loginAs("NorvoVirtual");
    EXPECT_TRUE(onWorker([] { return SleepCurve::addNewSleepCurve("A", Points{{"22:00", "25"}}, Texts{}); }));
}

TEST_F(SleepCurveOperationsTest, NoRequestWithoutALoginOrASession)
{
    // Goes through the blocking and asynchronous operations in one given login state. None may
    // reach the service or fail in any other way than by giving no result.
    auto check = [&](const char* state) {
        SCOPED_TRACE(state);
        auto delegate = std::make_shared<HandleKeepingDelegate>();
        // Building a curve object needs no login, so the edit can be tried in both states.
        const auto curve = SleepCurve::initWithData(false, "C100", "Mine", {{"22:00", "25"}}, std::nullopt);
        onWorker([&] {
            EXPECT_FALSE(SleepCurve::getSleepCurvesList());
            EXPECT_FALSE(SleepCurve::addNewSleepCurve("A", Points{{"22:00", "25"}}, Texts{}));
            EXPECT_FALSE(curve->editSleepCurve(std::nullopt, {{"22:00", "26"}}, Texts{}));
            EXPECT_FALSE(SleepCurve::deleteSleepCurve("C100"));
            EXPECT_FALSE(SleepCurve::getCurrentCurveWithDevice(groupUnits(), nullptr));
            EXPECT_FALSE(SleepCurve::execSleepCurveOnCurrentGroup("C100", groupUnits()));
            EXPECT_FALSE(SleepCurve::getCurrentExecPoint(groupUnits()));
            EXPECT_FALSE(SleepCurve::cancelExecSleepCurve(std::nullopt, groupUnits()));
            return 0;
        });
        EXPECT_FALSE(SleepCurve::getSleepCurvesListWithAsynchronous(delegate));
        SleepCurve::deleteSleepCurveWithAsynchronous("C100", delegate);
        EXPECT_FALSE(SleepCurve::execSleepCurveOnCurrentGroupWithAsynchronous("C100", delegate, groupUnits()));
        EXPECT_FALSE(SleepCurve::cancelExecSleepCurveWithAsynchronous(std::nullopt, delegate, groupUnits()));
        EXPECT_FALSE(SleepCurve::cancelExecAllSleepCurveWithAsynchronous(Texts{"C100"}, delegate, groupUnits()));
        EXPECT_FALSE(SleepCurve::getAllSleepReserveSleepListWithAsynchronous(delegate, groupUnits()));
        EXPECT_EQ(standin.requestCount(), 0u);
    };
    // The user stays logged in and only the session is empty. This state has to come first,
    // because after resetUsers() there is no login user left whose session could be set.
    User::getLoginUser()->setSession("");
    check("empty session");
    resetUsers();
    check("nobody logged in");
}

// ---- Asynchronous forms.

TEST_F(SleepCurveOperationsTest, AsynchronousFormsOfferTheirHandleAndDeliverOnTheMainThread)
{
    auto delegate = std::make_shared<HandleKeepingDelegate>();
    ASSERT_TRUE(SleepCurve::getSleepCurvesListWithAsynchronous(delegate));
    // The handle is offered before the call returns, as nothing has been pumped yet, and exactly
    // once.
    ASSERT_EQ(delegate->handles.size(), 1u);
    EXPECT_TRUE(delegate->handles[0].first);
    EXPECT_EQ(delegate->handles[0].second, HandleKeepingDelegate::kIndex);
    auto replies = waitForReplies(delegate, 1);
    ASSERT_EQ(replies.size(), 1u);
    // The delegate receives the raw reply text under the request's index. Parsing it is up to the
    // caller, through the same parser functions that are used here.
    EXPECT_EQ(describe(SleepCurve::SleepCurveParserXML(replies.at("0"))), "list:2");

    delegate = std::make_shared<HandleKeepingDelegate>();
    ASSERT_TRUE(SleepCurve::execSleepCurveOnCurrentGroupWithAsynchronous("S1", delegate, groupUnits()));
    EXPECT_TRUE(SleepCurve::parseXMLForExecSleepCurve(waitForReplies(delegate, 1).at("0")));
    EXPECT_EQ(sleepLines.running("alice").size(), 2u);

    delegate = std::make_shared<HandleKeepingDelegate>();
    // One request goes out for each id, and "(null)" becomes an empty id as in the blocking form.
    // The requests belong together: one handle is offered for both, and their replies come under
    // "0" and "1".
    ASSERT_TRUE(SleepCurve::cancelExecAllSleepCurveWithAsynchronous(Texts{"S1", "(null)"}, delegate, groupUnits()));
    EXPECT_EQ(delegate->handles.size(), 1u);
    replies = waitForReplies(delegate, 2);
    EXPECT_EQ(replies.size(), 2u);
    EXPECT_TRUE(SleepCurve::parseXMLForCancelExecSleepCurve(replies.at("0")));
    EXPECT_TRUE(SleepCurve::parseXMLForCancelExecSleepCurve(replies.at("1")));
    const auto cancels = requestsTo("sleepline/sleep_unexec_by_mac");
    ASSERT_EQ(cancels.size(), 2u);
    // Compared as a set, because the two requests may reach the service in either order.
    std::set<std::string> ids{cancels[0].field("curve_id"), cancels[1].field("curve_id")};
    EXPECT_EQ(ids, (std::set<std::string>{"S1", ""}));
    // With no id in the list there is nothing to send, so the call is refused even though the
    // units can be addressed.
    EXPECT_FALSE(SleepCurve::cancelExecAllSleepCurveWithAsynchronous(Texts{}, delegate, groupUnits()));

    delegate = std::make_shared<HandleKeepingDelegate>();
    sleepLines.addCurve("alice", {"D1", "Gone", "", "22:00,25"});
    ASSERT_TRUE(SleepCurveTable::save2Local("D1", "Gone", "22:00,25", 1, "alice", "", "D1"));
    SleepCurve::deleteSleepCurveWithAsynchronous("D1", delegate);
    EXPECT_TRUE(SleepCurve::successParseXML(waitForReplies(delegate, 1).at("0"), SleepCurve::kDeleteResult));
    EXPECT_EQ(sleepLines.curves("alice").size(), 1u);

    // A transport failure reaches the delegate as an error.
    standin.script("sleepline/sleep_exec_by_mac", StandinReply::drop());
    delegate = std::make_shared<HandleKeepingDelegate>();
    ASSERT_TRUE(SleepCurve::execSleepCurveOnCurrentGroupWithAsynchronous("S1", delegate, groupUnits()));
    // Waits on the log directly, since waitForReplies() expects every report to be a finished one.
    ASSERT_TRUE(pump([&] { return !delegate->log()->reports.empty(); }));
    standin.clearScripts();
    EXPECT_FALSE(delegate->log()->reports[0].finished);
    EXPECT_EQ(delegate->log()->reports[0].code, RequestData::kConnectionFailure);
}

TEST_F(SleepCurveOperationsTest, CurveListBatchAsksForTheSelectionWhenUnitsCanBeAddressed)
{
    // Only the second unit runs a curve, so the selection below has to name that unit alone
    // although both are asked about.
    sleepLines.setRunning("alice", kMac2, "C100");
    auto delegate = std::make_shared<HandleKeepingDelegate>();
    ASSERT_TRUE(SleepCurve::getAllSleepReserveSleepListWithAsynchronous(delegate, groupUnits()));
    auto replies = waitForReplies(delegate, 2);
    ASSERT_EQ(replies.size(), 2u);
    // Within the batch the curve list is request "0" and the selection request "1", and each reply
    // needs its own parser.
    EXPECT_EQ(describe(SleepCurve::SleepCurveParserXML(replies.at("0"))), "list:2");
    const auto selected = SleepCurve::getCurrentCurveParserXML(replies.at("1"));
    ASSERT_TRUE(selected);
    ASSERT_EQ(selected->size(), 1u);
    EXPECT_EQ(selected->at(0)->devmac(), Texts{kMac2});
    EXPECT_EQ(requestsTo("sleepline/sleep_select").at(0).field("mac"), "AABBCCDDEE01,AABBCCDDEE02");

    standin.clearRequests();
    delegate = std::make_shared<HandleKeepingDelegate>();
    // There are groups but no current one, so no unit can be addressed. The batch is still
    // started, only without the selection.
    ASSERT_TRUE(SleepCurve::getAllSleepReserveSleepListWithAsynchronous(delegate, AddressedUnits{true, false, {}, {}}));
    replies = waitForReplies(delegate, 1);
    // Waits for a request sent after the batch. A selection sent by mistake would have shown up by
    // then, so the counts below are not merely taken too early.
    ASSERT_TRUE(laterRequestAnswered());
    EXPECT_EQ(delegate->log()->reports.size(), 1u);
    EXPECT_EQ(replies.count("0"), 1u);
    EXPECT_EQ(standin.requestCount(), 2u);  // the fetch and the later request
    EXPECT_EQ(requestsTo("test/marker").size(), 1u);
    EXPECT_EQ(requestsTo("sleepline/get_info").size(), 1u);
}

// ---- The reply checks of the asynchronous callers.

TEST_F(SleepCurveOperationsTest, SuccessCheckByOperation)
{
    // Builds a reply by hand, so that the checks can be tried without the service. Leaving out the
    // error text gives a refusal that brings no message.
    auto reply = [](const std::string& element, const std::string& code, bool withInfo = true) {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><") + element + "><error>" + code + "</error>"
            + (withInfo ? "<error_info>refused</error_info>" : "") + "</" + element + ">";
    };
    // The result element decides how a refusal is read. Deleting, updating and starting post it
    // under their own titles, stopping counts it as success, and an element without a title fails
    // in silence. A missing curve in deleting is not posted either, and a void session fails even
    // the stopping.
    const struct {
        const char* element;
        const char* code;
        bool result;
        Payload payload;
    } cases[] = {
        {SleepCurve::kDeleteResult, "ERROR_OK", true, {}},
        {SleepCurve::kDeleteResult, "ERROR_SERVER", false, {{L("delSleepFailed"), "refused"}}},
        {SleepCurve::kDeleteResult, "ERROR_LINE_NULL", false, {}},
        {SleepCurve::kUpdateResult, "ERROR_SERVER", false, {{L("editSleepFailed"), "refused"}}},
        {SleepCurve::kExecResult, "ERROR_BIND_NULL", false, {{L("runSleepFailed"), "refused"}}},
        {SleepCurve::kExecResult, "ERROR_SESSION_VOID", false, {{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}},
        {SleepCurve::kUnexecResult, "ERROR_SERVER", true, {}},
        {SleepCurve::kUnexecResult, "ERROR_SESSION_VOID", false, {{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}},
        {"other_result", "ERROR_SERVER", false, {}},
        {"other_result", "ERROR_OK", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.code);
        NetworkErrorRecorder recorder;
        EXPECT_EQ(SleepCurve::successParseXML(reply(c.element, c.code), c.element), c.result);
        if (c.payload.empty()) {
            EXPECT_TRUE(recorder.posts().empty());
        } else {
            EXPECT_EQ(recorder.onlyPayload(), c.payload);
            EXPECT_EQ(recorder.posts().at(0).object, SleepCurve::classObject());
        }
    }
    // One recorder covers all the calls to the end of the test. The first four must post nothing,
    // so the payload found at the end can only come from the last one.
    NetworkErrorRecorder recorder;
    // The reply is for another operation than the one asked about, so no result is found in it.
    // That is a failure, but not a refusal to tell the user about.
    EXPECT_FALSE(SleepCurve::successParseXML(reply(SleepCurve::kExecResult, "ERROR_SERVER", false) + "",
                                             SleepCurve::kDeleteResult));
    EXPECT_FALSE(SleepCurve::successParseXML(std::nullopt, SleepCurve::kExecResult));
    EXPECT_FALSE(SleepCurve::parseXMLForExecSleepCurve(std::string()));
    EXPECT_FALSE(SleepCurve::parseXMLForCancelExecSleepCurve(std::nullopt));
    EXPECT_TRUE(recorder.posts().empty());
    // Without error_info the message is empty.
    EXPECT_FALSE(SleepCurve::successParseXML(reply(SleepCurve::kExecResult, "ERROR_SERVER", false),
                                             SleepCurve::kExecResult));
    // The title is still posted, so the user learns which action failed even when the service
    // gives no reason.
    EXPECT_EQ(recorder.onlyPayload(), (Payload{{L("runSleepFailed"), ""}}));
}

}  // namespace
