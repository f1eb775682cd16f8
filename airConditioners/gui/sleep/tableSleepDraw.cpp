/*
 * Draws a curve as a line through the records' points with a small dot on each existing one. The
 * constructor places the dots once, and painting reads the same records with the same offsets, so
 * dots and line meet. The current point decides how much of the line is painted again in the
 * second colour.
 */
#include "tableSleepDraw.h"

#include "kit/Button.h"
#include "kit/Image.h"

#include "util/NumberText.h"

#include <QPainter>

namespace {
const QColor kCurveGrey(128, 128, 128);
const QColor kRunColor(200, 71, 172);

double number(const std::string& text)
{
    return NumberText::leading(text);
}
}  // namespace

tableSleepDraw::tableSleepDraw(const QRectF& frame, const sleepData::Records& records, const QString& currentPoint,
                               QWidget* parent)
    : View(frame, parent), m_records(records), m_currentPoint(currentPoint)
{
    setObjectName("tableSleepDraw");
    for (int i = 0; i < int(m_records.size()); ++i) {
        const sleepData& record = *m_records[i];
        // For x 30 and y 20 the frame starts at (33, 21) and is 6 by 6, so its centre is (36, 24),
        // the same point that drawRect computes.
        auto* dot = new Button(this);
        dot->setObjectName(QString("sleepDot%1").arg(i));
        dot->setTag(i);
        dot->setBackgroundImage(Image::named("sleep_point_nor.png"));
        dot->setBackgroundImage(Image::named("sleep_point_sel.png"), Control::Highlighted);
        // Centred on the drawn point: (x + lead, y + drop).
        dot->setFrame(QRectF(number(record.timePointWide()) + kLead - kDotSize / 2,
                             number(record.timePointHeight()) + kPointDrop - kDotSize / 2, kDotSize, kDotSize));
        dot->setUserInteractionEnabled(false);
        dot->setHidden(!record.pointExist());
        m_dots.push_back(dot);
    }
}

Button* tableSleepDraw::dot(int index) const
{
    return index >= 0 && index < int(m_dots.size()) ? m_dots[index] : nullptr;
}

int tableSleepDraw::highlightedPointCount() const
{
    // The last record with the current time wins: a match at index 3 gives 4 points. No match
    // leaves -1, which becomes 0 and is raised to 1.
    int last = -1;
    for (int i = 0; i < int(m_records.size()); ++i)
        if (QString::fromStdString(m_records[i]->timePoints()) == m_currentPoint)
            last = i;
    return last + 1 > 0 ? last + 1 : 1;
}

void tableSleepDraw::drawRect(QPainter& painter, const QRectF&)
{
    QPolygonF points;
    for (const auto& record : m_records)
        if (!record->timePointWide().empty() && !record->timePointHeight().empty())
            points << QPointF(number(record->timePointWide()) + kLead, number(record->timePointHeight()) + kPointDrop);
    if (points.size() < 2)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kCurveGrey, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(points);
    // The count is made over records, but those without coordinates add no point, so it is capped
    // to stay inside the array.
    const int run = std::min<int>(highlightedPointCount(), int(points.size()));
    if (run < 2)
        return;
    // Painted second so that it covers the grey line.
    painter.setPen(QPen(kRunColor, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(points.data(), run);
}
