// The manager's questions about groups and the focus, the focus kept across a group switch,
// cloud-mode cancellation and the demo user's cloud mode, against the cloud stand-in on
// loopback (run inside a network namespace).
#include "UnitTestSupport.h"

#include "DeviceOperations.h"
#include "WeatherOperation.h"

#include "basic/AirPurifier.h"
#include "network/Weather.h"
#include "storage/CityTable.h"
#include "storage/DeviceTable.h"
#include "util/Base64.h"

#include <functional>

using namespace unittest;
using cloudstandin::DeviceOperations;
using cloudstandin::StandinReply;

namespace {

// Type string that makes a unit count as kind 0, a plain air conditioner. place() falls back to it
// when the kind is neither "purifier" nor "desktop", and the demo unit is stored with it too.
constexpr const char* kAcType = "0000000000000000C040000000041410";
constexpr const char* kDemoUser = "NorvoVirtual";
constexpr const char* kDemoMac = "FFFFFFFFFFFF";

// The index becomes the last byte, as two upper-case hex digits: 1 gives B0B1C2D3E401 and 10 gives
// B0B1C2D3E40A. An index above 255 would make the address longer instead of wrapping round.
std::string macFor(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "B0B1C2D3E4%02X", i);
    return text;
}

std::string lower(std::string text)
{
    // std::tolower is undefined for negative values, which a plain char can hold, hence the way
    // through unsigned char.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Joins the addresses in the order of the array, so a comparison checks the order of the units as
// well as which ones are there. An empty array gives an empty text.
std::string macsOf(const AirconMng::UnitArray& units)
{
    std::string out;
    for (const auto& unit : units)
        out += (out.empty() ? "" : ",") + unit->WiFiMac();
    return out;
}

// A null unit reads as "none", so a question that finds nothing can be compared as text like the
// others.
std::string macOrNone(const std::shared_ptr<Aircon>& unit) { return unit ? unit->WiFiMac() : "none"; }
std::string flag(bool value) { return value ? "yes" : "no"; }

// One question and the answer it must give, both as text.
struct Answer {
    std::string question;
    // Called only when expectAnswers reaches the entry, so it sees the manager as it is then. The
    // expected text next to it is already worked out when the list is built.
    std::function<std::string()> ask;
    std::string expected;
};

// Uses EXPECT, so one wrong answer does not hide the ones after it; the question's text in the
// message tells which entry failed.
void expectAnswers(const std::vector<Answer>& answers)
{
    for (const auto& a : answers)
        EXPECT_EQ(a.ask(), a.expected) << a.question;
}

}  // namespace

class ManagerQueryTest : public UnitFixture {
protected:
    // A unit known from the server, placed into the group of that id (the default group for none).
    std::shared_ptr<Aircon> place(int i, const std::optional<std::string>& groupId, const std::string& groupName,
                                  bool online, const std::string& kind = "ac")
    {
        Device device;
        device.setMac(macFor(i));
        device.setType(kind == "purifier" ? AirPurifier::kTypeId : kind == "desktop" ? Aircon::kDesktopTypeId : kAcType);
        device.setIsOnline(online);
        // A purifier comes from the factory of its own class but is held as an Aircon, since the
        // manager's groups take all kinds of units through that type.
        std::shared_ptr<Aircon> unit =
            kind == "purifier" ? std::shared_ptr<Aircon>(AirPurifier::initWithDeviceInfo(device)) : Aircon::initWithDeviceInfo(device);
        if (kind == "desktop") {
            // The finished unit gets the desktop type again, and the kind "3". That number is not
            // the one the manager is asked with: the desktop unit is expected under
            // devicesWithType(2).
            unit->setType(Aircon::kDesktopTypeId);
            unit->setKind(std::string("3"));
        }
        // The online state goes on the unit as well as on the Device it was made from, so the unit
        // has it whatever the factory takes over.
        unit->setIsOnline(online);
        // The order of the calls matters to the tests: groups come out in the order in which they
        // are first named, and a unit's index in its group follows the order of placing.
        manager->addAircon2GroupArr(unit, groupId, groupName);
        return unit;
    }
};

