#pragma once

#include "kit/View.h"

#include <QImage>
#include <QStringList>

// The fill under an energy curve: from the curve down to the bottom, up to the curve's end,
// a vertical gradient whose bottom lies on the chart's bottom. It is built once, column by
// column from the 1 × 430 gradient picture (two picture rows per point), into one picture.
class energyCurveHLineView : public View {
    Q_OBJECT
public:
    static constexpr const char* kGradientPicture = "trend_filler_full_1px.png";

    // Same arguments as the curve view's; the flag and the count are not used.
    energyCurveHLineView(const QRectF& frame, const QString& touchFlag, const QStringList& xs, const QStringList& ys,
                         int dataNum, QWidget* parent = nullptr);

    double touchHeight(double x) const;
    double endX() const { return m_endX; }
    int columnCount() const { return m_columns; }
    const QImage& fill() const { return m_fill; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QStringList m_xs;
    QStringList m_ys;
    double m_endX = 0;
    int m_columns = 0;
    QImage m_fill;
};
