/*
 * Recognises a long press with a single-shot timer: touchBegan() starts it, its timeout sets
 * Began, and m_began then decides whether moves and the lift count as Changed and Ended. A lift
 * before the timeout stops the timer, so a short tap sets no state.
 */
#include "LongPressGestureRecognizer.h"

#include <QLineF>
#include <QTimer>
#include <QWidget>

LongPressGestureRecognizer::LongPressGestureRecognizer(Action action, QObject* parent)
    : GestureRecognizer(std::move(action), parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    // A press begins no sooner than its duration (a coarse timer may end 5 % early).
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_began = true;
        setState(State::Began);
    });
}

void LongPressGestureRecognizer::fire()
{
    setLocation(view() ? QPointF(view()->rect().center()) : QPointF());
    setState(State::Began);
    setState(State::Ended);
}

void LongPressGestureRecognizer::touchBegan(const QPointF& point)
{
    m_start = point;
    m_began = false;
    setLocation(point);
    m_timer->start(m_duration);
}

void LongPressGestureRecognizer::touchMoved(const QPointF& point)
{
    if (m_began) {
        setLocation(point);
        // Distance matters only before the press begins: a move of 6 by 8 is exactly 10 and still
        // passes.
        setState(State::Changed);
    } else if (QLineF(m_start, point).length() > kAllowableMovement) {
        m_timer->stop();
    }
}

void LongPressGestureRecognizer::touchEnded(const QPointF& point)
{
    m_timer->stop();
    if (m_began) {
        m_began = false;
        setLocation(point);
        setState(State::Ended);
    }
}
