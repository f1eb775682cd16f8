// The feedback operations end to end against the cloud stand-in: what reaches the service,
// how the conversation is read and ordered, and how the picture queue moves.
#include "FeedbackTestSupport.h"

#include "FeedbackManager.h"
#include "FeedbackManagerDelegate.h"

#include "util/MainQueue.h"

#include <algorithm>
#include <future>
#include <thread>

using namespace cloudstandin;
using namespace feedbacktest;

namespace {

// Stores each callback in arrival order, so a test can check both what was answered and how often.
// The vectors have no lock: sends is filled on the thread that called sendSuggestion, so a test
// reads it only after that thread's future has been joined.
class RecordingFeedbackDelegate : public FeedbackManagerDelegate {
public:
    struct Picture {
        QSize size;  // empty for no picture
        std::optional<std::string> name;
        std::size_t requestsSoFar = 0;  // picture requests the stand-in had seen by then
    };

    void feedbackManagerSendSuggestionSucceed(FeedbackManager&, bool succeed) override
    {
        sends.push_back(succeed);
        sendThread = std::this_thread::get_id();
    }
    void feedbackManagerGetFeedbackSucceed(FeedbackManager&, bool succeed,
                                           const std::optional<std::vector<FeedbackMessage>>& list) override
    {
        fetches.push_back({succeed, list});
    }
    void feedbackManagerGetSuggestionPicSucceed(FeedbackManager&, const QImage& picture,
                                                const std::optional<std::string>& name) override
    {
        // The count is taken inside the callback, not later by the test, because only at this
        // moment does it show whether the next request had already gone out. Without a counter
        // installed it stays 0.
        pictures.push_back({picture.size(), name, countPictureRequests ? countPictureRequests() : 0});
    }

    std::vector<bool> sends;
    std::thread::id sendThread;
    std::vector<std::pair<bool, std::optional<std::vector<FeedbackMessage>>>> fetches;
    std::vector<Picture> pictures;
    std::function<std::size_t()> countPictureRequests;
};

StandinField node(std::vector<StandinField> children)
{
    return StandinField("message_info_node", std::move(children));
}

// Wraps the nodes in the list element of an accepted reply. The order of the nodes, and of the
// fields within one, is part of what the conversation test checks.
StandinReply conversationReply(std::vector<StandinField> nodes)
{
    return StandinReply::ok({StandinField("message_info_list", std::move(nodes))});
}

// The manager is one shared object that outlives a single test, so each test attaches a fresh
// recorder and detaches it again at the end.
class FeedbackManagerTest : public FeedbackCloudTest {
protected:
    void SetUp() override
    {
        FeedbackCloudTest::SetUp();
        manager = FeedbackManager::shareManager();
        manager->setDelegate(answers);
        // The recorder calls back into this fixture, so the lambda must not run once the fixture
        // is gone.
        answers->countPictureRequests = [this] { return requestsTo(FeedbackManager::kGetPicturePath).size(); };
    }
    void TearDown() override
    {
        // Detach before the base class tears down, so that a late answer cannot reach a recorder
        // whose counter refers to this fixture.
        manager->setDelegate({});
        FeedbackCloudTest::TearDown();
    }

    // The conversation as the manager reads the stand-in's next answer.
    std::pair<bool, std::optional<std::vector<FeedbackMessage>>> fetch()
    {
        // Remember the count before asking, so an answer left from an earlier fetch in the same
        // test cannot end the wait: with two recorded, the wait needs a third.
        const std::size_t before = answers->fetches.size();
        manager->getFeedbackList();
        EXPECT_TRUE(pump([&] { return answers->fetches.size() > before; }));
        // If the wait runs out with nothing recorded, a false flag without a list is returned,
        // since back() on an empty vector is undefined. After earlier fetches it would return the
        // previous answer, with the failed expectation above marking the test.
        return answers->fetches.empty() ? decltype(fetch()){} : answers->fetches.back();
    }

