// Pushed texts: the grammar, the log file, surrounding temperatures and messages by reference.
#include "AccountTestSupport.h"

#include "network/Message.h"
#include "network/MessageLog.h"
#include "network/PushText.h"
#include "storage/HelpMsgTble.h"
#include "util/AppPaths.h"
#include "util/NotificationCenter.h"
#include "util/StorageFull.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace cloudstandin;

namespace {

// Collects one notification name with the thread it arrived on.
class NotificationRecorder {
public:
    // The values of a notification are flattened to text, so that a test can compare a whole
    // payload with one map, and a key that was not sent shows up as missing. The observer holds
    // this object's address, so it has to be removed before the object goes.
    explicit NotificationRecorder(const std::string& name)
    {
        m_token = NotificationCenter::defaultCenter().addObserver(name, this, [this](const Notification& n) {
            std::map<std::string, std::string> payload;
            for (const auto& [key, value] : n.userInfo)
                payload[key] = n.text(key);
            posts.push_back(payload);
            onMainThread.push_back(MainQueue::isMainThread());
        });
    }
    ~NotificationRecorder() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    // A copy would share the token, so the destructor of either object would remove the observer
    // of both, and the callback would still fill the first one.
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    // Each notification adds one entry here and one to onMainThread, so equal positions belong
    // together unless a test clears one of the two alone.
    std::vector<std::map<std::string, std::string>> posts;
    std::vector<bool> onMainThread;

private:
    NotificationCenter::Token m_token = 0;
};

TEST(PushTextGrammar, EachFormIsRecognisedInOrder)
{
    using K = PushText::Kind;
    struct Case {
        std::string text;
        K kind;
        std::string mac, temperature, id;
    };
    // A state needs 12 or 16 characters after its prefix: 11 or 17 are dropped, while the bare
    // word "online" falls through to a message reference. Prefixes are case-sensitive and need
    // something behind them, so "Timer:" is a reference and "Timer:x" a timer. In a reference the
    // part after the first comma is the MAC, and a further part is ignored. A temperature without
    // a MAC keeps its kind but yields neither value.
    const std::vector<Case> cases = {
        {"offlineA1B2C3D4E5F6", K::Offline, "A1B2C3D4E5F6", "", ""},
        {"onlineA1B2C3D4E5F6", K::Online, "A1B2C3D4E5F6", "", ""},
        {"online0123456789ABCDEF", K::Online, "0123456789ABCDEF", "", ""},
        {"onlineA1B2C3D4E5F", K::Dropped, "", "", ""},            // 11 characters
        {"offline0123456789ABCDEF0", K::Dropped, "", "", ""},     // 17 characters
        {"online", K::MessageReference, "", "", "online"},       // too short to be a state
        {"Offline A1B2C3D4E5F6", K::MessageReference, "", "", "Offline A1B2C3D4E5F6"},
        {"", K::Dropped, "", "", ""},
        {"Timer:x", K::Timer, "", "", ""},
        {"Timer:", K::MessageReference, "", "", "Timer:"},
        {"timer:x", K::MessageReference, "", "", "timer:x"},
        {"Around_Temp:26|Mac:A1B2C3D4E5F6", K::AroundTemp, "A1B2C3D4E5F6", "26", ""},
        {"Around_Temp:26", K::AroundTemp, "", "", ""},
        {"Around_Temp:", K::MessageReference, "", "", "Around_Temp:"},
        {"M0002", K::MessageReference, "", "", "M0002"},
        {"M0001,A1B2C3D4E5F6", K::MessageReference, "A1B2C3D4E5F6", "", "M0001"},
        {"M0001,A1B2C3D4E5F6,extra", K::MessageReference, "A1B2C3D4E5F6", "", "M0001"},
    };
    for (const auto& c : cases) {
        const PushText parsed = PushText::parse(c.text);
        EXPECT_EQ(parsed.kind(), c.kind) << c.text;
        EXPECT_EQ(parsed.mac(), c.mac) << c.text;
        EXPECT_EQ(parsed.temperature(), c.temperature) << c.text;
        EXPECT_EQ(parsed.messageId(), c.id) << c.text;
    }
    // The separate timer check has to agree with the grammar: the prefix alone is not a timer.
    EXPECT_FALSE(Message::isTimerMessage("Timer:"));
    EXPECT_TRUE(Message::isTimerMessage("Timer:x"));
}

class MessageTest : public AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        accounts.addAccount("alice", {form("pw-alice"), "1", "", ""});
        // The values start with id, type, view type, title, content and icon; nullopt marks one
        // the message lacks. The set covers the combinations the tests need: view type 1 only
        // (M0002), type 1 only (M0001, N100), neither (N200), and both but no id (N300).
        messages.setMessage("M0002", {"M0002", "0", "1", "Air", "Open the window {sun}", "sun.png", "2"});
        messages.setMessage("M0001", {"M0001", "1", "0", "Dust", "Turn the purifier on", "", "1"});
        messages.setMessage("N100", {"N100", "1", "0", "Notice", "Maintenance tonight", std::nullopt, std::nullopt});
        messages.setMessage("N200", {"N200", "0", "0", "Tip", "Clean the filter", "icon1;icon2", std::nullopt});
        messages.setMessage("N300", {std::nullopt, "1", "1", "No id", "x", std::nullopt, std::nullopt});
    }

    // Returns void because the ASSERT macros leave the function without a value. An accepted login
    // gives exactly one report, with value 1.
    void logIn()
    {
        const auto delegate = login("alice", "pw-alice");
        ASSERT_EQ(delegate->reports.size(), 1u);
        ASSERT_EQ(delegate->reports[0].value, 1);
    }

    // Hands the text over on a worker thread, as the relay reader does, then runs the main queue.
    static bool handle(const std::string& text)
    {
        // Written by the worker and read only after the join, so it needs no lock. The pump has to
        // follow the join, since what the worker queues for the main thread is delivered there.
        bool answer = false;
        std::thread reader([&] { answer = Message::getMessageFromPushString(text); });
        reader.join();
        TestEnvironment::mainQueue().pumpOnce();
        return answer;
    }

    // A missing result and an empty table both come out as no rows. The last column is the read
    // flag, "0" for a message not yet read.
    static std::vector<std::vector<std::string>> rows(const std::string& user)
    {
        std::vector<std::vector<std::string>> out;
        if (const auto all = HelpMsgTble::getAllMsgInfos(user))
            for (const auto& row : *all)
                out.push_back({row.msgCode(), row.msgTitle(), row.msgContent(), row.icon(), row.readSts() ? "1" : "0"});
        return out;
    }
};

