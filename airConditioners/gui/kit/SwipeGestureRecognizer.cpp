/*
 * Judges the whole stroke when the finger lifts: 40 right and 15 down is Right, since 40 > 2 * 15,
 * while 40 and 20 fails.
 */
#include "SwipeGestureRecognizer.h"

#include <cmath>

SwipeGestureRecognizer::SwipeGestureRecognizer(Action action, QObject* parent)
    : GestureRecognizer(std::move(action), parent)
{
}

void SwipeGestureRecognizer::touchEnded(const QPointF& point)
{
    const QPointF delta = point - m_start;
    const double dx = delta.x();
    const double dy = delta.y();
    int swiped = 0;
    // The stroke must be long enough and mostly along one axis.
    if (std::abs(dx) >= kMinimumDistance && std::abs(dx) > 2 * std::abs(dy))
        swiped = dx > 0 ? Right : Left;
    else if (std::abs(dy) >= kMinimumDistance && std::abs(dy) > 2 * std::abs(dx))
        swiped = dy > 0 ? Down : Up;
    // A stroke that is no swipe leaves 0, which matches no mask.
    if (swiped & m_direction) {
        setLocation(m_start);
        setState(State::Ended);
    } else {
        setState(State::Failed);
    }
}
