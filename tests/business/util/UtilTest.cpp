/*
 * Checks the Util helpers for the saved device token, digit texts, network identity, versions,
 * model names and logged facts. The fixture hands Util a FakeDevice before each test; a test
 * changes its members and calls Util, which asks the provider again each time. Log lines come back
 * through a capture hook. Provider and hook are static state, so the fixture clears both
 * afterwards. The last test uses the real system provider instead, steered by the interface name
 * in Settings.
 */
#include "TestEnvironment.h"
#include "util/AppPaths.h"
#include "util/DeviceInfoProvider.h"
#include "util/Log.h"
#include "util/Settings.h"
#include "util/SystemDeviceInfoProvider.h"
#include "util/Util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Address and network name start absent, so a test has to set them before it expects a value. The
// members are public because the fixture keeps a pointer to the same object that Util asks.
class FakeDevice final : public DeviceInfoProvider {
public:
    std::optional<std::vector<unsigned char>> mac;
    std::optional<std::string> ssid;
    std::string machine = "iPhone6,2";
    std::string version = "7.1.2";

    std::optional<std::vector<unsigned char>> wifiHardwareAddress() const override { return mac; }
    std::optional<std::string> wifiNetworkName() const override { return ssid; }
    std::string machineIdentifier() const override { return machine; }
    std::string systemName() const override { return "FakeOS"; }
    std::string systemVersion() const override { return version; }
    std::string deviceName() const override { return "test-phone"; }
};

