/*
 * Draws an energy curve and turns touch and mouse input into up to two markers on it. event() and
 * the mouse handlers reduce input to Finger lists for touchesBegan, touchesMoved and touchesEnded,
 * which keep m_arrayTouch and call placeMarker. The number of records there decides the state: one
 * shows a marker's own value, two show a shared total, and paintEvent picks its strokes by it, so
 * records change before markers are placed or hidden. Fingers and curve points count y from the
 * chart's top, child widgets from the view's top, which is kAbove higher.
 */
#include "energyCurveView.h"

#include "CmdDelegate.h"
#include "EnergyStrings.h"

#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"

#include "util/Log.h"
#include "util/NotificationCenter.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>

#include <algorithm>

namespace {

constexpr double kAbove = 12;  // the boxes stand this far above the chart
// A box starts at the view's top, so 28 - 12 = 16 of its height lies over the chart.
constexpr double kBoxHeight = 28;
constexpr double kCap = 5;
constexpr double kLabelInset = 5;
constexpr double kDotSize = 20;
constexpr double kLineWidth = 6.5;
constexpr double kRailHeight = 3;
constexpr double kRailEnd = 2;
constexpr double kBall = 9;
// A curve ending at the chart's right edge (a year with December's use) has its end ball
// there: the view shows this much past its right edge, so the ball is drawn whole.
constexpr double kRightOverflow = kBall / 2 + 1;
constexpr double kStrokeWidth = 3;
constexpr int kMouseFinger = -1;
const QColor kCurveColor = QColor::fromRgbF(0.99804f, 0.99804f, 0.99804f);
const QColor kStretchColor(240, 150, 40);
const QColor kLabelColor(40, 40, 40);
const QColor kLabelShadow(240, 240, 240);

// Shared by the box labels and textWidth(): boxes are sized from the measured text, so both must
// use the same font.
QFont boxFont()
{
    return Fonts::boldSystemFont(19);
}

Label* makeBoxLabel(QWidget* parent, const QString& name)
{
    auto* label = new Label(QRectF(0, 0, 20, kBoxHeight), parent);
    label->setObjectName(name);
    label->setBackgroundColor(Qt::transparent);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setFont(boxFont());
    label->setTextColor(kLabelColor);
    label->setShadowColor(kLabelShadow);
    label->setShadowOffset(QPointF(0, 1));
    return label;
}

// The three pictures of a box: left cap, stretching middle, right cap.
void fillBox(View* box, double width)
{
    static const char* const kPictures[] = {"slide_block_left.png", "slide_block_mid.png", "slide_block_right.png"};
    const QList<QWidget*> parts = box->subviews();
    // The caps keep their 5 and the middle takes the rest: a width of 60 gives 0 to 5, 5 to 55 and
    // 55 to 60. A width below 10 would make the middle negative.
    const QRectF frames[] = {{0, 0, kCap, kBoxHeight}, {kCap, 0, width - 2 * kCap, kBoxHeight},
                             {width - kCap, 0, kCap, kBoxHeight}};
    int image = 0;
    for (QWidget* part : parts)
        if (auto* picture = qobject_cast<ImageView*>(part); picture && image < 3)
            picture->setFrame(frames[image++]);
    // Only a box without pictures gets new ones, so the calls repeated while a finger moves do not
    // pile up widgets.
    if (image == 0)
        for (int i = 0; i < 3; ++i) {
            auto* picture = new ImageView(Image::named(kPictures[i]), box);
            picture->setFrame(frames[i]);
            picture->lower();
        }
}

double textWidth(const QString& text)
{
    return QFontMetricsF(boxFont()).horizontalAdvance(text);
}

}  // namespace

// One marker: the container (the line, the value box with its label, the dot), its x and the
// label of the point under it.
struct energyCurveView::Marker {
    View* container = nullptr;
    ImageView* line = nullptr;
    View* box = nullptr;
    Label* label = nullptr;
    ImageView* dot = nullptr;
    double x = 0;
    QString time;

    // The label is a child of the container, not of the box, so hiding the box alone would leave
    // the text standing.
    void setValueShown(bool shown)
    {
        box->setHidden(!shown);
        label->setHidden(!shown);
    }
};

