#pragma once

#include "GestureRecognizer.h"

// A single tap: the finger lifts close to where it came down.
class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    static constexpr double kAllowableMovement = 10;

    explicit TapGestureRecognizer(Action action, QObject* parent = nullptr);

protected:
    void touchBegan(const QPointF& point) override { m_start = point; }
    void touchEnded(const QPointF& point) override;

private:
    QPointF m_start;
};
