// The access-point controller against the module stand-in: the network list it takes, the
// type ids it chooses, the configuration bytes the module receives and the unit it records.
#include "SetupModelFixture.h"

#include "protocol/ProtocolTypes.h"
#include "storage/Device.h"
#include "storage/DeviceTable.h"

#include <cstring>

using namespace setuptest;

namespace {

// Reads a text field padded with zero bytes. strnlen stops at the first zero or at size, so a
// field filled to its last byte comes back whole without a terminator. The bounds of body are not
// checked here, so callers first assert the body's length.
std::string textAt(const std::vector<uint8_t>& body, size_t offset, size_t size = 32)
{
    const char* p = reinterpret_cast<const char*>(body.data() + offset);
    return std::string(p, strnlen(p, size));
}

// Reads four bytes, highest first: 00 00 65 93 gives 0x6593, which is 26003. Each byte is widened
// to uint32_t before the shift, because a byte of 0x80 or more promoted to a signed int would not
// fit once moved up 24 bits.
uint32_t be32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 | uint32_t(bytes[offset + 2]) << 8 |
           uint32_t(bytes[offset + 3]);
}

_conf_info_ homeNetwork(const std::string& ssid, const std::string& password)
{
    // The braces zero the whole structure, so a name or password shorter than its field is
    // followed by zeros. One that fills the field has no terminator, and a longer one is cut by
    // the std::min below.
    _conf_info_ conf{};
    std::memcpy(conf.ap_sid, ssid.data(), std::min(ssid.size(), sizeof conf.ap_sid));
    std::memcpy(conf.ap_pass, password.data(), std::min(password.size(), sizeof conf.ap_pass));
    conf.useDHCP = 1;
    return conf;
}

}  // namespace