TEST_F(MessageTest, MessagesAreAnnouncedStoredOrBothByTheirType)
{
    // The M000x messages are honoured only in Chinese, so without this setting M0002 would be
    // neither stored nor announced.
    Settings::shared().set("interface", "language", "zh-Hans");
    logIn();
    NotificationRecorder pushed(Message::kPushMessageNotification);

    // View type 1: stored and announced, with the MAC of the push text.
    EXPECT_TRUE(handle("M0002,A1B2C3D4E5F6"));
    ASSERT_EQ(pushed.posts.size(), 1u);
    EXPECT_TRUE(pushed.onMainThread[0]);
    EXPECT_EQ(pushed.posts[0], (std::map<std::string, std::string>{{Message::kMessageIdKey, "M0002"},
                                                                    {Message::kMacKey, "A1B2C3D4E5F6"},
                                                                    {Message::kTitleKey, "Air"},
                                                                    {Message::kContentKey, "Open the window {sun}"},
                                                                    {Message::kViewtypeKey, "1"}}));
    EXPECT_EQ(rows("alice"), (std::vector<std::vector<std::string>>{
                                 {"M0002", "Air", "Open the window {sun}", "sun.png", "0"}}));
    const auto request = requestsTo("message/get_message/").back();
    EXPECT_EQ(request.element, "get_message_info");
    EXPECT_EQ(request.field("session"), User::getLoginUser()->session());
    EXPECT_EQ(request.field("language"), "ZH");
    EXPECT_EQ(request.field("messageId"), "M0002");

    // Type 1: announced only; no "mac" without one.
    EXPECT_TRUE(handle("N100"));
    ASSERT_EQ(pushed.posts.size(), 2u);
    EXPECT_EQ(pushed.posts[1], (std::map<std::string, std::string>{
                                   {Message::kMessageIdKey, "N100"}, {Message::kTitleKey, "Notice"}, {Message::kContentKey, "Maintenance tonight"}}));
    EXPECT_EQ(rows("alice").size(), 1u);

    // Neither: stored while the user receives messages, never announced.
    EXPECT_TRUE(handle("N200"));
    EXPECT_EQ(pushed.posts.size(), 2u);
    EXPECT_EQ(rows("alice").back(), (std::vector<std::string>{"N200", "Tip", "Clean the filter", "icon1;icon2", "0"}));
    // The row stored a moment ago is deleted after reception is turned off, so a second N200 would
    // show as a new row. The count stays at 1, which is M0002.
    User::getLoginUser()->setRecvMsgOnOff(false);
    HelpMsgTble::delAlarmInfo("N200", "alice");
    EXPECT_TRUE(handle("N200"));
    EXPECT_EQ(rows("alice").size(), 1u);

    // A message without an id, an unknown id and a refused session end silently.
    for (const char* text : {"N300", "N999"})
        EXPECT_TRUE(handle(text));
    // Only the next request gets this answer. M0002 would otherwise be announced, so the unchanged
    // count of 2 shows that the refusal stopped it, and the error recorder shows that the user is
    // not told.
    standin.scriptOnce("message/get_message/", StandinReply::sessionVoid());
    NetworkErrorRecorder errors;
    EXPECT_TRUE(handle("M0002"));
    EXPECT_EQ(pushed.posts.size(), 2u);
    EXPECT_TRUE(errors.posts().empty());
}

