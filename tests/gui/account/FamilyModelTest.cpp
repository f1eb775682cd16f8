// The family model end to end against the cloud stand-in: the eight "familyauth/" operations,
// the requests they send, the replies they read and the refusals that send nothing.
#include "FamilyTestSupport.h"
#include "NetworkTestSupport.h"

#include "DevInfo.h"
#include "Member.h"
#include "MemberMng.h"

#include "util/LocalizedStrings.h"
#include "util/PumpedMainQueue.h"
#include "network/WebServiceReply.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using cloudstandin::FamilyOperations;
using cloudstandin::StandinField;
using cloudstandin::StandinReply;

// Both addresses are spelled in upper case here. Some tests pass the same address in lower case,
// such as "a0b1c2d3e4f5" for this one, to show that units are matched without regard to letter
// case.
constexpr const char* kUnitA = "A0B1C2D3E4F5";
constexpr const char* kUnitB = "0A1B2C3D4E5F";

class FamilyModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestEnvironment::reset();
        env.setUp();
        // Both units belong to the master's account from the start. A member holds neither of them
        // until addDevice assigns one.
        env.family.bindUnit(FamilyStandin::kMaster, kUnitA, "Living room");
        env.family.bindUnit(FamilyStandin::kMaster, kUnitB, "Bedroom");
    }
    void TearDown() override { env.tearDown(); }

    // The login needs the main queue to run, so the wait handed to env.login pumps it, for up to
    // 15 seconds a wait. A result of 1 counts as success. The assertion returns from this helper
    // alone, so a test does not stop here by itself when the login fails.
    void loginAs(const std::string& name)
    {
        ASSERT_EQ(env.login(name, [](const std::function<bool()>& done) {
            return TestEnvironment::mainQueue().pumpUntil(done, std::chrono::seconds(15));
        }), 1);
        // Drops what the login itself sent. Tests rely on this when they index requests() from 0
        // or expect a count of 0.
        env.standin.clearRequests();
    }

    template <typename F>
    static auto onWorker(F&& work)
    {
        // std::launch::async forces a separate thread, as a deferred launch would run the work on
        // the caller's. get() blocks until the work returns, so lambdas may capture a test's
        // locals by reference, and an exception from the work is rethrown here. The main queue is
        // not pumped by this thread meanwhile.
        return std::async(std::launch::async, std::forward<F>(work)).get();
    }

    // The names and texts of a request's fields, in body order.
    static std::vector<std::pair<std::string, std::string>> fieldsOf(const cloudstandin::RecordedRequest& request)
    {
        // A vector of pairs rather than a map, so that a comparison also notices a changed order
        // or a repeated field.
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& field : request.fields)
            out.emplace_back(field.name, field.text);
        return out;
    }

    // Needs a logged-in user, as the pointer is not checked. It gives the session of the current
    // login, so expectations about earlier requests must be evaluated before the next loginAs.
    std::string session() const { return User::getLoginUser()->session(); }

    FamilyStandin env;
};

