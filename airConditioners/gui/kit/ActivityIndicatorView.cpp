/*
 * Draws a ring of twelve spokes whose brightness moves on one spoke per timer tick, a full turn
 * taking 12 * 80 = 960 ms. It starts hidden, and startAnimating shows it.
 */
#include "ActivityIndicatorView.h"

#include <QPainter>
#include <QTimer>

#include <chrono>

namespace {
constexpr int kSpokes = 12;
constexpr std::chrono::milliseconds kSpokeInterval{80};
}

ActivityIndicatorView::ActivityIndicatorView(QWidget* parent) : View(parent), m_timer(new QTimer(this))
{
    setFrame(QRectF(0, 0, kSize, kSize));
    setUserInteractionEnabled(false);
    m_timer->setInterval(kSpokeInterval);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
    setHidden(true);
}

void ActivityIndicatorView::startAnimating()
{
    m_timer->start();
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating()
{
    m_timer->stop();
    // Without hiding, the spokes stay on screen, frozen at the last step.
    if (m_hidesWhenStopped)
        setHidden(true);
}

bool ActivityIndicatorView::isAnimating() const
{
    return m_timer->isActive();
}

void ActivityIndicatorView::drawRect(QPainter& painter, const QRectF& rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    const double outer = std::min(rect.width(), rect.height()) / 2;
    for (int i = 0; i < kSpokes; ++i) {
        QColor spoke = m_color;
        // At step 0, spoke 0 has alpha 0.25 and spoke 11 has 0.9375. Adding kSpokes keeps the
        // remainder from going negative when m_step exceeds i.
        spoke.setAlphaF(0.25 + 0.75 * double((i + kSpokes - m_step) % kSpokes) / kSpokes);
        painter.setPen(QPen(spoke, outer / 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer * 0.9));
        painter.rotate(360.0 / kSpokes);
    }
}