    std::shared_ptr<FeedbackManager> manager;
    std::shared_ptr<RecordingFeedbackDelegate> answers = std::make_shared<RecordingFeedbackDelegate>();
};

TEST_F(FeedbackManagerTest, ASuggestionWithTwoPicturesReachesTheServiceAsTwoJpegNodesInOrder)
{
    login();
    FeedbackMessage message;
    message.messageInfo = "The fan is loud at night";
    message.messageFlag = "1";
    message.picArray = {picture(120, 80), picture(64, 200, Qt::darkGreen)};
    // The send blocks until it is answered, so it runs on a thread of its own. The explicit async
    // policy matters: a deferred task would run inside get() on the test's thread, and the thread
    // comparison below would no longer tell the two apart.
    const auto caller = std::async(std::launch::async, [&] { return std::pair(manager->sendSuggestion(message), std::this_thread::get_id()); }).get();
    EXPECT_TRUE(caller.first);
    // Comparing the whole vector checks the value and also that the delegate heard exactly once.
    ASSERT_EQ(answers->sends, std::vector<bool>{true});
    EXPECT_EQ(answers->sendThread, caller.second);  // heard before the send returned, on its thread

    const auto posts = requestsTo(FeedbackManager::kSendPath);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].element, "send_suggestion");
    std::vector<std::string> names;
    for (const auto& field : posts[0].fields)
        names.push_back(field.name);
    // Every picture gets its own node under the same repeated name, after the text, so the number
    // of nodes is the number of pictures.
    EXPECT_EQ(names, (std::vector<std::string>{"session", "suggestion_content", "suggestion_pic_node", "suggestion_pic_node"}));
    // The fallback "?" makes a missing session fail the comparison instead of matching an empty
    // field.
    EXPECT_EQ(posts[0].field("session"), accounts.sessionOf(kAccount).value_or("?"));
    EXPECT_EQ(posts[0].field("suggestion_content"), "The fan is loud at night");
    const auto sent = suggestions.sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].pictures.size(), 2u);
    // The two pictures differ in size, so an exchanged order would fail here.
    EXPECT_EQ(decodedAs(sent[0].pictures[0]), (Decoded{"jpeg", QSize(120, 80)}));
    EXPECT_EQ(decodedAs(sent[0].pictures[1]), (Decoded{"jpeg", QSize(64, 200)}));
}

TEST_F(FeedbackManagerTest, ASuggestionWithoutPicturesHasNoPictureNode)
{
    login();
    FeedbackMessage message;
    message.messageInfo = "Only words";
    EXPECT_TRUE(std::async(std::launch::async, [&] { return manager->sendSuggestion(message); }).get());
    const auto posts = requestsTo(FeedbackManager::kSendPath);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_FALSE(posts[0].hasField("suggestion_pic_node"));
    EXPECT_EQ(suggestions.conversation(kAccount).at(0).info, "Only words");
}