TEST_F(SetupModelTest, NetworksComeStrongestFirstAndEqualPowersKeepTheModulesOrder)
{
    ModuleStandIn::Config config;
    // The weakest network stands first and the strongest last, so a list passed on unsorted would
    // fail. The two at -60 have names that show their order in the module's list, which the sort
    // has to leave alone.
    config.accessPoints = {{"Weak", -80}, {"HomeNet", -40}, {"First-60", -60}, {"Second-60", -60}, {"Strong", -30}};
    startModule(config);
    auto controller = queried();
    std::vector<std::string> names;
    std::vector<int> powers;
    for (const APInfo& info : controller->aps()) {
        names.push_back(info.sid().value_or("?"));
        powers.push_back(info.power());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Strong", "HomeNet", "First-60", "Second-60", "Weak"}));
    EXPECT_EQ(powers, (std::vector<int>{-30, -40, -60, -60, -80}));
    // One query must get the whole list in a single exchange with the module.
    EXPECT_EQ(module->infoExchanges(), 1);
    EXPECT_EQ(controller->moduleMac(), "c8934612ab01");
    EXPECT_EQ(controller->task(), ADHocCtrler::kIdle);
}

TEST_F(SetupModelTest, OnlyTheFirst300EntriesOfTheModulesListAreTaken)
{
    ModuleStandIn::Config config;
    // Only the entries of the loop may be in the list, or the limit of 300 would not fall exactly
    // at i = 300.
    config.accessPoints.clear();
    for (int i = 0; i < 305; ++i)  // the last five are the strongest, and beyond the limit
        config.accessPoints.push_back({"net" + std::to_string(i), i < 300 ? -90 + i % 50 : -10});
    startModule(config);
    auto controller = queried();
    const auto aps = controller->aps();
    ASSERT_EQ(aps.size(), 300u);
    for (const APInfo& info : aps)
        EXPECT_NE(info.power(), -10);
    // The first 300 powers run from -90 to -90 + 49 = -41. A front of -41 shows that the list is
    // cut before it is sorted; sorted first, the five entries at -10 would have come out on top.
    EXPECT_EQ(aps.front().power(), -41);
}

TEST_F(SetupModelTest, ANameThatIsNotUtf8KeepsItsBytesAndShowsReplacementCharacters)
{
    // E9 opens a three-byte UTF-8 sequence but is followed by a plain hyphen, and FF and FE never
    // occur in UTF-8. That makes three bad bytes, each shown below as one replacement character
    // (EF BF BD), while the hyphen between them survives.
    const std::string raw = std::string("Caf\xE9-") + "\xFF\xFE";
    ModuleStandIn::Config config;
    config.accessPoints = {{raw, -50}};
    startModule(config);
    auto controller = queried();
    const auto aps = controller->aps();
    ASSERT_EQ(aps.size(), 1u);
    EXPECT_FALSE(aps[0].sid().has_value());
    // The string is built with the explicit length, so the comparison covers exactly the bytes
    // received and needs no terminator.
    EXPECT_EQ(std::string(aps[0].rawSsid().data(), aps[0].rawLength()), raw);
    EXPECT_EQ(aps[0].displayName(), "Caf\xEF\xBF\xBD-\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(SetupModelTest, FailedQueriesPostGetAPSNG)
{
    struct Case {
        const char* name;
        bool listening;
        bool withoutMac;
        ModuleStandIn::InfoReply reply;
    };
    // The first case starts no module, so the query finds nobody listening. The last sends a
    // well-formed answer that lacks the MAC, which has to fail just like a broken one.
    for (const Case& c : {Case{"not listening", false, false, ModuleStandIn::InfoReply::Normal},
                          Case{"malformed", true, false, ModuleStandIn::InfoReply::WrongBodyLength},
                          Case{"closed", true, false, ModuleStandIn::InfoReply::Close},
                          Case{"no MAC", true, true, ModuleStandIn::InfoReply::Normal}}) {
        SCOPED_TRACE(c.name);
        if (c.listening) {
            startModule();
            module->setInfoReply(c.reply);
            module->setAnswerWithoutMac(c.withoutMac);
        }
        // A new controller for each case, so that no record or state of the previous query can
        // affect the result.
        ADHocCtrler controller;
        QueryOutcomes outcomes(controller);
        controller.getAPInfo();
        ASSERT_TRUE(outcomes.waitForOne());
        EXPECT_EQ(outcomes.names(), std::vector<std::string>{ADHocCtrler::kGetAPSNG});
        // The controller may still be finishing when the notification arrives, so the return to
        // idle is pumped for instead of being checked at once.
        EXPECT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return controller.task() == ADHocCtrler::kIdle; }, kWait));
        // This tests the malformed and the closed case, which must leave no module record. With a
        // Normal reply the condition is false whatever the controller holds.
        EXPECT_FALSE(controller.hasModuleRecord() && c.reply != ModuleStandIn::InfoReply::Normal);
        if (module)
            module->stop();
        module.reset();
    }
}

TEST_F(SetupModelTest, ASecondQueryWhileOneRunsIsRefusedAtOnceAndACancelledQueryPostsNothing)
{
    ModuleStandIn::Config config;
    startModule(config);
    ADHocCtrler controller;
    QueryOutcomes outcomes(controller);
    controller.getAPInfo();
    controller.getAPInfo();  // the first still runs: refused on the spot
    // Nothing has pumped the main queue since the two calls, so a notification already here was
    // posted from within the second call.
    ASSERT_FALSE(outcomes.names().empty());
    EXPECT_EQ(outcomes.names().front(), ADHocCtrler::kGetAPSNG);
    ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return outcomes.names().size() == 2; }, kWait));
    EXPECT_EQ(outcomes.names().back(), ADHocCtrler::kGetAPSOK);

    // The module holds its answer until the query was cancelled: the answer then comes, and
    // the query takes nothing of it and says nothing.
    const int before = module->infoRequests();
    const int exchangesBefore = module->infoExchanges();
    module->holdInfoAnswers(true);
    ADHocCtrler cancelled;
    QueryOutcomes quiet(cancelled);
    cancelled.getAPInfo();
    // Cancelling only after the module has the request makes sure that a query under way is
    // cancelled, not one that has yet to start.
    ASSERT_TRUE(module->waitForInfoRequests(before + 1, kWait));
    EXPECT_EQ(cancelled.task(), ADHocCtrler::kRunning);
    NotificationCenter::defaultCenter().post(ADHocCtrler::kCancelOperate);
    // The cancel takes effect inside post, but the task stays kCancelled until the held answer has
    // come in; only then does it return to kIdle.
    EXPECT_EQ(cancelled.task(), ADHocCtrler::kCancelled);
    module->holdInfoAnswers(false);
    ASSERT_TRUE(TestEnvironment::mainQueue().pumpUntil([&] { return cancelled.task() == ADHocCtrler::kIdle; }, kWait));
    EXPECT_GT(module->infoExchanges(), exchangesBefore);  // the answer did come
    EXPECT_TRUE(quiet.names().empty());
}

