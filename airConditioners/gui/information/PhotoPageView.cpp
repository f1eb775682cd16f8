/*
 * Zooms the first subview of a scroll view by scaling its frame and the content size from a
 * remembered unzoomed frame.
 */
#include "PhotoPageView.h"

#include "kit/View.h"

#include <QWheelEvent>

#include <algorithm>

PhotoPageView::PhotoPageView(const QRectF& frame, QWidget* parent) : ScrollView(frame, parent) {}

void PhotoPageView::setZoomRange(double minimum, double maximum)
{
    m_minimum = minimum;
    // std::clamp needs a maximum that is not below the minimum.
    m_maximum = std::max(minimum, maximum);
    setZoomScale(m_zoom);
}

QWidget* PhotoPageView::viewForZooming() const
{
    const QList<QWidget*> subviews = View::subviewsOf(const_cast<PhotoPageView*>(this)->contentContainer());
    return subviews.isEmpty() ? nullptr : subviews.front();
}

void PhotoPageView::setZoomScale(double scale, bool)
{
    QWidget* zooming = viewForZooming();
    const double clamped = std::clamp(scale, m_minimum, m_maximum);
    if (!zooming) {
        m_zoom = clamped;
        return;
    }
    // The base frame is taken afresh only at scale 1; measuring a zoomed frame would multiply the
    // scales.
    if (m_zoom == 1 || m_unzoomedFrame.isNull())
        m_unzoomedFrame = View::frameOf(zooming);
    m_zoom = clamped;
    const QRectF base = m_unzoomedFrame;
    View::setFrameOf(zooming, QRectF(base.topLeft() * m_zoom, base.size() * m_zoom));
    setContentSize(QSizeF(width(), height()) * m_zoom);
    if (m_zoom == 1)
        setContentOffset(QPointF(0, 0));
}

void PhotoPageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // The two factors cancel out (1.25 * 0.8 = 1), so one step in and one out restore the
        // scale unless a limit intervenes.
        setZoomScale(m_zoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
        return;
    }
    ScrollView::wheelEvent(event);
}
