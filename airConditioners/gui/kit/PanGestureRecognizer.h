#pragma once

#include "GestureRecognizer.h"

#include <QElapsedTimer>
#include <QPointF>

#include <vector>

// The pan of a scroll view: Began when a drag starts, Changed as the finger moves, Ended when
// it lifts, with the finger's place and speed. The scroll view drives it from its own touches;
// other objects add themselves as targets of a scroll view's own recogniser (the chat's
// keyboard follows the table's drag this way).
class PanGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    explicit PanGestureRecognizer(QObject* parent = nullptr);

    // The owner's action runs at every recognised state until removed or the owner is gone.
    void addTarget(QObject* owner, Action action);
    void removeTarget(QObject* owner);

    // Points per second, in window coordinates, from the last movement.
    QPointF velocity() const { return m_velocity; }
    // The finger in window coordinates.
    QPointF locationInWindow() const { return m_windowLocation; }

    // The scroll view's touches, in window coordinates.
    void began(const QPointF& windowPoint);
    void moved(const QPointF& windowPoint);
    void ended(const QPointF& windowPoint);

private:
    void tell();

    struct Target {
        QPointer<QObject> owner;
        Action action;
    };
    std::vector<Target> m_targets;
    QPointF m_windowLocation;
    QPointF m_velocity;
    QElapsedTimer m_clock;
};
