// The update check asked of the cloud stand-in: what reaches the service byte for byte, which
// answers reach the handler (only a version record, on the main thread) and the release text's
// line breaks.
#include "AppUpdateOperation.h"
#include "CloudLoginFixture.h"
#include "TestEnvironment.h"

#include "AppUpdateService.h"

#include "util/GlobalQueue.h"
#include "util/MainQueue.h"
#include "util/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace cloudstandin;

namespace {

// Runs the version check against a local cloud server and looks at both ends: the request the
// server received and what the handler heard. The fixture starts the cloud and registers one
// account, but leaves logging in to each test, because a check without a session is a case of its
// own. check() waits for the workers and then for the main queue, so a count of zero calls is a
// result and not a matter of timing. The last test sends no request and exercises the text
// conversion alone.
constexpr const char* kAccount = "updater1";
constexpr const char* kPassword = "pass1234";

class AppUpdateServiceTest : public ::testing::Test, protected CloudLoginFixture {
protected:
    static constexpr auto kWait = std::chrono::seconds(15);

    void SetUp() override
    {
        TestEnvironment::reset();
        ASSERT_TRUE(startCloud());
        accounts.addAccount(kAccount, {"cGFzczEyMzQ=", "1", "", ""});
    }
    void TearDown() override
    {
        // The workers end before the cloud stops, so none is left talking to a server that is
        // gone.
        GlobalQueue::shutdown();
        stopCloud();
    }

    void logInForReal()
    {
        const auto result = logIn(kAccount, kPassword, [](const std::function<bool()>& done) {
            return TestEnvironment::mainQueue().pumpUntil(done, kWait);
        });
        ASSERT_EQ(result, 1);
    }

    struct Answer {
        int calls = 0;
        std::optional<AppUpdateService> newest;
        std::thread::id thread;
    };
    // Starts a check, lets every worker finish and every answer it queued for the main thread
    // run: a handler that is not called by then is never called.
    std::shared_ptr<Answer> check()
    {
        // The handler holds its own reference, so a call that comes after this function has
        // returned still writes to live memory.
        auto answer = std::make_shared<Answer>();
        AppUpdateService::checkUpdateVersion("1.0.0", [answer](const AppUpdateService& newest) {
            ++answer->calls;
            answer->newest = newest;
            answer->thread = std::this_thread::get_id();
        });
        GlobalQueue::shutdown();
        auto drained = std::make_shared<std::atomic<bool>>(false);
        // Queued once the workers have ended, this marker stands behind the answers they queued,
        // so when it has run they have run too. The flag is shared because the marker may outlive
        // this call if the wait times out.
        MainQueue::async([drained] { *drained = true; });
        // ASSERT_TRUE would not compile here: gtest's fatal assertions need a function that
        // returns void.
        EXPECT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return drained->load(); }, kWait));
        return answer;
    }

    // The references stay valid because the base class that holds them is constructed before this
    // member and destroyed after it.
    AppUpdateOperation appUpdate{standin, accounts};
};

TEST_F(AppUpdateServiceTest, NobodyLoggedInSendsNothingAndHearsNothing)
{
    // An offer is waiting, so the silence below comes from the missing login and not from having
    // nothing to report.
    appUpdate.offer({"2.0.0", "http://127.0.0.1/app.zip", "new"});
    const auto answer = check();
    EXPECT_EQ(answer->calls, 0);
    EXPECT_TRUE(requestsTo(AppUpdateOperation::kPath).empty());
}

