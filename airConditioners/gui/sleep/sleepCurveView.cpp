/*
 * Keeps three things in step for one curve: the shared slot records, a row of point buttons and
 * the line painted from the records' texts. A button's tag is the index of its record, so the
 * touch handlers find their data without a search. A drag runs from dragMoving through
 * buttonTouch, which writes y and temperature into the record, to detailViewShow, which reads them
 * back for the bubble. Painting reads the records afresh, so a method that changes them ends in
 * update(). Without records at construction there are neither buttons nor bubble, and later calls
 * check for that.
 */
#include "sleepCurveView.h"

#include "kit/Button.h"
#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"

#include "util/Log.h"
#include "util/NumberText.h"

#include <QPainter>
#include <QPainterPath>

#include <cstdlib>

namespace {
const QColor kLineColor(0, 0, 255);
const QColor kBubbleTemperatureColor(129, 144, 148);
const QColor kBubbleTimeShadow(120, 120, 120);
// Both conversions, temperature to y and y to temperature, take the range from sleepData and so
// change together with it.
constexpr double kTemperatureSpan = sleepData::kTopTemperature - sleepData::kBottomTemperature;  // 14
// The drawn line runs a little below the records' y, through the points' centres.
constexpr double kLineDrop = 4;
// Where the point's centre sits below its record's y: as made, after a reload, while dragged.
constexpr double kMadeDrop = sleepCurveView::kPointSize / 3.5;
constexpr double kReloadDrop = 2;
constexpr double kDragDrop = 3;
// The bubble stands this far left of its point, so that it is centred over it.
constexpr double kBubbleLead = 46;
// The bubble's picture is white above its time strip: the temperature's digits stand on the
// white, the time's on the strip, each clear of the other's part.
const QRectF kBubbleTemperatureFrame(0, 3, sleepCurveView::kBubbleWidth, 29);
// The temperature's frame ends at 3 + 29 = 32, just where this one starts, so a change to one has
// to move the other.
const QRectF kBubbleTimeFrame(0, 32, sleepCurveView::kBubbleWidth, 18);

double number(const std::string& text)
{
    return NumberText::leading(text);
}
}  // namespace

sleepCurveView::sleepCurveView(const QRectF& frame, const sleepData::Records& records, const QString& btnType,
                               QWidget* parent)
    : View(frame, parent), m_btnTypes(btnType), m_records(records)
{
    setObjectName("sleepCurveView");
    if (m_records.empty())
        return;
    // Must come before makePoints, which makes no more buttons than there are slot texts here.
    m_timeAllPointArray = sleepData::getAllTimePoint(m_records.front()->timePoints());
    makeBubble();
    makePoints();
}

// Switches what drawRect paints and whether dragMoving obeys. The buttons keep the pictures and
// drag targets makePoints gave them, so a view made in another mode does not become draggable by
// this call.
void sleepCurveView::setBtnTypes(const QString& type)
{
    m_btnTypes = type;
    update();
}

void sleepCurveView::makeBubble()
{
    m_detailView = new View(QRectF(0, 0, kBubbleWidth, kBubbleHeight), this);
    m_detailView->setObjectName("ShowDetailView");
    auto* paper = new ImageView(Image::named("sleep_paper.png"), m_detailView);
    paper->setFrame(QRectF(0, 0, kBubbleWidth, kBubbleHeight));
    m_detailTemperature = new Label(kBubbleTemperatureFrame, m_detailView);
    m_detailTemperature->setObjectName("ShowDetailDu");
    m_detailTemperature->setFont(Fonts::systemFont(27));
    m_detailTemperature->setTextAlignment(Qt::AlignHCenter);
    m_detailTemperature->setTextColor(kBubbleTemperatureColor);
    m_detailTemperature->setShadowColor(Qt::white);
    m_detailTemperature->setShadowOffset(QPointF(0, 1));
    m_detailTemperature->setText(QString::fromUtf8("26°"));
    m_detailTime = new Label(kBubbleTimeFrame, m_detailView);
    m_detailTime->setObjectName("ShowDetailTimePoint");
    m_detailTime->setFont(Fonts::systemFont(15.8));
    m_detailTime->setTextAlignment(Qt::AlignHCenter);
    m_detailTime->setTextColor(Qt::white);
    m_detailTime->setShadowColor(kBubbleTimeShadow);
    m_detailTime->setShadowOffset(QPointF(0, 1));
    m_detailTime->setText("01:30");
    // The texts above are placeholders: detailViewShow fills both labels before it shows the
    // bubble.
    m_detailView->setHidden(true);
}