// Each failure must show twice, as a false return value and as exactly one false callback, and
// must leave nothing in the conversation.
TEST_F(FeedbackManagerTest, EveryFailedSendIsTheDelegatesNo)
{
    login();
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // The dropped case uses a standing script where the others use a single one: the client may
    // retry a dropped request, and a retry after a one-time drop would succeed.
    const Case cases[] = {
        {"refused", [&] { standin.scriptOnce(FeedbackManager::kSendPath, StandinReply::code("ERROR_SERVER")); }},
        {"not a document", [&] { standin.scriptOnce(FeedbackManager::kSendPath, StandinReply::notXml()); }},
        {"dropped", [&] { standin.script(FeedbackManager::kSendPath, StandinReply::drop()); }},
        {"picture not Base64 at the service", [&] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        FeedbackMessage message;
        message.messageInfo = "x";
        // Selects the case by the start of its name, so renaming it would send the message without
        // a picture and the send would no longer be refused.
        if (std::string(c.name).rfind("picture", 0) == 0)
            message.picArray = {QImage()};  // a null image encodes to nothing, which the service refuses
        answers->sends.clear();
        EXPECT_FALSE(std::async(std::launch::async, [&] { return manager->sendSuggestion(message); }).get());
        EXPECT_EQ(answers->sends, std::vector<bool>{false});
        // The drop script stays in force until cleared and would otherwise make the next case fail
        // for the wrong reason.
        standin.clearScripts();
    }
    EXPECT_TRUE(suggestions.conversation(kAccount).empty());
}

TEST_F(FeedbackManagerTest, TheConversationIsReadNodeByNodeAndPutInOrderByOnePass)
{
    login();
    using Row = std::tuple<std::string, std::string, std::vector<std::string>>;  // id, flag, pictures
    // Flattens the messages for one comparison. A fetched message holds its pictures as address
    // strings, while one to be sent holds images; std::get throws if an entry is not a string.
    auto rows = [](const std::vector<FeedbackMessage>& messages) {
        std::vector<Row> out;
        for (const auto& m : messages) {
            std::vector<std::string> pictures;
            for (const auto& p : m.picArray)
                pictures.push_back(std::get<std::string>(p));
            out.emplace_back(m.suggestionId, m.messageFlag, pictures);
        }
        return out;
    };
    // Picture fields are read in document order, and "pic1_url" is what begins a list. In B,
    // "pic2_url" comes before any list and is lost, v1 begins one, the second "pic1_url" replaces
    // it with w1, and "pic4_url" adds w4, giving w1, w4. The question of A has only a "pic2_url"
    // and so ends with no pictures.
    standin.scriptOnce(FeedbackManager::kGetFeedbackPath, conversationReply({
        node({{"suggestion_id", "A"}, {"flag", "2"}, {"message_info", "answer"}, {"pic1_url", "u1"}, {"pic2_url", "u2"}, {"pic3_url", "u3"}}),
        node({{"suggestion_id", "A"}, {"flag", "1"}, {"message_info", "question"}, {"pic2_url", "lost"}}),
        node({{"suggestion_id", "B"}, {"flag", "2"}, {"pic2_url", "dropped"}, {"pic1_url", "v1"}, {"pic1_url", "w1"}, {"pic4_url", "w4"}}),
        node({{"suggestion_id", "C"}, {"flag", "1"}, {"unknown", "ignored"}}),
        node({{"suggestion_id", "D"}, {"flag", "2"}}),
        node({{"suggestion_id", "D"}, {"flag", "1"}}),
        node({{"suggestion_id", "D"}, {"flag", "0"}}),
    }));
    const auto [succeed, list] = fetch();
    EXPECT_TRUE(succeed);
    ASSERT_TRUE(list);
    // The pass compares neighbours once. For D, 2 and 1 are exchanged to give 1, 2, 0, then 2 and
    // 0 to give 1, 0, 2. A full sort would give 0, 1, 2, so this expectation pins the single pass.
    const std::vector<Row> expected{
        {"A", "1", {}},  // flag 1 after flag 2 of one suggestion: exchanged
        {"A", "2", {"u1", "u2", "u3"}},
        {"B", "2", {"w1", "w4"}},  // a second "pic1_url" starts the list again
        {"C", "1", {}},            // B(2), C(1): different suggestions stay
        {"D", "1", {}},            // 2, 1, 0 become 1, 0, 2 after the single pass
        {"D", "0", {}},
        {"D", "2", {}},
    };
    EXPECT_EQ(rows(*list), expected);
    // The rows leave out the text, so this checks that it moved along with its message in the
    // exchange.
    EXPECT_EQ((*list)[0].messageInfo, "question");
    const auto asked = requestsTo(FeedbackManager::kGetFeedbackPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].element, "get_feedback");
    EXPECT_EQ(asked[0].field("session"), accounts.sessionOf(kAccount).value_or("?"));
}

TEST_F(FeedbackManagerTest, DatesAreReadToTheSecondInLocalTime)
{
    const QDateTime read = FeedbackManager::getDateFromString("2015-03-05 09:07:41.873");
    // The fraction is cut off, not rounded: 41.873 seconds reads as 41. A text without seconds
    // gives an invalid date, as does an empty one.
    EXPECT_EQ(read, QDateTime(QDate(2015, 3, 5), QTime(9, 7, 41)));
    EXPECT_FALSE(FeedbackManager::getDateFromString("2015-03-05 09:07").isValid());
    EXPECT_FALSE(FeedbackManager::getDateFromString("").isValid());
}