TEST_F(FamilyModelTest, MasterAddsAMemberGivesAUnitAndGrantsFunctionsWithTheExactRequests)
{
    loginAs(FamilyStandin::kMaster);
    const auto member = onWorker([] { return MemberMng::addSubUser(FamilyStandin::kMember); });
    ASSERT_TRUE(member);
    EXPECT_EQ(member->usrid(), FamilyStandin::kMember);
    EXPECT_TRUE(member->devInfos().empty());

    // A record built locally with the address of a bound unit. Since the member keeps this same
    // object, rights set through it below are also what member->devInfos() shows.
    auto unit = DevInfo::initWithValue(kUnitA, "Living room");
    ASSERT_TRUE(onWorker([&] { return member->addDevice(unit); }));
    ASSERT_EQ(member->devInfos().size(), 1u);
    EXPECT_EQ(member->devInfos().front(), unit);  // the very record given is kept
    for (const char* code : {"20e002", "spc001", DevInfo::kWindPair})
        ASSERT_TRUE(onWorker([&] { return member->setFuncForDeviceOfUser(code, true, unit); })) << code;
    // Three calls leave four entries: the pair is stored as its two separate codes, 20e005 and
    // 20e006, although it was granted in one call.
    EXPECT_EQ(unit->funcs(), (DevInfo::Funcs{{"20e002", "1"}, {"spc001", "1"}, {"20e005", "1"}, {"20e006", "1"}}));

    const auto requests = env.standin.requests();
    // One add, one assign and three grants: the pair costs a single request, not two.
    ASSERT_EQ(requests.size(), 5u);
    const std::string address = "/domix/webservice/familyauth/";
    EXPECT_EQ(requests[0].target, address + "add_familyuser");
    // Compared as a whole text, which also fixes the XML declaration and the element order. The
    // root element here has the operation's plain name, whereas the assign and start requests
    // below add "_info" to theirs.
    EXPECT_EQ(requests[0].body, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><add_familyuser><session>" + session() +
                                    "</session><userid>daughter</userid></add_familyuser>");
    EXPECT_EQ(requests[1].target, address + "assign_equipment");
    EXPECT_EQ(requests[1].element, "assign_equipment_info");
    // The field order differs by operation: the session comes first here but last in the start
    // request, so the two lists cannot share one expected layout.
    EXPECT_EQ(fieldsOf(requests[1]),
              (std::vector<std::pair<std::string, std::string>>{{"session", session()}, {"mac", kUnitA}, {"userid", "daughter"}}));
    EXPECT_EQ(requests[2].target, address + "start_main_fun");
    EXPECT_EQ(requests[2].element, "start_main_fun_info");
    EXPECT_EQ(fieldsOf(requests[2]), (std::vector<std::pair<std::string, std::string>>{
                                         {"userid", "daughter"}, {"mac", kUnitA}, {"funid", "20e002"}, {"session", session()}}));
    EXPECT_EQ(requests[4].field("funid"), "20e005,20e006");  // the pair goes as one text

    // The service keeps the grants, and the member's next login is a family member's.
    EXPECT_EQ(env.family.members(FamilyStandin::kMaster), std::vector<std::string>{"daughter"});
    EXPECT_EQ(env.family.unitsOf("daughter"), std::vector<std::string>{kUnitA});
    // The codes are expected in ascending order, not in the order of granting, where spc001 came
    // before the pair.
    EXPECT_EQ(env.family.rightsListOf("daughter"), "20e002,20e005,20e006,spc001");
    // This replaces the logged-in user and clears the recorded requests, so it has to follow the
    // checks above that use session().
    loginAs(FamilyStandin::kMember);
    EXPECT_EQ(User::getLoginUser()->userType(), User::kMemberType);
}

// Writes a member, a unit and a right through one set of records, then reads them back into fresh
// ones, so that what is found must have come from the service's reply.
TEST_F(FamilyModelTest, MemberListReadsUnitsAndRightsAsTheServiceKeepsThem)
{
    loginAs(FamilyStandin::kMaster);
    auto member = onWorker([] { return MemberMng::addSubUser(FamilyStandin::kMember); });
    ASSERT_TRUE(member);
    auto unit = DevInfo::initWithValue(kUnitB, "Bedroom");
    ASSERT_TRUE(onWorker([&] { return member->addDevice(unit); }));
    // Granted before the list is read, so the service already holds the right when the listed unit
    // still shows none.
    ASSERT_TRUE(onWorker([&] { return member->setFuncForDeviceOfUser("20e007", true, unit); }));

    const auto members = onWorker([] { return MemberMng::getInfosOfMembers(); });
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 1u);
    const auto listed = members->front();
    EXPECT_EQ(listed->usrid(), "daughter");
    ASSERT_EQ(listed->devInfos().size(), 1u);
    auto listedUnit = listed->devInfos().front();
    EXPECT_EQ(listedUnit->devMac(), kUnitB);
    EXPECT_EQ(listedUnit->devName(), "Bedroom");
    EXPECT_TRUE(listedUnit->funcs().empty());  // rights are read per unit
    // Fills the record passed in; the returned bool just tells whether the read succeeded.
    ASSERT_TRUE(onWorker([&] { return listed->getFuncsOfDevice(listedUnit); }));
    EXPECT_EQ(listedUnit->funcs(), (DevInfo::Funcs{{"20e007", "1"}}));
    const auto read = env.requestsTo(FamilyOperations::kFunctionsPath);
    // A single read proves that fetching the member list did not ask for the rights on its own.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(fieldsOf(read[0]), (std::vector<std::pair<std::string, std::string>>{
                                     {"userid", "daughter"}, {"mac", kUnitB}, {"session", session()}}));
    EXPECT_EQ(read[0].element, "get_main_fun_info");
    EXPECT_EQ(env.requestsTo(FamilyOperations::kListPath).at(0).element, "get_family_user_info");

    // Revoking and taking the unit back.
    ASSERT_TRUE(onWorker([&] { return listed->setFuncForDeviceOfUser("20e007", false, listedUnit); }));
    // A revoked code leaves the map altogether; it does not stay behind with another value.
    EXPECT_TRUE(listedUnit->funcs().empty());
    // This is kUnitA, which the member was never given, so the call must return false and leave
    // kUnitB in place for the next line.
    ASSERT_TRUE(onWorker([&] { return listed->delDevice(DevInfo::initWithValue("a0b1c2d3e4f5", "")); }) == false);
    // A new record with an empty name and a lower-case address still finds kUnitB: the address
    // alone decides, not the object or the name.
    ASSERT_TRUE(onWorker([&] { return listed->delDevice(DevInfo::initWithValue("0a1b2c3d4e5f", "")); }));
    EXPECT_TRUE(listed->devInfos().empty());
    EXPECT_TRUE(env.family.unitsOf("daughter").empty());
    EXPECT_EQ(env.requestsTo(FamilyOperations::kUnassignPath).at(0).element, "unassign_equipment_info");
}