// Makes a button for an empty slot too, only hidden, so that button i, tag i and record i stay
// together. SleepCurve_editPoint can then show or hide a point without making or deleting a
// button.
void sleepCurveView::makePoints()
{
    const bool editing = m_btnTypes == kEdit;
    const int count = std::min<int>(int(m_timeAllPointArray.size()), int(m_records.size()));
    for (int i = 0; i < count; ++i) {
        auto* point = new Button(this);
        point->setObjectName(QString("sleepPoint%1").arg(i));
        point->setTag(i);
        point->setBackgroundImage(Image::named(editing ? "sleep_point_edite_nor.png" : "sleep_point_nor.png"));
        point->setBackgroundImage(Image::named(editing ? "sleep_point_edite_sel.png" : "sleep_point_sel.png"),
                                  Control::Highlighted);
        if (editing) {
            // A point is just 16 wide and the finger soon leaves it, so drags and releases outside
            // the button count as well.
            point->addTarget(Control::TouchDragInside | Control::TouchDragOutside, [this, point](Control*) { dragMoving(point); });
            point->addTarget(Control::TouchUpInside | Control::TouchUpOutside, [this, point](Control*) { dragEnded(point); });
        }
        point->addTarget(Control::TouchDown, [this, point](Control*) { dragBegan(point); });
        point->addTarget(Control::TouchDownRepeat, [this, point](Control*) { dragDown(point); });
        const sleepData& record = *m_records[i];
        if (record.pointExist()) {
            placePoint(point, record, kMadeDrop);
        } else {
            const double x = number(record.timePointWide()) + m_lead;
            point->setFrame(QRectF(x, 0, kPointSize, kPointSize));
            point->setCenter(QPointF(x, 0));
            point->setHidden(true);
        }
        m_points.push_back(point);
    }
}

void sleepCurveView::setLead(double lead)
{
    m_lead = lead;
    // Hidden buttons stay where they are, since placePoint would show them; they get their place
    // when SleepCurve_editPoint gives their slot a point.
    for (int i = 0; i < int(m_points.size()) && i < int(m_records.size()); ++i)
        if (m_records[i]->pointExist())
            placePoint(m_points[i], *m_records[i], kMadeDrop);
    update();
}

// The frame sets the size, then setCenter decides the final place, so x and y name the centre and
// not the corner. With x 45, y 68.57 and a drop of 4.57 the centre lies at (45, 73.14). It also
// unhides the button, so call it only for a record that holds a point.
void sleepCurveView::placePoint(Button* button, const sleepData& record, double yOffset)
{
    const double x = number(record.timePointWide()) + m_lead;
    const double y = number(record.timePointHeight());
    button->setFrame(QRectF(x, y, kPointSize, kPointSize));
    button->setCenter(QPointF(x, y + yOffset));
    button->setHidden(false);
}

Button* sleepCurveView::pointButton(int index) const
{
    return index >= 0 && index < int(m_points.size()) ? m_points[index] : nullptr;
}

void sleepCurveView::SleepCurve_editPoint(const sleepData::Records& records)
{
    // Copies the pointers, not the records: the heights written below show up in the caller's
    // records too.
    m_records = records;
    for (int c = 0; c < int(m_records.size()); ++c) {
        sleepData& record = *m_records[c];
        Button* button = pointButton(c);
        if (record.pointExist()) {
            // Computed for kDrawHeight, while changePHeight divides by the frame's height: the two
            // undo each other when the view is 240 high. After a drag this also moves the point
            // from the finger's y to that of its whole degree.
            record.setTimePointHeight(changeNewPointToHeight(kDrawHeight, record.timePointData()));
            if (button)
                placePoint(button, record, kReloadDrop);
        } else if (button) {
            button->setHidden(true);
        }
    }
    update();
}

void sleepCurveView::hiddenSHowDetailView()
{
    if (m_detailView)
        m_detailView->setHidden(true);
}

void sleepCurveView::detailViewShow(int index)
{
    if (!m_detailView || index < 0 || index >= int(m_records.size()))
        return;
    const sleepData& record = *m_records[index];
    m_detailTime->setText(QString::fromStdString(record.timePoints()));
    m_detailTemperature->setText(QString::fromStdString(record.timePointData()) + QString::fromUtf8("°"));
    const double x = number(record.timePointWide()) + m_lead;
    // At y 68.57 the bubble's top is at 13.57; at y 17.14 its 55 do not fit above, so it starts at
    // 17.14 itself.
    const double y = number(record.timePointHeight());
    // Centred over the point, above it when there is room, else over and below it; never left
    // of where the first slot's room begins.
    m_detailView->setFrame(QRectF(std::max(m_lead, x - kBubbleLead), y < kBubbleHeight ? y : y - kBubbleHeight,
                                  kBubbleWidth, kBubbleHeight));
    m_detailView->setHidden(false);
}

std::string sleepCurveView::changeNewPointToHeight(double height, const std::string& temperature)
{
    // Decimals are cut, so "25.5" is placed as 25. For "26" and a height of 240 the result is 240
    // - 17.142857 * 10, written "68.571429".
    const double t = std::atoi(temperature.c_str());
    return NumberText::fixed(height + (height / -kTemperatureSpan) * (t - sleepData::kBottomTemperature), 6);
}

