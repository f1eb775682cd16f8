#include "StorageTest.h"

#include "network/AlarmHistory.h"

#include "util/NotificationCenter.h"
#include "util/Settings.h"

#include "CloudStandin.h"
#include "StandinReply.h"
#include "network/WebServiceReply.h"

#include <mutex>

using cloudstandin::CloudStandin;
using cloudstandin::StandinField;
using cloudstandin::StandinReply;

namespace {

// Serves both as the key under which replies are scripted and as the operation name expected in
// the recorded request.
constexpr const char* kPath = "alarm/get_alarm/";

StandinField alarmField(std::vector<StandinField> children) { return StandinField("alarm", std::move(children)); }

}  // namespace

class AlarmHistoryTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        // The port is known only after a successful start, so this comes before the settings. If
        // it fails, SetUp ends here and GoogleTest skips the test body but still runs TearDown,
        // with m_observer at 0.
        ASSERT_TRUE(m_cloud.start());
        Settings::shared().set("cloud", "host", "127.0.0.1");
        Settings::shared().set("cloud", "port", std::to_string(m_cloud.port()));
        // The callback captures this, so the observer must be removed before the fixture is
        // destroyed. It takes the lock because a notification need not arrive on the thread that
        // runs the test.
        m_observer = NotificationCenter::defaultCenter().addObserver(WebServiceReply::kNotificationName, this, [this](const Notification& n) {
            std::lock_guard lock(m_mutex);
            m_posts.push_back(n.userInfo);
        });
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(m_observer);
        m_cloud.stop();
        StorageTest::TearDown();
    }
    // Returns a copy made under the lock, so a test can walk the result while further
    // notifications are being added.
    std::vector<UserInfo> posts()
    {
        std::lock_guard lock(m_mutex);
        return m_posts;
    }

    CloudStandin m_cloud;

private:
    NotificationCenter::Token m_observer = 0;
    std::mutex m_mutex;
    std::vector<UserInfo> m_posts;
};

TEST_F(AlarmHistoryTest, RequestCarriesTheFieldsAndTheReplyBecomesAlarms)
{
    loginAs("alice", "sess-42");
    // The first alarm carries three fields and the second only its code, which shows how absent
    // fields come back. The two codes differ only in the case of the last letter and must both
    // survive unchanged.
    m_cloud.script(kPath, StandinReply::ok({StandinField(
                                               "alarm_list",
                                               {alarmField({{"alarm_bin", "50e00a"}, {"alarm_level", "2"},
                                                            {"time", "2024-05-01 10:00"}}),
                                                alarmField({{"alarm_bin", "50e00A"}})})})
                              .inElement("get_zcell_alarm_info_result"));
    const auto history = AlarmHistory::getAlarmsOfDevice("AABBCCDDEEFF", "2024-05-01", "2024-05-02");
    ASSERT_TRUE(history);
    EXPECT_EQ(history->pDevMac(), "AABBCCDDEEFF");
    EXPECT_EQ(history->from(), "2024-05-01");
    EXPECT_EQ(history->to(), "2024-05-02");
    ASSERT_TRUE(history->alarms());
    // Fatal on a mismatch, because the lines below index elements 0 and 1.
    ASSERT_EQ(history->alarms()->size(), 2u);
    const Alarm& first = (*history->alarms())[0];
    EXPECT_EQ(first.Code(), "50e00a");
    EXPECT_EQ(first.Level(), "2");
    EXPECT_EQ(first.time(), "2024-05-01 10:00");
    // The reply has no status element, so the optional stays empty instead of holding an empty
    // string.
    EXPECT_FALSE(first.status());
    const Alarm& second = (*history->alarms())[1];
    EXPECT_EQ(second.Code(), "50e00A");
    EXPECT_FALSE(second.Level());
    EXPECT_FALSE(second.time());

    const auto requests = m_cloud.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].operation, kPath);
    EXPECT_EQ(requests[0].element, "get_zcell_alarm_info");
    // Flattened into name and text pairs in a vector, so the comparison also fixes the order of
    // the fields. The alarm_bin field is expected even though its text is empty.
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& field : requests[0].fields)
        fields.emplace_back(field.name, field.text);
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{{"session", "sess-42"},
                                                                          {"cell_mac", "AABBCCDDEEFF"},
                                                                          {"begin_time", "2024-05-01"},
                                                                          {"end_time", "2024-05-02"},
                                                                          {"alarm_bin", ""}}));
    EXPECT_TRUE(posts().empty());
}

