// The weather of a city: the request, the reply reader and the display text.
#include "AccountTestSupport.h"

#include "network/Weather.h"
#include "util/LocalizedStrings.h"
#include "network/WebServiceReply.h"

#include <future>

using namespace cloudstandin;

namespace {

// Gives the tests one account, alice, whose city code 101010100 also has a weather entry. After
// logIn() a fetch without a city therefore finds something to show; a test that needs another
// reply stores a new entry under the same code.
class WeatherTest : public AccountTest {
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        accounts.addAccount("alice", {form("pw-alice"), "1", "10101", "101010100"});
        weather.setWeather("101010100", {"北京", "101010100", "26", "3级", "晴", "北风", "40"});
    }

    // An ASSERT in a helper leaves only the helper, not the test that called it. After a failed
    // login the test goes on and its later checks fail too, so the first message is the one to
    // read. The size is checked before reports[0] is touched.
    void logIn()
    {
        const auto delegate = login("alice", "pw-alice");
        ASSERT_EQ(delegate->reports.size(), 1u);
        ASSERT_EQ(delegate->reports[0].value, 1);
    }

    // Runs the request on a thread of its own and waits for the result, so the test can treat it
    // as a plain call and the captured references stay valid. Without launch::async the library
    // could defer the work and run it on the calling thread inside get().
    static bool fetch(Weather& target, const std::optional<std::string>& city = std::nullopt)
    {
        return std::async(std::launch::async, [&] { return target.getInfoFromServer(city); }).get();
    }

    // The reload comes after the setting is written, so that the tables are read again for the new
    // language.
    static void setLanguage(const std::string& language)
    {
        Settings::shared().set("interface", "language", language);
        LocalizedStrings::reload();
    }
};

TEST_F(WeatherTest, FetchesTheAccountsCityAndBuildsTheDisplayText)
{
    logIn();
    Weather today;
    ASSERT_TRUE(fetch(today));
    const auto sent = requestsTo("weather/get_info/");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].element, "get_info");
    EXPECT_EQ(sent[0].field("citycode"), "101010100");
    EXPECT_EQ(sent[0].field("session"), User::getLoginUser()->session());
    EXPECT_EQ(today.CityName(), "北京");
    EXPECT_EQ(today.citycode(), "101010100");
    EXPECT_EQ(today.temp(), 26);
    EXPECT_EQ(today.tempString(), "26");
    EXPECT_EQ(today.wet(), 40);
    EXPECT_EQ(today.windSpeed(), "3级");
    EXPECT_EQ(today.windDirect(), "北风");
    EXPECT_EQ(today.strType(), "晴");
    EXPECT_EQ(today.WeatherInfo(), "北京, 晴, 3级, 26℃");
    setLanguage("zh-Hans");
    // Nothing is fetched between the two texts, so the wording is made when it is asked for and
    // follows the current language. The Chinese sentence also carries wind direction and humidity,
    // which the short form leaves out.
    EXPECT_EQ(today.WeatherInfo(), "北京天气晴，北风3级，温度26℃，湿度40%");

    // An explicit city code wins over the account's city.
    weather.setWeather("101020100", {"上海", std::nullopt, "-3", "2级", "阴", "东风", "85"});
    Weather other;
    ASSERT_TRUE(fetch(other, std::string("101020100")));
    EXPECT_EQ(requestsTo("weather/get_info/").back().field("citycode"), "101020100");
    // This reply has no city code of its own, so the value can only come from the one that was
    // requested.
    EXPECT_EQ(other.citycode(), "101020100");
    EXPECT_EQ(other.WeatherInfo(), "上海天气阴，东风2级，温度-3℃，湿度85%");
}