// Covers the decisions the model takes from its own records before it sends anything.
TEST_F(FamilyModelTest, PairedRightCountsOnlyWithBothCodesAndUnchangedStatesSendNothing)
{
    loginAs(FamilyStandin::kMaster);
    auto member = onWorker([] { return MemberMng::addSubUser(FamilyStandin::kMember); });
    auto unit = DevInfo::initWithValue(kUnitA, "");
    ASSERT_TRUE(onWorker([&] { return member->addDevice(unit); }));
    // Leaves the record with one half of the wind pair, a state that a grant of the pair through
    // the model does not produce.
    unit->resetFuncs({{"20e005", "1"}});
    env.standin.clearRequests();

    EXPECT_FALSE(unit->holds(DevInfo::kWindPair));
    // With 20e006 absent the pair counts as not held, so this is a real change and goes out. The
    // request names both codes, including 20e005, which the record already had.
    ASSERT_TRUE(onWorker([&] { return member->setFuncForDeviceOfUser(DevInfo::kWindPair, true, unit); }));
    EXPECT_TRUE(unit->holds(DevInfo::kWindPair));
    EXPECT_EQ(env.requestsTo(FamilyOperations::kStartPath).at(0).field("funid"), "20e005,20e006");

    env.standin.clearRequests();
    // The four refusals are, in order: a pair already held, a right already absent, an empty code
    // and a null unit. False therefore means "nothing done" here, not that the service refused.
    EXPECT_FALSE(onWorker([&] { return member->setFuncForDeviceOfUser(DevInfo::kWindPair, true, unit); }));
    EXPECT_FALSE(onWorker([&] { return member->setFuncForDeviceOfUser("20e00c", false, unit); }));
    EXPECT_FALSE(onWorker([&] { return member->setFuncForDeviceOfUser("", true, unit); }));
    EXPECT_FALSE(onWorker([&] { return member->setFuncForDeviceOfUser("20e00c", true, nullptr); }));
    EXPECT_TRUE(unit->holds(DevInfo::kWindPair));  // the refusals took nothing away
    // A unit the member holds already, in another letter case, is not given twice.
    EXPECT_FALSE(onWorker([&] { return member->addDevice(DevInfo::initWithValue("a0b1c2d3e4f5", "")); }));
    EXPECT_FALSE(onWorker([&] { return member->delDevice(DevInfo::initWithValue("FFFFFFFFFFFF", "")); }));
    // Every refusal was decided here: none reached the service.
    EXPECT_EQ(env.standin.requestCount(), 0u);
}