// What the module receives of the account's relay server and of the city at the limits: a port
// below 1024 and a host over 64 characters (or "(null)") are not copied, so the exchange sends
// its defaults (the cloud host, port 56801); a city of "(null)" is recorded as none.
TEST_F(SetupModelTest, TheRelayAndTheCityAtTheirLimits)
{
    startModule();
    struct Case {
        std::string host;
        int port;
        // An empty hostSent or a zero portSent stands for the default, which is looked up in
        // Settings when the body is checked.
        std::string hostSent;
        uint32_t portSent;
    };
    const std::string longest(64, 'h');
    // Host and port are judged separately: port 1023 is dropped while its host is still sent, and
    // a host of 65 characters is dropped while its port 56990 is still sent. 1024 and 64
    // characters are the last values accepted.
    const Case cases[] = {
        {"127.0.0.9", 1023, "127.0.0.9", 0},
        {"127.0.0.9", 1024, "127.0.0.9", 1024},
        {longest, 56990, longest, 56990},
        {std::string(65, 'h'), 56990, "", 56990},
        {"(null)", 56990, "", 56990},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.substr(0, 12) + ":" + std::to_string(c.port));
        cloud.accounts.setRelayServer(c.host, c.port);
        const auto pump = [](const std::function<bool()>& done) { return TestEnvironment::mainQueue().pumpUntil(done, kWait); };
        ASSERT_EQ(CloudLoginFixture::logIn(setuptest::kAccount, setuptest::kPassword, pump), 1);
        // Removes the unit recorded by the previous case, so that the single entry expected below
        // is the one from this case.
        DeviceTable::deleteUnbindDevice(setuptest::kAccount);
        auto controller = queried();
        controller->setNickName("Hall");
        controller->setCityid("(null)");
        const _conf_info_ conf = homeNetwork("HomeNet", "pass1234");
        const int configsBefore = module->configMessages();
        ASSERT_EQ(controller->configAircon(&conf), ADHocCtrler::ConfigResult::Accepted);
        // Waiting for one message more than before keeps lastConfigBody from being read ahead of
        // this case's configuration.
        ASSERT_TRUE(module->waitForConfigMessages(configsBefore + 1, kWait));
        const auto body = module->lastConfigBody();
        // Must be an ASSERT, since the reads below go up to byte 584 without a check of their own.
        // The 64-byte host field at 516 ends right where the port begins, at 580.
        ASSERT_EQ(body.size(), 652u);
        // Not copied, the field is left empty in the record and the exchange sends its defaults.
        EXPECT_EQ(textAt(body, 516, 64), c.hostSent.empty() ? Settings::shared().cloudHost() : c.hostSent);
        EXPECT_EQ(be32At(body, 580), c.portSent == 0 ? uint32_t(Settings::shared().relayDefaultPort()) : c.portSent);
        const auto unbound = DeviceTable::getUnbindDevice();
        ASSERT_TRUE(unbound && unbound->size() == 1u);
        EXPECT_EQ(unbound->front().cityid(), "");
        // The module took the configuration and became a unit: the next case needs a module again.
        module->stop();
        module.reset();
        startModule();
    }
}

