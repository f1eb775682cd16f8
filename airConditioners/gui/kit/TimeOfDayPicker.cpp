/*
 * Shows a time of day on two or three picker wheels and turns their rows back into a QTime. The
 * clock format is read from the locale once, at construction, and decides the number of wheels,
 * their rows and both conversions. time() and setTime() must stay exact inverses, since the wheels
 * hold the only copy of the picked time.
 */
#include "TimeOfDayPicker.h"

#include <QLocale>

namespace {
constexpr double kNumberColumnWidth = 70;
constexpr double kPeriodColumnWidth = 60;

// The locale writes short times with an AM/PM marker: the 12-hour clock.
bool localeUses24HourClock()
{
    // Qt writes the marker as AP or ap, so "h:mm AP" means 12 hours and "HH:mm" 24.
    return !QLocale().timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
}
}  // namespace

TimeOfDayPicker::TimeOfDayPicker(const QRectF& frame, QWidget* parent)
    : Control(parent), m_wheels(new PickerView(QRectF(QPointF(0, 0), frame.size()), this)), m_24Hour(localeUses24HourClock())
{
    setObjectName("timeOfDayPicker");
    setFrame(frame);
    setBackgroundColor(Qt::white);
    m_wheels->setDataSource(this);
    m_wheels->setDelegate(this);
    // The rows come from the data source, so it is set before the reload, and the reload precedes
    // the first selection.
    m_wheels->reloadAllComponents();
    setTime(QTime(0, 0));
}

QTime TimeOfDayPicker::time() const
{
    int hour = m_wheels->selectedRowInComponent(Hour);
    // Row 11 reads 12 and gives 0, which is midnight, or noon once PM adds 12. Row 2 with PM gives
    // 15.
    if (!m_24Hour) {
        hour = (hour + 1) % 12;  // the rows read 1 to 12
        if (m_wheels->selectedRowInComponent(Period) == 1)
            hour += 12;
    }
    return QTime(hour, std::max(0, m_wheels->selectedRowInComponent(Minute)));
}

void TimeOfDayPicker::setTime(const QTime& time, bool animated)
{
    if (!time.isValid())
        return;
    if (m_24Hour) {
        m_wheels->selectRow(time.hour(), Hour, animated);
    } else {
        // The way back: 15 gives 26 % 12 = row 2, which reads 3; hours 0 and 12 both give row 11.
        m_wheels->selectRow((time.hour() + 11) % 12, Hour, animated);
        m_wheels->selectRow(time.hour() >= 12 ? 1 : 0, Period, animated);
    }
    m_wheels->selectRow(time.minute(), Minute, animated);
}

void TimeOfDayPicker::layoutSubviews()
{
    m_wheels->setFrame(bounds());
}

int TimeOfDayPicker::numberOfComponentsInPickerView(PickerView*)
{
    // Period is the last component, so leaving it out does not shift Hour and Minute.
    return m_24Hour ? 2 : 3;
}

int TimeOfDayPicker::numberOfRowsInComponent(PickerView*, int component)
{
    switch (component) {
    case Hour:
        return m_24Hour ? 24 : 12;
    case Minute:
        return 60;
    default:
        return 2;
    }
}

QString TimeOfDayPicker::titleForRow(PickerView*, int row, int component)
{
    switch (component) {
    case Hour:
        return QString::number(m_24Hour ? row : row + 1);
    case Minute:
        return QString("%1").arg(row, 2, 10, QLatin1Char('0'));
    default:
        return row == 0 ? QLocale().amText() : QLocale().pmText();
    }
}

double TimeOfDayPicker::widthForComponent(PickerView*, int component)
{
    return component == Period ? kPeriodColumnWidth : kNumberColumnWidth;
}

void TimeOfDayPicker::didSelectRow(PickerView*, int, int)
{
    sendActionsForControlEvents(ValueChanged);
}
