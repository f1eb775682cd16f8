// The provisioning exchange against a module stand-in in access-point mode.
#include "ModuleStandIn.h"
#include "ProtocolTestSupport.h"
#include "ProtocolTypes.h"
#include "Provisioning.h"
#include "WireBytes.h"
#include "util/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using protocoltest::be32;
using protocoltest::Bytes;
using namespace unitproto;
using namespace std::chrono_literals;

namespace {

struct InfoDeleter {
    void operator()(_setting_r_st* info) const { free_devInfo(info); }
};
using Info = std::unique_ptr<_setting_r_st, InfoDeleter>;

// strnlen keeps the read inside a field that is filled to its last byte; offset + size must lie
// within body.
std::string textAt(const Bytes& body, size_t offset, size_t size)
{
    const char* p = reinterpret_cast<const char*>(body.data() + offset);
    return std::string(p, strnlen(p, size));
}

bool zeroes(const Bytes& body, size_t offset, size_t size)
{
    for (size_t i = offset; i < offset + size; ++i)
        if (body[i] != 0)
            return false;
    return true;
}

}  // namespace

// The module is not started in SetUp(), so a test can first look at the case where nothing listens
// on the port.
class Provisioning : public testing::Test {
protected:
    void SetUp() override
    {
        port = protocoltest::freePort();
        ASSERT_GT(port, 0);
        endpoint = ModuleEndpoint{"127.0.0.5", port, "cloud.norvo-air.test", 56801};
    }

    ModuleStandIn& startModule(ModuleStandIn::Config config = {})
    {
        config.address = "127.0.0.5";
        config.port = port;
        module = std::make_unique<ModuleStandIn>(config);
        EXPECT_TRUE(module->start());
        return *module;
    }

    // dev_pass is filled in so that the body test has a value to search for. dhcp stays 0 from the
    // value initialisation, which goes with the fixed addresses.
    _setting_w_st homeSettings() const
    {
        _setting_w_st s{};
        setTextField(s.type_id, "0000000000000000C040000000041410");
        setTextField(s.nickname, "Bedroom AC");
        setTextField(s.ssid, "HomeNet");
        setTextField(s.wifi_pass, "very-secret-wifi");
        setTextField(s.dev_pass, "780915");
        setTextField(s.ip, "10.1.2.3");
        setTextField(s.mask, "255.255.255.0");
        setTextField(s.gw, "10.1.2.1");
        setTextField(s.dns, "10.1.2.1");
        setTextField(s.server_host, "relay.norvo-air.test");
        s.server_port = 40000;
        return s;
    }

    int port = 0;
    ModuleEndpoint endpoint;
    std::unique_ptr<ModuleStandIn> module;
};

TEST_F(Provisioning, ModuleInformationAndAccessPoints)
{
    ModuleStandIn& m = startModule();
    _setting_r_st* raw = nullptr;
    ASSERT_EQ(get_devInfo(&raw, endpoint), 0);
    Info info(raw);
    EXPECT_EQ(fieldText(info->type_id), "0000000000000000C040000000041410");
    EXPECT_EQ(fieldText(info->mac), "c8934612ab01");
    EXPECT_EQ(fieldText(info->ip), "192.168.0.1");
    EXPECT_EQ(fieldText(info->name), "Norvo-zAC");
    EXPECT_EQ(fieldText(info->room), "Living");
    EXPECT_EQ(fieldText(info->password), "780915");
    EXPECT_EQ(info->dhcp, 0);
    EXPECT_EQ(fieldText(info->mask), "");
    ASSERT_EQ(info->ap_count, 2);
    ASSERT_EQ(info->ap_list.size(), 2u);
    EXPECT_EQ(fieldText(info->ap_list[0].ssid), "HomeNet");
    EXPECT_EQ(info->ap_list[0].signal, -40);
    EXPECT_EQ(fieldText(info->ap_list[1].ssid), "Neighbour");
    // The wait comes first so that the exact count below is not read before the second request has
    // been counted; the count then shows that there was no third.
    EXPECT_TRUE(m.waitForInfoRequests(2, 5s));  // asked twice
    EXPECT_EQ(m.infoRequests(), 2);
}