TEST_F(SetupModelTest, TypeIdsFollowTheKindAndTheUnitTheUserAdds)
{
    struct Case {
        int devType;
        const char* kind;
        const char* typeId;
    };
    startModule();
    // The device type counts as well as the kind: kind 1 gives one id with type 1 and another with
    // type 0. For type 0, kinds 9 to C differ only in the nineteenth digit, which is the kind
    // itself, while kinds 1 and 2 have ids of their own.
    for (const Case& c : {Case{1, "1", "01c12002400081084040000000000000"}, Case{2, "9", "01c1200240008100c100000000000000"},
                          Case{0, "9", "01c12002400081034090000000100000"}, Case{0, "A", "01c120024000810340A0000000100000"},
                          Case{0, "B", "01c120024000810340B0000000100000"}, Case{0, "C", "01c120024000810340C0000000100000"},
                          Case{0, "1", "00000000000000008080000000041410"}, Case{0, "2", "0000000000000000C040000000041410"}}) {
        SCOPED_TRACE(c.kind);
        auto controller = queried(c.devType);
        controller->setTypeKind(c.kind);
        EXPECT_EQ(controller->moduleTypeId(), c.typeId);
    }
}

TEST_F(SetupModelTest, TheModuleReceivesTheHomeNetworkTheNicknameAndTheAccountsRelayAndTheUnitIsRecorded)
{
    startModule();
    auto controller = queried();
    controller->setTypeKind("1");
    controller->setNickName("Study");
    controller->setGroupName("Upstairs");
    controller->setCityid("101010100");
    const std::string password = "0123456789abcdef0123456789ABCDEF";  // exactly 32 bytes
    const _conf_info_ conf = homeNetwork("HomeNet", password);
    EXPECT_EQ(controller->configAircon(&conf), ADHocCtrler::ConfigResult::Accepted);

    const auto header = module->lastConfigHeader();
    const auto body = module->lastConfigBody();
    ASSERT_EQ(header.size(), 16u);
    ASSERT_EQ(body.size(), 652u);
    EXPECT_EQ(be32At(header, 0), 26003u);
    // The last four of the 16 header bytes carry the length of the body that follows.
    EXPECT_EQ(be32At(header, 12), 652u);
    // The id for device type 0 and kind 1, as in the table of the test above. The unit's record
    // has to hold the same one.
    EXPECT_EQ(textAt(body, 64), "00000000000000008080000000041410");
    EXPECT_EQ(textAt(body, 96), "Study");
    EXPECT_EQ(textAt(body, 288), "HomeNet");
    // All 32 bytes are compared, so a password cut to 31 to make room for a terminator would fail.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data() + 320), 32), password);
    EXPECT_EQ(be32At(body, 384), 1u);
    EXPECT_EQ(textAt(body, 516, 64), kRelayHost);
    EXPECT_EQ(be32At(body, 580), uint32_t(kRelayPort));

    const auto unbound = DeviceTable::getUnbindDevice();
    ASSERT_TRUE(unbound);
    ASSERT_EQ(unbound->size(), 1u);
    EXPECT_EQ(unbound->front().mac(), "c8934612ab01");
    EXPECT_EQ(unbound->front().name(), "Study");
    EXPECT_EQ(unbound->front().type(), "00000000000000008080000000041410");
    EXPECT_EQ(unbound->front().catalog(), "00000002");
    EXPECT_EQ(unbound->front().cityid(), "101010100");
    EXPECT_FALSE(cloud.logged(password));
}

TEST_F(SetupModelTest, ARefusedConfigurationRecordsNothing)
{
    startModule();
    auto controller = queried(ADHocCtrler::kAirPurifier);
    // A nonzero result from the module must come back as Refused, and the unit must then not be
    // stored.
    module->setConfigResult(7);
    const _conf_info_ conf = homeNetwork("HomeNet", "pass1234");
    EXPECT_EQ(controller->configAircon(&conf), ADHocCtrler::ConfigResult::Refused);
    // Either no list at all or an empty one counts as nothing recorded.
    EXPECT_TRUE(!DeviceTable::getUnbindDevice() || DeviceTable::getUnbindDevice()->empty());
}
