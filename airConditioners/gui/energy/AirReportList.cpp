/*
 * Asks the web service for the air report of the user's units and turns the XML reply into an
 * AirReportList. The request side collects the session and the units' addresses, waits for the
 * reply and hands it to getAirReportListParserXML, which can also be used alone on a reply text.
 * Unset means there is no report, whether from missing input, no answer or a refusal. Report and
 * unit fields stay optional texts, so an absent element differs from an empty one; score turns the
 * mark into a number on demand.
 */
#include "AirReportList.h"

#include "EnergyStrings.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/User.h"
#include "network/WebServiceReply.h"
#include "util/AppState.h"
#include "util/Log.h"

namespace {

constexpr const char* kReadFailedTitleKey = "getInfoFailed";

// The string value of the first direct child of that name; unset when there is none.
std::optional<std::string> firstChild(const XmlElement& element, const char* name)
{
    const auto children = element.elementsForName(name);
    if (children.empty())
        return std::nullopt;
    return children.front().stringValue();
}

// When a name is repeated the last one wins, unlike firstChild, which the unit's own fields use.
std::optional<std::string> lastChild(const XmlElement& element, const char* name)
{
    const auto children = element.elementsForName(name);
    if (children.empty())
        return std::nullopt;
    return children.back().stringValue();
}

// One series of a unit: the points in document order, gaps left out, and nothing at all once
// a point says the unit has no data for the measure.
template <typename Point>
std::vector<Point> readSeries(const XmlElement& unit, const std::string& path, const char* valueName)
{
    std::vector<Point> series;
    for (const XmlElement& element : unit.nodesForXPath(path)) {
        const std::optional<std::string> value = lastChild(element, valueName);
        // The number serves only the two marker checks, with a missing value counted as 0. The
        // point itself keeps the original text.
        const long long number = value ? leadingInteger(*value) : 0;
        // Leaves with an empty series, so points already collected are dropped too.
        if (number == AirReportList::kNoDataMarker)
            return {};
        if (number == AirReportList::kGapMarker)
            continue;
        series.push_back(Point{lastChild(element, "time"), value});
    }
    return series;
}

}  // namespace

// Needs both arguments, a logged-in user with a session and at least one unit of type 0; otherwise
// it returns unset without a request. The caller is held until the reply is there, so the time
// this takes depends on the network.
std::optional<AirReportList> AirReportList::parseAirReportListForSearchtime(const std::optional<std::string>& searchtime,
                                                                            const std::optional<std::string>& timeflag)
{
    if (!searchtime || !timeflag)
        return std::nullopt;
    const auto user = User::getLoginUser();
    if (!user || user->session().empty())
        return std::nullopt;
    AirconMng* manager = AppState::shared().pAirconMng();
    const AirconMng::UnitArray units = manager ? manager->devicesWithType(0) : AirconMng::UnitArray{};
    if (units.empty())
        return std::nullopt;
    std::vector<std::string> macList;
    for (const auto& unit : units)
        macList.push_back(unit->WiFiMac());
    // One request covers all units: their addresses are joined into the single mac field.
    const std::string macs = joinedTexts(macList);
    const FieldMap fields{{"session", user->session()}, {"searchtime", *searchtime}, {"timeflag", *timeflag},
                          {"mac", macs}};
    const std::string address = operationAddress(kPath);
    const auto reply = HttpClass::RequestWithAddrAndGetResponse(address,
                                                                PacketBuilder::getSOAPRequestPack(kElement, fields, address));
    if (!reply || reply->empty())
        return std::nullopt;
    return getAirReportListParserXML(*reply);
}

// Returns unset when the service refuses the request. An accepted reply without units still gives
// a report, with an empty airconInfoList.
std::optional<AirReportList> AirReportList::getAirReportListParserXML(const std::string& reply)
{
    WebServiceReply::Options options;
    options.postOnlySessionVoid = true;
    options.notValidTitleKey = kReadFailedTitleKey;
    const WebServiceReply parsed = WebServiceReply::parse(reply, kResult, kReadFailedTitleKey, nullptr, options);
    if (!parsed.ok()) {
        Log::info("air report refused: %s", parsed.code().c_str());
        return std::nullopt;
    }
    AirReportList report;
    // Takes the last of several values of that name, and stays unset when the reply has none.
    auto last = [&parsed](const char* name) -> std::optional<std::string> {
        const auto values = parsed.fields(name);
        if (values.empty())
            return std::nullopt;
        return values.back();
    };
    report.airPmMark = last("pmMark");
    report.searchPeriod = last("searchPeriod");
    report.timeType = last("timeType");
    // The path starts from the result element wherever it lies in the document. The series paths
    // below are relative to each unit, so points of different units do not mix.
    const std::string units = std::string("//") + kResult + "/dev_healthdate_list/dev_healthdate_info";
    for (const XmlElement& element : parsed.document().nodesForXPath(units)) {
        AirconReport unit;
        unit.mac = firstChild(element, "mac");
        unit.usedtime = firstChild(element, "usedtime");
        unit.electric = firstChild(element, "electric");
        unit.devName = firstChild(element, "devName");
        // The three series differ only in path, value element and point type. Each is filtered on
        // its own, so a unit without humidity data can still have temperatures.
        unit.avgtempList = readSeries<Avgtemp>(element, "avgtemp_indoor_info_list/avgtemp_indoor_info", "temp");
        unit.avghumList = readSeries<Avghum>(element, "avghum_indoor_info_list/avghum_indoor_info", "hum");
        unit.pmavgList = readSeries<Pmavg>(element, "pmavg_indoor_info_list/pmavg_indoor_info", "pmvalue");
        report.airconInfoList.push_back(std::move(unit));
    }
    return report;
}

// A mark outside 0 to kBestScore gives 0 and is not moved to the nearest end: both -1 and
// kBestScore + 1 become 0. A result of 0 can thus also mean that the mark is missing.
int AirReportList::score() const
{
    if (!airPmMark)
        return 0;
    const long long mark = leadingInteger(*airPmMark);
    return mark >= 0 && mark <= kBestScore ? int(mark) : 0;
}
