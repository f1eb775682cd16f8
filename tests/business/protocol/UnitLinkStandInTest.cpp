// The library's link operations against a simulated unit on its own loopback address.
#include "ProtocolTestSupport.h"
#include "ProtocolTypes.h"
#include "ReportParser.h"
#include "UnitLink.h"
#include "UnitStandIn.h"
#include "WireBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

using protocoltest::be32;
using protocoltest::Bytes;
using protocoltest::hex;
using protocoltest::toHex;
using namespace unitproto;
using namespace std::chrono_literals;

namespace {

// Exactly 32 characters, the size of the session field. It is copied without its terminating zero,
// so the field must be handled by length and not as a C string.
const char kSession[] = "0123456789abcdef0123456789abcdef";
// Loopback either accepts or refuses at once; the bound only keeps a broken run finite.
constexpr int kConnectBoundMs = 30'000;

// Returns the value of the first attribute with this code, or a text that no expected value
// equals, so a missing attribute shows up clearly in a failed comparison.
std::string valueOf(const _dev_st& dev, const std::string& code)
{
    for (int i = 0; i < dev.attr_num; ++i)
        if (fieldText(dev.attrs[i].code) == code)
            return fieldText(dev.attrs[i].value);
    return "(absent)";
}

}  // namespace

// Gives each test a running simulated unit and a device record already logged in to it. Tests
// either use command() for a full round trip or call exe_oper and get_report_dev themselves when
// the answer is not an ordinary unit report.
class UnitLinkStandIn : public testing::Test {
protected:
    void SetUp() override
    {
        port = protocoltest::freePort();
        ASSERT_GT(port, 0);
        UnitStandIn::Config config;
        config.address = "127.0.0.2";
        config.unitPort = port;
        config.discoveryPort = 0;  // no discovery here
        config.mac = "a0b1c2d3e4f5";
        unit = std::make_unique<UnitStandIn>(config);
        ASSERT_TRUE(unit->start());

        dev = std::make_unique<_dev_st>();
        setTextField(dev->ip, "127.0.0.2");
        setTextField(dev->mac, "a0b1c2d3e4f5");
        setTextField(dev->type_id, "0000000000000000C040000000041410");
        std::memcpy(dev->session, kSession, 32);
        // Marks the unit as directly connected, so special operations go out without the 80-byte
        // link header.
        dev->direct = 1;
        ASSERT_EQ(login_dev(dev.get(), port, kConnectBoundMs), 0);
        ASSERT_GT(dev->fd, 0);
        // The report reader has its own copy of the socket. After a new login it must be set
        // again, or reads would go to the old link.
        report.fd = dev->fd;
    }

    // Runs even when an assertion in SetUp failed, so the record may not exist yet or may hold no
    // open socket.
    void TearDown() override
    {
        if (dev && dev->fd > 0)
            ::close(dev->fd);
    }

    // Sends a command and reads the unit's answer into the record.
    int command(const char* text, int32_t sn, const char* index = "1,END")
    {
        dev->cmd = text;
        // Counted before sending; otherwise a fast unit could take the message in first and the
        // wait below would expect one too many.
        const size_t before = unit->receivedMessages().size();
        const int sent = exe_oper(dev.get(), sn, index);
        if (sent != 0)
            return sent;
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and can't be
        // used in a function that returns int.
        EXPECT_TRUE(unit->waitForMessages(before + 1, 5s));
        const int kind = get_report_dev(&report);
        if (kind != message_kind::unitReport)
            return kind;
        EXPECT_EQ(report.sn, sn);
        return parse_report_dev(dev.get(), &report);
    }

    std::unique_ptr<UnitStandIn> unit;
    int port = 0;
    std::unique_ptr<_dev_st> dev;
    _report_st report{};
};

TEST_F(UnitLinkStandIn, CommandBytesReachTheUnitAndItsReportComesBack)
{
    ASSERT_EQ(command("20e001:30e001,END", 1000001), 0);
    const auto received = unit->receivedMessages();
    ASSERT_EQ(received.size(), 1u);
    // The 80-byte link header: id at 0, session at 8, MAC at 40, serial number at 72 and body
    // length at 76. The length 13 covers only the serial frame appended after it.
    Bytes expected(80, 0);
    protocoltest::put32(expected, 0, 10004);
    std::memcpy(expected.data() + 8, kSession, 32);
    std::memcpy(expected.data() + 40, "a0b1c2d3e4f5", 12);
    protocoltest::put32(expected, 72, 1000001);
    protocoltest::put32(expected, 76, 13);
    const Bytes frame = hex("FF FF 0A 00 00 00 00 00 01 01 4D 03 5C");
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(toHex(received[0]), toHex(expected));

    EXPECT_EQ(dev->sn, 1000001);
    EXPECT_EQ(dev->report_kind, 0);
    EXPECT_EQ(dev->report_index, 1);
    EXPECT_EQ(valueOf(*dev, "20e001"), "30e001");
    EXPECT_EQ(fieldText(report.mac), "a0b1c2d3e4f5");
    EXPECT_EQ(unit->frameErrors(), 0);
}

