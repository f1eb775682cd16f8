/*
 * Paints a rounded track and, above zero progress, a blue fill over its left part; setProgress
 * clamps the value and asks for a repaint.
 */
#include "ProgressView.h"

#include <QPainter>
#include <QPainterPath>

ProgressView::ProgressView(Style style, QWidget* parent) : View(parent), m_style(style)
{
    setFrame(QRectF(0, 0, 150, kBarHeight));
}

void ProgressView::setProgress(double progress)
{
    m_progress = qBound(0.0, progress, 1.0);
    update();
}

void ProgressView::drawRect(QPainter& painter, const QRectF& rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards keeps the one-pixel outline inside the rect.
    const QRectF track = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    painter.setPen(m_style == Style::Bar ? QColor(120, 120, 120) : Qt::NoPen);
    painter.setBrush(QColor(220, 222, 226));
    painter.drawRoundedRect(track, radius, radius);
    if (m_progress <= 0)
        return;
    QRectF filled = track;
    // Never narrower than high, so the ends stay round: on a 149 by 8 track, 1 % gives 8 and 50 %
    // gives 74.5.
    filled.setWidth(std::max(track.height(), track.width() * m_progress));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(10, 95, 252));
    painter.drawRoundedRect(filled, radius, radius);
}