// A message whose texts carry control bytes XML does not allow (a bell in the title, a
// backspace and an escape in the text, as pasted from elsewhere) is still announced, without
// them, and the log says how many were dropped. A reply that is no XML that reads shows
// nothing, and the log says so. Neither line holds what the message says.
TEST_F(MessageTest, ControlBytesXmlForbidsAreDroppedFromAMessageAndLogged)
{
    logIn();
    NotificationRecorder pushed(Message::kPushMessageNotification);
    // The bytes 07, 08 and 1B are the three that the log line below counts. A hex escape takes in
    // all hex digits that follow it, so the blank after each one also ends the escape.
    const std::string withControlBytes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><get_message_info_result><error>ERROR_OK</error>"
        "<id>N400</id><type>1</type><title>Storm\x07 warning</title>"
        "<content>Close the\x08 windows\x1b tonight</content></get_message_info_result>";
    standin.scriptOnce(cloudstandin::MessageOperations::kPath, StandinReply::raw(withControlBytes));
    EXPECT_TRUE(handle("N400"));
    ASSERT_EQ(pushed.posts.size(), 1u);
    EXPECT_EQ(pushed.posts[0], (std::map<std::string, std::string>{
                                   {"messageId", "N400"}, {"title", "Storm warning"}, {"content", "Close the windows tonight"}}));

    // This reply never closes its root element and refers to character 1, which XML forbids, so it
    // cannot be parsed and the count of announcements stays at 1.
    standin.scriptOnce(cloudstandin::MessageOperations::kPath,
                       StandinReply::raw("<get_message_info_result><error>ERROR_OK</error><content>Storm &#1; warning"));
    EXPECT_TRUE(handle("N401"));
    EXPECT_EQ(pushed.posts.size(), 1u);

    // Flushed first, so that the lines of both messages can be read back.
    Log::flush();
    EXPECT_TRUE(logged("3 control bytes that XML does not allow were dropped"));
    EXPECT_TRUE(logged("no XML that reads"));
    for (const std::string& line : logLines())
        EXPECT_EQ(line.find("Storm"), std::string::npos) << line;
}

TEST_F(MessageTest, AirQualityMessagesAreHonouredOnlyInChinese)
{
    logIn();
    NotificationRecorder pushed(Message::kPushMessageNotification);
    // Pairs of the language setting and the code sent to the service. A region is ignored, as in
    // "es-MX", and "de", which has no code of its own, is sent as "EN".
    const std::vector<std::pair<std::string, std::string>> languages = {
        {"en", "EN"}, {"fr", "FR"}, {"it", "italy"}, {"ru", "RU"}, {"es-MX", "SP"}, {"de", "EN"}};
    for (const auto& [language, sent] : languages) {
        Settings::shared().set("interface", "language", language);
        EXPECT_TRUE(handle("M0001,A1B2C3D4E5F6"));
        EXPECT_TRUE(handle("M0002,A1B2C3D4E5F6"));
        // The request does go out in these languages too; the message is dropped after that, not
        // before the fetch.
        EXPECT_EQ(requestsTo("message/get_message/").back().field("language"), sent) << language;
    }
    EXPECT_TRUE(pushed.posts.empty());
    EXPECT_TRUE(rows("alice").empty());
    // The same text is now announced, so the silence before came from the language and not from
    // the message.
    Settings::shared().set("interface", "language", "zh-Hans");
    EXPECT_TRUE(handle("M0001,A1B2C3D4E5F6"));
    ASSERT_EQ(pushed.posts.size(), 1u);
    EXPECT_EQ(pushed.posts[0].at("mac"), "A1B2C3D4E5F6");
}