// Asks in three rounds: with no groups at all, with three groups and a purifier in focus, and
// after a unit has left the focused group. The first round fixes the neutral answers, which are
// "none", 0, -1, "no" and an empty list.
TEST_F(ManagerQueryTest, QuestionsAboutGroupsAndFocusAreAnsweredFromTheGroups)
{
    // Without groups.
    expectAnswers({
        {"current group name", [&] { return manager->getCurrentGroupName().value_or("none"); }, "none"},
        {"all group names", [&] { return std::to_string(manager->getAllGroupNames().size()); }, "0"},
        {"index without a current group", [&] { return std::to_string(manager->getDevIndexInCurrentGroup(macFor(1))); }, "-1"},
        {"purifier focused without a group", [&] { return flag(manager->isSeletedAirPurifier()); }, "no"},
        {"focused unit without a group", [&] { return flag(manager->isSelectedDevice(macFor(1), "G1")); }, "no"},
        {"air conditioners without units", [&] { return macsOf(manager->devicesWithType(0)); }, ""},
    });

    // G1: an online air conditioner, an offline purifier (focused), an online air conditioner;
    // G2: an offline desktop unit and an offline air conditioner; the default group: an online purifier.
    place(1, std::string("G1"), "Room", true);
    // Focused although offline, so the questions about the focused purifier show that being online
    // plays no part in them.
    place(2, std::string("G1"), "Room", false, "purifier");
    // Kept in a variable because the last round moves this very unit to another group.
    const auto third = place(3, std::string("G1"), "Room", true);
    place(4, std::string("G2"), "Hall", false, "desktop");
    place(5, std::string("G2"), "Hall", false);
    place(6, std::nullopt, "My Home", true, "purifier");
    ASSERT_TRUE(manager->SwitchAirconGroupTo(0));
    // The focus call names no group, so the switch to group 0 has to come first. Index 1 of G1 is
    // unit 2, the purifier. G2 never gets a focus of its own here, yet its first unit, number 4,
    // must count as the focused one there.
    manager->setFocusedItemWith(1, false);

    // Addresses are matched without regard to case, but group names are not: "hall" does not find
    // "Hall". An empty, "(null)" or unknown group id must give "no" even for a unit that is
    // focused or first online elsewhere. The groups have the indexes 0 to 2, so 3 and -1 lie just
    // outside on either side and must find no unit.
    expectAnswers({
        {"current group name", [&] { return manager->getCurrentGroupName().value_or("none"); }, "Room"},
        {"all group names",
         [&] {
             std::string names;
             for (const auto& name : manager->getAllGroupNames())
                 names += name + ";";
             return names;
         },
         "Room;Hall;My Home;"},
        {"group named Hall", [&] { return flag(manager->isExistGroupOfNamed("Hall")); }, "yes"},
        {"group named hall", [&] { return flag(manager->isExistGroupOfNamed("hall")); }, "no"},
        {"purifier focused", [&] { return flag(manager->isSeletedAirPurifier()); }, "yes"},
        {"focused purifier", [&] { return macOrNone(manager->seletedAirPurifier()); }, macFor(2)},
        {"lower-case MAC in the current group", [&] { return std::to_string(manager->getDevIndexInCurrentGroup(lower(macFor(3)))); }, "2"},
        {"upper-case MAC in the current group", [&] { return std::to_string(manager->getDevIndexInCurrentGroup(macFor(1))); }, "0"},
        {"MAC of another group", [&] { return std::to_string(manager->getDevIndexInCurrentGroup(macFor(5))); }, "-1"},
        {"empty MAC", [&] { return std::to_string(manager->getDevIndexInCurrentGroup("")); }, "-1"},
        {"focused unit, lower case", [&] { return flag(manager->isSelectedDevice(lower(macFor(2)), "G1")); }, "yes"},
        {"unfocused unit", [&] { return flag(manager->isSelectedDevice(macFor(1), "G1")); }, "no"},
        {"focused unit of another group", [&] { return flag(manager->isSelectedDevice(macFor(4), "G2")); }, "yes"},
        {"empty group id", [&] { return flag(manager->isSelectedDevice(macFor(2), "")); }, "no"},
        {"(null) group id", [&] { return flag(manager->isSelectedDevice(macFor(2), "(null)")); }, "no"},
        {"unknown group id", [&] { return flag(manager->isSelectedDevice(macFor(2), "G9")); }, "no"},
        {"first online unit, lower case", [&] { return flag(manager->isFirstOnlineDevice(lower(macFor(1)), "G1")); }, "yes"},
        {"second online unit", [&] { return flag(manager->isFirstOnlineDevice(macFor(3), "G1")); }, "no"},
        {"group without online unit", [&] { return flag(manager->isFirstOnlineDevice(macFor(4), "G2")); }, "no"},
        {"first online unit, (null) id", [&] { return flag(manager->isFirstOnlineDevice(macFor(1), "(null)")); }, "no"},
        {"first online unit, unknown id", [&] { return flag(manager->isFirstOnlineDevice(macFor(1), "G9")); }, "no"},
        {"first online of group 0", [&] { return macOrNone(manager->getFirstDeviceWhichOnLine(0)); }, macFor(1)},
        {"first online of a group without", [&] { return macOrNone(manager->getFirstDeviceWhichOnLine(1)); }, "none"},
        {"first online of the default group", [&] { return macOrNone(manager->getFirstDeviceWhichOnLine(2)); }, macFor(6)},
        {"first online of group 3", [&] { return macOrNone(manager->getFirstDeviceWhichOnLine(3)); }, "none"},
        {"first online of group -1", [&] { return macOrNone(manager->getFirstDeviceWhichOnLine(-1)); }, "none"},
        {"air conditioners", [&] { return macsOf(manager->devicesWithType(0)); }, macFor(1) + "," + macFor(3) + "," + macFor(5)},
        {"purifiers", [&] { return macsOf(manager->devicesWithType(1)); }, macFor(2) + "," + macFor(6)},
        {"desktop units", [&] { return macsOf(manager->devicesWithType(2)); }, macFor(4)},
        {"kind 5", [&] { return macsOf(manager->devicesWithType(5)); }, ""},
        {"kind -1", [&] { return macsOf(manager->devicesWithType(-1)); }, ""},
    });

    // G1's focus (2) now lies beyond its two units.
    manager->setFocusedItemWith(2, false);
    // Adding a unit that already stands in another group moves it. G1 shrinks from three units to
    // two, with indexes 0 and 1. G2 then holds 4 and 5, both offline, followed by 3, which becomes
    // its first online unit.
    manager->addAircon2GroupArr(third, std::string("G2"), "Hall");
    // A focus that points past the end must read as no unit at all, without falling back to a
    // neighbour.
    expectAnswers({
        {"focus beyond the units", [&] { return flag(manager->isSelectedDevice(macFor(2), "G1")); }, "no"},
        {"purifier focused beyond the units", [&] { return flag(manager->isSeletedAirPurifier()); }, "no"},
        {"no focused unit", [&] { return macOrNone(manager->getSelectedDevice()); }, "none"},
        {"moved unit's index", [&] { return std::to_string(manager->getDevIndexInCurrentGroup(macFor(3))); }, "-1"},
        {"first online of G2 after the move", [&] { return flag(manager->isFirstOnlineDevice(macFor(3), "G2")); }, "yes"},
    });
}

