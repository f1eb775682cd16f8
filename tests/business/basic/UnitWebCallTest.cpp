// A unit's own web calls (group, city, name) against the cloud stand-in.
#include "UnitTestSupport.h"

#include "StandinReply.h"
#include "storage/DeviceTable.h"
#include "util/LocalizedStrings.h"
#include "network/WebServiceReply.h"

using namespace unittest;
using cloudstandin::StandinReply;

namespace {

// Address given to the unit under test; the calls identify the unit to the cloud by it, so it
// comes back as the "mac" field.
constexpr const char* kMac = "c0b1c2d3e4f7";

// Collects the payload of each web error notification posted while it lives. Payloads stay in
// arrival order and are not cleared, so a test with several failures waits for the count to grow
// and reads the newest index.
class NetworkErrors {
public:
    NetworkErrors()
    {
        // The observer is registered under this object's address, which is the key the destructor
        // uses to remove it; the callback would otherwise write to a destroyed vector.
        NotificationCenter::defaultCenter().addObserver(WebServiceReply::kNotificationName, this, [this](const Notification& n) {
            std::lock_guard lock(m_mutex);
            m_payloads.push_back(n.userInfo);
        });
    }
    ~NetworkErrors() { NotificationCenter::defaultCenter().removeObserversOf(this); }
    std::vector<UserInfo> payloads() const
    {
        // Returns a copy made under the lock, so a test can index it while another notification is
        // being appended.
        std::lock_guard lock(m_mutex);
        return m_payloads;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<UserInfo> m_payloads;
};

}  // namespace

class UnitWebCallTest : public UnitFixture {
protected:
    cloudstandin::RecordedRequest onlyRequest(const std::string& operation) const
    {
        const auto requests = standin.requests();
        EXPECT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.back().operation, operation);
        return requests.back();
    }
};

TEST_F(UnitWebCallTest, JoiningAnExistingGroupSendsItsIdAndKeepsIt)
{
    auto unit = serverUnit(kMac);
    // This second unit is here only so that the manager has a group "Kitchen" with id "G7" for
    // addToGroup to find by name.
    manager->addAircon2GroupArr(serverUnit("d0b1c2d3e4f8"), std::string("G7"), "Kitchen");
    // The reply's id differs from "G7" on purpose: the result shows that the id of a group already
    // known wins over the one in the reply.
    standin.script("device/change_class", StandinReply::ok({{"classid", "FROMREPLY"}}));
    const auto id = unit->addToGroup("Kitchen");
    ASSERT_EQ(id, std::optional<std::string>("G7"));
    const auto request = onlyRequest("device/change_class");
    EXPECT_EQ(request.element, "change_class");
    EXPECT_EQ(request.field("session"), session());
    EXPECT_EQ(request.field("mac"), kMac);
    EXPECT_EQ(request.field("before_id"), kGroupId);
    EXPECT_EQ(request.field("after_id"), "G7");
    EXPECT_EQ(request.field("after_name"), "Kitchen");
    EXPECT_EQ(unit->GroupID(), std::optional<std::string>("G7"));
    EXPECT_EQ(unit->GroupName(), std::optional<std::string>("Kitchen"));
}

TEST_F(UnitWebCallTest, JoiningTheDefaultGroupByNameSendsEmptyTargets)
{
    struct Case {
        const char* name;
        const char* afterName;
    };
    // Either default name goes out as an empty after_name, while "Study", a group the manager does
    // not hold, goes out by name. In all three cases after_id is empty and the id comes from the
    // reply, "NEW1".
    const Case cases[] = {{"我的家", ""}, {"My Home", ""}, {"Study", "Study"}};
    for (const auto& c : cases) {
        auto unit = serverUnit(kMac);
        // A unit in the default group reports an empty before_id, not the default id itself.
        unit->setGroupID(std::string(Aircon::kDefaultGroupId));
        standin.clearRequests();
        standin.script("device/change_class", StandinReply::ok({{"classid", "NEW1"}}));
        EXPECT_EQ(unit->addToGroup(c.name), std::optional<std::string>("NEW1"));
        const auto request = onlyRequest("device/change_class");
        EXPECT_EQ(request.field("before_id"), "") << c.name;
        EXPECT_EQ(request.field("after_id"), "") << c.name;
        EXPECT_EQ(request.field("after_name"), c.afterName) << c.name;
        EXPECT_EQ(unit->GroupName(), std::optional<std::string>(c.name));
    }
}