TEST_F(MessageTest, NothingIsFetchedWithoutALoggedInUserWithASession)
{
    Settings::shared().set("interface", "language", "zh-Hans");
    NotificationRecorder pushed(Message::kPushMessageNotification);
    // The answer is true although nothing is fetched: it tells that the text was taken as a
    // message, not that a message arrived.
    EXPECT_TRUE(handle("M0002"));  // nobody logged in
    logIn();
    // The user stays logged in here and only the session is empty, which has to stop the fetch by
    // itself.
    User::getLoginUser()->setSession("");
    EXPECT_TRUE(handle("M0002"));
    EXPECT_FALSE(Message::requestMessageWithId(""));
    EXPECT_TRUE(requestsTo("message/get_message/").empty());
    EXPECT_TRUE(pushed.posts.empty());
    EXPECT_TRUE(rows("alice").empty());
}

TEST_F(MessageTest, SurroundingTemperatureTexts)
{
    NotificationRecorder temperatures(Message::kAroundTempNotification);
    struct Case {
        std::string text;
        bool answer;
        // No value means that no notification may be posted, whatever the answer is.
        std::optional<std::map<std::string, std::string>> payload;
    };
    // The answer and the notification are independent. A temperature without a MAC, or with two,
    // is still recognised as a temperature text, so the answer is true, but nothing is posted. The
    // bare prefix and the lower-case one are not recognised at all.
    const std::vector<Case> cases = {
        {"Around_Temp:25|Mac:A1B2C3D4E5F6", true, std::map<std::string, std::string>{{Message::kTempKey, "25"}, {Message::kMacKey, "A1B2C3D4E5F6"}}},
        {"Around_Temp:25", true, std::nullopt},
        {"Around_Temp:25|Mac:A|Mac:B", true, std::nullopt},
        {"Around_Temp:", false, std::nullopt},
        {"around_temp:25|Mac:A1B2C3D4E5F6", false, std::nullopt},
    };
    for (const auto& c : cases) {
        temperatures.posts.clear();
        bool answer = false;
        std::thread reader([&] { answer = Message::isAroundTempMessage(c.text); });
        reader.join();
        // The worker has finished by now, so a notification posted directly from its thread would
        // already be here. It must wait for the main queue instead.
        EXPECT_TRUE(temperatures.posts.empty()) << "posted before the main queue ran: " << c.text;
        TestEnvironment::mainQueue().pumpOnce();
        EXPECT_EQ(answer, c.answer) << c.text;
        if (c.payload) {
            ASSERT_EQ(temperatures.posts.size(), 1u) << c.text;
            EXPECT_EQ(temperatures.posts[0], *c.payload);
            EXPECT_TRUE(temperatures.onMainThread[0]);
        } else {
            EXPECT_TRUE(temperatures.posts.empty()) << c.text;
        }
    }
}

// /dev/full refuses every write with ENOSPC, as a full data folder does.
TEST_F(MessageTest, ALogOnAFullDiskTellsTheUserOnce)
{
    const std::string path = AppPaths::documentPath(MessageLog::kFileName);
    // Creating the link fails if the name is taken, so a log left by an earlier test has to go
    // first.
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/full", path);
    // The notice is given once until it is reset, so one given earlier would leave nothing to
    // count here. The reset at the end does the same for later tests.
    StorageFull::resetForTests();
    std::atomic<int> notices{0};
    NotificationCenter::defaultCenter().addObserver(StorageFull::kNotificationName, &notices,
                                                    [&](const Notification&) { ++notices; });
    for (int i = 0; i < 5; ++i) {
        Message::logMessage("Socket: entry " + std::to_string(i) + "\n");
        // Waiting inside the loop has each entry written before the next is logged, so the single
        // notice stands for repeated failures and not for one combined write.
        MessageLog::shared().waitUntilWritten();
    }
    EXPECT_EQ(notices.load(), 1);
    NotificationCenter::defaultCenter().removeObserversOf(&notices);
    StorageFull::resetForTests();
    // Removes the link, so that later tests log to an ordinary file again.
    std::filesystem::remove(path);
}