energyCurveView::energyCurveView(const QRectF& frame, const QString& touchFlag, const QStringList& xs,
                                 const QStringList& ys, int, QWidget* parent)
    : View(parent), m_touchFlags(touchFlag), m_xTexts(xs), m_yTexts(ys)
{
    setObjectName("energyCurveView");
    // Set here and not through the base constructor, from which a virtual call would not reach
    // this class's setFrame and its overflow.
    setFrame(frame);
    // Qt delivers touch events only to widgets with this attribute. Mouse events arrive
    // regardless, so the handlers check touchEnabled() themselves.
    setAttribute(Qt::WA_AcceptTouchEvents, touchEnabled());
    m_curve = EnergyChartGeometry::Curve::fromTexts(xs, ys, frame.height());
    if (const auto end = energyData::touchLengthwidth(xs, ys, frame.height())) {
        EnergyChartGeometry::EndPoint point{end->first.toDouble(), end->second.toDouble(), 1};
        // The end's x matched exactly; the last of equal x counts.
        for (int i = 0; i < m_curve.size(); ++i)
            if (m_curve.xs[std::size_t(i)] == point.x) {
                // With xs 0, 40, 80, 80 and the end at 80, i = 2 gives a count of 3 and i = 3 then
                // replaces it with 4, along with that point's y.
                point.y = m_curve.ys[std::size_t(i)];
                point.count = i + 1;
            }
        m_end = point;
    }
    // Without an end the count is 1, less than the two points a stroke needs, so no line appears.
    m_drawnPoints = m_end ? EnergyChartGeometry::drawnPointCount(m_curve, m_end->x) : 1;
    buildSubviews();
}

// Marker is a plain struct that Qt knows nothing of, so it is deleted here; the widgets it points
// to belong to their parents and go with the view.
energyCurveView::~energyCurveView()
{
    for (Marker* marker : m_markers)
        delete marker;
}

void energyCurveView::setFrame(const QRectF& frame)
{
    View::setFrame(frame);
    // setDrawsOutsideFrame may come back through setFrame; the flag ends that inner call after the
    // base has taken the frame, which prevents endless recursion.
    if (m_applyingOverflow)
        return;
    m_applyingOverflow = true;
    setDrawsOutsideFrame(QRectF(0, -kAbove, frame.width() + kRightOverflow, frame.height() + kAbove));
    m_applyingOverflow = false;
}

// Runs once, from the constructor, after m_end is known. Rail, markers and total box are made
// hidden and reused for every touch; only the end marker shows from the start.
void energyCurveView::buildSubviews()
{
    const double width = frame().width();
    const double height = frame().height();
    m_rail = new View(QRectF(0, 1 + kAbove, width, kRailHeight), this);
    m_rail->setObjectName("curveRail");
    const QRectF railParts[] = {{0, 0, kRailEnd, kRailHeight}, {kRailEnd, 0, width - 2 * kRailEnd, kRailHeight},
                                {width - kRailEnd, 0, kRailEnd, kRailHeight}};
    const char* const railPictures[] = {"slide_rail-line_left.png", "slide_rail-line_mid.png", "slide_rail-line_right.png"};
    for (int i = 0; i < 3; ++i)
        (new ImageView(Image::named(railPictures[i]), m_rail))->setFrame(railParts[i]);
    m_rail->setHidden(true);

    for (int i = 0; i < 2; ++i) {
        auto* marker = new Marker;
        marker->container = new View(QRectF(0, 0, 30, height + kAbove), this);
        marker->container->setObjectName(QString("curveMarker%1").arg(i + 1));
        marker->line = new ImageView(Image::named("slide_line_all.png"), marker->container);
        marker->box = new View(QRectF(0, 0, 30, kBoxHeight), marker->container);
        marker->box->setObjectName(QString("valueBox%1").arg(i + 1));
        fillBox(marker->box, 30);
        marker->label = makeBoxLabel(marker->container, QString("valueLabel%1").arg(i + 1));
        marker->dot = new ImageView(Image::named("touch.png"), marker->container);
        marker->container->setHidden(true);
        m_markers[i] = marker;
    }

    m_totalBox = new View(QRectF(0, 0, 30, kBoxHeight), this);
    m_totalBox->setObjectName("totalBox");
    fillBox(m_totalBox, 30);
    m_totalLabel = makeBoxLabel(m_totalBox, "totalLabel");
    m_totalBox->setHidden(true);

    if (m_end) {
        // Centres the ball on the end point and reaches down to the chart's bottom. For an end at
        // (100, 40) in a chart 200 high, the frame starts at (95.5, 47.5) and is 164.5 high,
        // ending at 212 = 200 + 12.
        m_endMarker = new View(QRectF(m_end->x - kBall / 2, m_end->y - kBall / 2 + kAbove, kBall,
                                      height - m_end->y + kBall / 2),
                               this);
        m_endMarker->setObjectName("curveEndMarker");
        (new ImageView(Image::named("trend_line_end-ball.png"), m_endMarker))->setFrame(QRectF(0, 0, kBall, kBall));
        (new ImageView(Image::named("trend_end-line_1px.png"), m_endMarker))
            ->setFrame(QRectF(0, kBall, kBall, m_endMarker->frame().height() - kBall));
        // Made last, it would cover the markers, so it is moved behind them.
        m_endMarker->lower();
    }
}