TEST_F(FamilyModelTest, NoMasterSessionSendsNothing)
{
    // Nobody logged in (nullptr), a member instead of the household's master, a master offline.
    for (const char* who : {static_cast<const char*>(nullptr), "member", "offline"}) {
        SCOPED_TRACE(who ? who : "nobody");
        // Clears the user left by the previous round, so that the nullptr round really has nobody
        // logged in.
        FamilyStandin::resetUsers();
        if (who) {
            loginAs(FamilyStandin::kMaster);
            // The model reads this same user object, so changing its type or session here is
            // enough to turn a properly logged-in master into a member or an offline master.
            auto user = User::getLoginUser();
            if (std::string(who) == "member")
                user->setUserType(User::kMemberType);
            else
                user->setSession("");
        }
        auto member = Member::initWithInfo("someone");
        auto unit = DevInfo::initWithValue(kUnitA, "");
        // False here means that there is no result at all. A household without members gives a
        // true result holding an empty list instead.
        EXPECT_FALSE(onWorker([] { return MemberMng::getInfosOfMembers(); }));
        EXPECT_FALSE(onWorker([] { return MemberMng::searchMemberByName("x"); }));
        EXPECT_FALSE(onWorker([] { return MemberMng::addSubUser("someone"); }));
        EXPECT_FALSE(onWorker([&] { return member->addDevice(unit); }));
        EXPECT_FALSE(onWorker([&] { return member->delDevice(unit); }));
        EXPECT_FALSE(onWorker([&] { return member->getFuncsOfDevice(unit); }));
        // Called on the unit with a user name, without going through a Member. The check that
        // follows shows that the refused right is not noted locally either.
        EXPECT_FALSE(onWorker([&] { return unit->setFuncForDeviceOfUser("20e002", true, "someone"); }));
        EXPECT_FALSE(unit->holds("20e002"));
        EXPECT_EQ(env.standin.requestCount(), 0u);
    }
    EXPECT_FALSE(MemberMng::addSubUser(""));
    EXPECT_FALSE(MemberMng::searchMemberByName(""));
    EXPECT_EQ(env.standin.requestCount(), 0u);
}

