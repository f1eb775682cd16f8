/*
 * Paints the gradient under a curve into one image during construction, so that drawRect only
 * copies it, while touchHeight works from the kept texts.
 */
#include "energyCurveHLineView.h"

#include "EnergyChartGeometry.h"
#include "energyData.h"

#include "kit/Image.h"

#include <QPainter>

energyCurveHLineView::energyCurveHLineView(const QRectF& frame, const QString&, const QStringList& xs,
                                           const QStringList& ys, int, QWidget* parent)
    : View(frame, parent), m_xs(xs), m_ys(ys)
{
    setObjectName("energyCurveHLineView");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (const auto end = energyData::touchLengthwidth(xs, ys, frame.height()))
        m_endX = end->first.toDouble();
    const Image gradient = Image::named(kGradientPicture);
    const auto curve = EnergyChartGeometry::Curve::fromTexts(xs, ys, frame.height());
    // Without the picture 430 rows are assumed, so the columns are still worked out and counted
    // although none is painted.
    const auto columns = EnergyChartGeometry::fillColumns(curve, gradient.isNull() ? 430 : gradient.height());
    m_columns = int(columns.size());
    m_fill = QImage(QSize(int(frame.width()), int(frame.height())), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before columns are drawn over parts
    // of it.
    m_fill.fill(Qt::transparent);
    if (gradient.isNull())
        return;
    QPainter painter(&m_fill);
    for (const auto& column : columns)
        painter.drawPixmap(column.frame, gradient.pixmap(), column.source);
}

double energyCurveHLineView::touchHeight(double x) const
{
    // Rebuilt on each call, with the frame height of that moment.
    const auto curve = EnergyChartGeometry::Curve::fromTexts(m_xs, m_ys, frame().height());
    return EnergyChartGeometry::heightAt(curve, x, curve.size());
}

void energyCurveHLineView::drawRect(QPainter& painter, const QRectF&)
{
    painter.drawImage(QPointF(0, 0), m_fill);
}
