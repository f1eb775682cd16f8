/*
 * Follows a keyword request from the XML body through the post to the reply as read back. The
 * first tests build and parse texts directly and check the body layout, the digests, the MAC text
 * and the keywords taken from replies. The later ones post a body to the test service with a
 * Collector as delegate, wait for its finished or failed count, and compare the request the
 * service logged or the reply the Collector parsed. A completed exchange counts as finished even
 * when the service reports an error or sends something unreadable; a timeout, an oversized answer
 * or an unreachable service counts as failed.
 */
#include "AssistantTimings.h"
#include "SemanticKeywordRequest.h"
#include "VLKAdditions.h"
#include "WebSeviceRequst.h"

#include "AssistantTestServices.h"

#include "GuiTestSupport.h"
#include "util/DeviceInfoProvider.h"
#include "util/Settings.h"
#include "util/Util.h"

#include "WaitFor.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <chrono>

namespace {

// Gives a chosen hardware address, or none when built with nullopt, so the MAC text can be tested
// without depending on the machine's network hardware. The other answers are fixed.
class MacOnly final : public DeviceInfoProvider {
public:
    explicit MacOnly(std::optional<std::vector<unsigned char>> mac) : m_mac(std::move(mac)) {}
    std::optional<std::vector<unsigned char>> wifiHardwareAddress() const override { return m_mac; }
    std::optional<std::string> wifiNetworkName() const override { return std::nullopt; }
    std::string machineIdentifier() const override { return "x86_64"; }
    std::string systemName() const override { return "Linux"; }
    std::string systemVersion() const override { return "6.1"; }
    std::string deviceName() const override { return "test-host"; }

private:
    std::optional<std::vector<unsigned char>> m_mac;
};

// Starts no services, since these tests work on texts and settings alone.
class SemanticKeywordRequestTest : public GuiTest, protected AssistantTestServices {};

TEST_F(SemanticKeywordRequestTest, BodyHasTheServiceLineLayoutWithAPassTheServiceAccepts)
{
    const QString mac = QStringLiteral("A0:B1:C2:D3:E4:F5");
    // Month, day, minute and second are single digits, so the expected 2026-03-04 17:06:07 also
    // shows that they are padded to two.
    const QDateTime time(QDate(2026, 3, 4), QTime(17, 6, 7));
    const QByteArray body = SemanticKeywordRequest::body(keywordParams(), mac, time, QStringLiteral("开机<制冷>&"));
    // The pass comes from the service's side of the calculation, so client and service must agree
    // on its parts, their order and the time format.
    const std::string pass =
        speechstandin::SpeechStandin::expectedPass(mac.toStdString(), kCommunicationPassword, kDeveloperId, "2026-03-04 17:06:07");
    // The layout is compared whole, line breaks included. The text's markup characters must be
    // escaped: < as &lt;, > as &gt; and & as &amp;, or the body would not be well-formed XML.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<tty_asr>\n"
                                 "<tty>A0:B1:C2:D3:E4:F5</tty>\n"
                                 "<tty_pass>" + pass + "</tty_pass>\n"
                                 "<tty_dt>2026-03-04 17:06:07</tty_dt>\n"
                                 "<proto_ver>1.0.5</proto_ver>\n"
                                 "<asr_text>开机&lt;制冷&gt;&amp;</asr_text>\n"
                                 "<bus_type>BUS_ZNYYKT</bus_type>\n"
                                 "<dev_type>DEV_AC</dev_type>\n"
                                 "</tty_asr>\n";
    EXPECT_EQ(body.toStdString(), expected);
    // The same second gives the same pass; the next second another.
    EXPECT_EQ(SemanticKeywordRequest::body(keywordParams(), mac, time, QStringLiteral("开机<制冷>&")), body);
    EXPECT_NE(SemanticKeywordRequest::body(keywordParams(), mac, time.addSecs(1), QStringLiteral("开机<制冷>&")), body);
}

TEST_F(SemanticKeywordRequestTest, DigestsAreLowerCaseHexOfTheUtf8Text)
{
    // Both digests have well-known values for the text abc: 32 hex digits for MD5 and 64 for
    // SHA-256.
    EXPECT_EQ(VLKAdditions::md5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(VLKAdditions::sha256(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST_F(SemanticKeywordRequestTest, RepliesGiveTheKeywordsOfTheFirstDeviceOfTheFirstResult)
{
    // Tells a reply that cannot be read, where parseReply gives no value, from one that is read
    // but holds no keywords, where it gives an empty list.
    struct Case {
        const char* reply;
        bool readable;
        QStringList keywords;
    };
    // The first reply has a second device and an asr_text outside the result; neither 关机 nor
    // elsewhere may appear among the three keywords. A reply with an error or without a device is
    // still readable.
    const Case cases[] = {
        {"<r><error>0</error><error_info>ok</error_info><asr_result><device><asr_text>开机</asr_text>"
         "<asr_text>制冷</asr_text><asr_text>26度</asr_text></device><device><asr_text>关机</asr_text></device>"
         "</asr_result><asr_text>elsewhere</asr_text></r>",
         true, {QStringLiteral("开机"), QStringLiteral("制冷"), QStringLiteral("26度")}},
        {"<r><error>0</error><error_info>ok</error_info></r>", true, {}},
        {"<r><error>1</error><error_info>bad pass</error_info></r>", true, {}},
        {"<r><asr_result/></r>", true, {}},
        {"not a document", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        const auto reply = SemanticKeywordRequest::parseReply(QByteArray(c.reply));
        EXPECT_EQ(reply.has_value(), c.readable) << c.reply;
        // An unreadable reply has no value to look into, so the keywords are compared only where
        // there is one.
        if (reply) {
            EXPECT_EQ(reply->keywords, c.keywords) << c.reply;
        }
    }
}

TEST_F(SemanticKeywordRequestTest, MacTextOfTheConfiguredInterfaceOrTheFailureText)
{
    // The loopback interface exists on a Linux machine, so the name is found and the result
    // depends on the address the provider gives.
    Settings::shared().set("device", "wifi_interface", "lo");
    // The last byte, 0x05, must come out as 05 and not 5, and the letters in upper case.
    Util::setDeviceInfoProvider(std::make_shared<MacOnly>(std::vector<unsigned char>{0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0x05}));
    EXPECT_EQ(VLKAdditions::getMacAddress(), QStringLiteral("A0:B1:C2:D3:E4:05"));
    // The interface is still found but has no address, which gives the other failure text.
    Util::setDeviceInfoProvider(std::make_shared<MacOnly>(std::nullopt));
    EXPECT_EQ(VLKAdditions::getMacAddress(), QStringLiteral("sysctl msgBuffer failure"));
    // The provider still has no address, yet the text is now the one for the name: the interface
    // is looked up before the address is asked for.
    Settings::shared().set("device", "wifi_interface", "nosuchif0");
    EXPECT_EQ(VLKAdditions::getMacAddress(), QStringLiteral("if_nametoindex failure"));
    // The provider is shared by the whole process, so the one made for this test is taken out
    // again.
    Util::setDeviceInfoProvider(nullptr);
}

// Counts both outcomes and parses the data of a finished request. The request is given a plain
// pointer to it, so a test keeps its Collector until the awaited outcome has come.
class Collector : public WebSeviceRequstDelegate {
public:
    void webServiceRequestDidFinished(WebSeviceRequst* request) override
    {
        ++finished;
        type = request->webSeviceRequstType();
        // Overwritten at each finish, so after a second request it tells about that one alone.
        reply = SemanticKeywordRequest::parseReply(request->getResultData());
    }
    void webServiceRequestDidFail(WebSeviceRequst*) override { ++failed; }
    int finished = 0;
    int failed = 0;
    int type = -1;
    std::optional<SemanticKeywordRequest::Reply> reply;
};

class KeywordServiceTest : public GuiTest, protected AssistantTestServices {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(startAssistantServices());
    }
    void TearDown() override
    {
        stopAssistantServices();
        GuiTest::TearDown();
    }
    // Stamps the present time on each call, so two bodies for the same text can differ; a test
    // that compares the body later has to keep the one it sent.
    QByteArray bodyFor(const QString& text)
    {
        return SemanticKeywordRequest::body(keywordParams(), QStringLiteral("00:11:22:33:44:55"), QDateTime::currentDateTime(),
                                            text);
    }
};

TEST_F(KeywordServiceTest, APostReachesTheServiceWithItsHeadersAndItsKeywordsComeBack)
{
    Collector collector;
    const QByteArray body = bodyFor(QStringLiteral("开机制冷"));
    WebSeviceRequst::sendWebServiceRequstWithUrlString(SemanticKeywordRequest::endpoint(), body, &collector, 0);
    WAIT_UNTIL((collector.finished) == (1));
    // Stops here when there is no readable reply, as the lines below look into it.
    ASSERT_TRUE(collector.reply);
    EXPECT_EQ(collector.reply->error, QStringLiteral("0"));
    EXPECT_EQ(collector.reply->keywords, (QStringList{QStringLiteral("开机"), QStringLiteral("制冷")}));
    const auto requests = speech.semanticsRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/norvotesk/semanticrecognization");
    EXPECT_EQ(requests[0].header("Method").value_or(""), "POST");
    EXPECT_EQ(requests[0].header("Content-Type").value_or(""), "text/xml; charset=UTF-8");
    // The length counts the bytes of the UTF-8 body, which are more than its characters as the
    // text is Chinese.
    EXPECT_EQ(requests[0].header("Content-Length").value_or(""), std::to_string(body.size()));
    EXPECT_EQ(requests[0].body, body.toStdString());
}

TEST_F(KeywordServiceTest, AWrongPassIsReadAsAReplyWithoutKeywordsAndGarbageAsNoReply)
{
    Collector collector;
    // The service now expects another password than the one in keywordParams, so the pass in the
    // body does not match.
    speech.setCredentials(kDeveloperId, "another-password-xyz");
    WebSeviceRequst::sendWebServiceRequstWithUrlString(SemanticKeywordRequest::endpoint(), bodyFor(QStringLiteral("开机")),
                                                       &collector, 0);
    WAIT_UNTIL((collector.finished) == (1));
    ASSERT_TRUE(collector.reply);
    // The refusal comes as a proper reply with error 1, so the request counts as finished and not
    // as failed.
    EXPECT_EQ(collector.reply->error, QStringLiteral("1"));
    EXPECT_TRUE(collector.reply->keywords.isEmpty());

    speech.setSemanticsMode(speechstandin::SpeechStandin::SemanticsMode::NotXml);
    WebSeviceRequst::sendWebServiceRequstWithUrlString(SemanticKeywordRequest::endpoint(), bodyFor(QStringLiteral("开机")),
                                                       &collector, 0);
    // The same Collector has finished once already, so the second request is recognised by the
    // count of 2.
    WAIT_UNTIL((collector.finished) == (2));
    EXPECT_FALSE(collector.reply.has_value());
}

TEST_F(KeywordServiceTest, AServiceThatNeverAnswersFailsAtTheTimeOut)
{
    // Set before the request is sent, so that its timeout is already the shortened one.
    AssistantTimings::setScaleForTests(0.02);
    speech.setSemanticsMode(speechstandin::SpeechStandin::SemanticsMode::Silence);
    Collector collector;
    WebSeviceRequst::sendWebServiceRequstWithUrlString(SemanticKeywordRequest::endpoint(), bodyFor(QStringLiteral("开机")),
                                                       &collector, 0);
    WAIT_UNTIL((collector.failed) == (1));
    EXPECT_EQ(collector.finished, 0);
}

TEST_F(KeywordServiceTest, AServiceThatTricklesOrFloodsFailsWithinTheWholeBound)
{
    // 30 s become 600 ms. The drip's bytes come far more often than that, and all of them but
    // the never-sent last take far longer than the wait for the failure: only a bound on the
    // whole exchange fails the request in time.
    AssistantTimings::setScaleForTests(0.02);
    using Standin = speechstandin::SpeechStandin;
    // Checked at compile time: the whole drip takes longer than twice the wait for the failure, so
    // a failure seen in time cannot come from the drip having run out.
    static_assert(Standin::kDripInterval * Standin::kDripReplyBytes > std::chrono::milliseconds(2 * kWaitBoundMs));
    // At least two drip intervals fit into the timeout, so bytes do arrive before it, and a timer
    // started again by each byte would not run out.
    ASSERT_GT(AssistantTimings::keywordRequestTimeout(), 2 * Standin::kDripInterval);
    using Mode = Standin::SemanticsMode;
    for (const Mode mode : {Mode::Drip, Mode::Oversized}) {
        SCOPED_TRACE(mode == Mode::Drip ? "dripping" : "oversized");
        speech.setSemanticsMode(mode);
        // Made anew for each mode, so the counts start at 0 and no reply is carried over.
        Collector collector;
        WebSeviceRequst::sendWebServiceRequstWithUrlString(SemanticKeywordRequest::endpoint(), bodyFor(QStringLiteral("开机")),
                                                           &collector, 0);
        WAIT_UNTIL((collector.failed) == (1));
        EXPECT_EQ(collector.finished, 0);
        // What had arrived before the failure must not be passed on as a reply.
        EXPECT_FALSE(collector.reply.has_value());
    }
}

TEST_F(KeywordServiceTest, AnUnreachableServiceFails)
{
    Collector collector;
    // Noted while the service still runs, then set by hand after the stop, so the endpoint built
    // below leads to a port where the service no longer listens.
    const std::uint16_t port = speech.semanticsPort();
    speech.stop();
    Settings::shared().set("semantics", "port", std::to_string(port));
    WebSeviceRequst::sendWebServiceRequstWithUrlString(SemanticKeywordRequest::endpoint(), bodyFor(QStringLiteral("开机")),
                                                       &collector, 0);
    WAIT_UNTIL((collector.failed) == (1));
    EXPECT_EQ(collector.finished, 0);
}

}  // namespace