TEST_F(Provisioning, DefaultsForUnsetTypeIdAndName)
{
    ModuleStandIn::Config config;
    config.typeIdStartsWithZero = true;
    config.nameIsFF = true;
    // A module that sees no access points is still a success, with a count of 0.
    config.accessPoints.clear();
    startModule(config);
    _setting_r_st* raw = nullptr;
    ASSERT_EQ(get_devInfo(&raw, endpoint), 0);
    Info info(raw);
    EXPECT_EQ(fieldText(info->type_id), "0000000000000000C040000000041410");
    EXPECT_EQ(fieldText(info->name), "Norvo-zAC");
    EXPECT_EQ(info->ap_count, 0);
}

TEST_F(Provisioning, InformationFailures)
{
    // The pointer starts non-null and invalid, to show that a failed call sets it to null. The
    // codes differ by stage: no listener gives noModule, a broken or cut reply gives
    // moduleExchange, and too many access points gives failed.
    _setting_r_st* raw = reinterpret_cast<_setting_r_st*>(0x1);
    EXPECT_EQ(get_devInfo(&raw, endpoint), result::noModule);  // nothing listens yet
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(get_devInfo(nullptr, endpoint), result::failed);

    ModuleStandIn& m = startModule();
    const std::pair<ModuleStandIn::InfoReply, int> cases[] = {
        {ModuleStandIn::InfoReply::WrongBodyLength, result::moduleExchange},
        {ModuleStandIn::InfoReply::Close, result::moduleExchange},
        {ModuleStandIn::InfoReply::TruncatedList, result::moduleExchange},
        {ModuleStandIn::InfoReply::TooManyAccessPoints, result::failed}};
    for (const auto& [reply, expected] : cases) {
        m.setInfoReply(reply);
        raw = nullptr;
        EXPECT_EQ(get_devInfo(&raw, endpoint), expected) << int(reply);
        EXPECT_EQ(raw, nullptr);
    }
}

TEST_F(Provisioning, ConfigurationBodyAndAcceptance)
{
    ModuleStandIn& m = startModule();
    std::vector<std::string> lines;
    std::mutex linesMutex;
    // The lock lets log lines arrive from more than one thread while the exchange runs.
    Log::setCapture([&](Log::Level, const std::string& line) {
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
    });
    _setting_w_st settings = homeSettings();
    // EXPECT and not ASSERT: an early return would skip setCapture(nullptr) and leave the log
    // writing into locals that no longer exist.
    EXPECT_EQ(config_dev(&settings, endpoint), 0);
    Log::setCapture(nullptr);

    const Bytes header = m.lastConfigHeader();
    const Bytes body = m.lastConfigBody();
    ASSERT_EQ(header.size(), 16u);
    // The 16-byte header has the message number at 0 and the body length at 12, both big-endian.
    // The body ends with the server host at 516 (64 bytes), the port at 580 and 68 zero bytes from
    // 584, which adds up to 652.
    EXPECT_EQ(be32(header.data()), 26003u);
    EXPECT_EQ(be32(header.data() + 12), 652u);
    ASSERT_EQ(body.size(), 652u);
    EXPECT_TRUE(zeroes(body, 0, 64));
    EXPECT_EQ(textAt(body, 64, 32), "0000000000000000C040000000041410");
    EXPECT_EQ(textAt(body, 96, 32), "Bedroom AC");
    EXPECT_TRUE(zeroes(body, 128, 160));
    EXPECT_EQ(textAt(body, 288, 32), "HomeNet");
    EXPECT_EQ(textAt(body, 320, 32), "very-secret-wifi");
    EXPECT_TRUE(zeroes(body, 352, 32));
    EXPECT_EQ(be32(body.data() + 384), 0u);
    EXPECT_EQ(textAt(body, 388, 16), "10.1.2.3");
    EXPECT_EQ(textAt(body, 420, 16), "10.1.2.1");
    EXPECT_EQ(textAt(body, 452, 16), "255.255.255.0");
    EXPECT_EQ(textAt(body, 484, 16), "10.1.2.1");
    EXPECT_EQ(textAt(body, 516, 64), "relay.norvo-air.test");
    EXPECT_EQ(be32(body.data() + 580), 40000u);
    EXPECT_TRUE(zeroes(body, 584, 68));
    // The body begins with zero bytes, so the string is built with an explicit size; without it
    // the text would end at once and the search would find nothing.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data()), body.size()).find("780915"), std::string::npos);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("very-secret-wifi"), std::string::npos) << line;
}