// Switching groups keeps the kind of the focused unit where an earlier unit of that kind
// exists; units behind the focus are not looked at.
TEST_F(ManagerQueryTest, ASwitchKeepsTheFocusedKindWhenAnEarlierUnitHasIt)
{
    struct Case {
        const char* name;
        std::vector<std::string> kinds;  // of the second group; the focus is put on unit 2
        // Index of the focus in the second group after leaving it and coming back.
        int focusAfter;
    };
    // In each case the unit focused before the final switch is an air conditioner. In the first,
    // the purifier at 2 gives way to the air conditioner at 0. In the second, the only one stands
    // at 3, behind the focus, so 2 stays. In the third, unit 2 is itself an air conditioner and
    // keeps the focus, although unit 1 is one as well.
    const std::vector<Case> cases = {
        {"an air conditioner at 0", {"ac", "purifier", "purifier", "ac"}, 0},
        {"the only air conditioner behind the focus", {"purifier", "purifier", "purifier", "ac"}, 2},
        {"the focused unit of the same kind", {"purifier", "ac", "ac"}, 2},
    };
    // Runs on through the cases, so no address comes twice: they use 10 to 14, 15 to 19 and 20 to
    // 23.
    int next = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the manager, so that GA is group 0 and GB group 1 again in each case.
        manager->clearData();
        place(next++, std::string("GA"), "First", true);
        for (const auto& kind : c.kinds)
            place(next++, std::string("GB"), "Second", true, kind);
        // GB has to be current while its focus is set. The way back to GA then puts an air
        // conditioner in focus, GA's only unit, and that is the kind the next switch has to look
        // for.
        ASSERT_TRUE(manager->SwitchAirconGroupTo(1));
        manager->setFocusedItemWith(2, false);
        ASSERT_TRUE(manager->SwitchAirconGroupTo(0));
        ASSERT_EQ(manager->getSelectedDevice()->getDeviceType(), 0);

        ASSERT_TRUE(manager->SwitchAirconGroupTo(1));
        EXPECT_EQ(manager->getIndexOfFocusedItem(), c.focusAfter);
        EXPECT_EQ(manager->getCurrentGroupID(), std::optional<std::string>("GB"));
    }
    // Two groups are left from the last case, so 2 is one past the end. A refused switch must
    // leave the current group as it was, at index 1.
    EXPECT_FALSE(manager->SwitchAirconGroupTo(2));
    EXPECT_FALSE(manager->SwitchAirconGroupTo(-1));
    EXPECT_EQ(manager->currentGroupIndex(), 1);
}