TEST_F(MessageTest, LogEntriesAreAppendedWholeOneWriterAtATime)
{
    const std::string path = AppPaths::documentPath(MessageLog::kFileName);
    constexpr int kThreads = 4, kEntries = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            // Each writer fills its entries with 300 copies of its own letter and then a running
            // number. Text from another writer inside an entry, or an entry out of order,
            // therefore shows up in the checks below.
            for (int i = 0; i < kEntries; ++i)
                Message::logMessage("Socket: " + std::string(300, static_cast<char>('a' + t)) + std::to_string(i) + "\n");
        });
    for (auto& writer : writers)
        writer.join();
    // An entry of several lines must also stay in one piece; it is searched for as a whole further
    // down.
    Message::logMessage("Remote: {\n    aps = 1;\n}\n");
    MessageLog::shared().waitUntilWritten();

    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::istringstream lines(text.str());
    std::map<char, int> nextOf;  // each writer's entries arrive whole and in its own order
    std::string line;
    int socketLines = 0;
    while (std::getline(lines, line)) {
        // Passes over the lines of the "Remote" entry and whatever else the log holds.
        if (line.rfind("Socket: ", 0) != 0)
            continue;
        ++socketLines;
        const std::string body = line.substr(8);
        // 300 letters and at least one digit, which the substr calls below rely on.
        ASSERT_GE(body.size(), 301u) << line;
        const char writer = body[0];
        ASSERT_EQ(body.substr(0, 300), std::string(300, writer)) << line;
        // The map starts a new writer at 0, so the first entry expected of each is number 0 and
        // the next number 1.
        EXPECT_EQ(body.substr(300), std::to_string(nextOf[writer]++)) << line;
    }
    EXPECT_EQ(socketLines, kThreads * kEntries);
    EXPECT_NE(text.str().find("Remote: {\n    aps = 1;\n}\n"), std::string::npos);
    const auto size = text.str().size();
    Message::logMessage("Socket: more\n");
    MessageLog::shared().waitUntilWritten();
    std::ifstream again(path, std::ios::binary | std::ios::ate);
    // Opened at its end, the stream gives the file size as its position. "Socket: more" and its
    // line end take 8 + 4 + 1 = 13 bytes.
    EXPECT_EQ(static_cast<std::size_t>(again.tellg()), size + 13);  // only grows
}

// However much is pushed, the log holds at most its bound and one older copy of the same
// bound; the newest entries are always in the log itself, each whole and in order.
TEST_F(MessageTest, TheLogIsMovedAsideAtItsBoundAndKeepsOneOldCopy)
{
    const std::string path = AppPaths::documentPath(MessageLog::kFileName);
    const std::string oldPath = AppPaths::documentPath(MessageLog::kOldFileName);
    constexpr int kEntries = 2000;  // about 2 MB: four times the bound
    for (int i = 0; i < kEntries; ++i) {
        Message::logMessage("Socket: " + std::to_string(i) + " " + std::string(1000, 'x') + "\n");
        if (i % 100 == 99)
            MessageLog::shared().waitUntilWritten();  // the flood is not what this checks
    }
    // An entry longer than any push is cut; it still ends its line.
    Message::logMessage("Remote: " + std::string(3 * MessageLog::kMaxEntryBytes, 'r') + "\n");
    Message::logMessage("Socket: last\n");
    MessageLog::shared().waitUntilWritten();

    const auto read = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string current = read(path);
    const std::string old = read(oldPath);
    EXPECT_LE(current.size(), MessageLog::kMaxFileBytes);
    EXPECT_LE(old.size(), MessageLog::kMaxFileBytes);
    // The old copy is more than half full, so the log is not moved aside long before it reaches
    // its bound.
    EXPECT_GT(old.size(), MessageLog::kMaxFileBytes / 2);
    ASSERT_GE(current.size(), 13u);
    EXPECT_EQ(current.substr(current.size() - 13), "Socket: last\n");
    // The move may fall before or after the long entry, so it is looked for in the old copy and
    // the log joined in the order they were written.
    const std::string both = old + current;
    const auto remote = both.find("Remote: ");
    ASSERT_NE(remote, std::string::npos);
    const auto remoteEnd = both.find('\n', remote);
    // Counted from the prefix up to and including the line end, so the bound on an entry covers
    // both.
    EXPECT_EQ(remoteEnd + 1 - remote, MessageLog::kMaxEntryBytes);

    // Whole lines, numbered on from the old copy into the log.
    int expected = -1;
    for (const std::string* text : {&old, &current}) {
        std::istringstream lines(*text);
        std::string line;
        while (std::getline(lines, line)) {
            // The closing entry has no number, and stoi would throw on it.
            if (line.rfind("Socket: ", 0) != 0 || line == "Socket: last")
                continue;
            const int number = std::stoi(line.substr(8));
            if (expected >= 0) {
                EXPECT_EQ(number, expected) << line.substr(0, 20);
            }
            expected = number + 1;
            // Prefix, number, blank and filling: for entry 1999 that is 8 + 4 + 1 + 1000 = 1013
            // characters, so a cut line is noticed.
            EXPECT_EQ(line.size(), 8 + std::to_string(number).size() + 1 + 1000);
        }
    }
    // The last number read was 1999, so the newest entries were kept. A loop that found no
    // numbered line would leave -1 and fail here.
    EXPECT_EQ(expected, kEntries);
}

}  // namespace
