/*
 * Turns the window points of a drag into a place, a speed and state changes. The base class's
 * action is tell(), which passes a state on to the list of targets. began() has to come first,
 * since moved() measures from the point and the clock it sets.
 */
#include "PanGestureRecognizer.h"

#include <algorithm>

PanGestureRecognizer::PanGestureRecognizer(QObject* parent)
    : GestureRecognizer([this](GestureRecognizer*) { tell(); }, parent)
{
}

void PanGestureRecognizer::addTarget(QObject* owner, Action action)
{
    m_targets.push_back({owner, std::move(action)});
}

void PanGestureRecognizer::removeTarget(QObject* owner)
{
    std::erase_if(m_targets, [owner](const Target& target) { return target.owner == owner; });
}

void PanGestureRecognizer::tell()
{
    std::erase_if(m_targets, [](const Target& target) { return target.owner.isNull(); });
    // The actions run from a copy, so one that adds or removes a target leaves this loop intact.
    const auto snapshot = m_targets;
    for (const Target& target : snapshot)
        if (target.owner && target.action)
            target.action(this);
}

void PanGestureRecognizer::began(const QPointF& windowPoint)
{
    m_windowLocation = windowPoint;
    m_velocity = {};
    m_clock.start();
    setLocation(windowPoint);
    setState(State::Began);
}

void PanGestureRecognizer::moved(const QPointF& windowPoint)
{
    // Input delivered without pauses still moves at a speed with the movement's direction.
    const double seconds = std::max(0.001, m_clock.isValid() ? m_clock.restart() / 1000.0 : 0.016);
    // 10 points in 20 ms give 500 points per second.
    m_velocity = (windowPoint - m_windowLocation) / seconds;
    m_windowLocation = windowPoint;
    setLocation(windowPoint);
    setState(State::Changed);
}

void PanGestureRecognizer::ended(const QPointF& windowPoint)
{
    if (windowPoint != m_windowLocation)
        moved(windowPoint);
    setLocation(windowPoint);
    setState(State::Ended);
    setState(State::Possible);
}