TEST_F(Provisioning, EmptyServerSendsTheCloudHostAndDefaultPort)
{
    _setting_w_st settings = homeSettings();
    std::memset(settings.server_host, 0, sizeof settings.server_host);
    settings.server_port = 0;
    settings.dhcp = 1;
    // The caller's relay port, or the relay's standard port when the caller has none. A module
    // that took a configuration leaves its access point: each case has a fresh one.
    const std::pair<int, uint32_t> ports[] = {{56801, 56801u}, {56900, 56900u}, {0, 56801u}};
    // 56900 differs from the standard port, so that case tells the caller's value from the
    // fallback.
    for (const auto& [defaultRelayPort, expected] : ports) {
        module.reset();
        ModuleStandIn& m = startModule();
        endpoint.defaultRelayPort = defaultRelayPort;
        ASSERT_EQ(config_dev(&settings, endpoint), 0) << defaultRelayPort;
        const Bytes body = m.lastConfigBody();
        ASSERT_EQ(body.size(), 652u);
        EXPECT_EQ(textAt(body, 516, 64), "cloud.norvo-air.test");
        EXPECT_EQ(be32(body.data() + 580), expected) << defaultRelayPort;
        EXPECT_EQ(be32(body.data() + 384), 1u);
    }
}

TEST_F(Provisioning, ConfigurationFailures)
{
    // All four failures give the same code, unlike get_devInfo(), which tells a missing module
    // from a broken exchange.
    _setting_w_st settings = homeSettings();
    EXPECT_EQ(config_dev(&settings, endpoint), result::failed);  // no module
    EXPECT_EQ(config_dev(nullptr, endpoint), result::failed);
    ModuleStandIn& m = startModule();
    m.setConfigResult(5);
    EXPECT_EQ(config_dev(&settings, endpoint), result::failed);
    // Back to acceptance, so that the next failure comes from the closed connection alone.
    m.setConfigResult(0);
    m.setCloseBeforeConfigResult(true);
    EXPECT_EQ(config_dev(&settings, endpoint), result::failed);
}

TEST(ModuleInfoReader, ReadsFromAnyStream)
{
    protocoltest::SocketPair pair;
    // A reply is a 16-byte header, 284 fixed bytes and 36 bytes per access point, 32 for the name
    // and 4 for the signal. The length at header offset 12 counts the 284 only, not the list. The
    // reply is fed in whole before the reader starts, so one thread is enough.
    Bytes reply(16 + 284 + 36, 0);
    protocoltest::put32(reply, 12, 284);
    // A single 0xFF at the front of the field is enough to make the reader use the default.
    std::memset(reply.data() + 16 + 4, 0xFF, 1);      // unset type id
    std::memcpy(reply.data() + 16 + 40, "c8934612ab01XXXX", 16);  // MAC runs into the next field
    protocoltest::put32(reply, 16 + 88, 1);
    std::memset(reply.data() + 16 + 92, 'M', 32);     // name fills its field
    std::memcpy(reply.data() + 16 + 284, "Net", 3);
    // -60 travels as 0xFFFFFFC4 and must be read back as a signed number.
    protocoltest::put32(reply, 16 + 284 + 32, uint32_t(-60));
    pair.feed(reply);
    _setting_r_st info{};
    ASSERT_EQ(readModuleInfo(pair.app, &info), 0);
    EXPECT_EQ(fieldText(info.type_id), kDefaultModuleTypeId);
    EXPECT_EQ(fieldText(info.mac), "c8934612ab01");
    EXPECT_EQ(fieldText(info.name), std::string(32, 'M'));
    ASSERT_EQ(info.ap_count, 1);
    EXPECT_EQ(info.ap_list[0].signal, -60);
}