class UtilTest : public testing::Test {
protected:
    void SetUp() override { Util::setDeviceInfoProvider(device); }
    // The capture callback holds a pointer to this fixture, so it must be gone before the fixture
    // is destroyed; otherwise a later log line would write into a dead object.
    void TearDown() override
    {
        Util::setDeviceInfoProvider(nullptr);
        Log::setCapture(nullptr);
    }
    // Collects lines of every level in logged. Lines from before the call are not seen, so a test
    // that counts lines starts it after its preparations.
    std::vector<std::string> captureLog()
    {
        Log::setCapture([this](Log::Level, const std::string& line) { logged.push_back(line); });
        return {};
    }
    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    std::vector<std::string> logged;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace

TEST_F(UtilTest, ShippedTokenIsEmptyUntilOneIsSaved)
{
    EXPECT_EQ(Util::getDeviceToken(), "");
    // Reading alone must not create the copy in Documents; saving does that.
    EXPECT_FALSE(std::filesystem::exists(AppPaths::documentPath("sysInfo.plist")));
}

TEST_F(UtilTest, SavedTokenIsReadBackFromAnOwnerOnlyCopyInDocuments)
{
    // The token holds XML markup characters, so the test sees them escaped in the file and
    // restored when read.
    const std::string token = "a1b2c3d4<&>\"e5f6";
    Util::saveDeviceToken(token);
    const std::string path = AppPaths::documentPath("sysInfo.plist");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Util::getDeviceToken(), token);
    const std::string xml = readFile(path);
    EXPECT_NE(xml.find("<key>devToken</key>"), std::string::npos);
    EXPECT_NE(xml.find("a1b2c3d4&lt;&amp;&gt;"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<!DOCTYPE plist"), std::string::npos);

    Util::saveDeviceToken("second");
    EXPECT_EQ(Util::getDeviceToken(), "second");
    // A second save replaces the entry: no trace of the first token may stay in the file.
    EXPECT_EQ(readFile(path).find("a1b2c3d4"), std::string::npos);
}

TEST_F(UtilTest, SavingKeepsOtherEntriesOfTheList)
{
    // A hand-written list with an integer beside the token. Saving must change devToken alone and
    // keep the other entry with its type.
    std::ofstream(AppPaths::documentPath("sysInfo.plist"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>other</key><integer>5</integer><key>devToken</key><string>old</string>"
           "</dict></plist>\n";
    EXPECT_EQ(Util::getDeviceToken(), "old");
    Util::saveDeviceToken("new");
    const std::string xml = readFile(AppPaths::documentPath("sysInfo.plist"));
    EXPECT_NE(xml.find("<integer>5</integer>"), std::string::npos) << xml;
    EXPECT_EQ(Util::getDeviceToken(), "new");
}

TEST_F(UtilTest, DamagedCopyFallsBackToTheShippedListAndIsRewritten)
{
    // Three kinds of damage: no XML at all, a list whose root is an array instead of a dictionary,
    // and a token given through an entity declared in the document. The entity must not be
    // expanded, so "aaaa" never comes back as the token. Opening the stream truncates the file, so
    // each turn starts from its own text alone.
    for (const char* damaged : {"not xml at all", "<plist><array/></plist>",
                                "<!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist><dict><key>devToken</key>"
                                "<string>&a;</string></dict></plist>"}) {
        SCOPED_TRACE(damaged);
        std::ofstream(AppPaths::documentPath("sysInfo.plist")) << damaged;
        EXPECT_EQ(Util::getDeviceToken(), "");
        Util::saveDeviceToken("fresh");
        EXPECT_EQ(Util::getDeviceToken(), "fresh");
    }
}

TEST_F(UtilTest, TokenIsMaskedInTheLog)
{
    Util::saveDeviceToken("0f1e2d3c4b5a");
    // Started after the save, so that the one line logged below is all there is to count.
    captureLog();
    // The raw token goes in here; the masking happens inside Log, before the capture sees the
    // line.
    Log::info("token %s", Util::getDeviceToken()->c_str());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "token ***");
}

TEST_F(UtilTest, HexAndBinaryDigitTexts)
{
    struct Char2Binary {
        char digit;
        const char* bits;  // nullptr: absent
    };
    for (const auto& c : std::initializer_list<Char2Binary>{
             {'0', "0000"}, {'1', "0001"}, {'9', "1001"}, {'A', "1010"}, {'a', "1010"}, {'F', "1111"},
             {'f', "1111"}, {'g', nullptr}, {'x', nullptr}, {' ', nullptr}}) {
        SCOPED_TRACE(c.digit);
        const auto bits = Util::convertChar2Binary(c.digit);
        // Must stop the test on a mismatch, because the next step dereferences bits.
        ASSERT_EQ(bits.has_value(), c.bits != nullptr);
        if (c.bits) {
            EXPECT_EQ(*bits, c.bits);
        }
    }
    EXPECT_EQ(Util::convertHex2Binary("1A"), "00011010");
    // A character that is no hex digit adds no bits: "1x" keeps the four bits of 1, and "xyz"
    // gives a text that is empty but present. An empty input, by contrast, gives no value at all.
    EXPECT_EQ(Util::convertHex2Binary("1x"), "0001");
    EXPECT_EQ(Util::convertHex2Binary("xyz"), "");
    // 32 digits of four bits each make 128.
    EXPECT_EQ(Util::convertHex2Binary("01c12002400081084040000000000000")->size(), 128u);
    // The way back writes lower case: "1A" becomes 00011010 and then "1a". The round trip below
    // therefore holds because typeId has no upper-case digits.
    EXPECT_EQ(Util::convertBinary2Hex("00011010"), "1a");
    EXPECT_EQ(Util::convertBinary2Hex("1111000010101011"), "f0ab");
    const std::string typeId = "01c12002400081084040000000000000";
    EXPECT_EQ(Util::convertBinary2Hex(*Util::convertHex2Binary(typeId)), typeId);
}

TEST_F(UtilTest, UnconvertibleDigitTextsAreAbsentAndLogged)
{
    struct Case {
        bool hexToBinary;
        const char* input;
        const char* log;
    };
    // "0001101" is refused for its seven digits, while "00021010" has a fitting length and is
    // refused for its 2. The log texts are compared whole, so their spelling here must match the
    // code letter for letter.
    const Case cases[] = {
        {true, "", "param is empty, can't convert hex to binary"},
        {false, "", "param is empty, can't convert hex to binary"},
        {false, "0001101", "lenth of binary is incorrect"},
        {false, "00021010", "binary text holds a character other than 0 or 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Drops the line of the case before, so that each case must log exactly one.
        logged.clear();
        captureLog();
        const auto result = c.hexToBinary ? Util::convertHex2Binary(c.input) : Util::convertBinary2Hex(c.input);
        EXPECT_FALSE(result.has_value());
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], c.log);
    }
}

TEST_F(UtilTest, MacAddressIsTwelveUpperCaseHexDigits)
{
    // Each byte gives two digits, so 0x0a must keep its leading zero and appear as 0A. An address
    // of three bytes is refused, not padded.
    device->mac = std::vector<unsigned char>{0xac, 0xcf, 0x23, 0x0a, 0x1b, 0xff};
    EXPECT_EQ(Util::getLocalMACAddress(), "ACCF230A1BFF");
    device->mac = std::vector<unsigned char>{0xac, 0xcf, 0x23};
    EXPECT_FALSE(Util::getLocalMACAddress());
    device->mac.reset();
    EXPECT_FALSE(Util::getLocalMACAddress());
}

TEST_F(UtilTest, SsidIsTheNetworkNameInLowerCase)
{
    device->ssid = "Home-WLAN_5G";
    ASSERT_TRUE(Util::fetchSSIDInfo());
    // The info map keeps the name as the device gives it; getSSID() is what lowers the case,
    // accented letters included.
    EXPECT_EQ(Util::fetchSSIDInfo()->at("SSID"), "Home-WLAN_5G");
    EXPECT_EQ(Util::getSSID(), "home-wlan_5g");
    device->ssid = "CAFÉ Ü";
    EXPECT_EQ(Util::getSSID(), "café ü");
    device->ssid = std::string("AB\xff", 3);  // not UTF-8: ASCII letters only
    EXPECT_EQ(Util::getSSID(), std::string("ab\xff", 3));
    device->ssid.reset();
    EXPECT_FALSE(Util::fetchSSIDInfo());
    EXPECT_FALSE(Util::getSSID());
}

TEST_F(UtilTest, VersionComparison)
{
    struct Case {
        const char* first;
        const char* second;
        bool greater;
    };
    // Parts compare as numbers from the left, so 2.10 beats 2.9 because 10 is more than 9. If all
    // shared parts are equal, the longer version is greater, even by a zero: 1.0 beats 1. Equal
    // versions give false. Letters after digits do not spoil a part: 1.5beta still beats 1.4.
    const Case cases[] = {
        {"2.10", "2.9", true},  {"2.9", "2.10", false}, {"1.0", "1", true},   {"1", "1.0", false},
        {"1.2.3", "1.2.3", false}, {"1.2.4", "1.2.3", true}, {"3", "2.99", true}, {"1.0.1", "1", true},
        {"1.a", "1.0", false},  {"1.5beta", "1.4", true}, {"", "", false},     {"0.1", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " > " + c.second);
        EXPECT_EQ(Util::isVersion(c.first, c.second), c.greater);
    }
}

TEST_F(UtilTest, ModelNameFromTheMachineIdentifier)
{
    struct Case {
        const char* machine;
        const char* model;
    };
    // Names match exactly and with case; an unknown one such as "iPhone7,2" or "iphone6,2" comes
    // back unchanged. The number after the comma can decide: iPad2,4 is an iPad 2, but iPad2,5 an
    // iPad Mini.
    const Case cases[] = {
        {"i386", "Simulator"},      {"x86_64", "Simulator"},    {"iPhone1,1", "iPhone 1"},
        {"iPhone3,2", "iPhone 4"},  {"iPhone5,4", "iPhone 5C"}, {"iPhone6,2", "iPhone 5S"},
        {"iPod5,1", "iPod Touch 5"}, {"iPad2,4", "iPad 2"},     {"iPad2,5", "iPad Mini"},
        {"iPad3,6", "iPad 3"},      {"iPhone7,2", "iPhone7,2"}, {"aarch64", "aarch64"},
        {"iphone6,2", "iphone6,2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        device->machine = c.machine;
        EXPECT_EQ(Util::getDeviceVersionInfo(), c.machine);
        EXPECT_EQ(Util::correspondVersion(), c.model);
    }
}

TEST_F(UtilTest, SystemVersionTests)
{
    // Relies on the fake's starting version 7.1.2, so it has to come before the loop changes it.
    EXPECT_TRUE(Util::isIos7OrLater());
    // The whole first number must be 4: "14.0" would pass a mere search for "4." in the text.
    for (const auto& [version, is4] : std::initializer_list<std::pair<const char*, bool>>{
             {"4.3.5", true}, {"4", true}, {"5.1", false}, {"14.0", false}, {"", false}}) {
        SCOPED_TRACE(version);
        device->version = version;
        EXPECT_EQ(isSystemVersion4(), is4);
    }
}

TEST_F(UtilTest, DeviceAndAppFactsAreLoggedBetweenRuleLines)
{
    captureLog();
    Util::deviceString();
    // Two rule lines with at least one fact between them. It must stop the test when short, since
    // front() and back() need a line to exist.
    ASSERT_GE(logged.size(), 3u);
    EXPECT_EQ(logged.front(), logged.back());
    EXPECT_EQ(logged.front().find_first_not_of('-'), std::string::npos);
    // Joined into one text, so the test does not fix which line holds a fact or in what order they
    // come.
    std::string all;
    for (const auto& line : logged)
        all += line + "\n";
    for (const char* fact : {"test-phone", "iPhone6,2", "iPhone 5S", "FakeOS", "7.1.2"})
        EXPECT_NE(all.find(fact), std::string::npos) << fact;

    logged.clear();
    Util::appString();
    ASSERT_GE(logged.size(), 3u);
    EXPECT_EQ(logged.front(), logged.back());
}

TEST(SystemDeviceInfoProvider, ReadsTheConfiguredInterface)
{
    SystemDeviceInfoProvider system;
    // The loopback interface exists in every namespace: it has a (zero) hardware address
    // and no wireless extensions.
    Settings::shared().set("device", "wifi_interface", "lo");
    const auto mac = system.wifiHardwareAddress();
    ASSERT_TRUE(mac);
    // Six zero bytes are a present address; zero must not be taken for absent.
    EXPECT_EQ(*mac, std::vector<unsigned char>(6, 0));
    EXPECT_FALSE(system.wifiNetworkName());

    Settings::shared().set("device", "wifi_interface", "nosuchif0");
    EXPECT_FALSE(system.wifiHardwareAddress());
    EXPECT_FALSE(system.wifiNetworkName());
    // A path instead of an interface name gives no address, like an unknown interface.
    Settings::shared().set("device", "wifi_interface", "../../etc");
    EXPECT_FALSE(system.wifiHardwareAddress());

    EXPECT_FALSE(system.machineIdentifier().empty());
    EXPECT_FALSE(system.systemVersion().empty());
    EXPECT_EQ(system.systemName(), "Linux");
}