TEST_F(UnitWebCallTest, LeavingAGroup)
{
    auto unit = serverUnit(kMac);
    // Without a group id there is nothing to leave: the call succeeds and sends no request.
    unit->setGroupID(std::nullopt);
    EXPECT_TRUE(unit->removeFromGroup());
    EXPECT_EQ(standin.requestCount(), 0u);

    unit->setGroupID(std::string("G9"));
    // This reply carries no classid; the unit takes the default group's id and name locally.
    standin.script("device/change_class", StandinReply::ok());
    EXPECT_TRUE(unit->removeFromGroup());
    const auto request = onlyRequest("device/change_class");
    EXPECT_EQ(request.field("before_id"), "G9");
    EXPECT_EQ(request.field("after_id"), "");
    EXPECT_EQ(unit->GroupID(), std::optional<std::string>(Aircon::kDefaultGroupId));
    EXPECT_EQ(unit->GroupName(), std::optional<std::string>(Aircon::kDefaultGroupName));
}

TEST_F(UnitWebCallTest, RenamingAndMovingCity)
{
    auto unit = serverUnit(kMac);
    standin.script("airconditioner/update_macname", StandinReply::ok().inElement("update_macname_result"));
    EXPECT_TRUE(unit->rename("Bedroom"));
    auto request = onlyRequest("airconditioner/update_macname");
    EXPECT_EQ(request.element, "update_macname_info");
    EXPECT_EQ(request.field("upname"), "Bedroom");
    EXPECT_EQ(unit->nickname(), "Bedroom");
    EXPECT_FALSE(unit->rename(""));

    standin.clearRequests();
    standin.script("device/change_city", StandinReply::ok());
    // The province must be present, as the nullopt call below fails, yet its value is not sent:
    // "P1" goes out as an empty field.
    EXPECT_TRUE(unit->changeLocationOfAircon(std::string("P1"), std::string("101010100")));
    request = onlyRequest("device/change_city");
    EXPECT_EQ(request.field("province"), "");
    EXPECT_EQ(request.field("city"), "101010100");
    EXPECT_EQ(unit->cityID(), "101010100");
    EXPECT_FALSE(unit->changeLocationOfAircon(std::nullopt, std::string("1")));
}

TEST_F(UnitWebCallTest, FailuresPostTheErrorAndChangeNothing)
{
    auto unit = serverUnit(kMac);
    NetworkErrors errors;
    // A void session is reported by its code under the error type key, unlike the two failures
    // below, which pair a localized title with a message.
    standin.script("airconditioner/update_macname", StandinReply::sessionVoid().inElement("update_macname_result"));
    EXPECT_FALSE(unit->rename("Bedroom"));
    EXPECT_EQ(unit->nickname(), "Server unit");
    ASSERT_TRUE(pump([&] { return errors.payloads().size() == 1; }));
    EXPECT_EQ(errors.payloads()[0], (UserInfo{{WebServiceReply::kErrorTypeKey, std::string(WebServiceReply::kCodeSessionVoid)}}));

    // An unreadable reply has no server text to show, so the message is the localized "workBad".
    // The empty province still counts as present, so the call gets as far as the reply.
    standin.script("device/change_city", StandinReply::notXml());
    EXPECT_FALSE(unit->changeLocationOfAircon(std::string(""), std::string("1")));
    ASSERT_TRUE(pump([&] { return errors.payloads().size() == 2; }));
    EXPECT_EQ(errors.payloads()[1], (UserInfo{{LocalizedStrings::text("makeFailed"), LocalizedStrings::text("workBad")}}));

    // Here the server's own description, "busy", becomes the message, and the unit stays in "G1",
    // where serverUnit put it.
    standin.script("device/change_class", StandinReply::code("ERROR_SERVER", std::string("busy")));
    EXPECT_FALSE(unit->addToGroup("Study"));
    ASSERT_TRUE(pump([&] { return errors.payloads().size() == 3; }));
    EXPECT_EQ(errors.payloads()[2], (UserInfo{{LocalizedStrings::text("groupControlFailed"), std::string("busy")}}));
    EXPECT_EQ(unit->GroupID(), std::optional<std::string>(kGroupId));
}
