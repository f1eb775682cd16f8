/*
 * Decides on lifting whether a touch was a tap: a move from (0,0) to (6,8), exactly 10, still
 * counts.
 */
#include "TapGestureRecognizer.h"

#include <QLineF>

TapGestureRecognizer::TapGestureRecognizer(Action action, QObject* parent) : GestureRecognizer(std::move(action), parent)
{
}

void TapGestureRecognizer::touchEnded(const QPointF& point)
{
    if (QLineF(m_start, point).length() <= kAllowableMovement) {
        setLocation(point);
        setState(State::Ended);
    } else {
        setState(State::Failed);
    }
}
