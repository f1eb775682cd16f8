/*
 * Feeds hand-written reply texts to WebServiceReply::parse, without a server, and checks two
 * outcomes together: the returned status, message and fields, and the error posts gathered by a
 * NetworkErrorRecorder. The recorder is also passed to parse as the object a post is about, so its
 * address is expected back in the post. Accepted replies come first, then a table of failures
 * combined with the parse options, and last the thread on which a post is delivered.
 */
#include "NetworkTestSupport.h"
#include "TestEnvironment.h"
#include "network/WebServiceReply.h"
#include "util/LocalizedStrings.h"
#include "util/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

TEST(WebServiceReply, ReadsFieldsAndRecordsOfAnAcceptedReply)
{
    NetworkErrorRecorder recorder;
    const auto reply = WebServiceReply::parse(
        kDeclaration + "<soap><login_result><error>ERROR_OK</error><province>p &amp; q</province><city/>"
                       "<server><ip>h1</ip><port>1</port></server><server><ip>h2</ip><port>2</port></server>"
                       "</login_result></soap>",
        "login_result", WebServiceReply::kLoginFailedTitleKey, &recorder);
    EXPECT_EQ(reply.status(), WebServiceReply::Status::Ok);
    EXPECT_EQ(reply.code(), "ERROR_OK");
    EXPECT_EQ(reply.field("province"), "p & q");
    EXPECT_EQ(reply.field("city"), "");
    EXPECT_EQ(reply.field("session"), "");  // absent field reads empty
    // Each entry is the joined text of a whole server element, so "h1" and "1" become "h11". To
    // read address and port apart, records() is needed, as below.
    EXPECT_EQ(reply.fields("server"), (std::vector<std::string>{"h11", "h22"}));
    const auto servers = reply.records("server");
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers.back().childText("ip"), "h2");
    EXPECT_EQ(servers.back().childText("port"), "2");
    EXPECT_TRUE(recorder.posts().empty());
}

