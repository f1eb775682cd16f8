/*
 * Checks how discovery on the local network builds its device list, on two levels. The
 * DiscoveryAnswers tests hand made-up datagrams to takeDiscoveryAnswer(), where an identity answer
 * adds a unit and a later information answer fills it in; finishDiscoveryList() then drops units
 * that never got their information. The SearchDev tests run search_dev() against UnitStandIn
 * objects on loopback addresses. Lists are owned through List, while raw stays a plain pointer to
 * the same list for passing in more answers.
 */
#include "ClaimedPort.h"
#include "Discovery.h"
#include "ProtocolTestSupport.h"
#include "ProtocolTypes.h"
#include "UnitStandIn.h"
#include "WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

using protocoltest::Bytes;
using namespace unitproto;
using namespace std::chrono_literals;

namespace {

// The id lies big-endian at offset 5 and the 12-character MAC at offset 21, so 33 bytes is the
// smallest size that holds it whole. A size of 32 leaves room for 11 characters. size must be at
// least 9 for the id to fit.
Bytes answer(uint32_t id, const std::string& mac, size_t size)
{
    Bytes d(size, 0);
    std::memcpy(d.data(), "Norvo", 5);
    protocoltest::put32(d, 5, id);
    if (size > 21)
        std::memcpy(d.data() + 21, mac.data(), std::min({mac.size(), size_t(12), size - 21}));
    return d;
}

// The fields start at 37 (type id), 69 (nickname), 133 (room) and 229 (address); 229 + 32 gives
// the full size of 261. The nickname is cut to its field, but the address is copied whole, so
// callers must keep it within 32 bytes.
Bytes information(const std::string& mac, const std::string& address, const std::string& nickname = "Bedroom AC")
{
    Bytes d = answer(kDiscoveryInfo, mac, 261);
    std::memcpy(d.data() + 37, "0000000000000000C040000000041410", 32);
    std::memcpy(d.data() + 69, nickname.data(), std::min<size_t>(nickname.size(), 32));
    std::memcpy(d.data() + 133, "Bedroom", 7);
    std::memcpy(d.data() + 229, address.data(), address.size());
    return d;
}

struct ListDeleter {
    void operator()(_dev_list_st* list) const { free_dev_list(list); }
};
using List = std::unique_ptr<_dev_list_st, ListDeleter>;

std::vector<std::string> macs(const _dev_list_st* list)
{
    std::vector<std::string> out;
    for (const _dev_st* d = list ? list->first : nullptr; d; d = d->next)
        out.push_back(fieldText(d->mac));
    return out;
}

}  // namespace

TEST(DiscoveryAnswers, IdentityThenInformationMakeAUnit)
{
    _dev_list_st* raw = nullptr;
    EXPECT_EQ(takeDiscoveryAnswer(&raw, answer(kDiscoveryIdentity, "a0b1c2d3e4f5", 33).data(), 33, "127.0.0.2"),
              kDiscoveryIdentity);
    // The list is owned from here on, so a failed ASSERT below can't leak it. Later calls still
    // get &raw, and the test relies on them extending this list and not putting another in its
    // place.
    List list(raw);
    const Bytes info = information("a0b1c2d3e4f5", "127.0.0.2");
    EXPECT_EQ(takeDiscoveryAnswer(&raw, info.data(), info.size(), "127.0.0.2"), kDiscoveryInfo);
    finishDiscoveryList(raw);
    ASSERT_EQ(list->count, 1);
    const _dev_st& dev = *list->first;
    EXPECT_EQ(dev.lan, 1);
    EXPECT_EQ(dev.direct, 1);
    EXPECT_EQ(dev.local_login, 1);
    EXPECT_EQ(fieldText(dev.type_id), "0000000000000000C040000000041410");
    EXPECT_EQ(fieldText(dev.nickname), "Bedroom AC");
    EXPECT_EQ(fieldText(dev.room), "Bedroom");
    EXPECT_EQ(fieldText(dev.ip), "127.0.0.2");
}

