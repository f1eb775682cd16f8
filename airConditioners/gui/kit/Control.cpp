/*
 * Turns left-button mouse events into one tracked touch that runs through the begin, continue and
 * end or cancel hooks; the default hooks set the highlight and send control events to the targets.
 * A static list holds the controls that are tracking, so one call can cancel them all. Handlers
 * may free the control, so the press, move and release handlers check a QPointer before they touch
 * the control after a hook.
 */
#include "Control.h"

#include "TouchFocus.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// A repeated touch down lands within the double-click interval and this close to the last one.
constexpr double kRepeatDistance = 12;

// The list holds raw pointers, so a control leaves it when its touch ends or is cancelled, and in
// its destructor at the latest.
std::vector<Control*>& trackingControls()
{
    static std::vector<Control*> controls;
    return controls;
}
}

Control::Control(QWidget* parent) : View(parent)
{
    TouchFocus::ensureInstalled();
}

Control::~Control()
{
    std::erase(trackingControls(), this);
}

void Control::addTarget(unsigned events, Action action)
{
    m_targets.push_back({events, std::move(action)});
}

void Control::sendActionsForControlEvents(unsigned events)
{
    QPointer<Control> alive(this);
    // A handler may add targets or free the control: work on a copy and stop when it is gone.
    const std::vector<Target> targets = m_targets;
    for (const Target& target : targets) {
        if (!alive)
            return;
        // One call runs a target once even if several bits match: a target for TouchDown and
        // TouchDownRepeat gets a single action for a double tap.
        if ((target.events & events) && target.action)
            target.action(this);
    }
}

void Control::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

void Control::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void Control::setEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

unsigned Control::state() const
{
    unsigned result = Normal;
    if (m_highlighted)
        result |= Highlighted;
    if (m_selected)
        result |= Selected;
    if (!m_enabled)
        result |= Disabled;
    return result;
}

void Control::cancelAllTracking()
{
    // A copy, because cancelTracking erases from the list and would upset a loop over it.
    const std::vector<Control*> controls = trackingControls();
    for (Control* control : controls)
        control->cancelTracking();
}

void Control::cancelTracking()
{
    if (!m_tracking)
        return;
    // Flag and list are cleared before the hook, so a TouchCancel handler that cancels again
    // returns at once.
    m_tracking = false;
    std::erase(trackingControls(), this);
    cancelTrackingWithEvent();
}

bool Control::beginTracking(const QPointF&)
{
    setHighlighted(true);
    sendActionsForControlEvents(m_tapCount > 1 ? (TouchDown | TouchDownRepeat) : TouchDown);
    return true;
}

bool Control::continueTracking(const QPointF& point)
{
    const bool inside = QRectF(rect()).contains(point);
    setHighlighted(inside);
    sendActionsForControlEvents(inside ? TouchDragInside : TouchDragOutside);
    return true;
}

void Control::endTracking(const QPointF& point)
{
    setHighlighted(false);
    sendActionsForControlEvents(QRectF(rect()).contains(point) ? TouchUpInside : TouchUpOutside);
}

void Control::cancelTrackingWithEvent()
{
    setHighlighted(false);
    sendActionsForControlEvents(TouchCancel);
}

void Control::mousePressEvent(QMouseEvent* event)
{
    if (!m_enabled || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QPointF delta = event->position() - m_lastTouchDownPoint;
    // Time and distance are measured from the previous press, not from the first of the row, so
    // three quick presses count 1, 2, 3. The start value -1 means no earlier press.
    const bool repeated = m_lastTouchDownMs >= 0 && now - m_lastTouchDownMs <= QApplication::doubleClickInterval()
                          && std::hypot(delta.x(), delta.y()) <= kRepeatDistance;
    m_tapCount = repeated ? m_tapCount + 1 : 1;
    m_lastTouchDownMs = now;
    m_lastTouchDownPoint = event->position();
    m_touchLocation = event->position();
    m_tracking = true;
    trackingControls().push_back(this);
    QPointer<Control> alive(this);
    // A hook that refuses the touch ends it through the cancel path, so cancelTrackingWithEvent
    // runs too.
    if (!beginTracking(event->position()) && alive)
        cancelTracking();
}

void Control::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking)
        return;
    m_touchLocation = event->position();
    QPointer<Control> alive(this);
    if (!continueTracking(event->position()) && alive)
        cancelTracking();
}

void Control::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void Control::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracking)
        return;
    // Still tracking while the touch ends: an alert raised by an event sent from here
    // cancels this very touch, so the control does not also take it as a tap.
    m_touchLocation = event->position();
    QPointer<Control> alive(this);
    endTracking(event->position());
    if (!alive)
        return;
    // If a handler already cancelled the touch, both steps change nothing.
    m_tracking = false;
    std::erase(trackingControls(), this);
}