// The reply names one user per dev node, so a member with several units appears several times, not
// necessarily in a row.
TEST_F(FamilyModelTest, MemberListMergesAMemberListedInSeparateRuns)
{
    loginAs(FamilyStandin::kMaster);
    auto dev = [](const char* user, const char* mac, const char* name) {
        return StandinField("dev", std::vector<StandinField>{{"userid", user}, {"id", mac}, {"name", name}});
    };
    // The scripted reply serves one call. Its four nodes run ann, bob, ann, cid and must become
    // three members in order of first appearance: ann with units One and Two, then bob and cid
    // with none, because an empty unit id adds no unit.
    env.standin.scriptOnce(FamilyOperations::kListPath,
                           StandinReply::ok({StandinField("familyuser", std::vector<StandinField>{
                                                                            dev("ann", "111111111111", "One"),
                                                                            dev("bob", "", ""),
                                                                            dev("ann", "222222222222", "Two"),
                                                                            StandinField("dev", std::vector<StandinField>{{"userid", "cid"}}),
                                                                        })})
                               .inElement("get_family_user_result"));
    const auto members = onWorker([] { return MemberMng::getInfosOfMembers(); });
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 3u);
    EXPECT_EQ((*members)[0]->usrid(), "ann");
    ASSERT_EQ((*members)[0]->devInfos().size(), 2u);
    EXPECT_EQ((*members)[0]->devInfos()[1]->devName(), "Two");
    EXPECT_EQ((*members)[1]->usrid(), "bob");
    EXPECT_TRUE((*members)[1]->devInfos().empty());
    EXPECT_EQ((*members)[2]->usrid(), "cid");  // missing children read as empty texts
    EXPECT_TRUE((*members)[2]->devInfos().empty());

    // No dev node at all: an empty list, not a failure.
    const auto none = onWorker([] { return MemberMng::getInfosOfMembers(); });
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// Puts six operations through the same three failures: a refusal with a message, a reply that is
// not XML, and a void session.
TEST_F(FamilyModelTest, RefusalsAndUnreadableRepliesPostTheOperationsTitles)
{
    loginAs(FamilyStandin::kMaster);
    // One operation with its expected outcome. The path selects which call the scripted reply
    // answers, resultElement is the root that reply must carry, and call folds the differing
    // result types into a bool. Both titles are keys looked up through LocalizedStrings::text.
    struct Case {
        const char* path;
        const char* resultElement;
        std::function<bool()> call;
        const char* refusedTitle;   // English text of the operation's failure title
        const char* unreadableTitle;
    };
    auto member = Member::initWithInfo(FamilyStandin::kMember);
    auto unit = DevInfo::initWithValue(kUnitA, "");
    // The three reading operations (list, search, functions) use one title for both failures. The
    // three changing ones (add, assign, start) switch to "makeFailed" when the reply cannot be
    // read. Some lambdas capture member and unit by reference, so the table must not outlive them.
    const Case cases[] = {
        {FamilyOperations::kListPath, "get_family_user_result", [] { return bool(MemberMng::getInfosOfMembers()); },
         "getChildUserFailed", "getChildUserFailed"},
        {FamilyOperations::kAddPath, "add_familyuser_result", [] { return bool(MemberMng::addSubUser("x")); },
         "addChildUserFailed", "makeFailed"},
        {FamilyOperations::kSearchPath, "search_family_user_result", [] { return bool(MemberMng::searchMemberByName("x")); },
         "searchChildUserFailed", "searchChildUserFailed"},
        {FamilyOperations::kAssignPath, "assign_equipment_result", [&] { return member->addDevice(unit); },
         "airconOperFailed", "makeFailed"},
        {FamilyOperations::kFunctionsPath, "get_main_fun_result", [&] { return member->getFuncsOfDevice(unit); },
         "getOperStatusFailed", "getOperStatusFailed"},
        {FamilyOperations::kStartPath, "start_main_fun_result", [&] { return unit->setFuncForDeviceOfUser("20e002", true, "x"); },
         "startMainControlFailed", "makeFailed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        {
            // A recorder of its own in each block keeps the posts of the three failures apart, as
            // onlyPayload() expects a single one.
            NetworkErrorRecorder errors;
            env.standin.scriptOnce(c.path, StandinReply::code("ERROR_BUSY", std::string("try later")).inElement(c.resultElement));
            EXPECT_FALSE(onWorker(c.call));
            // The payload maps the operation's title to the message from the service, "try later";
            // the code ERROR_BUSY does not appear in it.
            EXPECT_EQ(errors.onlyPayload(), (std::map<std::string, std::string>{{LocalizedStrings::text(c.refusedTitle), "try later"}}));
        }
        {
            NetworkErrorRecorder errors;
            env.standin.scriptOnce(c.path, StandinReply::notXml());
            EXPECT_FALSE(onWorker(c.call));
            // There is no service message to show, so the text under the title is the client's own
            // "workBad".
            EXPECT_EQ(errors.onlyPayload(), (std::map<std::string, std::string>{
                                                {LocalizedStrings::text(c.unreadableTitle), LocalizedStrings::text("workBad")}}));
        }
        {
            NetworkErrorRecorder errors;
            env.standin.scriptOnce(c.path, StandinReply::sessionVoid().inElement(c.resultElement));
            EXPECT_FALSE(onWorker(c.call));
            // A void session is reported by type instead of by title and message, and in the same
            // way for all six operations.
            EXPECT_EQ(errors.onlyPayload(), (std::map<std::string, std::string>{{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}));
        }
    }
    // The records are shared by all the rounds, so this shows that no failed assign or grant left
    // a trace in them.
    EXPECT_TRUE(unit->funcs().empty());
    EXPECT_TRUE(member->devInfos().empty());
}

TEST_F(FamilyModelTest, SearchSplitsTheNamesAndStandinRefusesStrangers)
{
    loginAs(FamilyStandin::kMaster);
    EXPECT_EQ(onWorker([] { return MemberMng::searchMemberByName(FamilyStandin::kMember); }),
              std::vector<std::string>{"daughter"});
    // The service returns all names in one userid text, and "a,b,c" must come back as three
    // entries.
    env.standin.scriptOnce(FamilyOperations::kSearchPath,
                           StandinReply::ok({{"userid", "a,b,c"}}).inElement("search_family_user_result"));
    EXPECT_EQ(onWorker([] { return MemberMng::searchMemberByName("x"); }), (std::vector<std::string>{"a", "b", "c"}));
    env.standin.scriptOnce(FamilyOperations::kSearchPath, StandinReply::ok().inElement("search_family_user_result"));
    // An ok reply without a userid counts as no result, unlike the member list, where a reply
    // without dev nodes is a valid empty list.
    EXPECT_FALSE(onWorker([] { return MemberMng::searchMemberByName("x"); }));

    // Created after the searches above, so that the single post counted below belongs to the
    // refused add.
    NetworkErrorRecorder errors;
    EXPECT_FALSE(onWorker([] { return MemberMng::addSubUser("nobody-has-this-name"); }));
    EXPECT_EQ(errors.posts().size(), 1u);
    EXPECT_TRUE(env.family.members(FamilyStandin::kMaster).empty());
}

}  // namespace
