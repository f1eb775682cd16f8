// Replies of the cloud service read by the account, the weather, the message list, binding
// and unbinding, groups, sleep-curve execution, community temperature, the update offer, the
// family's rights and the week timers, and the timer command texts that are later sent to
// units. The input is a reply's text; its lines also serve as a timer's command list.
#include "FuzzSupport.h"

#include "AppUpdateService.h"
#include "CommunityTemperature.h"
#include "DevInfo.h"
#include "Member.h"
#include "SleepCurve.h"
#include "WeektimingInfo.h"
#include "WeektimingManager.h"
#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/User.h"
#include "network/Weather.h"

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::setUp(fuzzsupport::Files::Private);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> reply(body);

    // The account: registration, login, the user's information and its deletion.
    const std::shared_ptr<User> user = User::create();
    user->UserRegisterParserXML(reply);
    user->userLoginParserXML(reply);
    user->userGetInfoParserXML(reply);
    user->userDeleteInfoParserXML(reply);

    Weather weather;
    weather.WeatherParserXML(reply, Weather::kReplyElement);

    AirconMng::ParseBindRetXML(reply);
    AirconMng::ParseDebindRetXML(reply);
    Aircon::changeGroupParseXML(reply);
    AirconMng::ParsePushMsgRetXML(reply);
    SleepCurve::execPointParseXML(reply);
    SleepCurve::parseXMLForExecSleepCurve(reply);

    CommunityTemperature::parseReply(reply);
    AppUpdateService::fromReply(reply);

    const std::shared_ptr<DevInfo> device = DevInfo::initWithValue("A0B1C2D3E401", "unit");
    Member::DevStsParse(reply, *device);
    Member::ResultParseXML(reply, "set_result");
    DevInfo::ResultParseXML(reply, "set_result");

    const std::shared_ptr<WeektimingManager> timers = WeektimingManager::shareManager();
    timers->parseGetWeektimingResult(body);
    timers->parseSetWeektimingResult(body);
    timers->parseChangeWeektimingStatusResult(body);
    timers->parseDeleteWeektimingResult(body);

    // The input's lines as a timer's stored command list, decoded as the editor does.
    std::vector<std::string> lines;
    std::istringstream in(body);
    for (std::string line; std::getline(in, line) && lines.size() < 64;)
        lines.push_back(line);
    for (int kind = 0; kind <= 2; ++kind) {
        const auto info = WeektimingInfo::newWeektimingInfo(kind, {"A0B1C2D3E401"});
        info->setCommandArray(lines);
        info->parseCommandArray();
    }
    return 0;
}
