// Reply bodies of the cloud service through the parsers of the features that sit on Qt: the
// electricity use (by period and by week) and what the energy charts and the detail pages'
// lists, statistics and curves make of its items, the air report searched for a day, week or
// month with its score, chart slots and scale, the feedback conversation with its dates and
// picture addresses, a feedback picture through the picture loader, and the newest help
// document. The input is the reply's text as the web client hands it over.
#include "FuzzSupport.h"

#include "AirReportList.h"
#include "EnergyDetailReply.h"
#include "FeedbackManager.h"
#include "NewestDoc.h"
#include "PictureName.h"
#include "ReportChartData.h"
#include "SavedEnergy.h"
#include "energyData.h"
#include "shell/PictureLoader.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::vector<std::string> kMacs{"A0B1C2D3E401", "A0B1C2D3E402"};

// What the energy screens read from the items: the chart maximum, the totals and the chart
// slot of every item's date text for each period kind.
void chartEnergy(const std::optional<SavedEnergy>& energy)
{
    if (!energy)
        return;
    energyData::getEnergyMost(energy->Saved);
    energyData::getEnergyMostdata(energy->Saved);
    energyData::getEnergyCountData(energy->Saved);
    for (const Energy& item : energy->Saved) {
        const QString date = QString::fromStdString(item.DateTime);
        for (int kind = energyData::Day; kind <= energyData::Year; ++kind)
            energyData::getValueFromDate(date, kind);
    }
}

// What the detail pages make of a reply: each list of each grouping, with the range page's
// statistics and curve.
void detailPages(const std::optional<std::string>& reply)
{
    for (int rows = EnergyDetailReply::MonthRows; rows <= EnergyDetailReply::RangeRows; ++rows)
        for (int groupBy = SavedEnergy::ByHour; groupBy <= SavedEnergy::ByMonth; ++groupBy) {
            EnergyDetailReply::Request request;
            request.rows = EnergyDetailReply::Rows(rows);
            request.groupBy = groupBy;
            request.start = "2015-06-01";
            request.end = "2015-06-30";
            request.macs = kMacs;
            request.curveHeight = 152;
            request.curveWidth = 281;
            const EnergyDetailReply read = EnergyDetailReply::read(reply, request);
            if (read.rows.size() != (read.energy ? read.energy->Saved.size() : 0))
                std::abort();
        }
}

template <typename Point, typename Time, typename Value>
std::vector<ReportChartData::Reading> readingsOf(const std::vector<Point>& points, Time time, Value value)
{
    std::vector<ReportChartData::Reading> readings;
    for (const Point& point : points)
        readings.emplace_back(point.*time, point.*value);
    return readings;
}

// What the air-report charts make of every unit's three series, for each report kind.
void chartReport(const std::optional<AirReportList>& report)
{
    if (!report)
        return;
    const int score = report->score();
    if (score < 0 || score > AirReportList::kBestScore)
        std::abort();
    for (const AirconReport& unit : report->airconInfoList) {
        const std::vector<ReportChartData::Reading> series[] = {
            readingsOf(unit.avgtempList, &Avgtemp::avgtempTime, &Avgtemp::avgtempValue),
            readingsOf(unit.avghumList, &Avghum::avghumTime, &Avghum::avghumValue),
            readingsOf(unit.pmavgList, &Pmavg::pmavgTime, &Pmavg::pmavgValue),
        };
        for (const auto& readings : series)
            for (int kind = ReportChartData::DayReport; kind <= ReportChartData::MonthReport; ++kind) {
                const ReportChartData::Chart chart = ReportChartData::chartFor(readings, kind);
                ReportChartData::plotFor(chart.slotValues, 120, 20, 12);
            }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::setUp(fuzzsupport::Files::Private);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> reply(body);

    for (int groupBy = SavedEnergy::ByHour; groupBy <= SavedEnergy::ByMonth; ++groupBy)
        chartEnergy(SavedEnergy::parseSavedEnergyOfDev(reply, kMacs, "2015-06-01", "2015-06-30", groupBy));
    chartEnergy(SavedEnergy::parseWeekSavedEnergy(reply, kMacs, "2015-06-03"));
    detailPages(reply);
    chartReport(AirReportList::getAirReportListParserXML(body));

    const FeedbackManager::Conversation conversation = FeedbackManager::parseFeedbackList(body);
    if (conversation.list) {
        for (const FeedbackMessage& message : *conversation.list) {
            for (const FeedbackPicture& picture : message.picArray)
                if (const auto* address = std::get_if<std::string>(&picture))
                    PictureName::ofAddress(*address);
        }
    }
    if (const std::optional<QByteArray> picture = FeedbackManager::parsePictureReply(body))
        PictureLoader::decode(*picture);

    NewestDoc::fromReply(reply);
    return 0;
}