// A missing list alone does not mean failure: an empty conversation has none either, and only the
// flag tells the two apart.
TEST_F(FeedbackManagerTest, AnEmptyConversationIsASuccessWithoutListAndFailuresKeepNoList)
{
    login();
    struct Case {
        const char* name;
        std::optional<StandinReply> reply;  // none: the stand-in's own answer
        bool succeed;
    };
    const Case cases[] = {
        {"no messages", std::nullopt, true},
        {"no list element", StandinReply::ok(), true},
        {"refused", StandinReply::code("ERROR_SERVER"), false},
        {"(null)", StandinReply::nullText(), false},
        {"empty body", StandinReply::emptyBody(), false},
        {"not a document", StandinReply::notXml(), false},
        {"dropped connection", StandinReply::drop(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply)
            standin.script(FeedbackManager::kGetFeedbackPath, *c.reply);
        // The recorder is not cleared between cases; fetch() waits for one more answer than
        // before, so each case sees its own.
        const auto [succeed, list] = fetch();
        standin.clearScripts();
        EXPECT_EQ(succeed, c.succeed);
        EXPECT_FALSE(list);
    }
}

TEST_F(FeedbackManagerTest, WithoutASessionTheConversationRequestCarriesNone)
{
    // No login comes first. The request still goes out, without the session field, and the
    // delegate hears of the failure.
    manager->getFeedbackList();
    ASSERT_TRUE(pump([&] { return !answers->fetches.empty(); }));
    const auto asked = requestsTo(FeedbackManager::kGetFeedbackPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].hasField("session"));
    EXPECT_FALSE(answers->fetches[0].first);  // the stand-in wants a session
}

TEST_F(FeedbackManagerTest, PicturesAreFetchedOneAtATimeInOrderAndEveryAnswerMovesTheQueueOn)
{
    login();
    const std::string first = suggestions.addPicture(encoded(picture(30, 20), "PNG"));
    const std::string second = suggestions.addPicture(encoded(picture(50, 40), "JPEG"));
    const std::string shortAddress = suggestions.addPicture("http://cdn/s.jpg", encoded(picture(7, 7), "PNG"));
    const std::string unknown = std::string(SuggestionOperations::kPictureAddressPrefix) + "fb999999999999999.jpg";
    const std::string broken = suggestions.addPicture("this is no picture at all");
    const std::string failing = suggestions.addPicture(encoded(picture(9, 9), "PNG"));
    // The transport fails for one address: the queue still goes on.
    suggestions.dropRequestsFor(failing);
    // The dropped and the refused address stand next to each other, so the queue must get past two
    // requests in a row that bring no callback. A good picture comes last to prove that it reached
    // the end.
    const std::vector<std::string> queue{first, failing, unknown, shortAddress, broken, second};

    manager->getSuggestionPicArray(queue);
    // Six addresses give four callbacks: first, shortAddress, broken and second. Waiting for the
    // empty queue as well makes sure that no address is still to be asked for.
    ASSERT_TRUE(pump([&] { return answers->pictures.size() == 4 && manager->picUrlArray().empty(); }));

    std::vector<std::string> asked;
    for (const auto& request : requestsTo(FeedbackManager::kGetPicturePath)) {
        asked.push_back(request.field("pic_url"));
        EXPECT_EQ(request.field("session"), accounts.sessionOf(kAccount).value_or("?"));
    }
    // Only adjacent repeats are removed, so a retry right after its request disappears, while an
    // address asked for again out of turn would still break the comparison.
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());  // the client may retry a dropped request
    EXPECT_EQ(asked, queue);
    ASSERT_EQ(answers->pictures.size(), 4u);  // nothing for the dropped and the refused address
    EXPECT_EQ(answers->pictures[0].size, QSize(30, 20));
    EXPECT_EQ(answers->pictures[0].name, first.substr(11, 21));
    EXPECT_EQ(answers->pictures[0].requestsSoFar, 1u);  // the next is asked for only after the answer
    EXPECT_EQ(answers->pictures[1].size, QSize(7, 7));
    EXPECT_EQ(answers->pictures[1].name, std::nullopt);  // too short to name
    EXPECT_TRUE(answers->pictures[2].size.isEmpty());   // not a picture: none, with its name
    EXPECT_EQ(answers->pictures[2].name, broken.substr(11, 21));
    EXPECT_EQ(answers->pictures[3].size, QSize(50, 40));
    // The count at the last answer equals the final total, so nothing was requested after the
    // queue ran out.
    EXPECT_EQ(answers->pictures[3].requestsSoFar, requestsTo(FeedbackManager::kGetPicturePath).size());
}