TEST_F(UnitLinkStandIn, SettingsChangeTheUnitsState)
{
    ASSERT_EQ(command("20e002:21,END", 11), 0);
    EXPECT_EQ(valueOf(*dev, "20e002"), "21");
    ASSERT_EQ(command("20e007:30e0M8,END", 12), 0);
    EXPECT_EQ(valueOf(*dev, "20e007"), "30e0M8");
    // 20e00f is a combined setting; its effect is read back under 20e006.
    ASSERT_EQ(command("20e00f:30e002,END", 13), 0);
    EXPECT_EQ(valueOf(*dev, "20e006"), "30e002");
    // Several entries travel as one all-settings frame, which also carries humidity, a setting
    // that is refused when sent alone.
    ASSERT_EQ(command("20e001:30e002,20e002:18,20e004:30e0W4,20e007:30e0M3,20e00c:30e002,20e00g:40,END", 14,
                      "1,2,3,4,5,6,7,8,END"),
              0);
    EXPECT_EQ(valueOf(*dev, "20e001"), "30e002");
    EXPECT_EQ(valueOf(*dev, "20e002"), "18");
    EXPECT_EQ(valueOf(*dev, "20e004"), "30e0W4");
    EXPECT_EQ(valueOf(*dev, "20e007"), "30e0M3");
    EXPECT_EQ(valueOf(*dev, "20e00c"), "30e002");
    EXPECT_EQ(valueOf(*dev, "20e00g"), "40");
    EXPECT_EQ(valueOf(*dev, "20e005"), "30e001");  // not named: sent as off
    EXPECT_EQ(unit->frameErrors(), 0);
}

TEST_F(UnitLinkStandIn, SpecialOperationsAreAnswered)
{
    ASSERT_EQ(command("60e0ZZ,END", 2147483646), 0);
    EXPECT_EQ(valueOf(*dev, "60e003"), "27");
    // A 16-byte header and a 48-byte body.
    EXPECT_EQ(unit->receivedMessages().back().size(), 64u);

    // The last byte holds the lowest alarm numbers: its bit 1 gives 50e002. Bit 0 of the first
    // byte is number 9, as the 50e009 in a later test shows.
    unit->setAlarmBits({0x00, 0x03});
    ASSERT_EQ(command("60e0ZY,END", 77), 0);
    EXPECT_EQ(dev->report_kind, 1);
    ASSERT_EQ(dev->alarm_num, 2);
    EXPECT_EQ(fieldText(dev->alarms[1].code), "50e002");
    EXPECT_EQ(valueOf(*dev, "60e003"), "27");  // an alarm report leaves the attributes

    dev->cmd = "20e0ZW,END";
    ASSERT_EQ(exe_oper(dev.get(), 2147483646, "1,END"), 0);
    // Cleared so that the MAC checked below can only come from this answer.
    std::memset(report.mac, 0, sizeof report.mac);
    ASSERT_EQ(get_report_dev(&report), message_kind::keepAliveAnswer);
    EXPECT_EQ(fieldText(report.mac), "a0b1c2d3e4f5");
    EXPECT_EQ(report.sn, 2147483646);
}

TEST_F(UnitLinkStandIn, RefusalGives40017)
{
    unit->setRefuseCommands(true);
    EXPECT_EQ(command("20e002:26,END", 5), result::refused);
    // exe_oper doesn't store the serial number in the record, so the 5 shows that the refusal was
    // found while parsing the answer, not while sending.
    EXPECT_EQ(dev->sn, 5);
}