// Covers two ways of having no session: no login yet, and a login whose session is an empty
// string.
TEST_F(AlarmHistoryTest, WithoutASessionNothingIsSent)
{
    EXPECT_FALSE(AlarmHistory::getAlarmsOfDevice("AABBCCDDEEFF", "a", "b"));
    loginAs("local", "");
    EXPECT_FALSE(AlarmHistory::getAlarmsOfDevice("AABBCCDDEEFF", "a", "b"));
    EXPECT_EQ(m_cloud.requestCount(), 0u);
    EXPECT_TRUE(posts().empty());  // refused quietly: no network error for the screens to show
    // The same call with a session reaches the stand-in, so the silence above was the refusal.
    loginAs("local", "sess-7");
    // A successful reply without any fields still yields a history, so an empty answer differs
    // from a refused call.
    m_cloud.script(kPath, StandinReply::ok({}).inElement("get_zcell_alarm_info_result"));
    EXPECT_TRUE(AlarmHistory::getAlarmsOfDevice("AABBCCDDEEFF", "a", "b"));
    EXPECT_EQ(m_cloud.requestCount(), 1u);
}

TEST_F(AlarmHistoryTest, FailingRepliesAndWhatTheyPost)
{
    loginAs("alice", "sess-42");
    // One row per kind of failure. The posts field is the number of notifications this case adds,
    // and an empty errorType together with one post means that the post must carry no error type.
    struct Case {
        const char* name;
        StandinReply reply;
        bool history;        // an AlarmInfo comes back (with no alarms)
        size_t posts;
        std::string errorType;
    };
    std::vector<Case> cases;
    cases.push_back({"session void", StandinReply::sessionVoid().inElement("get_zcell_alarm_info_result"), true, 1,
                     "ERROR_SESSION_VOID"});
    cases.push_back({"other code", StandinReply::code("ERROR_SERVER", "busy").inElement("get_zcell_alarm_info_result"),
                     true, 0, ""});
    cases.push_back({"not xml", StandinReply::notXml(), true, 1, ""});
    cases.push_back({"empty", StandinReply::emptyBody(), false, 0, ""});
    cases.push_back({"dropped", StandinReply::drop(), false, 0, ""});
    for (auto& c : cases) {
        // Posts pile up over the whole loop, so each case counts only its own. The void session
        // leaves 1; "other code" then goes from 1 to 1, which is 0 new, and "not xml" from 1 to 2,
        // which is 1 new.
        const size_t before = posts().size();
        // For every request of the case: a request lost on a reused connection is sent once more.
        m_cloud.script(kPath, c.reply);
        const auto history = AlarmHistory::getAlarmsOfDevice("AABBCCDDEEFF", "a", "b");
        EXPECT_EQ(history.has_value(), c.history) << c.name;
        if (history) {
            EXPECT_FALSE(history->alarms()) << c.name;
        }
        const auto all = posts();
        // Must be fatal: the checks below call back(), which needs at least one collected post.
        ASSERT_EQ(all.size() - before, c.posts) << c.name;
        if (c.posts == 1 && !c.errorType.empty()) {
            ASSERT_EQ(all.back().size(), 1u);
            EXPECT_EQ(std::get<std::string>(all.back().at(WebServiceReply::kErrorTypeKey)), c.errorType) << c.name;
        } else if (c.posts == 1) {
            EXPECT_EQ(all.back().count(WebServiceReply::kErrorTypeKey), 0u) << c.name;
        }
    }
}
