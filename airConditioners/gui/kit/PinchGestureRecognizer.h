#pragma once

#include "GestureRecognizer.h"

#include <QPointer>

class QEvent;

// A pinch on a view, whichever way it arrives: two fingers on a touch screen, a touchpad's
// zoom gesture, or the mouse wheel turned with Ctrl held (each notch one short pinch). All
// three end in the same handler: the action runs with state Began once the fingers have
// moved the scale kRecognitionStep away from 1, then Changed while they move, then Ended;
// scale() is the factor since the pinch began. A touch with one finger on the view is handed
// on as the mouse touch it stands for, so taps and drags inside keep working.
class PinchGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    // How far from 1 the scale must move before a pinch is recognised.
    static constexpr double kRecognitionStep = 0.1;
    // The scale of one wheel notch with Ctrl held (its inverse when turned towards the user).
    static constexpr double kWheelNotchScale = 1.1;

    explicit PinchGestureRecognizer(Action action, QObject* parent = nullptr);
    ~PinchGestureRecognizer() override;

    double scale() const { return m_scale; }

    // One whole pinch to that scale, as the handler hears a real one: Began, then Ended.
    void pinchBy(double scale);
    void fire() override { pinchBy(kWheelNotchScale); }

    // The recogniser's share of an event that reached its view or a view inside it; true when
    // the event was used up.
    bool handleEvent(QWidget* target, QEvent* event);

protected:
    void didAttach() override;

private:
    void follow(double scale);
    void finish();
    void forwardAsMouse(QWidget* target, int type, const QPointF& globalPosition);

    double m_scale = 1.0;
    bool m_recognised = false;
    // Touch pinch: the fingers' first distance.
    double m_startDistance = 0;
    // One-finger touches handed on as mouse touches, to the widget first touched.
    QPointer<QWidget> m_mouseTarget;
    bool m_fingerDown = false;
};
