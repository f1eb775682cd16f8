#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

// The kit's gesture recogniser. It watches the touches (mouse presses) that
// land on its view or any view inside it, and calls its
// action when the gesture is recognised. fire() recognises it directly, for tests and
// scripted input.
class GestureRecognizer : public QObject {
    Q_OBJECT
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    using Action = std::function<void(GestureRecognizer*)>;

    explicit GestureRecognizer(Action action, QObject* parent = nullptr);
    ~GestureRecognizer() override;

    // The recogniser becomes the view's (and is freed with it).
    void attachTo(QWidget* view);
    QWidget* view() const { return m_view; }
    State state() const { return m_state; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Where the gesture happened, in the given view's coordinates.
    QPointF locationInView(const QWidget* view) const;
    void setAction(Action action) { m_action = std::move(action); }

    static QList<GestureRecognizer*> recognizersOf(const QWidget* view);

    // Recognises the gesture at the point (the view's centre by default) and runs the action.
    virtual void fire();
    void fireAt(const QPointF& location);

protected:
    // Runs once the recogniser belongs to its view.
    virtual void didAttach() {}
    virtual void touchBegan(const QPointF&) {}
    virtual void touchMoved(const QPointF&) {}
    virtual void touchEnded(const QPointF&) {}
    virtual void touchCancelled() { setState(State::Cancelled); }
    // Recognised states (Began, Changed, Ended) run the action.
    void setState(State state);
    void setLocation(const QPointF& location) { m_location = location; }

private:
    friend class GestureEventFilter;
    void handleMouse(int type, const QPointF& position);

    Action m_action;
    QPointer<QWidget> m_view;
    State m_state = State::Possible;
    bool m_enabled = true;
    bool m_tracking = false;
    QPointF m_location;
};