// In a view 240 high, y "100" gives 30 - 5.83, written "24.17". changeSleepDataBack relies on the
// two decimals.
std::string sleepCurveView::changePHeight(const std::string& y) const
{
    return NumberText::fixed(sleepData::kTopTemperature - number(y) * kTemperatureSpan / frame().height(), 2);
}

std::string sleepCurveView::changeSleepDataBack(const std::string& temperature)
{
    int whole = std::atoi(temperature.c_str());
    // With two decimals the second character from the end is the first decimal: "24.17" has a 1
    // and stays 24, "25.57" has a 5 and becomes 26. The size test keeps the index inside the text.
    if (temperature.size() >= 2 && temperature[temperature.size() - 2] >= '5' && temperature[temperature.size() - 2] <= '9')
        ++whole;
    return std::to_string(whole);
}

void sleepCurveView::buttonTouch(Button* button, double y)
{
    const int index = button->tag();
    if (index < 0 || index >= int(m_records.size()))
        return;
    sleepData& record = *m_records[index];
    const double x = number(record.timePointWide()) + m_lead;
    button->setFrame(QRectF(x, y, kPointSize, kPointSize));
    button->setCenter(QPointF(x, y + kDragDrop));
    record.setTimePointHeight(sleepData::formatCoordinate(float(y)));
    // Needs the height written just above. For y 100 in a view 240 high the temperature becomes
    // "24", yet the record keeps y 100 although 24 degrees lies at 102.86, so the handle follows
    // the finger instead of jumping by degrees.
    record.setTimePointData(changeSleepDataBack(changePHeight(record.timePointHeight())));
    update();
}

void sleepCurveView::dragBegan(Button* button)
{
    detailViewShow(button->tag());
}

void sleepCurveView::dragDown(Button*)
{
    Log::debug("dragDown withEvent\n");
}

void sleepCurveView::dragMoving(Button* button)
{
    const int index = button->tag();
    if (m_btnTypes != kEdit || index < 0 || index >= int(m_records.size()) || !m_records[index]->pointExist())
        return;
    Log::debug("Button  is moving ..............");
    // The touch is in the button's own coordinates and the button moves, hence the mapping to the
    // view. The limits keep the temperature in range: y 0 gives 30, and y 245 in a view 240 high
    // gives 15.71, which rounds to 16.
    const double y = std::clamp(button->mapTo(this, button->touchLocation().toPoint()).y() + 0.0, 0.0, kLowestDragY);
    buttonTouch(button, y);
    // Comes after buttonTouch, since the bubble takes its texts and place from the updated record.
    detailViewShow(index);
}

// Has nothing to store: the moves have already written the record.
void sleepCurveView::dragEnded(Button* button)
{
    const int index = button->tag();
    if (index >= 0 && index < int(m_records.size()) && m_records[index]->pointExist())
        Log::debug("Button  moving end..............");
}

void sleepCurveView::drawRect(QPainter& painter, const QRectF&)
{
    QPolygonF line;
    if (m_btnTypes == kAllPointShow) {
        for (const auto& record : m_records)
            if (!record->timePointHeight().empty())
                line << QPointF(number(record->timePointWide()) + m_lead, number(record->timePointHeight()) + kLineDrop);
    } else if (m_btnTypes == kEdit) {
        // Goes by pointExist and not by a filled height, since a record whose flag was cleared can
        // still hold its old height. Empty slots between points are skipped, so the line runs
        // straight across them.
        int first = -1;
        int last = -1;
        for (int i = 0; i < int(m_records.size()); ++i)
            if (m_records[i]->pointExist()) {
                if (first < 0)
                    first = i;
                last = i;
            }
        // Without any point first and last are both -1, and the first >= 0 test keeps the loop
        // from reading index -1.
        for (int i = first; first >= 0 && i <= last; ++i)
            if (m_records[i]->pointExist())
                line << QPointF(number(m_records[i]->timePointWide()) + m_lead, number(m_records[i]->timePointHeight()) + kLineDrop);
    }
    if (line.size() < 2)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kLineColor, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(shownPart(line, painter));
}

// Relies on x growing from point to point, as both searches stop at the first point that is near
// enough.
QPolygonF sleepCurveView::shownPart(const QPolygonF& line, const QPainter& painter) const
{
    // The band shows a few hundred of the 1900 points: only the segments in sight (and one
    // beyond each side) are stroked. Nothing in sight (a drawing made off the screen): all.
    const QRect visible = visibleRegion().boundingRect();
    if (visible.isEmpty())
        return line;
    const QRectF shown = painter.worldTransform().inverted().mapRect(QRectF(visible));
    const double margin = kLineWidth + kPointSize;
    int first = 0;
    // With 500 to 900 in sight and a margin of 19, points 40 apart starting at x 5 are cut to
    // those from 445 to 925. The outer neighbours stay because their segments reach into view.
    while (first + 1 < line.size() && line[first + 1].x() < shown.left() - margin)
        ++first;
    int last = int(line.size()) - 1;
    while (last - 1 > first && line[last - 1].x() > shown.right() + margin)
        --last;
    return line.mid(first, last - first + 1);
}
