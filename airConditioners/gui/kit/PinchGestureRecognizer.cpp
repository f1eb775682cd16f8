/*
 * An application-wide event filter finds, among all live recognisers, the one on the innermost
 * view around the widget an event reached, and hands it touch, touchpad and wheel events through
 * handleEvent. Touch and touchpad pinches become a running scale that follow() reports as Began
 * and Changed and finish() closes with Ended; a wheel step with Ctrl goes through pinchBy() as one
 * complete pinch. A touch that has had only one finger so far is replayed as mouse events instead.
 */
#include "PinchGestureRecognizer.h"

#include "Control.h"
#include "View.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>
#include <vector>

namespace {

constexpr double kWheelNotch = 120;  // angle delta of one wheel notch

// Raw pointers, not owned: the constructor adds each recogniser and the destructor removes it, so
// the filter meets only live ones.
std::vector<PinchGestureRecognizer*>& registry()
{
    static std::vector<PinchGestureRecognizer*> all;
    return all;
}

bool isPinchEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// Hands touch, touchpad and wheel events to the pinch recogniser of the nearest view that
// holds the widget they reached.
class PinchEventFilter : public QObject {
public:
    static void ensureInstalled()
    {
        static PinchEventFilter* instance = nullptr;
        // Without an application there is nothing to filter yet; instance then stays null and the
        // next recogniser made tries again.
        if (!instance && qApp) {
            instance = new PinchEventFilter(qApp);
            qApp->installEventFilter(instance);
        }
    }

protected:
    explicit PinchEventFilter(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isPinchEvent(event->type()))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        PinchGestureRecognizer* nearest = nullptr;
        for (PinchGestureRecognizer* recognizer : registry()) {
            QWidget* view = recognizer->view();
            if (!view || !recognizer->isEnabled() || !view->isVisible())
                continue;
            if (view != widget && !view->isAncestorOf(widget))
                continue;
            // Both views hold the same widget, so one lies inside the other or they are the same.
            // The inner one wins whatever the order of registration; on the same view the first
            // registered stays.
            if (!nearest || nearest->view()->isAncestorOf(view))
                nearest = recognizer;
        }
        // True keeps the event from the widget; false lets it go its usual way, as for a wheel
        // turned without Ctrl.
        return nearest && nearest->handleEvent(widget, event);
    }
};

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

}  // namespace

PinchGestureRecognizer::PinchGestureRecognizer(Action action, QObject* parent) : GestureRecognizer(std::move(action), parent)
{
    registry().push_back(this);
    PinchEventFilter::ensureInstalled();
}

PinchGestureRecognizer::~PinchGestureRecognizer()
{
    std::erase(registry(), this);
}

void PinchGestureRecognizer::didAttach()
{
    // Touches reach the first widget upwards that takes them: this view, for anything inside it.
    if (view())
        view()->setAttribute(Qt::WA_AcceptTouchEvents);
}

// The scale is set before Began and put back to 1 only after Possible, so the handler reads the
// whole factor in both states.
void PinchGestureRecognizer::pinchBy(double scale)
{
    m_scale = scale;
    if (view())
        setLocation(QPointF(view()->rect().center()));
    setState(State::Began);
    setState(State::Ended);
    setState(State::Possible);
    m_scale = 1.0;
}

// The scale is stored even while it is too small to count, since touchpad steps build on it. A
// scale of 1.05 stays silent and 1.12 starts the pinch; after that every call is reported, even
// back at 1.0.
void PinchGestureRecognizer::follow(double scale)
{
    m_scale = scale;
    if (!m_recognised) {
        if (std::abs(scale - 1.0) < kRecognitionStep)
            return;
        m_recognised = true;
        setState(State::Began);
        return;
    }
    setState(State::Changed);
}

// Ended is sent only when Began was, so a touch that never reached the recognition step stays
// unheard. The scale is reset after Ended, because the handler may still read it there.
void PinchGestureRecognizer::finish()
{
    if (m_recognised)
        setState(State::Ended);
    m_recognised = false;
    m_startDistance = 0;
    m_scale = 1.0;
    setState(State::Possible);
}

