// The newest help document asked of the cloud stand-in: what reaches the service, byte for
// byte, and how every kind of answer is read.
#include "CloudLoginFixture.h"
#include "DocumentOperations.h"
#include "TestEnvironment.h"

#include "NewestDoc.h"

#include "util/PumpedMainQueue.h"
#include "util/UserDefaults.h"
#include "util/StringAdditions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace cloudstandin;

namespace {

class NewestDocTest : public ::testing::Test, protected CloudLoginFixture {
protected:
    static constexpr auto kWait = std::chrono::seconds(15);

    void SetUp() override
    {
        TestEnvironment::reset();
        ASSERT_TRUE(startCloud());
        setLanguage("en");
    }
    void TearDown() override
    {
        setLanguage("en");
        stopCloud();
    }

    static void setLanguage(const std::string& language)
    {
        UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {language});
    }

    // The flag is separate from the document because a failed fetch also calls back, just without
    // a document.
    struct Answer {
        bool arrived = false;
        std::optional<NewestDoc> document;
        std::thread::id thread;
    };
    // Runs one fetch to its end and returns a copy of the outcome. If no callback comes within
    // kWait, the test is marked failed and the defaults are returned, with arrived still false.
    Answer ask(const std::optional<std::string>& docId)
    {
        // Owned jointly with the callback, which could still run after the wait has given up; a
        // captured reference to a local would dangle by then.
        auto answer = std::make_shared<Answer>();
        NewestDoc::fetchNewestDoc(docId, [answer](const std::optional<NewestDoc>& document) {
            answer->arrived = true;
            answer->document = document;
            answer->thread = std::this_thread::get_id();
        });
        // The callback is delivered on this very thread, so the thread has to pump the queue while
        // it waits; simply blocking would hold the callback back.
        EXPECT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return answer->arrived; }, kWait));
        return *answer;
    }

    DocumentOperations documents{standin};
};

TEST_F(NewestDocTest, TheRequestCarriesTheStoredIdTheLanguageCodeAndThePhoneType)
{
    documents.setNewest("enus", {"7", "http://127.0.0.1/public/air/help_en.pdf"});
    // An absent and an empty id are both sent as "0".
    for (const std::optional<std::string>& id : {std::optional<std::string>(), std::optional<std::string>(""),
                                                 std::optional<std::string>("6")}) {
        standin.clearRequests();
        ask(id);
        const auto requests = standin.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/domix/webservice/newest/getDoc/");
        const std::string sent = id && !id->empty() ? *id : "0";
        // The whole body is compared as one string, so element order and the lack of white space
        // between elements count as much as the values.
        EXPECT_EQ(requests[0].body, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><getNewestDocInfo><docId>" + sent
                                        + "</docId><language>enus</language><phoneType>ios</phoneType></getNewestDocInfo>");
    }
}

TEST_F(NewestDocTest, EveryInterfaceLanguageHasItsCodeAndItsOwnKeys)
{
    struct Case {
        const char* language;
        const char* code;
    };
    // Both es and es-MX map to SP, letter case does not matter, and de, which has no code of its
    // own, falls back to enus.
    const Case cases[] = {{"zh-Hans", "zhcn"}, {"en", "enus"}, {"it", "italy"}, {"ru", "RU"}, {"es", "SP"},
                          {"es-MX", "SP"},     {"fr", "FR"},   {"ZH-HANS", "zhcn"}, {"de", "enus"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        EXPECT_EQ(NewestDoc::languageCode(), c.code);
        // Keys are built from the code, not the language, so es and es-MX share one stored id and
        // address, as de and en do.
        EXPECT_EQ(NewestDoc::docIdKey(), std::string(NewestDoc::kDocIdKeyPrefix) + c.code);
        EXPECT_EQ(NewestDoc::docUrlKey(), std::string(NewestDoc::kDocUrlKeyPrefix) + c.code);
        standin.clearRequests();
        // No document is set here, since only the request matters and the answer is ignored.
        ask("3");
        ASSERT_EQ(standin.requests().size(), 1u);
        EXPECT_EQ(standin.requests()[0].field("language"), c.code);
    }
}

TEST_F(NewestDocTest, ANewerDocumentIsReadFromTheAnswerOnTheMainThread)
{
    documents.setNewest("enus", {"12", "http://127.0.0.1:1/public/air/help_en.pdf"});
    const Answer newer = ask("11");
    ASSERT_TRUE(newer.document);
    EXPECT_EQ(newer.thread, std::this_thread::get_id());
    EXPECT_TRUE(newer.document->hasNewerDocument());
    EXPECT_EQ(newer.document->isUpdate, "true");
    EXPECT_EQ(newer.document->docId, "12");
    EXPECT_EQ(newer.document->url, "http://127.0.0.1:1/public/air/help_en.pdf");
    EXPECT_EQ(newer.document->language, "enus");

    // Asking with the id the service already holds, 12, is still answered with a document, but one
    // marked as no update; asking with 11 above gave an update.
    const Answer same = ask("12");
    ASSERT_TRUE(same.document);
    EXPECT_FALSE(same.document->hasNewerDocument());
    EXPECT_EQ(same.document->isUpdate, "false");
}

TEST_F(NewestDocTest, AnswersThatAreNoDocumentOrNotOkGiveNothing)
{
    documents.setNewest("enus", {"2", "http://127.0.0.1/doc.pdf"});
    struct Case {
        const char* name;
        StandinReply reply;
    };
    // The reply without an error element carries an update and an address, yet is refused: the
    // result must be stated as good before the fields count.
    const Case cases[] = {
        {"another result", StandinReply::code("ERROR_SERVER")},
        {"no document for the language", StandinReply::code(DocumentOperations::kNoDocumentCode)},
        {"not XML", StandinReply::notXml()},
        {"empty body", StandinReply::emptyBody()},
        {"no error element", StandinReply::raw("<r><isUpdate>true</isUpdate><url>http://x/y.pdf</url></r>")},
        {"dropped connection", StandinReply::drop()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every request gets the reply: the client asks again when a reused connection drops.
        standin.script(NewestDoc::kPath, c.reply);
        const Answer answer = ask("1");
        standin.clearScripts();
        // Failures must reach the handler too, or a caller waiting for the answer would never go
        // on.
        EXPECT_TRUE(answer.arrived);
        EXPECT_FALSE(answer.document);
    }
    // A document whose reply leaves fields out keeps them unset.
    standin.scriptOnce(NewestDoc::kPath, StandinReply::ok({{"isUpdate", "true"}}));
    const Answer partial = ask("1");
    ASSERT_TRUE(partial.document);
    // The update mark alone makes this true, so callers must check url and docId before using
    // them.
    EXPECT_TRUE(partial.document->hasNewerDocument());
    EXPECT_FALSE(partial.document->url);
    EXPECT_FALSE(partial.document->docId);
}

TEST_F(NewestDocTest, WithoutAHandlerTheRequestStillGoes)
{
    documents.setNewest("enus", {"2", "http://127.0.0.1/doc.pdf"});
    // The empty braces pass a handler that cannot be called, so the fetch has to cope with having
    // nobody to tell.
    NewestDoc::fetchNewestDoc(std::string("1"), {});
    ASSERT_TRUE(standin.waitForRequests(1, kWait));
    EXPECT_EQ(standin.requests()[0].field("docId"), "1");
}

}  // namespace