TEST(DiscoveryAnswers, ShortDatagramsAndOurOwnRequestAreIgnored)
{
    _dev_list_st* raw = nullptr;
    uint8_t request[kDiscoveryRequestSize];
    buildDiscoveryRequest(request);
    EXPECT_EQ(takeDiscoveryAnswer(&raw, request, sizeof request, "127.0.0.1"), 0u);
    // 32 bytes is one short of the whole MAC, as 21 + 12 = 33. The information below is handed in
    // one byte short too, as 260 of 261, so the unit stays without information and is dropped at
    // the end.
    EXPECT_EQ(takeDiscoveryAnswer(&raw, answer(kDiscoveryIdentity, "a0b1c2d3e4f5", 32).data(), 32, "127.0.0.2"), 0u);
    EXPECT_EQ(raw, nullptr);
    ASSERT_EQ(takeDiscoveryAnswer(&raw, answer(kDiscoveryIdentity, "a0b1c2d3e4f5", 33).data(), 33, "127.0.0.2"),
              kDiscoveryIdentity);
    List list(raw);
    Bytes info = information("a0b1c2d3e4f5", "127.0.0.2");
    EXPECT_EQ(takeDiscoveryAnswer(&raw, info.data(), 260, "127.0.0.2"), 0u);
    finishDiscoveryList(raw);
    EXPECT_EQ(list->count, 0);
}

TEST(DiscoveryAnswers, DuplicateIdentitiesGiveOneUnitAndEarlyInformationIsIgnored)
{
    _dev_list_st* raw = nullptr;
    // Information for a MAC that no identity has announced is refused and not remembered, so the
    // first unit still has none when the list is finished. Two identities with one MAC give one
    // entry. Only the second unit gets information afterwards, so it alone survives
    // finishDiscoveryList().
    const Bytes early = information("a0b1c2d3e4f5", "127.0.0.2");
    EXPECT_EQ(takeDiscoveryAnswer(&raw, early.data(), early.size(), "127.0.0.2"), 0u);
    for (int i = 0; i < 2; ++i)
        takeDiscoveryAnswer(&raw, answer(kDiscoveryIdentity, "a0b1c2d3e4f5", 64).data(), 64, "127.0.0.2");
    takeDiscoveryAnswer(&raw, answer(kDiscoveryIdentity, "a0b1c2d3e4f6", 64).data(), 64, "127.0.0.3");
    List list(raw);
    EXPECT_EQ(macs(raw), (std::vector<std::string>{"a0b1c2d3e4f5", "a0b1c2d3e4f6"}));
    const Bytes second = information("a0b1c2d3e4f6", "127.0.0.3");
    takeDiscoveryAnswer(&raw, second.data(), second.size(), "127.0.0.3");
    finishDiscoveryList(raw);
    EXPECT_EQ(macs(raw), (std::vector<std::string>{"a0b1c2d3e4f6"}));
    EXPECT_EQ(list->count, 1);
}

TEST(DiscoveryAnswers, AddressMustBeTheSendersOwn)
{
    // The comparison is exact: a longer text that starts with the right address fails, and so does
    // an empty one. A loopback neighbour is refused just like an address from another network.
    const std::pair<std::string, std::string> cases[] = {{"192.168.1.50", "127.0.0.2"},
                                                         {"127.0.0.3", "127.0.0.2"},
                                                         {"127.0.0.2x", "127.0.0.2"},
                                                         {"", "127.0.0.2"},
                                                         {"127.0.0.2", "127.0.0.2"}};
    for (const auto& [named, source] : cases) {
        _dev_list_st* raw = nullptr;
        takeDiscoveryAnswer(&raw, answer(kDiscoveryIdentity, "a0b1c2d3e4f5", 33).data(), 33, source.c_str());
        List list(raw);
        const Bytes info = information("a0b1c2d3e4f5", named);
        takeDiscoveryAnswer(&raw, info.data(), info.size(), source.c_str());
        finishDiscoveryList(raw);
        EXPECT_EQ(list->count, named == source ? 1 : 0) << named;
    }
}