TEST_F(UnitLinkStandIn, UnaskedAndAlarmReportsAfterASilentCommand)
{
    // command() can't be used here, since it goes on to read an answer that the silent unit does
    // not send.
    unit->setSilent(true);
    dev->cmd = "20e001:30e002,END";
    ASSERT_EQ(exe_oper(dev.get(), 9, "1,END"), 0);
    ASSERT_TRUE(unit->waitForMessages(1, 5s));
    // The unit said nothing to the command: the next message is the unasked one.
    ASSERT_TRUE(unit->sendStatusReport(0));
    ASSERT_EQ(get_report_dev(&report), message_kind::unitReport);
    EXPECT_EQ(report.sn, 0);
    ASSERT_EQ(parse_report_dev(dev.get(), &report), 0);
    EXPECT_EQ(valueOf(*dev, "20e001"), "30e002");

    ASSERT_TRUE(unit->sendAlarmReport({0x01, 0x00}, 0));
    ASSERT_EQ(get_report_dev(&report), message_kind::unitReport);
    ASSERT_EQ(parse_report_dev(dev.get(), &report), 0);
    ASSERT_EQ(dev->alarm_num, 1);
    EXPECT_EQ(fieldText(dev->alarms[0].code), "50e009");
}

TEST_F(UnitLinkStandIn, ShortKeepAliveBodyIsReadWithinItsLength)
{
    // The MAC takes bytes 32 to 43 of the body, so a 40-byte body cuts it short and the old text
    // must stay.
    unit->setKeepAliveBodyLength(40);
    dev->cmd = "20e0ZW,END";
    ASSERT_EQ(exe_oper(dev.get(), 3, "1,END"), 0);
    setTextField(report.mac, "before");
    ASSERT_EQ(get_report_dev(&report), message_kind::keepAliveAnswer);
    EXPECT_EQ(fieldText(report.mac), "before");
}

TEST_F(UnitLinkStandIn, DroppedConnectionIsAReadError)
{
    unit->setDropOnNextMessage(true);
    dev->cmd = "20e001:30e002,END";
    // Sending still succeeds; the loss of the link only shows at the next read.
    ASSERT_EQ(exe_oper(dev.get(), 4, "1,END"), 0);
    EXPECT_EQ(get_report_dev(&report), result::readError);

    // A new link works again.
    ASSERT_EQ(login_dev(dev.get(), port, kConnectBoundMs), 0);
    report.fd = dev->fd;
    EXPECT_EQ(command("20e001:30e002,END", 6), 0);
}

TEST_F(UnitLinkStandIn, PurifierUnit)
{
    // A second unit can use the same port because it has its own loopback address.
    UnitStandIn::Config config;
    config.address = "127.0.0.3";
    config.unitPort = port;
    config.discoveryPort = 0;
    config.typeId = UnitStandIn::kPurifierTypeId;
    UnitStandIn purifier(config);
    ASSERT_TRUE(purifier.start());
    auto pdev = std::make_unique<_dev_st>();
    setTextField(pdev->ip, "127.0.0.3");
    std::memcpy(pdev->type_id, kPurifierTypeId, 32);
    ASSERT_EQ(login_dev(pdev.get(), port, kConnectBoundMs), 0);
    pdev->cmd = "22100b:321004,END";
    // The purifier frame builders take no unit index, so this text has no effect on the frame.
    ASSERT_EQ(exe_oper(pdev.get(), 21, "0,END"), 0);
    _report_st answer{};
    answer.fd = pdev->fd;
    ASSERT_EQ(get_report_dev(&answer), message_kind::unitReport);
    ASSERT_EQ(parse_report_dev(pdev.get(), &answer), 0);
    EXPECT_EQ(valueOf(*pdev, "22100b"), "321004");
    pdev->cmd = "221002:221002,221007:221007,22100a:321002,END";
    ASSERT_EQ(exe_oper(pdev.get(), 22, "0,END"), 0);
    ASSERT_EQ(get_report_dev(&answer), message_kind::unitReport);
    ASSERT_EQ(parse_report_dev(pdev.get(), &answer), 0);
    EXPECT_EQ(valueOf(*pdev, "221002"), "221002");
    EXPECT_EQ(valueOf(*pdev, "221007"), "221007");
    EXPECT_EQ(valueOf(*pdev, "22100a"), "321002");
    EXPECT_EQ(valueOf(*pdev, "22100b"), "321001");  // not named: step 0
    EXPECT_EQ(purifier.frameErrors(), 0);
    ::close(pdev->fd);
}

TEST(LoginDev, NoUnitListeningGives40001)
{
    // The port is free and no simulated unit uses this address, so the connection is refused.
    const int port = protocoltest::freePort();
    _dev_st dev{};
    setTextField(dev.ip, "127.0.0.7");
    EXPECT_EQ(login_dev(&dev, port, kConnectBoundMs), result::failed);
    EXPECT_LE(dev.fd, 0);
    EXPECT_EQ(login_dev(nullptr, port, kConnectBoundMs), result::failed);
}
