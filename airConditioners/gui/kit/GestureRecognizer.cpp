/*
 * Feeds the mouse events seen by one application-wide filter to the recognisers, each of which
 * follows a touch through touchBegan, touchMoved and touchEnded. A recogniser registers itself
 * when built, and attachTo gives it a view and makes sure the filter is installed. The filter
 * returns false throughout, so widgets still get their events. The action runs from setState, on
 * Began, Changed and Ended.
 */
#include "GestureRecognizer.h"

#include "UserInteraction.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <vector>

namespace {
std::vector<GestureRecognizer*>& registry()
{
    static std::vector<GestureRecognizer*> all;
    return all;
}
}

// One application-wide filter feeds every recogniser whose view contains the touched widget,
// so a recogniser on a screen also sees touches that land on the screen's subviews.
class GestureEventFilter : public QObject {
public:
    static void ensureInstalled()
    {
        // Without an application nothing is installed and instance stays null, so a later attachTo
        // tries again.
        static GestureEventFilter* instance = nullptr;
        if (!instance && qApp) {
            instance = new GestureEventFilter(qApp);
            qApp->installEventFilter(instance);
        }
    }

protected:
    explicit GestureEventFilter(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!widget || UserInteraction::isIgnoringEvents())
            return false;
        // An ignored event travels up to the parents: it is one touch all the same.
        if (event == m_lastEvent && type == m_lastType && mouse->globalPosition() == m_lastGlobal)
            return false;
        // The pointer is only compared, never followed, since the event is gone by the next call.
        // Type and position are compared too, because a new event can sit at the same address.
        m_lastEvent = event;
        m_lastType = type;
        m_lastGlobal = mouse->globalPosition();
        if (type == QEvent::MouseMove && !(mouse->buttons() & Qt::LeftButton))
            return false;
        const std::vector<GestureRecognizer*> snapshot = registry();
        for (GestureRecognizer* recognizer : snapshot) {
            QWidget* view = recognizer->view();
            if (!view || !recognizer->isEnabled() || !view->isVisible())
                continue;
            // A touch belongs to the views it began in: once a recogniser tracks it, the
            // touch's moves and its end reach it wherever the widget that took it lies.
            const bool tracking = recognizer->m_tracking && type != QEvent::MouseButtonPress;
            if (!tracking && view != widget && !view->isAncestorOf(widget))
                continue;
            // Mapped from global coordinates, because the event's own position is relative to the
            // widget that took it. During tracking the result may lie outside the view.
            recognizer->handleMouse(type, view->mapFromGlobal(mouse->globalPosition()));
        }
        return false;
    }

private:
    QEvent* m_lastEvent = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    QPointF m_lastGlobal;
};

GestureRecognizer::GestureRecognizer(Action action, QObject* parent) : QObject(parent), m_action(std::move(action))
{
    registry().push_back(this);
}

GestureRecognizer::~GestureRecognizer()
{
    auto& all = registry();
    std::erase(all, this);
}

void GestureRecognizer::attachTo(QWidget* view)
{
    m_view = view;
    // The view becomes the owner and deletes the recogniser with itself.
    setParent(view);
    GestureEventFilter::ensureInstalled();
    didAttach();
}

QPointF GestureRecognizer::locationInView(const QWidget* view) const
{
    if (!view || !m_view || view == m_view)
        return m_location;
    // m_location is in m_view's coordinates, and mapFrom needs m_view to be an ancestor of view.
    return view->mapFrom(m_view.data(), m_location);
}

QList<GestureRecognizer*> GestureRecognizer::recognizersOf(const QWidget* view)
{
    QList<GestureRecognizer*> result;
    for (GestureRecognizer* recognizer : registry())
        if (recognizer->view() == view)
            result.append(recognizer);
    return result;
}

void GestureRecognizer::fire()
{
    // Stands for a touch at the view's centre, or at the origin without a view.
    fireAt(m_view ? QPointF(m_view->rect().center()) : QPointF());
}

void GestureRecognizer::fireAt(const QPointF& location)
{
    m_location = location;
    setState(State::Ended);
    // Set after the action has run, so the action still reads Ended.
    m_state = State::Possible;
}

void GestureRecognizer::setState(State state)
{
    m_state = state;
    // Other states are stored without running the action.
    if ((state == State::Began || state == State::Changed || state == State::Ended) && m_action)
        m_action(this);
}

// Only a press starts tracking, so moves and releases without one are dropped. m_location is set
// here for the press alone; the later hooks get the position as an argument.
void GestureRecognizer::handleMouse(int type, const QPointF& position)
{
    switch (type) {
    case QEvent::MouseButtonPress:
        m_tracking = true;
        m_state = State::Possible;
        m_location = position;
        touchBegan(position);
        break;
    case QEvent::MouseMove:
        if (m_tracking)
            touchMoved(position);
        break;
    case QEvent::MouseButtonRelease:
        if (m_tracking) {
            // Cleared before the hook, so the touch already counts as over while touchEnded runs;
            // whatever state the hook leaves is then reset for the next touch.
            m_tracking = false;
            touchEnded(position);
            m_state = State::Possible;
        }
        break;
    default:
        break;
    }
}
