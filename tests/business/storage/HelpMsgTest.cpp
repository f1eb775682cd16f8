/*
 * Tests stored help messages at two levels: HelpMsgTble, whose calls name the account, and
 * HelpMsg, which works for whoever is logged in. Most tests store messages through one of these,
 * then read them back through the same classes or with raw SQL. Account and message id together
 * identify a row, so the tests often reuse an id across accounts. The remaining tests cover
 * generated ids and the rendering of marker text, which needs no stored rows.
 */
#include "StorageTest.h"

#include "storage/HelpMsg.h"
#include "storage/HelpMsgTble.h"

#include <regex>
#include <set>
#include <thread>

namespace {

HelpMsg messageWith(const std::string& content, const std::string& icon = "icon")
{
    HelpMsg message;
    message.setMsgContent(content);
    message.setIcon(icon);
    return message;
}

// Builds the wrapper that htmlString must match character for character, so the cases list only
// the part that varies.
std::string page(const std::string& body)
{
    return "<html><body style=\"background-color: transparent\"><font color=\"gray\"><p>" + body
        + "</p></font></body></html>";
}

}  // namespace

using HelpMsgTest = StorageTest;

TEST_F(HelpMsgTest, StoredTextsSplitIntoTitleAndContentAtTheFirstComma)
{
    struct Case {
        std::string stored;
        std::string title;
        std::string content;
    };
    // Only the first comma splits: "a,b,c" gives title "a" and content "b,c". Without a comma the
    // whole text is content and the title stays empty.
    const std::vector<Case> cases = {
        {"Filter,Clean the filter", "Filter", "Clean the filter"},
        {"a,b,c", "a", "b,c"},
        {"no comma here", "", "no comma here"},
        {",text", "", "text"},
    };
    // Ids M0001 to M0004 follow the order of the cases, so the message at index i can be checked
    // against case i.
    for (size_t i = 0; i < cases.size(); ++i)
        ASSERT_TRUE(HelpMsgTble::addContent(cases[i].stored, "", "alice", "M000" + std::to_string(i + 1)));
    const auto messages = HelpMsgTble::getAllMsgInfos("alice");
    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ((*messages)[i].msgCode(), "M000" + std::to_string(i + 1));
        EXPECT_EQ((*messages)[i].msgTitle(), cases[i].title);
        EXPECT_EQ((*messages)[i].msgContent(), cases[i].content);
        EXPECT_EQ((*messages)[i].userid(), "alice");
        // The messages were added with an empty icon, and it reads back as the column's default
        // text.
        EXPECT_EQ((*messages)[i].icon(), "icon");
        EXPECT_FALSE((*messages)[i].readSts());
    }
}

TEST_F(HelpMsgTest, AddContentFillsIconIdAndTime)
{
    // The language decides how the generated time is written, so it is set before the message is
    // stored.
    setLanguage("zh-Hans");
    ASSERT_TRUE(HelpMsgTble::addContent("Title,Body", "sun.png;moon.png", "alice", ""));
    const auto stored = rows("select msgID, datetime, readsts, icon from HelpMsgTbl");
    ASSERT_EQ(stored.size(), 1u);
    // An empty id asks for a generated one, which has 17 digits.
    EXPECT_TRUE(std::regex_match(stored[0][0], std::regex(R"(\d{17})"))) << stored[0][0];
    EXPECT_TRUE(std::regex_match(stored[0][1], std::regex(R"(\d{4}年\d{2}月\d{2}日 \d{2}:\d{2})"))) << stored[0][1];
    EXPECT_EQ(stored[0][2], "0");
    EXPECT_EQ(stored[0][3], "sun.png;moon.png");
    // Empty content or an empty account is refused, even when an id is supplied.
    EXPECT_FALSE(HelpMsgTble::addContent("", "i", "alice", "M1"));
    EXPECT_FALSE(HelpMsgTble::addContent("text", "i", "", "M1"));
}