TEST_F(ManagerQueryTest, CancellingCloudModeSendsTheCurrentGroupAndNothingWithoutOne)
{
    DeviceOperations devices{standin, accounts};
    // Units 1 and 2 belong to G1 and unit 3 to G2. The third is the check that cancelling for one
    // group leaves the others in cloud mode.
    for (int i : {1, 2, 3}) {
        DeviceOperations::Unit unit;
        unit.mac = macFor(i);
        unit.groupId = i < 3 ? "G1" : "G2";
        unit.groupName = i < 3 ? "Room" : "Hall";
        devices.addUnit("unituser", unit);
    }
    // In this list a comma follows each address, the last one too. Taking out 1 and 2 therefore
    // leaves macFor(3) with its comma, the text expected further down.
    devices.setExtra("unituser", macFor(1) + "," + macFor(2) + "," + macFor(3) + ",", std::nullopt);

    // The account has cloud units, but no group has been placed in the manager yet, so there is no
    // group to cancel for and no request may go out.
    EXPECT_FALSE(manager->cancelCloudMode());
    EXPECT_EQ(requestsTo(DeviceOperations::kCancelCloudModePath).size(), 0u);

    place(1, std::string("G1"), "Room", true);
    place(2, std::string("G1"), "Room", true);
    ASSERT_TRUE(manager->SwitchAirconGroupTo(0));
    ASSERT_TRUE(manager->cancelCloudMode());
    ASSERT_EQ(requestsTo(DeviceOperations::kCancelCloudModePath).size(), 1u);
    for (const auto& r : standin.requests())
        if (r.operation == DeviceOperations::kCancelCloudModePath) {
            EXPECT_EQ(r.element, "air_auto_cancel");
            EXPECT_EQ(r.field("classid"), "G1");
            EXPECT_EQ(r.field("session"), session());
            // Pins the request to exactly these two fields, so any field added to it has to be
            // added here.
            EXPECT_EQ(r.fields.size(), 2u);
        }
    EXPECT_EQ(devices.cloudMacsOf("unituser"), std::optional<std::string>(macFor(3) + ","));

    // Dropped every time: a request lost on a reused connection is sent once more.
    standin.script(DeviceOperations::kCancelCloudModePath, StandinReply::drop());
    EXPECT_FALSE(manager->cancelCloudMode());
    standin.clearScripts();

    // The background variant sends the same request from the global queue.
    devices.setExtra("unituser", macFor(1) + ",", std::nullopt);
    // Without this the request count at the end would include the earlier cancellations.
    standin.clearRequests();
    manager->cancelCloudOnBackground();
    ASSERT_TRUE(pump([&] { return devices.cloudMacsOf("unituser") == std::optional<std::string>(""); }));
    EXPECT_EQ(requestsTo(DeviceOperations::kCancelCloudModePath).size(), 1u);
}

