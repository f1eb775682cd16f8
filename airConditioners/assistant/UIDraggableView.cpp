#include "UIDraggableView.h"

#include "util/Log.h"

#include <QMouseEvent>
#include <QTimer>

namespace {
// Points a finger may wander and still tap; the wait for a second tap.
constexpr double kTapSlop = 6;
constexpr int kDoubleTapWaitMs = 300;
}

UIDraggableView::UIDraggableView(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
    , m_singleTapTimer(new QTimer(this))
{
    m_singleTapTimer->setSingleShot(true);
    // The whole wait for a second tap (a coarse timer may end 5 % early).
    m_singleTapTimer->setTimerType(Qt::PreciseTimer);
    m_singleTapTimer->setInterval(kDoubleTapWaitMs);
    connect(m_singleTapTimer, &QTimer::timeout, this, &UIDraggableView::singleTapped);
}

void UIDraggableView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    m_dragging = false;
    m_pressPoint = m_last = event->globalPosition();
    event->accept();
}

void UIDraggableView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPointF now = event->globalPosition();
    if (!m_dragging && (now - m_pressPoint).manhattanLength() < kTapSlop)
        return;
    if (!m_dragging) {
        if (!m_dragEnabled)
            return;
        m_dragging = true;
        m_singleTapTimer->stop();
        if (m_dragDelegate)
            m_dragDelegate->onUIDraggableViewStartDragging(this);
    }
    viewDragged(now - m_last);
    m_last = now;
    event->accept();
}

void UIDraggableView::viewDragged(const QPointF& translation)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const QSizeF own = bounds().size();
    const QSizeF room = frameOf(parent).size();
    // The window's points are the views' points: the kit draws one point per logical pixel.
    QPointF centre = center() + translation;
    centre.setX(std::clamp(centre.x(), own.width() / 2, std::max(own.width() / 2, room.width() - own.width() / 2)));
    centre.setY(std::clamp(centre.y(), own.height() / 2, std::max(own.height() / 2, room.height() - own.height() / 2)));
    setCenter(centre);
}

void UIDraggableView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    event->accept();
    if (m_dragging) {
        m_dragging = false;
        Log::debug("on drag finished");
        if (m_dragDelegate)
            m_dragDelegate->onUIDraggableViewFinishedDragging(this);
        return;
    }
    if (m_singleTapTimer->isActive()) {
        m_singleTapTimer->stop();
        emit doubleTapped();
    } else {
        m_singleTapTimer->start();
    }
}

void UIDraggableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click: a press like the first.
    mousePressEvent(event);
}
