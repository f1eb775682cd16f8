#include "PatternView.h"

#include <QPainter>

PatternView::PatternView(const Image& pattern, const QRectF& frame, QWidget* parent) : View(frame, parent), m_pattern(pattern)
{
    setObjectName("patternView");
    // A background: touches go to what lies above it or to its parent.
    setUserInteractionEnabled(false);
}

void PatternView::drawRect(QPainter& painter, const QRectF& rect)
{
    if (!m_pattern.isNull())
        painter.drawTiledPixmap(rect, m_pattern.pixmap());
}