TEST_F(AppUpdateServiceTest, TheRequestCarriesTheSessionAndTheAppIdAndTheOfferReachesTheMainThread)
{
    logInForReal();
    // In the source "\\n" is a backslash followed by an n, two characters that must come through
    // the check untouched. Only lineBreakCommentByString() turns them into real line breaks.
    appUpdate.offer({"2.1.0", "http://127.0.0.1:9/get/app-2.1.0.tar.gz", "Faster start\\nNew curves\\nFixes"});
    const auto answer = check();
    const auto requests = requestsTo(AppUpdateOperation::kPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/domix/webservice/AppUpdateService/getApp/");
    EXPECT_EQ(requests[0].body, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_app><session>"
                                    + User::getLoginUser()->session() + "</session><appid>IOS</appid></get_app>");
    ASSERT_EQ(answer->calls, 1);
    // pumpUntil() runs inside check() on the test's own thread, so that thread's id is the one a
    // handler on the main queue must report.
    EXPECT_EQ(answer->thread, std::this_thread::get_id());
    ASSERT_TRUE(answer->newest);
    EXPECT_EQ(answer->newest->appVersion, "2.1.0");
    EXPECT_EQ(answer->newest->appUrl, "http://127.0.0.1:9/get/app-2.1.0.tar.gz");
    EXPECT_EQ(answer->newest->comment, "Faster start\\nNew curves\\nFixes");
    EXPECT_EQ(answer->newest->lineBreakCommentByString(AppUpdateService::kEscapedLineBreak),
              "Faster start\nNew curves\nFixes");
}

TEST_F(AppUpdateServiceTest, EveryAnswerButAVersionRecordEndsSilently)
{
    logInForReal();
    struct Case {
        const char* name;
        StandinReply reply;
    };
    // Two of the replies carry a version record but lack a success result, so a handler that
    // looked only for app_info would be caught.
    const Case cases[] = {
        {"no version offered", StandinReply::ok()},
        {"another result", StandinReply::code("ERROR_SERVER", std::string("busy"),
                                              {StandinField("app_info", std::vector<StandinField>{{"appversion", "9"}})})},
        {"session void", StandinReply::sessionVoid()},
        {"not XML", StandinReply::notXml()},
        {"empty body", StandinReply::emptyBody()},
        {"no error element", StandinReply::raw("<get_app_result><app_info><appversion>9</appversion></app_info></get_app_result>")},
        {"dropped connection", StandinReply::drop()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted reply stays in force until clearScripts(), which keeps one case from
        // answering for the next.
        standin.script(AppUpdateOperation::kPath, c.reply);
        EXPECT_EQ(check()->calls, 0);
        standin.clearScripts();
    }
    // The stand-in's own answer without an offer, then with one that leaves fields out.
    EXPECT_EQ(check()->calls, 0);
    standin.scriptOnce(AppUpdateOperation::kPath,
                       StandinReply::ok({StandinField("app_info", std::vector<StandinField>{{"appversion", "3"}})}));
    const auto partial = check();
    ASSERT_EQ(partial->calls, 1);
    EXPECT_EQ(partial->newest->appVersion, "3");
    // Fields the record leaves out stay unset instead of becoming empty strings, and the
    // conversion of an unset comment gives an empty text.
    EXPECT_FALSE(partial->newest->appUrl);
    EXPECT_FALSE(partial->newest->comment);
    EXPECT_EQ(partial->newest->lineBreakCommentByString("\\n"), "");
}

TEST_F(AppUpdateServiceTest, TheReleaseTextBreaksAtEverySeparator)
{
    struct Case {
        const char* comment;
        const char* separator;
        const char* lines;
    };
    // The fourth case holds a, two backslashes, n and b. The separator matches the second
    // backslash with the n, so the first backslash survives in front of the line break. An empty
    // separator leaves the text as it is.
    const Case cases[] = {
        {"one\\ntwo\\nthree", "\\n", "one\ntwo\nthree"},
        {"no separator here", "\\n", "no separator here"},
        {"\\nedges\\n", "\\n", "\nedges\n"},
        {"a\\\\nb", "\\n", "a\\\nb"},
        {"x--y--z", "--", "x\ny\nz"},
        {"unchanged", "", "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        AppUpdateService newest;
        newest.comment = c.comment;
        EXPECT_EQ(newest.lineBreakCommentByString(c.separator), c.lines);
    }
}

}  // namespace
