#pragma once

#include "sleepData.h"

#include "kit/View.h"

#include <QString>

#include <vector>

class Button;

// A sleep curve drawn small inside a table cell: small dots on a grey line, and the part of
// the curve up to the point now in force drawn over it in a second colour. The records come
// from the small-view rule of the slot records; the current point is a time ("HH:MM") or
// empty for none.
class tableSleepDraw : public View {
    Q_OBJECT
public:
    static constexpr double kDotSize = 6;
    static constexpr double kLineWidth = 2;
    // The records' x runs from 0: the curve starts this far into the view, so its first dot
    // shows whole, clear of the temperature labels that stand at the view's left.
    static constexpr double kLead = kDotSize;
    // The points (dots and line) are drawn this far below their records' y.
    static constexpr double kPointDrop = 4;

    tableSleepDraw(const QRectF& frame, const sleepData::Records& records, const QString& currentPoint,
                   QWidget* parent = nullptr);

    const sleepData::Records& sleepTimePointDataAy() const { return m_records; }
    QString currentPoint() const { return m_currentPoint; }
    // How many points from the start the highlighted part runs through (at least 1).
    int highlightedPointCount() const;
    Button* dot(int index) const;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    sleepData::Records m_records;
    QString m_currentPoint;
    std::vector<Button*> m_dots;
};