TEST_F(WeatherTest, DisplayTextLeavesOutWhatTheReplyLacked)
{
    logIn();
    struct Case {
        WeatherOperation::CityWeather reply;
        const char* language;
        std::string text;
    };
    // "No data" and "暂无信息" both count as a missing temperature. The short form then drops that
    // part with its comma, while the Chinese sentence leaves two commas side by side. A missing
    // humidity vanishes with its comma, but a missing wind speed leaves an empty place in the
    // short form. A missing city name is replaced by one in the current language: "Beijing" or
    // "北京".
    const std::vector<Case> cases = {
        {{"北京", {}, "No data", "3级", "晴", "北风", "40"}, "en", "北京, 晴, 3级"},
        {{"北京", {}, "暂无信息", "3级", "晴", "北风", "40"}, "zh-Hans", "北京天气晴，北风3级，，湿度40%"},
        {{"北京", {}, "26", "3级", "晴", "北风", std::nullopt}, "zh-Hans", "北京天气晴，北风3级，温度26℃"},
        {{"北京", {}, "26", std::nullopt, "晴", "北风", "40"}, "en", "北京, 晴, , 26℃"},
        {{std::nullopt, {}, "26", "3级", "晴", "北风", "40"}, "en", "Beijing, 晴, 3级, 26℃"},
        {{std::nullopt, {}, "26", "3级", "晴", "北风", "40"}, "zh-Hans", "北京天气晴，北风3级，温度26℃，湿度40%"},
    };
    for (const auto& c : cases) {
        setLanguage(c.language);
        weather.setWeather("101010100", c.reply);
        Weather today;
        ASSERT_TRUE(fetch(today));
        EXPECT_EQ(today.WeatherInfo(), c.text) << c.language;
    }
    setLanguage("en");
    Weather noTemperature;
    weather.setWeather("101010100", {"北京", {}, "No data", "3级", "晴", "北风", "40"});
    ASSERT_TRUE(fetch(noTemperature));
    // The number and the text part ways here: temp() reports the special value for no temperature,
    // while tempString() still hands back the words of the reply.
    EXPECT_EQ(noTemperature.temp(), Weather::kNoValue);
    EXPECT_EQ(noTemperature.tempString(), "No data");
}

TEST_F(WeatherTest, FailuresKeepTheFieldsAndReportAsTheConventionSays)
{
    logIn();
    const std::string getInfoFailed = LocalizedStrings::text("getInfoFailed");
    struct Case {
        const char* name;
        StandinReply reply;
        std::map<std::string, std::string> payload;  // empty: nothing posted
    };
    // The first two replies are wrapped in the element the reader looks for, so their code is
    // read: a void session is posted by its type, another code is not posted. The third is an
    // accepted reply in a different element, which counts as unreadable just like text that is not
    // XML.
    const std::vector<Case> cases = {
        {"session void", StandinReply::sessionVoid().inElement("weather_info"), {{WebServiceReply::kErrorTypeKey, WebServiceReply::kCodeSessionVoid}}},
        {"other code", StandinReply::code("ERROR_CITY", std::string("x")).inElement("weather_info"), {}},
        {"wrong element", StandinReply::ok({{"temp", "30"}}), {{getInfoFailed, LocalizedStrings::text("workBad")}}},
        {"not XML", StandinReply::notXml(), {{getInfoFailed, LocalizedStrings::text("workBad")}}},
    };
    for (const auto& c : cases) {
        standin.scriptOnce("weather/get_info/", c.reply);
        Weather today;
        // A value set beforehand makes a write visible: if a failed fetch touched the temperature,
        // it would no longer be 12.
        today.setTemp(12);
        NetworkErrorRecorder recorder;
        EXPECT_FALSE(fetch(today)) << c.name;
        EXPECT_EQ(today.temp(), 12) << c.name;
        EXPECT_EQ(today.citycode(), "101010100") << c.name;  // set before the reply is read
        if (c.payload.empty()) {
            EXPECT_TRUE(recorder.posts().empty()) << c.name;
        } else {
            EXPECT_EQ(recorder.onlyPayload(), c.payload) << c.name;
            EXPECT_EQ(recorder.posts().front().object, &today);
        }
    }
    // No reply at all: nothing posted.
    // Dropped every time: a request lost on a reused connection is sent once more.
    standin.script("weather/get_info/", StandinReply::drop());
    Weather today;
    NetworkErrorRecorder recorder;
    EXPECT_FALSE(fetch(today));
    standin.clearScripts();
    EXPECT_TRUE(recorder.posts().empty());
    // Here the city code stays empty, unlike in the cases above, where a reply did arrive and was
    // then refused.
    EXPECT_TRUE(today.citycode().empty());
}

TEST_F(WeatherTest, NothingIsSentWithoutASessionOrACity)
{
    Weather today;
    EXPECT_FALSE(fetch(today));  // nobody logged in
    // A login without a city in the reply, then a local user without session.
    accounts.addAccount("nocity", {form("pw-nocity"), "1", "", ""});
    const auto delegate = login("nocity", "pw-nocity");
    ASSERT_EQ(delegate->reports[0].value, 1);
    EXPECT_FALSE(fetch(today));
    EXPECT_FALSE(fetch(today, std::string()));
    // The city is given explicitly in the next call, so the missing session is the one reason left
    // for sending nothing.
    User::getLoginUser()->setSession("");
    EXPECT_FALSE(fetch(today, std::string("101010100")));
    EXPECT_TRUE(requestsTo("weather/get_info/").empty());
}

}  // namespace