// ---- Look-ups

double energyCurveView::touchHeightForDataImg(double x) const
{
    // Limited to the drawn points, unlike touchHeight(), because the dots and the two-finger
    // strokes follow the visible line.
    return EnergyChartGeometry::heightAt(m_curve, x, m_drawnPoints);
}

double energyCurveView::touchHeight(double x) const
{
    return EnergyChartGeometry::heightAt(m_curve, x, m_curve.size());
}

std::optional<QStringList> energyCurveView::currentShowTime() const
{
    // Marker numbers follow the order of pressing, not position, so the two are sorted by x; at
    // equal x marker 1 comes first.
    if (m_arrayTouch.size() == 2) {
        const Marker* first = m_markers[0];
        const Marker* second = m_markers[1];
        return first->x <= second->x ? QStringList{first->time, second->time} : QStringList{second->time, first->time};
    }
    if (m_arrayTouch.size() == 1)
        return QStringList{m_markers[m_arrayTouch.front().ShowView - 1]->time};
    return std::nullopt;
}

// ---- Markers

void energyCurveView::placeMarker(int which, double x)
{
    // which is 1 or 2, so 2 - which is the index of the other marker. The finger's record must
    // already be in m_arrayTouch, since its size picks the form below.
    Marker* marker = m_markers[which - 1];
    Marker* other = m_markers[2 - which];
    const double height = frame().height();
    marker->x = x;
    marker->time = energyData::getHeightTime(x, m_series);
    // Kept when two markers stand, because their own boxes are hidden and the container need only
    // hold the line and the dot.
    double width = 30;
    double left = x - width / 2;
    if (m_arrayTouch.size() == 2) {
        setAllTouchText();
    } else {
        m_totalBox->setHidden(true);
        other->container->setHidden(true);
        other->setValueShown(false);
        marker->container->setHidden(false);
        marker->setValueShown(true);
        m_rail->setHidden(false);
        const double value = energyData::getHeightData(x, m_series, m_drawnPoints);
        const QString text = energyText("formatStr5").arg(QString::number(value, 'f', 2));
        const auto box = EnergyChartGeometry::valueBox(textWidth(text));
        marker->label->setText(text);
        marker->label->setFrame(QRectF(kLabelInset, 0, box.labelWidth, kBoxHeight));
        width = box.width;
        marker->box->setFrame(QRectF(0, 0, width, kBoxHeight));
        fillBox(marker->box, width);
        m_touchShowData = text;
        post(kShowTemper, text);
        // The container takes the box's width and is centred on x again. At x = 120 with a box 80
        // wide it starts at 80, and the dot, at 30 inside it, spans 110 to 130 around the finger.
        left = x - width / 2;
    }
    marker->container->setFrame(QRectF(left, 0, width, height + kAbove));
    marker->dot->setFrame(QRectF((width - kDotSize) / 2, touchHeightForDataImg(x) - kDotSize / 2 + kAbove, kDotSize, kDotSize));
    marker->line->setFrame(QRectF((width - kLineWidth) / 2, kAbove, kLineWidth, height));
    marker->container->raise();
    update();
}

void energyCurveView::setAllTouchText()
{
    m_totalBox->setHidden(false);
    for (Marker* marker : m_markers) {
        marker->container->setHidden(false);
        marker->setValueShown(false);
    }
    m_rail->setHidden(false);
    // Needs exactly two records. They may stand in either order, which the middle does not depend
    // on: 100 and 180 give 140, and a box 90 wide then starts at 95.
    const double first = m_arrayTouch[0].m_point.x();
    const double second = m_arrayTouch[1].m_point.x();
    const double total = energyData::getTwoHeightData(first, second, m_series);
    const QString text = energyText("formatStr5").arg(QString::number(total, 'f', 2));
    const auto box = EnergyChartGeometry::valueBox(textWidth(text));
    const double middle = (first + second) / 2;
    m_totalBox->setFrame(QRectF(middle - box.width / 2, 0, box.width, kBoxHeight));
    fillBox(m_totalBox, box.width);
    m_totalLabel->setText(text);
    m_totalLabel->setFrame(QRectF(kLabelInset, 0, box.labelWidth, kBoxHeight));
    m_totalBox->raise();
    update();
    m_touchShowData = text;
    post(kShowTemper, text);
}