TEST_F(HelpMsgTest, ServerMessagesKeepTheirTimeAndTakeTheTableDefaultIcon)
{
    // With three arguments the second is the time, kept exactly as given. The two-argument form
    // below generates a time in the current language's format.
    ASSERT_TRUE(HelpMsgTble::addAlarmInfo("Service,Visit on Monday", "2024-05-01 10:00:00", "alice"));
    setLanguage("en");
    ASSERT_TRUE(HelpMsgTble::addAlarmInfo("Plain text", "alice"));
    const auto stored = rows("select datetime, icon from HelpMsgTbl order by rowid");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], (TableOperation::Row{"2024-05-01 10:00:00", "icon"}));
    EXPECT_TRUE(std::regex_match(stored[1][0], std::regex(R"(\d{2}/\d{2}/\d{4} \d{2}:\d{2})"))) << stored[1][0];
    EXPECT_FALSE(HelpMsgTble::addAlarmInfo("", "alice"));
    EXPECT_FALSE(HelpMsgTble::addAlarmInfo("text", "t", ""));
    // Still two rows, so the refused calls stored nothing.
    EXPECT_EQ(rows("select count(*) from HelpMsgTbl"), (TableOperation::Rows{{"2"}}));
}

TEST_F(HelpMsgTest, MessagesStoredInOneLoopAllSurvive)
{
    // All 50 messages share one account and one time text, so only the generated id separates
    // them. A repeated id would replace an earlier row and lower the count.
    constexpr int kMessages = 50;
    for (int i = 0; i < kMessages; ++i)
        ASSERT_TRUE(HelpMsgTble::addAlarmInfo("message " + std::to_string(i), "t", "alice"));
    const auto messages = HelpMsgTble::getAllMsgInfos("alice");
    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), static_cast<size_t>(kMessages));
    std::set<std::string> ids;
    for (const auto& message : *messages) {
        EXPECT_EQ(message.msgCode().size(), 17u);
        ids.insert(message.msgCode());
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kMessages));
}

TEST_F(HelpMsgTest, GeneratedIdsNeverRepeatAcrossThreadsAndStayValidTimes)
{
    constexpr int kThreads = 4;
    constexpr int kIdsPerThread = 2000;
    // Sized before the threads start, so each thread appends only to its own inner vector and the
    // outer one never moves. No lock is needed around the results.
    std::vector<std::vector<std::string>> issued(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while earlier threads
        // are still running.
        threads.emplace_back([t, &issued] {
            for (int i = 0; i < kIdsPerThread; ++i)
                issued[t].push_back(HelpMsgTble::newMessageId());
        });
    }
    // All threads must finish before their results are read.
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> all;
    // The digits are year, month, day, hour, minute, second and a three-digit tail, each limited
    // to its range. Stepping past a taken id must therefore carry like a clock: adding one to an
    // ending of 59999 as a plain number gives 60000, and second 60 fails the match.
    const std::regex form(R"(\d{4}(0[1-9]|1[0-2])(0[1-9]|[12]\d|3[01])([01]\d|2[0-3])[0-5]\d[0-5]\d\d{3})");
    for (const auto& ids : issued) {
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_TRUE(std::regex_match(ids[i], form)) << ids[i];
            if (i > 0) {
                // Comparing as text equals comparing as numbers here, because the form check
                // requires the same number of digits in every id.
                EXPECT_LT(ids[i - 1], ids[i]);   // each thread sees increasing ids
            }
            all.insert(ids[i]);
        }
    }
    // 4 threads times 2000 ids makes 8000, and a duplicate between threads would shrink the set.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kIdsPerThread));
}

