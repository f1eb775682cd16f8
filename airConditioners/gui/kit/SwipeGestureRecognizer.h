/*
 * Remembers where a touch began and which directions count, and leaves the decision to the touch's
 * end.
 */
#pragma once

#include "GestureRecognizer.h"

// A one-finger swipe in the allowed directions (a mask of Direction values).
class SwipeGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    // Separate bits, so directions combine with |: Right | Left is 3 and accepts both horizontal
    // ways.
    enum Direction { Right = 1, Left = 2, Up = 4, Down = 8 };
    static constexpr double kMinimumDistance = 30;

    explicit SwipeGestureRecognizer(Action action, QObject* parent = nullptr);

    int direction() const { return m_direction; }
    void setDirection(int direction) { m_direction = direction; }
    int numberOfTouchesRequired() const { return 1; }

protected:
    // Must run before touchEnded, which measures from this point.
    void touchBegan(const QPointF& point) override { m_start = point; }
    void touchEnded(const QPointF& point) override;

private:
    int m_direction = Right;
    QPointF m_start;
};
