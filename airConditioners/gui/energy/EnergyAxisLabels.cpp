/*
 * Works out the texts and frames of a time axis without touching widgets. The layout takes one of
 * three paths: nothing for no points, one label for a single point, or a row of labels for more.
 * For a row it first settles how many labels there are, how many points apart they stand and their
 * pitch, then makes the texts, then the frames. Texts and frames share the same index, so both
 * loops must keep the same limit.
 */
#include "EnergyAxisLabels.h"

#include <QDate>

namespace {

constexpr double kLabelSize = 20;
constexpr double kLabelRowY = 220;
constexpr double kGridTop = 70;
constexpr double kGridWidth = 2;
constexpr double kGridHeight = 153;
constexpr double kGridOffset = 9;
constexpr double kSinglePointX = 6;
constexpr int kHourGroup = 0;
constexpr int kDayGroup = 1;
constexpr int kMonthGroup = 2;

// Cuts the text to the format's length first, so that "2024-03-05 10" still parses as
// "yyyy-MM-dd".
QDate dateOf(const QString& text, const char* format)
{
    return QDate::fromString(text.left(QString(format).size()), format);
}

QString twoDigits(int number)
{
    return QString("%1").arg(number, 2, 10, QChar('0'));
}

}  // namespace

int EnergyAxisLabels::getShowDataPointNum(int count)
{
    if (count < kMaxLabels)
        return count;
    // Integer division rounds up: 7 gives 6, while 8 gives 14 / 7 * 7 - 1 = 13.
    return (count + kMaxLabels - 1) / kMaxLabels * kMaxLabels - 1;
}

EnergyAxisLabels::Layout EnergyAxisLabels::layout(const energyData::Series& points, int groupType, double width,
                                                  double height)
{
    Layout layout;
    layout.texts.assign(kMaxLabels, QString());
    const int count = int(points.size());
    if (count == 0)
        return layout;
    if (count == 1) {
        const QString& period = points.front().energyTime;
        if (groupType == kHourGroup)
            layout.texts[0] = period;
        else if (groupType == kDayGroup)
            layout.texts[0] = period.mid(8, 2);
        else
            layout.texts[0] = period.mid(5, 2);
        // This path leaves count at 0 although one text and one frame are filled, so a reader must
        // look at labels to find the single one.
        layout.labels.push_back(QRectF(kSinglePointX, height - kLabelSize, kLabelSize, kLabelSize));
        return layout;
    }

    const auto pair = energyData::getEnergyXPointInterval(points);
    int used = 0;
    int step = 1;
    double pitch = 0;
    std::vector<int> source;  // the point each label names
    if (pair) {
        // The pair holds the number of labels between the first and the last, and the step between
        // them. With 15 points, a pair of 3 and 4 gives five labels for points 0, 4, 8, 12 and 14.
        used = pair->first + 2;
        step = pair->second;
        for (int i = 0; i < used; ++i)
            source.push_back(i == 0 ? 0 : i == used - 1 ? count - 1 : i * step);
        pitch = points[std::size_t(step)].energyWide - points.front().energyWide;
    } else {
        if (count > 6) {
            used = kMaxLabels;
            // The step is the count divided by seven, rounded up: 13 points give 2, so hour labels
            // read 1, 3, 5 and so on.
            step = (count + kMaxLabels - 1) / kMaxLabels;
        } else {
            used = count;
            step = 1;
        }
        // Counts 0 and 1 have returned above, so the divisor is at least 1.
        pitch = width / (used - 1);
    }

    for (int i = 0; i < used && i < kMaxLabels; ++i) {
        QString text;
        if (groupType == kMonthGroup) {
            if (pair) {
                text = dateOf(points[std::size_t(source[i])].energyTime, "yyyy-MM").toString("MM");
            } else {
                const int first = dateOf(points.front().energyTime, "yyyy-MM").month();
                // December comes out as 0 and is turned back into 12: from November, the next
                // labels are 12 and 1.
                const int month = (first + i * step) % 12;
                text = QString::number(month == 0 ? 12 : month);
            }
        } else if (groupType == kDayGroup) {
            if (pair) {
                text = dateOf(points[std::size_t(source[i])].energyTime, "yyyy-MM-dd").toString("dd");
            } else {
                const QDate first = dateOf(points.front().energyTime, "yyyy-MM-dd");
                text = first.isValid() ? twoDigits(first.addDays(qint64(i) * step).day()) : QString();
            }
        } else {
            text = QString::number(1 + i * step);
        }
        layout.texts[std::size_t(i)] = text;
    }
    if (groupType == kHourGroup)
        layout.texts[kMaxLabels - 1] = "24";

    for (int i = 0; i < used && i < kMaxLabels; ++i) {
        double x = kOffsetX;
        // With a pair, the last interval may be shorter than the others, so the last label is
        // pinned to the full width instead of the pitch.
        if (i > 0)
            x = pair && i == used - 1 ? kOffsetX + width : kOffsetX + i * pitch;
        layout.labels.push_back(QRectF(x, kOffsetY + kLabelRowY, kLabelSize, kLabelSize));
        if (i > 0)
            layout.gridLines.push_back(QRectF(x + kGridOffset, kOffsetY + kGridTop, kGridWidth, kGridHeight));
    }
    layout.count = std::min(used, int(kMaxLabels));
    return layout;
}