// Changes widgets only; callers have already emptied m_arrayTouch, otherwise the next paint would
// still draw the two-finger strokes.
void energyCurveView::hideAll()
{
    m_rail->setHidden(true);
    m_totalBox->setHidden(true);
    for (Marker* marker : m_markers) {
        marker->container->setHidden(true);
        marker->setValueShown(false);
    }
}

void energyCurveView::tapMoreClearView()
{
    hideAll();
    post(kDayShow);
    update();
}

void energyCurveView::RotationhiddenTouchView()
{
    // A finger still down has no record afterwards, so its moves are ignored, but lifting it still
    // ends in touchesEnded's last branch and posts kDayShow.
    m_arrayTouch.clear();
    m_totalBox->setHidden(true);
    for (Marker* marker : m_markers)
        marker->container->setHidden(true);
    update();
}

void energyCurveView::post(const char* name, const QString& text)
{
    UserInfo info;
    // Tests for null, not empty: the default argument is null and sends no kShowDataKey, while an
    // empty text would still be sent.
    if (!text.isNull())
        info[kShowDataKey] = text.toStdString();
    NotificationCenter::defaultCenter().post(name, this, std::move(info));
}

// The pointer leads into m_arrayTouch and is good only until records are added or removed. A
// finger without a record gives nullptr.
touchRecord* energyCurveView::recordOf(int id)
{
    for (touchRecord& record : m_arrayTouch)
        if (record.m_id == id)
            return &record;
    return nullptr;
}

// ---- Touches

void energyCurveView::touchesBegan(const std::vector<Finger>& fingers)
{
    if (!touchEnabled())
        return;
    if (m_arrayTouch.size() == 2) {
        // A further finger clears both markers; it places nothing.
        m_arrayTouch.clear();
        tapMoreClearView();
        return;
    }
    // Records are added up to two; if three fingers land in one event, the third gets neither
    // record nor marker.
    for (const Finger& finger : fingers) {
        if (m_arrayTouch.empty()) {
            m_arrayTouch.push_back({finger.id, finger.point, int(QEventPoint::Pressed), 1});
            placeMarker(1, finger.point.x());
        } else if (m_arrayTouch.size() == 1) {
            // Takes the marker not in use. If the finger of marker 1 was lifted, the remaining
            // record holds 2 and the new finger gets 1.
            const int free = m_arrayTouch.front().ShowView == 2 ? 1 : 2;
            m_arrayTouch.push_back({finger.id, finger.point, int(QEventPoint::Pressed), free});
            placeMarker(free, finger.point.x());
        }
    }
    // Placing has already posted kShowTemper, so observers get the box text before kDayHidden.
    post(kDayHidden);
    if (m_delegate)
        m_delegate->callHandler(0);
    m_rail->setHidden(false);
}

void energyCurveView::touchesMoved(const std::vector<Finger>& fingers)
{
    if (!touchEnabled())
        return;
    for (const Finger& finger : fingers) {
        touchRecord* record = recordOf(finger.id);
        if (!record)
            continue;
        // Stored before placeMarker, because with two fingers the total is computed from the
        // records' points.
        record->m_point = finger.point;
        record->m_phase = int(QEventPoint::Updated);
        // Keeps the marker on the chart when the finger leaves it: in a frame 300 wide, 320 is
        // placed at 300 and -8 at 0.
        placeMarker(record->ShowView, std::clamp(finger.point.x(), 0.0, frame().width()));
    }
}

void energyCurveView::touchesEnded(const std::vector<Finger>& fingers)
{
    if (m_delegate)
        m_delegate->callHandler(1);
    if (!touchEnabled())
        return;
    for (const Finger& finger : fingers)
        std::erase_if(m_arrayTouch, [&finger](const touchRecord& record) { return record.m_id == finger.id; });
    if (m_arrayTouch.size() == 1) {
        const int which = m_arrayTouch.front().ShowView;
        // Placing the remaining marker again where it stands brings back its own value box and
        // hides the total box and the other marker.
        placeMarker(which, m_markers[which - 1]->x);
    } else if (m_arrayTouch.size() == 2) {
        // Reached when the lifted finger had no record, such as the third of three that landed
        // together.
        setAllTouchText();
    } else {
        hideAll();
        post(kDayShow);
    }
    update();
}