TEST_F(FeedbackManagerTest, CorruptBase64AndAnEmptyQueueGiveNoPicture)
{
    login();
    manager->getSuggestionPicArray({});
    EXPECT_TRUE(requestsTo(FeedbackManager::kGetPicturePath).empty());

    const std::string address = std::string(SuggestionOperations::kPictureAddressPrefix) + "fb000000000000042.png";
    // The service accepts the request but its content cannot be decoded. The delegate is still
    // called once, with an empty picture and the name taken from the address.
    standin.scriptOnce(FeedbackManager::kGetPicturePath, StandinReply::ok({StandinField("pic_base64", "%%%not*base64%%%")}));
    manager->getSuggestionPicArray({address});
    ASSERT_TRUE(pump([&] { return answers->pictures.size() == 1; }));
    EXPECT_TRUE(answers->pictures[0].size.isEmpty());
    EXPECT_EQ(answers->pictures[0].name, "fb000000000000042.png");
}

TEST(FeedbackPictureReplyTest, TheReplyGivesThePicturesBytesOrNothingWhenRefused)
{
    using Bytes = std::optional<QByteArray>;
    struct Case {
        const char* name;
        std::string reply;
        Bytes expected;
    };
    // The opening text stops inside the error element, so each case supplies its own code and
    // closing tag.
    const std::string open = "<?xml version=\"1.0\"?><get_suggestion_pic_result><error>";
    const std::string close = "</get_suggestion_pic_result>";
    // The expected bytes of the first case begin with a zero, so the length 4 is given explicitly;
    // without it the array would end at once. With two picture elements the first counts: "QQ=="
    // is A, "Qg==" would be B.
    const Case cases[] = {
        {"picture", open + "ERROR_OK</error><pic_base64>AAEC/w==</pic_base64>" + close, QByteArray("\x00\x01\x02\xff", 4)},
        {"first of two", open + "ERROR_OK</error><pic_base64>QQ==</pic_base64><pic_base64>Qg==</pic_base64>" + close,
         QByteArray("A")},
        {"no picture element", open + "ERROR_OK</error>" + close, QByteArray()},
        {"empty picture element", open + "ERROR_OK</error><pic_base64/>" + close, QByteArray()},
        {"refused", open + "ERROR_SERVER</error><pic_base64>QQ==</pic_base64>" + close, std::nullopt},
        {"another operation's result", "<get_feedback_result><error>ERROR_OK</error></get_feedback_result>", std::nullopt},
        {"not a document", "ERROR_OK", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FeedbackManager::parsePictureReply(c.reply), c.expected);
    }
}

TEST_F(FeedbackManagerTest, PicturesTravelAsLowQualityJpegInBase64)
{
    const QImage image = picture(100, 60);
    const std::string text = FeedbackManager::image2String(image);
    const auto bytes = Base64::base64Decode(text);
    // The string is built from the iterator range because JPEG data contains zero bytes, which
    // would cut short a C string.
    EXPECT_EQ(decodedAs(std::string(bytes.begin(), bytes.end())), (Decoded{"jpeg", QSize(100, 60)}));
    EXPECT_EQ(FeedbackManager::string2Image(text).size(), QSize(100, 60));
    EXPECT_TRUE(FeedbackManager::string2Image("not a picture").isNull());
    // A null image gives an empty text, not an error. The failed-send test relies on this to
    // produce a picture node that the service refuses.
    EXPECT_TRUE(FeedbackManager::image2String(QImage()).empty());
}

}  // namespace
