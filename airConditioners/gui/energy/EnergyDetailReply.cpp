/*
 * Turns one reply text into everything a list page shows. read parses the reply, picks the row
 * format from the request and, for a range, hands over to readRange, which also gathers the
 * statistics and calls curveOf. The results are collected in one value that is returned whole,
 * with no shared page state involved. A reply that does not parse leaves energy empty and yields
 * no rows.
 */
#include "EnergyDetailReply.h"

#include "EnergyStrings.h"

#include "kit/WorkThreads.h"

namespace {

QString energyRow(const Energy& item)
{
    return energyText("formatStr66").arg(QString::fromStdString(item.SavedVal));
}

QString usedTimeRow(const Energy& item)
{
    return energyText("formatStr7").arg(QString::fromStdString(item.usedTime));
}

// The range page: a row per item, its sum, average, greatest and least with their periods.
void readRange(EnergyDetailReply& out, const std::vector<Energy>& items, const EnergyDetailReply::Request& request)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QString date = QString::fromStdString(items[i].DateTime);
        QString row;
        QString longLabel;
        switch (request.groupBy) {
        case SavedEnergy::ByHour:
            // The periods are cut by position, so the texts must keep their fixed layout:
            // "2024-03-05 09" gives "09:00" by hour, "2024-03-05" gives "03-05" by day and
            // "2024-03" stays "2024-03" by month.
            row = QString("%1:00").arg(date.right(2));
            longLabel = energyText("formatStr7").arg(date.right(2));
            break;
        case SavedEnergy::ByDay:
            row = QString("%1-%2").arg(date.mid(5, 2), date.mid(8, 2));
            longLabel = energyText("formatStr6").arg(date.mid(5, 2), date.mid(8, 2));
            break;
        default:
            row = QString("%1-%2").arg(date.mid(0, 4), date.mid(5, 2));
            longLabel = energyText("formatStr2").arg(date.mid(0, 4), date.mid(5, 2));
            break;
        }
        out.rows.push_back({row, energyRow(items[i]), usedTimeRow(items[i])});
        // The number is used for the figures only; the row above keeps the service's own text.
        const double value = leadingNumber(items[i].SavedVal);
        out.sum += value;
        // The comparison is strict, so the earliest of equal values keeps its period. The greatest
        // starts at 0, so only a value above 0 sets it.
        if (value > out.maximum) {
            out.maximum = value;
            out.maximumTime = longLabel;
        }
        // The first item seeds the least value, because the initial 0 would otherwise stay below
        // every positive use.
        if (i == 0 || value < out.minimum) {
            out.minimum = value;
            out.minimumTime = longLabel;
        }
    }
    // An empty list gives an average of 0 instead of a division by zero.
    out.average = items.empty() ? 0 : out.sum / double(items.size());
    if (out.energy)
        out.curve = EnergyDetailReply::curveOf(*out.energy, request.curveHeight, request.curveWidth, &out.most);
}

}  // namespace

EnergyDetailReply EnergyDetailReply::read(const std::optional<std::string>& reply, const Request& request)
{
    WorkThreads::note(kReadWork);
    EnergyDetailReply out;
    out.energy = SavedEnergy::parseSavedEnergyOfDev(reply, request.macs, request.start, request.end, request.groupBy);
    const std::vector<Energy> none;
    // Refers to the list inside the result, or to the empty one, so the row loops need no check of
    // their own for a failed reply.
    const std::vector<Energy>& items = out.energy ? out.energy->Saved : none;
    out.rows.reserve(items.size());
    switch (request.rows) {
    case MonthRows:
        for (const Energy& item : items) {
            const QString date = QString::fromStdString(item.DateTime);
            out.rows.push_back({QString("%1-%2").arg(date.mid(5, 2), date.mid(8, 2)), energyRow(item), usedTimeRow(item)});
        }
        break;
    case DayRows:
        // Day and history rows have two texts, while month and range rows add the running time as
        // a third.
        for (const Energy& item : items)
            out.rows.push_back({QString("%1:00").arg(QString::fromStdString(item.DateTime).right(2)), energyRow(item)});
        break;
    case HistoryRows:
        for (const Energy& item : items) {
            const QString date = QString::fromStdString(item.DateTime);
            out.rows.push_back({QString("%1-%2").arg(date.mid(0, 4), date.mid(5, 2)), energyRow(item)});
        }
        break;
    case RangeRows:
        readRange(out, items, request);
        break;
    }
    return out;
}

energyData::Series EnergyDetailReply::curveOf(const SavedEnergy& energy, double height, double width, int* most)
{
    const int top = energyData::getEnergyMost(energy.Saved);
    if (most)
        *most = top;
    const int count = int(energy.Saved.size());
    energyData::Series points;
    points.reserve(energy.Saved.size());
    for (int i = 0; i < count; ++i) {
        const Energy& item = energy.Saved[std::size_t(i)];
        energyData point;
        point.energyTime = QString::fromStdString(item.DateTime);
        point.energyValue = QString::fromStdString(item.SavedVal);
        // Items are spread evenly by index, not by their dates: five over a width of 200 stand at
        // 0, 50, 100, 150 and 200. A single item stands at 0, which also avoids dividing by zero.
        point.energyWide = count > 1 ? i * width / (count - 1) : 0;
        // Heights are measured from the top: with a top of 10 and a height of 100, a use of 4 lies
        // at 60. A top below 1 puts each point on the bottom line.
        point.energyHeight = top < 1 ? height : height * (top - leadingNumber(item.SavedVal)) / top;
        points.push_back(point);
    }
    return points;
}