TEST_F(HelpMsgTest, StoringUnderTheSameIdMakesTheMessageUnreadAgain)
{
    ASSERT_TRUE(HelpMsgTble::addContent("Old,old", "", "alice", "M0002"));
    ASSERT_TRUE(HelpMsgTble::setRead("M0002", "alice"));
    // Storing again under the same account and id replaces the text and resets readsts from 1 to
    // 0. Bob's message with that id gets a row of its own.
    ASSERT_TRUE(HelpMsgTble::addContent("New,new", "", "alice", "M0002"));
    ASSERT_TRUE(HelpMsgTble::addContent("Other,user", "", "bob", "M0002"));
    EXPECT_EQ(rows("select user, msgContent, readsts from HelpMsgTbl order by user"),
              (TableOperation::Rows{{"alice", "New,new", "0"}, {"bob", "Other,user", "0"}}));
}

TEST_F(HelpMsgTest, MarkingReadAndDeletingAddressAccountAndId)
{
    ASSERT_TRUE(HelpMsgTble::addContent("A,a", "", "alice", "M0001"));
    ASSERT_TRUE(HelpMsgTble::addContent("B,b", "", "bob", "M0001"));
    ASSERT_TRUE(HelpMsgTble::setRead("M0001", "alice"));
    EXPECT_EQ(rows("select user, readsts from HelpMsgTbl order by user"),
              (TableOperation::Rows{{"alice", "1"}, {"bob", "0"}}));
    // Both accounts hold M0001, so this also shows that deleting needs the account as well as the
    // id.
    ASSERT_TRUE(HelpMsgTble::delAlarmInfo("M0001", "bob"));
    EXPECT_EQ(rows("select user from HelpMsgTbl"), (TableOperation::Rows{{"alice"}}));
    EXPECT_FALSE(HelpMsgTble::setRead("", "alice"));
    EXPECT_FALSE(HelpMsgTble::delAlarmInfo("M0001", ""));
    // The refusals left alice's message as it was.
    EXPECT_EQ(rows("select user, readsts from HelpMsgTbl"), (TableOperation::Rows{{"alice", "1"}}));
    // An empty account and an account without messages both give an empty optional, not an empty
    // list.
    EXPECT_FALSE(HelpMsgTble::getAllMsgInfos(""));
    EXPECT_FALSE(HelpMsgTble::getAllMsgInfos("carol"));
}

TEST_F(HelpMsgTest, LoggedInUsersMessages)
{
    ASSERT_TRUE(HelpMsgTble::addContent("Tip,Close the windows", "", "alice", "M0003"));
    ASSERT_TRUE(HelpMsgTble::addContent("Demo,hidden", "", "NorvoVirtual", "M0004"));

    EXPECT_FALSE(HelpMsg::getAllHelpMsgs());
    EXPECT_FALSE(HelpMsg::SavePushMsg("nobody's"));
    HelpMsg orphan;
    orphan.setMsgCode("M0003");
    // Without a login the change cannot be stored, so the object in memory must stay unread too.
    orphan.setMsgRead();
    EXPECT_FALSE(orphan.readSts());
    EXPECT_FALSE(orphan.delMsg());
    // Nobody logged in: nothing was stored, marked read or deleted.
    EXPECT_EQ(rows("select user, msgID, readsts from HelpMsgTbl order by msgID"),
              (TableOperation::Rows{{"alice", "M0003", "0"}, {"NorvoVirtual", "M0004", "0"}}));

    // This account does have a row, M0004, yet its messages are withheld.
    loginAs("NorvoVirtual");
    EXPECT_FALSE(HelpMsg::getAllHelpMsgs());

    loginAs("alice");
    // The message is stored for the logged-in account, so it joins alice's existing one and is
    // listed after it.
    ASSERT_TRUE(HelpMsg::SavePushMsg("Pushed,text"));
    auto messages = HelpMsg::getAllHelpMsgs();
    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), 2u);
    EXPECT_EQ((*messages)[0].msgTitle(), "Tip");
    EXPECT_EQ((*messages)[0].msgContent(), "Close the windows");
    EXPECT_EQ((*messages)[1].msgTitle(), "Pushed");

    // A reference into the list, so the calls below act on that element. Marking it read must
    // change both the object and its row, which the fresh read confirms.
    HelpMsg& tip = (*messages)[0];
    tip.setMsgRead();
    EXPECT_TRUE(tip.readSts());
    EXPECT_TRUE(HelpMsg::getAllHelpMsgs()->front().readSts());
    EXPECT_TRUE(tip.delMsg());
    EXPECT_EQ(HelpMsg::getAllHelpMsgs()->size(), 1u);
}