void PinchGestureRecognizer::forwardAsMouse(QWidget* target, int type, const QPointF& globalPosition)
{
    // The target is tracked by a QPointer, so it is null here when the widget was deleted during
    // the touch.
    if (!target)
        return;
    const auto eventType = static_cast<QEvent::Type>(type);
    // At a release the left button is the one that changed, but it no longer counts among those
    // held.
    const Qt::MouseButtons held = eventType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent mouse(eventType, target->mapFromGlobal(globalPosition), globalPosition, Qt::LeftButton, held,
                      QApplication::keyboardModifiers());
    QApplication::sendEvent(target, &mouse);
}

bool PinchGestureRecognizer::handleEvent(QWidget* target, QEvent* event)
{
    QWidget* pinchView = view();
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier) || wheel->angleDelta().y() == 0)
            return false;
        // One notch of 120 gives 1.1, two notches back (-240) give 1.1 to the power -2, about
        // 0.83, and a half step of 60 gives about 1.05.
        pinchBy(std::pow(kWheelNotchScale, wheel->angleDelta().y() / kWheelNotch));
        return true;
    }
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_scale = 1.0;
            break;
        case Qt::ZoomNativeGesture:
            setLocation(pinchView->mapFromGlobal(gesture->globalPosition()));
            // Each zoom event carries only its own change, so the factors are multiplied: two
            // steps of 0.05 give 1.05 * 1.05 = 1.1025, which is enough to be recognised.
            follow(m_scale * (1.0 + gesture->value()));
            break;
        case Qt::EndNativeGesture:
            finish();
            break;
        default:
            return false;
        }
        event->accept();
        return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        std::vector<QPointF> down;
        for (const QEventPoint& point : touch->points())
            if (point.state() != QEventPoint::Released)
                down.push_back(point.globalPosition());
        const bool ended = event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel;
        // Lifted fingers are already left out of the list, so this branch needs two that are still
        // on the screen.
        if (!ended && down.size() >= 2) {
            if (m_fingerDown) {
                // A second finger turns the touch into a pinch: the first one's touch ends unheard.
                Control::cancelAllTracking();
                m_fingerDown = false;
                m_mouseTarget = nullptr;
            }
            if (m_startDistance <= 0) {
                // Measured once per pinch; a value above 0 also marks the pinch as under way. The
                // floor of 1 keeps the division below defined when both fingers meet. Fingers
                // first 100 apart and then 150 give a scale of 1.5.
                m_startDistance = std::max(1.0, distance(down[0], down[1]));
                m_scale = 1.0;
            }
            setLocation(pinchView->mapFromGlobal((down[0] + down[1]) / 2));
            follow(distance(down[0], down[1]) / m_startDistance);
        } else if (m_startDistance > 0) {
            // With one of two fingers lifted the pinch merely pauses: the remaining finger is not
            // turned into a mouse touch, and a second finger put down again continues from the
            // same first distance.
            if (ended)
                finish();
        } else if (!touch->points().isEmpty()) {
            // One finger: the mouse touch it stands for, kept on the widget it first touched.
            const QPointF global = touch->points().front().globalPosition();
            if (event->type() == QEvent::TouchBegin) {
                QWidget* hit = target;
                if (auto* kitView = qobject_cast<View*>(pinchView))
                    hit = kitView->hitTest(pinchView->mapFromGlobal(global));
                // Later moves and the release go to this widget even when the finger has left it,
                // as with a grabbed mouse.
                m_mouseTarget = hit ? hit : target;
                m_fingerDown = true;
                forwardAsMouse(m_mouseTarget, QEvent::MouseButtonPress, global);
            } else if (m_fingerDown) {
                forwardAsMouse(m_mouseTarget, ended ? QEvent::MouseButtonRelease : QEvent::MouseMove, global);
            }
        }
        // A leftover start distance would make the next one-finger touch look like a paused pinch,
        // so everything is cleared at the end of each touch.
        if (ended) {
            m_fingerDown = false;
            m_mouseTarget = nullptr;
            m_startDistance = 0;
        }
        // Qt sends the updates of a touch only after its TouchBegin was accepted.
        event->accept();
        return true;
    }
    default:
        return false;
    }
}
