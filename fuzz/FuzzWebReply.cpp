// Raw reply bytes of the cloud service, with a free-form Content-Type, through the reply
// decoder, the XML reader and every reply parser that reads what the service sends: results
// and errors, the unit list, the extra information, messages, family members and sleep curves.
// The input is the Content-Type, a line break, then the body.
#include "FuzzSupport.h"

#include "MemberMng.h"
#include "SleepCurve.h"
#include "basic/AirconMng.h"
#include "network/Message.h"
#include "storage/Device.h"
#include "network/ReplyDecoder.h"
#include "network/User.h"
#include "network/WebServiceReply.h"
#include "network/XmlDocument.h"

#include <memory>
#include <optional>
#include <string>

namespace {
AirconMng* g_manager = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::quietLogs();
    fuzzsupport::privateFolders();
    // Kept for the whole run: its extra-information parser is a member.
    g_manager = new AirconMng();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = input.find('\n');
    const std::string contentType = lineEnd == std::string::npos ? std::string() : input.substr(0, lineEnd);
    const std::string body = lineEnd == std::string::npos ? input : input.substr(lineEnd + 1);

    ReplyDecoder::charsetOf(contentType);
    const std::optional<std::string> text = ReplyDecoder::decode(body, contentType);
    // The parsers take what the decoder gave, and the raw body as a text too.
    for (const std::optional<std::string>& reply : {text, std::optional<std::string>(body)}) {
        const XmlDocument document = XmlDocument::fromReply(reply);
        if (const auto root = document.rootElement()) {
            for (const auto& error : root->elementsForName("error"))
                error.stringValue();
        }
        document.nodesForXPath("//error");
        XmlDocument::ChangeNodeArray(document.nodesForXPath("//*"));

        WebServiceReply::parse(reply, "userauth_result", WebServiceReply::kLoginFailedTitleKey, nullptr);
        User::successParserXML(reply, "login_result");
        AirconMng::ParseAirconListXML(reply);
        AirconMng::parseResult(reply, "bind_result");
        AirconMng::parseEditGropuName(reply);
        g_manager->ParseCloudStatusRetXML(reply);
        Message::fromReply(reply);
        MemberMng::ResultParseXML(reply, "add_result");
        MemberMng::SearchSubUserParserXML(reply);
        MemberMng::SubUserDevParserXML(reply);
        SleepCurve::SleepCurveParserXML(reply);
        SleepCurve::AddSleepCurveParserXML(reply);
        SleepCurve::getCurrentCurveParserXML(reply);
        SleepCurve::parseXMLForExecSleepCurve(reply);
        SleepCurve::parseXMLForCancelExecSleepCurve(reply);
    }
    return 0;
}
