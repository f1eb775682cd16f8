/*
 * Shows a date on three wheels and changes it by drag, tap or mouse wheel. A touch remembers the
 * wheel and date it began with; moves only preview a date, and the end commits the result, so one
 * touch sends ValueChanged at most once. The tracking hooks replace Control's without calling
 * them, so touches here send no touch events and set no highlight. Drawn rows and steps both come
 * from stepped, so a tapped row leads to the value it shows, unless the limits hold it back.
 */
#include "DatePicker.h"

#include "Fonts.h"

#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {
constexpr double kYearShare = 0.4;  // of the width; month and day share the rest
constexpr double kDragThreshold = 6;
constexpr int kWheelStepAngle = 120;
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2099;
const QColor kBand(232, 238, 245);
const QColor kText(30, 30, 30);
const QColor kFadedText(150, 150, 150);

// The remainder of a negative value is negative in C++, so count is added before the second one:
// -1 of 12 gives 11.
int wrapped(int value, int count)
{
    return ((value % count) + count) % count;
}
}  // namespace

DatePicker::DatePicker(const QRectF& frame, QWidget* parent) : Control(parent), m_date(QDate::currentDate())
{
    setObjectName("datePicker");
    setFrame(frame);
    setBackgroundColor(Qt::white);
}

void DatePicker::setDate(const QDate& date)
{
    if (!date.isValid())
        return;
    m_date = clamped(date);
    update();
}

void DatePicker::setMinimumDate(const std::optional<QDate>& date)
{
    m_minimum = date;
    // Setting the current date again pulls it inside the new limit, without an event.
    setDate(m_date);
}

void DatePicker::setMaximumDate(const std::optional<QDate>& date)
{
    m_maximum = date;
    setDate(m_date);
}

QDate DatePicker::clamped(const QDate& date) const
{
    QDate result = date;
    if (m_minimum && result < *m_minimum)
        result = *m_minimum;
    if (m_maximum && result > *m_maximum)
        result = *m_maximum;
    return result;
}

QRectF DatePicker::wheelRect(Wheel wheel) const
{
    const QRectF area = bounds();
    // A width of 200 gives 80 to the year and 60 each to month and day.
    const double yearWidth = area.width() * kYearShare;
    const double otherWidth = (area.width() - yearWidth) / 2;
    switch (wheel) {
    case YearWheel:
        return QRectF(0, 0, yearWidth, area.height());
    case MonthWheel:
        return QRectF(yearWidth, 0, otherWidth, area.height());
    default:
        return QRectF(yearWidth + otherWidth, 0, otherWidth, area.height());
    }
}

QPointF DatePicker::rowCenter(Wheel wheel, int offset) const
{
    const QRectF column = wheelRect(wheel);
    return QPointF(column.center().x(), bounds().height() / 2 + offset * kRowHeight);
}

int DatePicker::wheelAt(const QPointF& point) const
{
    for (int wheel = YearWheel; wheel <= DayWheel; ++wheel)
        if (wheelRect(Wheel(wheel)).contains(point))
            return wheel;
    return -1;
}

// Turns one wheel and leaves the others alone, except that the day is cut to the length of the new
// month: 31 January plus one month is 28 or 29 February. Months and days wrap without a carry, so
// December plus one is January of the same year. The limits are not applied here.
QDate DatePicker::stepped(const QDate& from, Wheel wheel, int steps) const
{
    switch (wheel) {
    case YearWheel: {
        const int year = std::clamp(from.year() + steps, kFirstYear, kLastYear);
        return QDate(year, from.month(), std::min(from.day(), QDate(year, from.month(), 1).daysInMonth()));
    }
    case MonthWheel: {
        const int month = wrapped(from.month() - 1 + steps, 12) + 1;
        return QDate(from.year(), month, std::min(from.day(), QDate(from.year(), month, 1).daysInMonth()));
    }
    default:
        return QDate(from.year(), from.month(), wrapped(from.day() - 1 + steps, from.daysInMonth()) + 1);
    }
}