TEST(DiscoveryAnswers, FullTextFieldsAreReadBounded)
{
    _dev_list_st* raw = nullptr;
    takeDiscoveryAnswer(&raw, answer(kDiscoveryIdentity, "a0b1c2d3e4f5", 33).data(), 33, "127.0.0.2");
    List list(raw);
    // The helper copies 32 of the 40 letters, so the nickname has no terminator, and the filling
    // below runs up to the address at 229 (133 + 96). A reader that looked for a zero would run on
    // into the next field.
    Bytes info = information("a0b1c2d3e4f5", "127.0.0.2", std::string(40, 'N'));
    std::memset(info.data() + 101, 'R', 32);  // no zero between nickname and room
    std::memset(info.data() + 133, 'R', 96);  // nor between room and address
    takeDiscoveryAnswer(&raw, info.data(), info.size(), "127.0.0.2");
    EXPECT_EQ(fieldText(raw->first->nickname), std::string(32, 'N'));
    EXPECT_EQ(fieldText(raw->first->room), std::string(32, 'R'));
    EXPECT_EQ(fieldText(raw->first->ip), "127.0.0.2");
}

// Names a unit gives itself are shown on one row, as the cloud list's names are.
TEST(DiscoveryAnswers, UnitAndRoomNamesAreCleaned)
{
    struct Case {
        std::string sent;
        std::string taken;
    };
    // A run of line breaks becomes one space, as in "Hall AC". Only the offending bytes go: "[2J"
    // stays when the escape character before it is removed, and "(" stays after the stray lead
    // byte 0xC3.
    const Case cases[] = {
        {"Living\nroom AC", "Living room AC"},
        {"Hall\r\n\r\nAC", "Hall AC"},
        {"\xE2\x80\xAEgnp.exe", "gnp.exe"},                // a direction override
        {"AC\x07\x1B[2J", "AC[2J"},                         // control characters
        {"Bad\xC3(UTF-8", "Bad(UTF-8"},                      // a broken sequence
        {"\xE5\xAE\xA2\xE5\x8E\x85\xE7\xA9\xBA\xE8\xB0\x83", "\xE5\xAE\xA2\xE5\x8E\x85\xE7\xA9\xBA\xE8\xB0\x83"},  // kept
    };
    for (const auto& [sent, taken] : cases) {
        _dev_list_st* raw = nullptr;
        takeDiscoveryAnswer(&raw, answer(kDiscoveryIdentity, "a0b1c2d3e4f5", 33).data(), 33, "127.0.0.2");
        List list(raw);
        Bytes info = information("a0b1c2d3e4f5", "127.0.0.2", sent);
        // information() already put "Bedroom" here; without the clearing, a name shorter than that
        // would keep its tail.
        std::memset(info.data() + 133, 0, 32);
        std::memcpy(info.data() + 133, sent.data(), sent.size());
        takeDiscoveryAnswer(&raw, info.data(), info.size(), "127.0.0.2");
        EXPECT_EQ(fieldText(raw->first->nickname), taken) << sent;
        EXPECT_EQ(fieldText(raw->first->room), taken) << sent;
    }
}

class SearchDev : public testing::Test {
protected:
    void SetUp() override
    {
        unitPort = protocoltest::freePort();
        discoveryPort = discoveryClaim.port();
        ASSERT_GT(unitPort, 0);
        ASSERT_GT(discoveryPort, 0);
    }

    // One discovery on this fixture's port, through the loopback broadcast address.
    int search(_dev_list_st** list, std::chrono::seconds listen) const
    {
        return search_dev(list, discoveryPort, kBroadcast, listen);
    }

    static constexpr char kBroadcast[] = "127.255.255.255";

    UnitStandIn& addUnit(int n, UnitStandIn::Config config = {})
    {
        config.address = "127.0.0." + std::to_string(n);
        config.unitPort = unitPort;
        config.discoveryPort = discoveryPort;
        config.broadcastAddress = kBroadcast;
        if (config.mac == UnitStandIn::Config{}.mac)
            config.mac = "a0b1c2d3e4f" + std::to_string(n);
        units.push_back(std::make_unique<UnitStandIn>(config));
        EXPECT_TRUE(units.back()->start()) << config.address;
        return *units.back();
    }

    int unitPort = 0;
    ClaimedPort discoveryClaim;
    int discoveryPort = 0;
    std::vector<std::unique_ptr<UnitStandIn>> units;
};

