// The community-temperature web operation against the cloud stand-in: what it sends, and how
// each kind of reply ends.
#include "ControlPageFixture.h"

#include "CommunityTemperature.h"

#include "StandinReply.h"

#include "util/MainQueue.h"

using cloudstandin::StandinField;
using cloudstandin::StandinReply;
using namespace controlpage;

class CommunityTemperatureTest : public ControlPageTest {
protected:
    struct Answer {
        bool arrived = false;
        bool success = false;
        // Starts at -1 so that the 0 expected of a failure can only have come from the callback.
        int temperature = -1;
        bool onMain = false;
    };

    static Answer fetch(const std::string& mac)
    {
        // Shared with the callback, so a reply arriving after the wait has given up still writes
        // to live memory.
        auto answer = std::make_shared<Answer>();
        CommunityTemperature::fetchCommunityTemperatureWithMac(mac, [answer](bool success, int temperature) {
            answer->arrived = true;
            answer->success = success;
            answer->temperature = temperature;
            answer->onMain = MainQueue::isMainThread();
        });
        // EXPECT rather than ASSERT, which cannot be used in a function returning a value; on a
        // time-out the caller gets the initial values.
        EXPECT_TRUE(waitFor([&] { return answer->arrived; }));
        return *answer;
    }
};

TEST_F(CommunityTemperatureTest, TheRequestCarriesSessionAndMacAndTheTemperatureComesBackOnTheMainQueue)
{
    aroundTemps.setTemperature("A0B1C2D3E4F5", "-7");
    const Answer answer = fetch("a0b1c2d3e4f5");
    EXPECT_TRUE(answer.success);
    EXPECT_EQ(answer.temperature, -7);
    EXPECT_TRUE(answer.onMain);
    const auto requests = requestsTo(CommunityTemperature::kOperationPath);
    // Stops the test here unless there is exactly one request, as the lines below index into it.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].element, "aroundTempInfo");
    ASSERT_EQ(requests[0].fields.size(), 2u);
    EXPECT_EQ(requests[0].fields[0].name, "session");
    EXPECT_EQ(requests[0].fields[0].text, User::getLoginUser()->session());
    EXPECT_EQ(requests[0].fields[1].name, "mac");
    EXPECT_EQ(requests[0].fields[1].text, "a0b1c2d3e4f5");
}

TEST_F(CommunityTemperatureTest, EveryOtherReplyIsAFailureWithZero)
{
    const struct {
        const char* name;
        StandinReply reply;
    } cases[] = {
        {"another error", StandinReply::code("ERROR_SERVER")},
        {"no temp", StandinReply::ok()},
        {"session void", StandinReply::sessionVoid()},
        {"empty body", StandinReply::emptyBody()},
        {"not XML", StandinReply::notXml()},
        {"dropped", StandinReply::drop()},
        {"temp not a number", StandinReply::ok({StandinField("temp", "warm")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin.script(CommunityTemperature::kOperationPath, c.reply);
        const Answer answer = fetch("a0b1c2d3e4f5");
        EXPECT_FALSE(answer.success);
        EXPECT_EQ(answer.temperature, 0);
        EXPECT_TRUE(answer.onMain);
    }
    standin.clearScripts();
    // Spaces around the number are accepted: " 23 " gives 23, whereas "warm" above is a failure.
    standin.script(CommunityTemperature::kOperationPath, StandinReply::ok({StandinField("temp", " 23 ")}));
    EXPECT_EQ(fetch("a0b1c2d3e4f5").temperature, 23);
}

TEST_F(CommunityTemperatureTest, WithoutMacOrSessionNothingIsSent)
{
    Answer answer = fetch("");
    EXPECT_FALSE(answer.success);
    EXPECT_TRUE(answer.onMain);
    // Emptied only after the first fetch, so each refusal has a single cause: first the MAC, then
    // the session.
    User::getLoginUser()->setSession("");
    answer = fetch("a0b1c2d3e4f5");
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(answer.temperature, 0);
    EXPECT_TRUE(requestsTo(CommunityTemperature::kOperationPath).empty());
}
