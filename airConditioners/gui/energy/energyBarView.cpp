/*
 * Keeps the bar shares, sizes and colours and paints them, leaving the positions to
 * EnergyChartGeometry. The setters defined here ask for a repaint through update, so several calls
 * in a row can end in a single drawing. drawRect paints the bars first and the reference line
 * after them, so the line stays visible across the bars.
 */
#include "energyBarView.h"

#include "EnergyChartGeometry.h"

#include "kit/Fonts.h"

#include <QPainter>

namespace {
constexpr double kMarkWidth = 10;
constexpr double kMarkHeight = 8;
constexpr double kMarkFontSize = 8;
constexpr const char* kAverageMark = "均";
}  // namespace

energyBarView::energyBarView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    setObjectName("energyBarView");
    setBackgroundColor(Qt::transparent);
}

void energyBarView::setValueArray(const std::vector<double>& values)
{
    m_values = values;
    update();
}

void energyBarView::setBarWitdh(double barWidth, double gapWidth)
{
    m_barWidth = barWidth;
    m_gapWidth = gapWidth;
    update();
}

void energyBarView::tintColor(const QColor& color, int index)
{
    m_tintColor = color;
    m_highlighted = index;
    update();
}

void energyBarView::setReferenceLine(double value)
{
    m_reference = value;
    update();
}

void energyBarView::drawRect(QPainter& painter, const QRectF&)
{
    const QRectF area = bounds();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < int(m_values.size()); ++i) {
        // No bar stands out until a tint colour is set, although m_highlighted starts at 0; an
        // index beyond the values highlights none.
        const bool highlighted = m_tintColor && i == m_highlighted;
        painter.fillRect(EnergyChartGeometry::barRect(i, m_values[std::size_t(i)], m_barWidth, m_gapWidth, area.height()),
                         highlighted ? *m_tintColor : barColor());
    }
    if (!m_reference)
        return;
    const double y = EnergyChartGeometry::referenceLineY(*m_reference, area.height());
    painter.setPen(QPen(referenceColor(), 1));
    painter.drawLine(QPointF(0, y), QPointF(area.width(), y));
    // The mark's box stands on the line at the right edge, its bottom at y.
    painter.fillRect(QRectF(area.width() - kMarkWidth, y - kMarkHeight, kMarkWidth, kMarkHeight), referenceColor());
    painter.setPen(Qt::black);
    painter.setFont(Fonts::systemFont(kMarkFontSize));
    // The text area reaches 1 beyond the box above and below, giving the character more height
    // than the 8 of the box.
    painter.drawText(QRectF(area.width() - kMarkWidth, y - kMarkHeight - 1, kMarkWidth, kMarkHeight + 2),
                     Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(kAverageMark));
}