TEST_F(SearchDev, FindsThreeUnitsWithTheirIdentities)
{
    UnitStandIn::Config purifier;
    purifier.typeId = UnitStandIn::kPurifierTypeId;
    purifier.nickname = "Purifier";
    UnitStandIn::Config bedroom;
    bedroom.nickname = "Bedroom AC";
    UnitStandIn::Config hall;
    hall.nickname = "Hall AC";
    hall.typeId = "0000000000000000C040000000041411";
    addUnit(2, bedroom);
    addUnit(3, purifier);
    addUnit(4, hall);

    _dev_list_st* raw = nullptr;
    ASSERT_EQ(search(&raw, 2s), 0);
    List list(raw);
    ASSERT_EQ(list->count, 3);
    // Keyed by MAC, so the order in which the units answer doesn't matter.
    std::map<std::string, std::vector<std::string>> found;
    for (const _dev_st* d = list->first; d; d = d->next) {
        found[fieldText(d->mac)] = {fieldText(d->type_id), fieldText(d->nickname), fieldText(d->ip)};
        EXPECT_EQ(d->lan, 1);
        EXPECT_LE(d->fd, 0);
    }
    const std::map<std::string, std::vector<std::string>> expected = {
        {"a0b1c2d3e4f2", {"0000000000000000C040000000041410", "Bedroom AC", "127.0.0.2"}},
        {"a0b1c2d3e4f3", {UnitStandIn::kPurifierTypeId, "Purifier", "127.0.0.3"}},
        {"a0b1c2d3e4f4", {"0000000000000000C040000000041411", "Hall AC", "127.0.0.4"}}};
    EXPECT_EQ(found, expected);
    for (const auto& unit : units)
        EXPECT_GE(unit->discoveryRequests(), 1);
}

TEST_F(SearchDev, UnitNamingAnotherAddressIsLeftOut)
{
    addUnit(2);
    UnitStandIn::Config liar;
    liar.advertisedAddress = "127.0.0.9";
    addUnit(3, liar);
    _dev_list_st* raw = nullptr;
    ASSERT_EQ(search(&raw, 1s), 0);
    List list(raw);
    EXPECT_EQ(macs(raw), (std::vector<std::string>{"a0b1c2d3e4f2"}));
}

TEST_F(SearchDev, IdentityAnswersOnlyGiveAnEmptyList)
{
    UnitStandIn::Config quiet;
    quiet.sendInformation = false;
    addUnit(2, quiet);
    _dev_list_st* raw = nullptr;
    // Answers did arrive, so the result is 0 with a list that exists but is empty, unlike the
    // error and null pointer after silence.
    ASSERT_EQ(search(&raw, 1s), 0);
    List list(raw);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->first, nullptr);
}

TEST_F(SearchDev, InformationBeforeIdentityLeavesTheUnitOut)
{
    UnitStandIn::Config early;
    early.informationFirst = true;
    // Without this, a second round of answers could bring information after the first round's
    // identity, and the unit would then be found.
    early.answerOnce = true;
    addUnit(2, early);
    _dev_list_st* raw = nullptr;
    ASSERT_EQ(search(&raw, 1s), 0);
    List list(raw);
    EXPECT_EQ(list->count, 0);
}

TEST_F(SearchDev, NoAnswerGives40001)
{
    UnitStandIn::Config mute;
    mute.answerDiscovery = false;
    UnitStandIn& unit = addUnit(2, mute);
    // An invalid non-null start value shows that search_dev() itself sets the pointer to null when
    // it fails.
    _dev_list_st* raw = reinterpret_cast<_dev_list_st*>(0x1);
    EXPECT_EQ(search(&raw, 1s), result::failed);
    EXPECT_EQ(raw, nullptr);
    EXPECT_GE(unit.discoveryRequests(), 1);  // the request did reach it
    EXPECT_EQ(search(nullptr, 1s), result::failed);
}

TEST_F(SearchDev, BusyDiscoveryPortGives40021)
{
    const int blocker = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The address stays zero, meaning all interfaces, and no reuse option is set, so a second bind
    // to this port fails.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(discoveryPort));
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    _dev_list_st* raw = nullptr;
    EXPECT_EQ(search(&raw, 1s), result::bindFailed);
    EXPECT_EQ(raw, nullptr);
    ::close(blocker);
}