QString DatePicker::textAt(Wheel wheel, int offset) const
{
    const QDate shown = stepped(m_date, wheel, offset);
    // stepped holds the year at the ends, so from 2099 an offset of 1 still gives 2099, not 2100,
    // and the row stays blank.
    if (wheel == YearWheel && shown.year() != m_date.year() + offset)
        return {};  // past the first or last year
    switch (wheel) {
    case YearWheel:
        return QString::number(shown.year());
    case MonthWheel:
        return QString("%1").arg(shown.month(), 2, 10, QChar('0'));
    default:
        return QString("%1").arg(shown.day(), 2, 10, QChar('0'));
    }
}

void DatePicker::commit(const QDate& date)
{
    const QDate next = clamped(date);
    if (next == m_date)
        return;
    m_date = next;
    update();
    sendActionsForControlEvents(ValueChanged);
}

bool DatePicker::beginTracking(const QPointF& point)
{
    m_trackedWheel = wheelAt(point);
    m_pressPoint = point;
    m_pressDate = m_date;
    m_dragged = false;
    // Outside the wheels this is false, and Control then cancels the touch.
    return m_trackedWheel >= 0;
}

bool DatePicker::continueTracking(const QPointF& point)
{
    const double distance = point.y() - m_pressPoint.y();
    // Stays set for the rest of the touch, so a drag that comes back to its start does not end as
    // a tap.
    if (std::abs(distance) >= kDragThreshold)
        m_dragged = true;
    if (m_dragged) {
        // Dragging the wheel down brings earlier values to the band.
        const int steps = -int(std::lround(distance / kRowHeight));
        // Steps count from the pressed date, not the one shown last, so a 31st cut to 28 while
        // passing February comes back when the drag goes on to March. A drag of 40 down is one
        // row, hence -1 step.
        const QDate shown = clamped(stepped(m_pressDate, Wheel(m_trackedWheel), steps));
        if (shown != m_date) {
            m_date = shown;
            update();
        }
    }
    return true;
}

void DatePicker::endTracking(const QPointF& point)
{
    if (m_trackedWheel < 0)
        return;
    const QDate before = m_pressDate;
    QDate after = m_date;
    if (!m_dragged) {
        // A tap on a row steps the wheel to it.
        const int offset = int(std::lround((point.y() - bounds().height() / 2) / kRowHeight));
        after = stepped(m_pressDate, Wheel(m_trackedWheel), offset);
    }
    // The pressed date goes back first because commit compares with m_date: after a drag that
    // already holds the result, and no event would be sent.
    m_date = before;
    commit(after);
    m_trackedWheel = -1;
}

void DatePicker::cancelTrackingWithEvent()
{
    // Drops the preview; nothing is sent, as no change was committed.
    m_date = m_pressDate.isValid() ? m_pressDate : m_date;
    m_trackedWheel = -1;
    update();
}

void DatePicker::wheelEvent(QWheelEvent* event)
{
    const int wheel = wheelAt(event->position());
    // Integer division: an angle of 120 is one step back, and anything smaller gives 0 and is left
    // to the parent.
    const int steps = -event->angleDelta().y() / kWheelStepAngle;
    if (wheel < 0 || steps == 0) {
        event->ignore();
        return;
    }
    event->accept();
    commit(stepped(m_date, Wheel(wheel), steps));
}

void DatePicker::drawRect(QPainter& painter, const QRectF&)
{
    const QRectF area = bounds();
    const double middle = area.height() / 2;
    painter.fillRect(QRectF(0, middle - kRowHeight / 2, area.width(), kRowHeight), kBand);
    // Five rows give offsets -2 to 2 around the band.
    const int reach = kVisibleRows / 2;
    for (int wheel = YearWheel; wheel <= DayWheel; ++wheel) {
        const QRectF column = wheelRect(Wheel(wheel));
        for (int offset = -reach; offset <= reach; ++offset) {
            const QRectF row(column.x(), middle + (offset - 0.5) * kRowHeight, column.width(), kRowHeight);
            painter.setFont(offset == 0 ? Fonts::boldSystemFont(21) : Fonts::systemFont(18));
            painter.setPen(offset == 0 ? kText : kFadedText);
            painter.drawText(row, Qt::AlignCenter, textAt(Wheel(wheel), offset));
        }
    }
}
