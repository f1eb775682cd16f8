/*
 * Checks the exact bytes that the link functions write and how they sort what they read, using a
 * connected socket pair in place of a network. The ExeOper tests send through one end and compare
 * what the other end drains with messages built by local helpers. The GetReport tests work the
 * other way: they feed built messages and check the returned kind, the serial number, the MAC and
 * the body. Several feed a second message after a bad one, to prove that the reader consumed
 * exactly the declared bytes and still finds the next header.
 */
#include "ProtocolTestSupport.h"
#include "ProtocolTypes.h"
#include "UnitLink.h"
#include "WireBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using protocoltest::be32;
using protocoltest::Bytes;
using protocoltest::hex;
using protocoltest::SocketPair;
using protocoltest::toHex;
using namespace unitproto;

namespace {

const char kSession[] = "a1b2c3d4e5f60718293a4b5c6d7e8f90";  // fills the 32-byte field
const char kMac[] = "a0b1c2d3e4f5";

// Fills a device record without any login; the socket is simply handed in. The type id makes it an
// air conditioner, and a test that needs a purifier overwrites it. With direct false, special
// operations get the link header around them.
std::unique_ptr<_dev_st> record(int fd, const char* command, bool direct = true)
{
    auto dev = std::make_unique<_dev_st>();
    dev->fd = fd;
    dev->direct = direct ? 1 : 0;
    std::memcpy(dev->session, kSession, 32);
    setTextField(dev->mac, kMac);
    setTextField(dev->type_id, "0000000000000000C040000000041410");
    dev->cmd = command;
    return dev;
}

// The length field counts only the body, not these 80 bytes. The MAC is copied by its own size, so
// an empty one leaves the field zero.
Bytes linkHeader(uint32_t id, const std::string& mac, uint32_t sn, uint32_t length)
{
    Bytes h(80, 0);
    protocoltest::put32(h, 0, id);
    std::memcpy(h.data() + 8, kSession, 32);
    std::memcpy(h.data() + 40, mac.data(), mac.size());
    protocoltest::put32(h, 72, sn);
    protocoltest::put32(h, 76, length);
    return h;
}

// Special messages have a shorter header of 16 bytes, with the serial number at 8 and the body
// length at 12. The body starts with the session. The MAC follows at 32 in the 48-byte form but at
// 36 in the 88-byte alarm query, which also holds a 1 at 52.
Bytes special(uint32_t id, uint32_t sn, bool alarmQuery)
{
    Bytes s(16 + (alarmQuery ? 88 : 48), 0);
    protocoltest::put32(s, 0, id);
    protocoltest::put32(s, 8, sn);
    protocoltest::put32(s, 12, alarmQuery ? 88 : 48);
    std::memcpy(s.data() + 16, kSession, 32);
    std::memcpy(s.data() + 16 + (alarmQuery ? 36 : 32), kMac, 12);
    if (alarmQuery)
        protocoltest::put32(s, 16 + 52, 1);
    return s;
}

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(ExeOper, StatusQueryToADirectUnitIs64Bytes)
{
    SocketPair pair;
    auto dev = record(pair.app, "60e0ZZ,END");
    ASSERT_EQ(exe_oper(dev.get(), 2147483646, "1,END"), 0);
    const Bytes sent = pair.drainPeer();
    ASSERT_EQ(sent.size(), 64u);
    EXPECT_EQ(toHex(sent), toHex(special(24013, 2147483646, false)));
    // Sending leaves the record's serial number alone.
    EXPECT_EQ(dev->sn, 0);
}

TEST(ExeOper, StatusQueryThroughTheRelayIs144Bytes)
{
    SocketPair pair;
    auto dev = record(pair.app, "60e0ZZ,END", false);
    ASSERT_EQ(exe_oper(dev.get(), 4242, "1,END"), 0);
    const Bytes sent = pair.drainPeer();
    // The 80-byte link header plus the whole 64-byte special message as its body. Both headers
    // carry the same serial number.
    ASSERT_EQ(sent.size(), 144u);
    EXPECT_EQ(toHex(sent), toHex(concat(linkHeader(10004, kMac, 4242, 64), special(24013, 4242, false))));
}

TEST(ExeOper, SpecialOperationsByTheirLastThreeCharacters)
{
    struct {
        const char* text;
        uint32_t id;
        bool alarmQuery;
    } cases[] = {{"60e0ZY,END", 24031, true},  {"20e0ZX,END", 24038, false}, {"20e0ZW,END", 24050, false},
                 {"0000ZW,END", 24050, false}, {"0000ZZ,END", 24013, false}, {"0000ZY,END", 24031, true}};
    for (const auto& c : cases) {
        SocketPair pair;
        auto dev = record(pair.app, c.text);
        ASSERT_EQ(exe_oper(dev.get(), 7, "1,END"), 0) << c.text;
        const Bytes sent = pair.drainPeer();
        EXPECT_EQ(toHex(sent), toHex(special(c.id, 7, c.alarmQuery))) << c.text;
    }
    SocketPair relay;
    auto dev = record(relay.app, "60e0ZY,END", false);
    ASSERT_EQ(exe_oper(dev.get(), 8, "1,END"), 0);
    const Bytes sent = relay.drainPeer();
    // 80 + 16 + 88 bytes. The link header's length field therefore says 104, and the 1 in the
    // alarm query lies at 52 within the innermost body.
    ASSERT_EQ(sent.size(), 184u);
    EXPECT_EQ(be32(sent.data() + 76), 104u);
    EXPECT_EQ(be32(sent.data() + 80 + 16 + 52), 1u);
}

TEST(ExeOper, PowerOnIs93Bytes)
{
    SocketPair pair;
    auto dev = record(pair.app, "20e001:30e002,END");
    ASSERT_EQ(exe_oper(dev.get(), 123456, "1,END"), 0);
    const Bytes sent = pair.drainPeer();
    ASSERT_EQ(sent.size(), 93u);
    EXPECT_EQ(toHex(sent),
              toHex(concat(linkHeader(10004, kMac, 123456, 13), hex("FF FF 0A 00 00 00 00 00 01 01 4D 02 5B"))));
    EXPECT_EQ(dev->sn, 0);
}

TEST(ExeOper, SeveralEntriesSendTheAllSettingsFrame)
{
    SocketPair pair;
    auto dev = record(pair.app, "20e001:30e002,20e002:26,END");
    ASSERT_EQ(exe_oper(dev.get(), 99, "1,2,3,4,5,6,7,8,END"), 0);
    const Bytes sent = pair.drainPeer();
    // The all-settings frame has 37 bytes, and units 1 to 8 give an FF that needs a 55 after it.
    // The link header must count that extra byte, while the frame's own length byte stays 22.
    ASSERT_EQ(sent.size(), 80u + 38u);  // one escaped mask byte
    EXPECT_EQ(be32(sent.data() + 72), 99u);
    EXPECT_EQ(be32(sent.data() + 76), 38u);
    EXPECT_EQ(toHex(Bytes(sent.begin() + 80, sent.end())),
              "FF FF 22 00 00 00 00 00 FF 55 01 4D 5F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 "
              "00 00 00 0A 2E");
}

TEST(ExeOper, PurifierUsesItsOwnFrames)
{
    SocketPair pair;
    auto dev = record(pair.app, "22100a:321003,END");
    std::memcpy(dev->type_id, kPurifierTypeId, 32);
    ASSERT_EQ(exe_oper(dev.get(), 5, "0,END"), 0);
    const Bytes sent = pair.drainPeer();
    // Byte 8 is 01 although the index text selects no unit: purifier frames don't use it.
    EXPECT_EQ(toHex(Bytes(sent.begin() + 80, sent.end())), "FF FF 0C 00 00 00 00 00 01 01 5D 07 00 02 74");
    // An air-conditioner code reaches no purifier.
    dev->cmd = "20e001:30e002,END";
    EXPECT_EQ(exe_oper(dev.get(), 6, "0,END"), result::failed);
    EXPECT_TRUE(pair.drainPeer().empty());
}

TEST(ExeOper, NothingToSendGives40001)
{
    SocketPair pair;
    // In order: a switch-off that has no frame, a list without END, an empty text, and a valid
    // entry next to one that is refused.
    for (const char* text : {"20e00a:30e001,END", "20e001:30e002", "", "20e001:30e002,20e00m:30e002,END"}) {
        auto dev = record(pair.app, text);
        EXPECT_EQ(exe_oper(dev.get(), 1, "1,END"), result::failed) << text;
    }
    auto noCommand = record(pair.app, nullptr);
    EXPECT_EQ(exe_oper(noCommand.get(), 1, "1,END"), result::failed);
    EXPECT_EQ(exe_oper(nullptr, 1, "1,END"), result::failed);
    // Checked after all the failures above, so none of them may have written even a header.
    EXPECT_TRUE(pair.drainPeer().empty());
    // Descriptor 0 counts as no socket, which is what a zeroed record holds.
    auto noSocket = record(0, "20e001:30e002,END");
    EXPECT_EQ(exe_oper(noSocket.get(), 1, "1,END"), result::failed);
    EXPECT_EQ(exe_multi_oper(nullptr, 0, nullptr, nullptr), result::failed);
    EXPECT_EQ(exe_special_oper(nullptr, nullptr), result::failed);
}

TEST(ExeOper, AClosedLinkFailsWithoutEndingTheProcess)
{
    SocketPair pair;
    // Writing to a socket whose peer is closed raises SIGPIPE by default, which would end the
    // whole test program. The send has to suppress it and report an ordinary failure.
    pair.closePeer();
    auto dev = record(pair.app, "20e001:30e002,END");
    EXPECT_EQ(exe_oper(dev.get(), 1, "1,END"), result::failed);
}

TEST(ConnectServer, AnOpenSocketGetsOnlyTheLoginHeader)
{
    SocketPair pair;
    int fd = pair.app;
    // With an open descriptor no connection is made: names under .invalid do not resolve, so
    // success shows that the host was not needed. The descriptor stays as it was, and the login is
    // a header with length 0.
    ASSERT_EQ(connect_server(&fd, "relay.invalid", kSession, kMac, 0), 0);
    EXPECT_EQ(fd, pair.app);
    EXPECT_EQ(toHex(pair.drainPeer()), toHex(linkHeader(10009, kMac, 0, 0)));
    // Descriptor 0 asks for a new connection, which an empty host name can't give.
    int none = 0;
    EXPECT_EQ(connect_server(&none, "", kSession, kMac, 0), result::failed);
    EXPECT_EQ(connect_server(nullptr, "h", kSession, kMac, 0), result::failed);
}

class GetReport : public testing::Test {
protected:
    SocketPair pair;
    _report_st report{};
    void SetUp() override { report.fd = pair.app; }
};

TEST_F(GetReport, UnitReportCarriesBodyMacAndSerialNumber)
{
    const Bytes body = hex("FF FF 0A 00 00 00 00 00 01 03 00 00 0E");
    pair.feed(concat(linkHeader(10005, "001122334455", 31337, uint32_t(body.size())), body));
    ASSERT_EQ(get_report_dev(&report), 2);
    EXPECT_EQ(report.sn, 31337);
    EXPECT_EQ(report.len, 13);
    // The buffer has one byte more than len says, a closing zero, so that text bodies can be read
    // as C strings. Code that needs the message itself must use len and not the size of the body.
    ASSERT_EQ(report.body.size(), 14u);
    EXPECT_EQ(report.body.back(), 0);
    EXPECT_EQ(Bytes(report.body.begin(), report.body.end() - 1), body);
    EXPECT_EQ(fieldText(report.mac), "001122334455");
}

TEST_F(GetReport, PushTextIsKindOne)
{
    const std::string text = "Timer:1";
    pair.feed(concat(linkHeader(10008, "", 0, uint32_t(text.size())), Bytes(text.begin(), text.end())));
    ASSERT_EQ(get_report_dev(&report), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(report.body.data()), "Timer:1");
}

// A relay answer is a header alone; a body the server adds anyway must not be read as the
// messages it may hold.
TEST_F(GetReport, RelayAnswerBodyIsNeverReadAsMessages)
{
    const std::string smuggled = "Timer:smuggled";
    const Bytes push = concat(linkHeader(10008, "", 0, uint32_t(smuggled.size())), Bytes(smuggled.begin(), smuggled.end()));
    const Bytes body = hex("FF FF 0A 00 00 00 00 00 01 03 00 00 0E");
    // The answer declares 94 bytes, the 80-byte header and 14 characters of the push. The reader
    // has to take in and drop exactly that many for the next read to start at the real report.
    pair.feed(concat(concat(linkHeader(10009, kMac, 0, uint32_t(push.size())), push),
                     concat(linkHeader(10005, kMac, 7, uint32_t(body.size())), body)));
    EXPECT_EQ(get_report_dev(&report), 4);
    EXPECT_TRUE(report.body.empty());
    ASSERT_EQ(get_report_dev(&report), 2);  // the report after the answer, not the push inside it
    EXPECT_EQ(report.sn, 7);
    EXPECT_EQ(Bytes(report.body.begin(), report.body.end() - 1), body);
    // On an empty open socket a read that doesn't wait gives -1; report.mac only serves as a place
    // for a byte that should not come.
    EXPECT_EQ(::recv(pair.app, report.mac, 1, MSG_DONTWAIT), -1);  // nothing left over
}

// A declared length over the cap loses the stream's framing: the link fails at once, and the
// messages inside the declared length are never read.
TEST_F(GetReport, ALengthOverTheCapFailsTheLinkAndNothingInsideIsRead)
{
    const std::string smuggled = "Timer:smuggled";
    const Bytes push = concat(linkHeader(10008, "", 0, uint32_t(smuggled.size())), Bytes(smuggled.begin(), smuggled.end()));
    // The keep-alive answer has the 16-byte header with its length at 12, so the limit must hold
    // for this form as well.
    Bytes keepAlive(16, 0);
    protocoltest::put32(keepAlive, 0, 24051);
    protocoltest::put32(keepAlive, 12, 10241);
    const struct {
        const char* name;
        Bytes header;
    } cases[] = {
        {"report 10241", linkHeader(10005, kMac, 1, 10241)},
        {"push 0xFFFFFFFF", linkHeader(10008, "", 0, 0xFFFFFFFFu)},
        {"relay answer 0xFFFFFFFF", linkHeader(10009, "", 0, 0xFFFFFFFFu)},
        {"unknown id 0x80000000", linkHeader(12345, kMac, 1, 0x80000000u)},
        {"keep-alive answer 10241", keepAlive},
    };
    for (const auto& c : cases) {
        // Each case needs its own link, because the one before is left with unread bytes and can't
        // be used further.
        SocketPair link;
        _report_st read{};
        read.fd = link.app;
        link.feed(concat(c.header, push));
        EXPECT_EQ(get_report_dev(&read), result::readError) << c.name;
        EXPECT_TRUE(read.body.empty()) << c.name;
    }
}

TEST_F(GetReport, UnknownIdIsReadWholeThenBad)
{
    // The three body bytes are consumed although the id is unknown. If they stayed, the next read
    // would take them for the start of a header and the report fed below would be lost.
    pair.feed(concat(linkHeader(12345, kMac, 1, 3), hex("01 02 03")));
    const Bytes body = hex("FF FF 0A 00 00 00 00 00 01 03 00 00 0E");
    pair.feed(concat(linkHeader(10005, kMac, 2, uint32_t(body.size())), body));
    EXPECT_EQ(get_report_dev(&report), result::badReport);
    EXPECT_TRUE(report.body.empty());
    EXPECT_EQ(get_report_dev(&report), 2);
    EXPECT_EQ(report.sn, 2);
}

TEST_F(GetReport, KeepAliveAnswerNamesTheUnit)
{
    Bytes answer(16 + 48, 0);
    protocoltest::put32(answer, 0, 24051);
    protocoltest::put32(answer, 8, 2147483646);
    protocoltest::put32(answer, 12, 48);
    // The MAC lies at 32 in the body, after the space of the session.
    std::memcpy(answer.data() + 16 + 32, "a0b1c2d3e4f5", 12);
    pair.feed(answer);
    ASSERT_EQ(get_report_dev(&report), 3);
    EXPECT_EQ(fieldText(report.mac), "a0b1c2d3e4f5");
    EXPECT_EQ(report.sn, 2147483646);
}

TEST_F(GetReport, ShortKeepAliveBodyLeavesTheMacAlone)
{
    setTextField(report.mac, "unchanged");
    // The body is filled with the letter A, so a MAC wrongly taken from it would show. It ends at
    // 40, short of the 44 bytes that the MAC needs, while the serial number in the header is still
    // used.
    Bytes answer(16 + 40, 0x41);
    protocoltest::put32(answer, 0, 24051);
    protocoltest::put32(answer, 4, 0);
    protocoltest::put32(answer, 8, 5);
    protocoltest::put32(answer, 12, 40);
    pair.feed(answer);
    ASSERT_EQ(get_report_dev(&report), 3);
    EXPECT_EQ(fieldText(report.mac), "unchanged");
    EXPECT_EQ(report.sn, 5);
}

TEST_F(GetReport, ClosedLinkIsAReadError)
{
    // Closed before the first byte, a link gives a read error; closed in the middle of a message,
    // as in the next test, it gives a bad report.
    pair.closePeer();
    EXPECT_EQ(get_report_dev(&report), result::readError);
}

TEST_F(GetReport, TruncatedMessageIsBad)
{
    const Bytes header = linkHeader(10005, kMac, 1, 13);
    // Half of the 80-byte header arrives before the end.
    pair.feed(Bytes(header.begin(), header.begin() + 40));
    pair.closePeer();
    EXPECT_EQ(get_report_dev(&report), result::badReport);

    SocketPair second;
    _report_st other{};
    other.fd = second.app;
    // Here the header is whole, but only 3 of the 13 declared bytes follow. The part that did
    // arrive must not be left in the body.
    second.feed(concat(linkHeader(10005, kMac, 1, 13), hex("FF FF 0A")));
    second.closePeer();
    EXPECT_EQ(get_report_dev(&other), result::badReport);
    EXPECT_TRUE(other.body.empty());
}

TEST(GetReportWithoutLink, NoRecordOrSocketIsAReadError)
{
    EXPECT_EQ(get_report_dev(nullptr), result::readError);
    _report_st report{};
    report.fd = -1;
    EXPECT_EQ(get_report_dev(&report), result::readError);
}