TEST(WebServiceReply, FailuresPostThePayloadOfTheirKind)
{
    const std::string workBad = LocalizedStrings::text("workBad");
    const std::string loginTitle = LocalizedStrings::text(WebServiceReply::kLoginFailedTitleKey);
    // An unknown key reads as itself. Without these two guards, missing string tables would make
    // expected and actual values equal for the wrong reason, and the cases below would pass on raw
    // keys.
    ASSERT_NE(workBad, "workBad");
    ASSERT_NE(loginTitle, WebServiceReply::kLoginFailedTitleKey);
    const std::string opTitle = "opFailedTitle";  // untranslated keys read as themselves

    WebServiceReply::Options login;
    login.loginPayload = true;
    WebServiceReply::Options otherInvalidTitle;
    // Replaces the title just for replies that cannot be read; a reply with an error code keeps
    // the title passed to parse.
    otherInvalidTitle.notValidTitleKey = "makeFailed";
    WebServiceReply::Options sessionOnly;
    // Despite its name this option still lets an unreadable reply be posted; what it holds back is
    // the post for other error codes. The three "only session void" cases show each side.
    sessionOnly.postOnlySessionVoid = true;
    sessionOnly.notValidTitleKey = "cannotGetUserInfo";
    WebServiceReply::Options master;
    // A listed code is not posted, but the caller still gets Failed and the message, and can react
    // to it.
    master.unpostedCodes = {"ERROR_MASTER"};
    WebServiceReply::Options silent;
    silent.silent = true;

    // Leaving withInfo false drops the error_info element altogether, which is not the same as
    // sending it empty: the default message is tested with the element absent.
    auto result = [](const std::string& code, const std::string& info = "", bool withInfo = true) {
        return kDeclaration + "<op_result><error>" + code + "</error>"
            + (withInfo ? "<error_info>" + info + "</error_info>" : "") + "</op_result>";
    };
    struct Case {
        const char* name;
        std::optional<std::string> reply;
        WebServiceReply::Options options;
        std::string defaultMessage;
        WebServiceReply::Status status;
        std::string message;
        std::map<std::string, std::string> payload;  // empty: nothing posted
    };
    using S = WebServiceReply::Status;
    // A void session posts its type and no message, even though message() still returns the
    // service's words. Another code posts its error_info, or the default message when there is
    // none, and with neither an empty text is posted all the same. A refused login uses the login
    // title in place of opTitle, but an unreadable reply to a login keeps opTitle.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, {}, "", S::NotValid, workBad, {{opTitle, workBad}}},
        {"empty", std::string(), {}, "", S::NotValid, workBad, {{opTitle, workBad}}},
        {"(null)", std::string("(null)"), {}, "", S::NotValid, workBad, {{opTitle, workBad}}},
        {"not xml", std::string("<html"), {}, "", S::NotValid, workBad, {{opTitle, workBad}}},
        {"no error element", kDeclaration + "<op_result><session>s</session></op_result>", {}, "", S::NotValid, workBad, {{opTitle, workBad}}},
        {"other result element", kDeclaration + "<other_result><error>ERROR_OK</error></other_result>", {}, "", S::NotValid, workBad, {{opTitle, workBad}}},
        {"session void ignores error_info", result("ERROR_SESSION_VOID", "whatever"), {}, "", S::Failed, "whatever",
         {{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}},
        {"other code", result("ERROR_X", "service says"), {}, "", S::Failed, "service says", {{opTitle, "service says"}}},
        {"other code without error_info", result("ERROR_X", "", false), {}, "", S::Failed, "", {{opTitle, ""}}},
        {"default message", result("ERROR_X", "", false), {}, "fallback", S::Failed, "fallback", {{opTitle, "fallback"}}},
        // The code has a text of the string table: it stands for the service's words.
        {"refused login", result("PASSWORD_ERROR", "wrong"), login, "", S::Failed, LocalizedStrings::text("PASSWORD_ERROR"),
         {{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodePasswordError}, {loginTitle, LocalizedStrings::text("PASSWORD_ERROR")}}},
        {"login session void", result("ERROR_SESSION_VOID", "x"), login, "", S::Failed, "x", {{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}},
        {"login not valid", std::string("(null)"), login, "", S::NotValid, workBad, {{opTitle, workBad}}},
        {"own title when not valid", std::nullopt, otherInvalidTitle, "", S::NotValid, workBad, {{LocalizedStrings::text("makeFailed"), workBad}}},
        {"only session void: other code", result("ERROR_X", "m"), sessionOnly, "", S::Failed, "m", {}},
        {"only session void: session void", result("ERROR_SESSION_VOID"), sessionOnly, "", S::Failed, "", {{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}},
        {"only session void: not valid", std::string(), sessionOnly, "", S::NotValid, workBad, {{LocalizedStrings::text("cannotGetUserInfo"), workBad}}},
        {"unposted code", result("ERROR_MASTER", "m"), master, "", S::Failed, "m", {}},
        {"silent", std::string(), silent, "", S::NotValid, workBad, {}},
    };
    for (const auto& c : cases) {
        // Created inside the loop so that the count of posts starts at zero for each case.
        NetworkErrorRecorder recorder;
        const auto reply = WebServiceReply::parse(c.reply, "op_result", opTitle, &recorder, c.defaultMessage, c.options);
        EXPECT_EQ(reply.status(), c.status) << c.name;
        EXPECT_EQ(reply.message(), c.message) << c.name;
        EXPECT_TRUE(reply.field("error").empty()) << c.name;  // nothing is read from a failed reply
        const auto posts = recorder.posts();
        if (c.payload.empty()) {
            EXPECT_TRUE(posts.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(posts.size(), 1u) << c.name;
        EXPECT_EQ(recorder.onlyPayload(), c.payload) << c.name;
        EXPECT_EQ(posts.front().object, &recorder) << c.name;
        // The posts were read directly after parse, with no pumping of the main queue, so by
        // default the post is made on the calling thread before parse returns.
        EXPECT_EQ(posts.front().thread, std::this_thread::get_id()) << c.name;
    }
}

TEST(WebServiceReply, PostsOnTheParsingThreadOrOnTheMainQueue)
{
    NetworkErrorRecorder recorder;
    // The first parse uses the default and posts on the worker itself; the second one hands its
    // post to the main queue, where it waits until that queue is pumped.
    std::thread worker([&] {
        WebServiceReply::parse(std::string("(null)"), "op_result", "t", &recorder);
        WebServiceReply::Options onMain;
        onMain.postOnMainQueue = true;
        WebServiceReply::parse(std::string("(null)"), "op_result", "t", &recorder, {}, onMain);
    });
    // Taken before the join, because a joined thread object no longer has the id of its thread.
    const auto workerId = worker.get_id();
    worker.join();
    // One post, not two, although both parses have finished: the queued one has not been delivered
    // yet. Pumping below delivers it on the thread that pumps, which is the test's own.
    ASSERT_EQ(recorder.posts().size(), 1u);
    EXPECT_EQ(recorder.posts()[0].thread, workerId);
    ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return recorder.posts().size() == 2; }, 5s));
    EXPECT_EQ(recorder.posts()[1].thread, std::this_thread::get_id());
}

}  // namespace