TEST_F(HelpMsgTest, ContentWithoutMarkers)
{
    // The results fit cutting the text at each '{' and dropping every piece up to its '}'.
    // "a}b{x}c" becomes "a}b" and "x}c", which leaves "b" and "c". Text with no '{' is returned
    // unchanged, so "a}b" keeps its brace, while "a{open" loses only the brace.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a{x}b{y}c", "abc"}, {"a}b", "a}b"}, {"plain", "plain"}, {"a{open", "aopen"}, {"{x}", ""},
        {"a}b{x}c", "bc"},
    };
    for (const auto& [content, expected] : cases)
        EXPECT_EQ(messageWith(content).messageContentDescription(), expected) << content;
}

TEST_F(HelpMsgTest, ContentAsAPage)
{
    struct Case {
        std::string content;
        std::string icon;
        std::string body;
    };
    // Icons are separated by semicolons and matched to markers by position, not by the name in
    // braces: {b} takes two.png as the second marker. A marker with no icon left, such as {moon},
    // disappears without an image. Plain text is escaped for HTML.
    const std::vector<Case> cases = {
        {"Hello {sun}world {moon}!", "sun.png",
         "Hello <img border=\"0\" src=\"sun.png\" width=\"16\" height=\"16\">world !"},
        {"{a}x{b}y", "one.png;two.png",
         "<img border=\"0\" src=\"one.png\" width=\"16\" height=\"16\">x"
         "<img border=\"0\" src=\"two.png\" width=\"16\" height=\"16\">y"},
        {"pre}text{a}after", "i.png", "text<img border=\"0\" src=\"i.png\" width=\"16\" height=\"16\">after"},
        {"no markers", "i.png", "no markers"},
        {"a < b & c", "i.png", "a &lt; b &amp; c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageWith(c.content, c.icon).htmlString(), page(c.body)) << c.content;
}

TEST_F(HelpMsgTest, KeysListAUsersMessagesInOrderAndReadBackOnlyThoseStillThere)
{
    for (const char* id : {"M0001", "M0002", "M0003"})
        ASSERT_TRUE(HelpMsgTble::addContent(std::string("Tip,text of ") + id, "", "alice", id));
    ASSERT_TRUE(HelpMsgTble::addContent("Other,bob's", "", "bob", "M0004"));
    const std::vector<long long> keys = HelpMsgTble::messageKeys("alice");
    ASSERT_EQ(keys.size(), 3u);
    const auto all = HelpMsgTble::getAllMsgInfos("alice");
    ASSERT_TRUE(all);
    // Keys come in the same order as getAllMsgInfos, so keys[i] must lead to the message at index
    // i.
    auto byKey = HelpMsgTble::messagesByKey("alice", keys);
    ASSERT_EQ(byKey.size(), 3u);
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(byKey.at(keys[i]).msgCode(), (*all)[i].msgCode());
        EXPECT_EQ(byKey.at(keys[i]).msgContent(), (*all)[i].msgContent());
        EXPECT_EQ(byKey.at(keys[i]).msgTitle(), "Tip");
    }

    // The key list is now out of date. A key whose message is gone is simply missing from the
    // result, and the other two still resolve.
    ASSERT_TRUE(HelpMsgTble::delAlarmInfo("M0002", "alice"));
    byKey = HelpMsgTble::messagesByKey("alice", keys);
    EXPECT_EQ(byKey.size(), 2u);
    EXPECT_FALSE(byKey.count(keys[1]));
    // Another user's keys read nothing.
    EXPECT_TRUE(HelpMsgTble::messagesByKey("alice", HelpMsgTble::messageKeys("bob")).empty());
    EXPECT_TRUE(HelpMsgTble::messageKeys("").empty());
}