// The demo user's cloud mode is local: smart mode on the demo unit and the weather of its
// city, from the weather service when there is a session, from the city table when not.
TEST_F(ManagerQueryTest, TheDemoUsersCloudModeSetsSmartModeLocallyAndGivesItsCitysWeather)
{
    cloudstandin::WeatherOperation weather{standin, accounts};
    const std::string city = Device::kDefaultCityId;
    // The temperature, "26", comes back as the number 26 from temp() in the case with a session.
    weather.setWeather(city, {"Demo City", city, "26", "3", "Sunny", "N", "40"});
    // The account holds the Base64 form of the password that UsrLogin gets as plain text, so the
    // two must be changed together.
    accounts.addAccount(kDemoUser, {Base64::base64Encode("secret-demo"), "1", "", ""});
    auto waiter = std::make_shared<LoginWaiter>();
    User::UsrLogin(kDemoUser, "secret-demo", true, false, false, waiter);
    ASSERT_TRUE(pump([&] { return !waiter->results.empty(); }));
    ASSERT_EQ(waiter->results.front(), 1);
    // The unit is stored with the same city the weather was set for, which lets the city of the
    // answer be checked.
    ASSERT_TRUE(DeviceTable::addNewDevice(kDemoMac, "Demo AC", kAcType, "00000002", std::string("VG"), kDemoUser,
                                          std::string(""), city));
    ASSERT_TRUE(DeviceTable::setDevBind(kDemoUser, kDemoMac));

    struct Case {
        const char* name;
        bool withSession;
    };
    // The case with a session must come first: the other one empties the session of the same
    // login, and nothing restores it.
    for (const auto& c : {Case{"with a session", true}, Case{"without a session", false}}) {
        SCOPED_TRACE(c.name);
        if (!c.withSession)
            User::getLoginUser()->setSession("");
        manager->clearData();
        // Set up before the start, so the notification that ends it cannot be missed.
        Recorder recorder({AirconMng::kInitFinished, Aircon::kStatusChanged});
        manager->initForVirtualAircon();
        ASSERT_TRUE(pump([&] { return !recorder.named(AirconMng::kInitFinished).empty(); }));
        ASSERT_TRUE(manager->SwitchAirconGroupTo(0));
        const auto demo = manager->getSelectedDevice();
        ASSERT_TRUE(demo && demo->isVirtualDevice());
        // Makes sure the 254 found later is the work of setCloudMode and was not there from the
        // beginning.
        ASSERT_NE(demo->getRunMode(), 254);
        standin.clearRequests();

        const auto result = manager->setCloudMode();
        ASSERT_TRUE(result);
        EXPECT_EQ(demo->getRunMode(), 254);  // smart mode run by the cloud
        EXPECT_TRUE(recorder.find(Aircon::kStatusChanged, Aircon::kDevMacKey, demo->WiFiMac()));
        EXPECT_EQ(result->citycode(), city);
        EXPECT_EQ(requestsTo(DeviceOperations::kCloudModePath).size(), 0u);
        if (c.withSession) {
            EXPECT_EQ(result->temp(), 26);
            ASSERT_EQ(requestsTo(cloudstandin::WeatherOperation::kPath).size(), 1u);
            for (const auto& r : standin.requests())
                if (r.operation == cloudstandin::WeatherOperation::kPath) {
                    EXPECT_EQ(r.field("citycode"), city);
                }
        } else {
            EXPECT_EQ(result->temp(), Weather::kNoValue);
            // Two empty names would also be equal, so the comparison with the city table means
            // something only after this check.
            EXPECT_FALSE(result->CityName().empty());
            EXPECT_EQ(result->CityName(), CityTable::locationNameByCode(city));
            EXPECT_EQ(standin.requestCount(), 0u);
        }
    }
}

TEST_F(ManagerQueryTest, FetchedUnreadMessagesAreRememberedUntilTheManagerIsEmptied)
{
    DeviceOperations devices{standin, accounts};
    EXPECT_FALSE(manager->isNeedGetPushMessage());
    // Dropped every time: a request lost on a reused connection is sent once more.
    standin.script(DeviceOperations::kMessagePath, StandinReply::drop());
    // A failed fetch must leave the flag off; it goes on with the fetch that succeeds.
    EXPECT_FALSE(manager->getPushMsgFromServer());
    standin.clearScripts();
    EXPECT_FALSE(manager->isNeedGetPushMessage());
    ASSERT_TRUE(manager->getPushMsgFromServer());
    EXPECT_TRUE(manager->isNeedGetPushMessage());
    manager->clearData();
    EXPECT_FALSE(manager->isNeedGetPushMessage());
}
