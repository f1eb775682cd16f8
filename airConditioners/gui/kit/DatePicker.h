#pragma once

#include "Control.h"

#include <QDate>

#include <optional>

// The kit's date picker in its date mode: three wheels (year, month, day) with
// the chosen date on the band in the middle. A finger drags a wheel up or down by whole rows,
// or taps a row above or below the band to step to it; the mouse wheel turns the wheel under
// it. Months and days run round, years do not; the date stays within the minimum and maximum.
// Each change made by the user sends ValueChanged.
class DatePicker : public Control {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 36;
    static constexpr int kVisibleRows = 5;
    static constexpr double kHeight = kRowHeight * kVisibleRows;

    enum Wheel { YearWheel = 0, MonthWheel = 1, DayWheel = 2 };

    explicit DatePicker(const QRectF& frame, QWidget* parent = nullptr);

    QDate date() const { return m_date; }
    // Sets the date without an event (clamped to the limits).
    void setDate(const QDate& date);
    void setMinimumDate(const std::optional<QDate>& date);
    void setMaximumDate(const std::optional<QDate>& date);

    // Where a wheel's row lies, for a finger: offset 0 is the band, -1 the row above it.
    QRectF wheelRect(Wheel wheel) const;
    QPointF rowCenter(Wheel wheel, int offset) const;
    // The text a wheel shows at a row offset from the band.
    QString textAt(Wheel wheel, int offset) const;

protected:
    bool beginTracking(const QPointF& point) override;
    bool continueTracking(const QPointF& point) override;
    void endTracking(const QPointF& point) override;
    void cancelTrackingWithEvent() override;
    void wheelEvent(QWheelEvent* event) override;
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QDate stepped(const QDate& from, Wheel wheel, int steps) const;
    QDate clamped(const QDate& date) const;
    int wheelAt(const QPointF& point) const;
    void commit(const QDate& date);

    QDate m_date;
    std::optional<QDate> m_minimum;
    std::optional<QDate> m_maximum;
    int m_trackedWheel = -1;
    QPointF m_pressPoint;
    QDate m_pressDate;
    bool m_dragged = false;
};