bool energyCurveView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        std::vector<Finger> began, moved, ended;
        for (const QEventPoint& point : touch->points()) {
            const Finger finger{point.id(), point.position() - QPointF(0, kAbove)};
            // A cancelled touch ends each of its points whatever their state, so no record
            // outlives it. Stationary points go into no list.
            if (event->type() == QEvent::TouchCancel || point.state() == QEventPoint::Released)
                ended.push_back(finger);
            else if (point.state() == QEventPoint::Pressed)
                began.push_back(finger);
            else if (point.state() == QEventPoint::Updated)
                moved.push_back(finger);
        }
        // Presses come first, so a finger that lifts in the same event still counts as down when a
        // new one lands.
        if (!began.empty())
            touchesBegan(began);
        if (!moved.empty())
            touchesMoved(moved);
        if (!ended.empty())
            touchesEnded(ended);
        // Qt turns touches that are not accepted into mouse events, which would bring the same
        // finger in again under kMouseFinger.
        event->accept();
        return true;
    }
    default:
        return View::event(event);
    }
}

// A mouse is one finger.
void energyCurveView::mousePressEvent(QMouseEvent* event)
{
    m_mouseDown = true;
    touchesBegan({{kMouseFinger, event->position() - QPointF(0, kAbove)}});
    event->accept();
}

void energyCurveView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mouseDown)
        touchesMoved({{kMouseFinger, event->position() - QPointF(0, kAbove)}});
}

void energyCurveView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release without a press here would otherwise call the delegate and post kDayShow for a
    // touch that never began.
    if (!m_mouseDown)
        return;
    m_mouseDown = false;
    touchesEnded({{kMouseFinger, event->position() - QPointF(0, kAbove)}});
}

// ---- Drawing

void energyCurveView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(inheritedAlpha(this));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, kAbove);
    auto stroke = [&painter](const std::vector<QPointF>& points, const QColor& color) {
        if (points.size() < 2)
            return;
        painter.setPen(QPen(color, kStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // An opaque line looks the same as separate segments with round ends, which the painter
        // draws many times faster than one wide antialiased polyline with round joins. Seen
        // through an alpha the overlaps would show, so the polyline stays for that.
        if (painter.opacity() < 1.0 || color.alpha() < 255) {
            painter.drawPolyline(points.data(), int(points.size()));
            return;
        }
        std::vector<QLineF> segments;
        segments.reserve(points.size() - 1);
        for (std::size_t i = 1; i < points.size(); ++i)
            segments.emplace_back(points[i - 1], points[i]);
        painter.drawLines(segments.data(), int(segments.size()));
    };
    if (m_curve.size() == 0)
        return;
    if (m_arrayTouch.size() < 2) {
        m_drawnPoints = m_end ? EnergyChartGeometry::drawnPointCount(m_curve, m_end->x) : 1;
        std::vector<QPointF> points;
        // The second bound matters because m_drawnPoints is a count from elsewhere and must not
        // lead past the points.
        for (int i = 0; i < m_drawnPoints && i < m_curve.size(); ++i)
            points.emplace_back(m_curve.xs[std::size_t(i)], m_curve.ys[std::size_t(i)]);
        stroke(points, kCurveColor);
        return;
    }
    const Marker* a = m_markers[0];
    const Marker* b = m_markers[1];
    // Finds the finger of each marker, as records stand in pressing order. With ShowView values 2,
    // 1 the first record is not marker 1's, so rawA reads index 1 and rawB index 0.
    const double rawA = m_arrayTouch[m_arrayTouch[0].ShowView == 1 ? 0 : 1].m_point.x();
    const double rawB = m_arrayTouch[m_arrayTouch[0].ShowView == 2 ? 0 : 1].m_point.x();
    QPointF left(a->x, touchHeightForDataImg(rawA));
    QPointF right(b->x, touchHeightForDataImg(rawB));
    // The fingers may have crossed, and twoFingerStrokes takes its ends as left and right.
    if (left.x() > right.x())
        std::swap(left, right);
    const auto strokes =
        EnergyChartGeometry::twoFingerStrokes(m_curve, m_end ? m_end->count : 1, left, right);
    stroke(strokes.left, Qt::white);
    stroke(strokes.right, Qt::white);
    // Drawn last, so that its round ends lie over the white strokes where they meet.
    stroke(strokes.middle, kStretchColor);
}
