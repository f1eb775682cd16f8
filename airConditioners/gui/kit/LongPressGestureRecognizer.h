#pragma once

#include "GestureRecognizer.h"

#include <chrono>

class QTimer;

// A press held in place: Began once the press has lasted long enough, Ended when it lifts.
class LongPressGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultMinimumPressDuration{500};
    static constexpr double kAllowableMovement = 10;

    explicit LongPressGestureRecognizer(Action action, QObject* parent = nullptr);

    void setMinimumPressDuration(std::chrono::milliseconds duration) { m_duration = duration; }
    // Recognises a whole press: Began, then Ended.
    void fire() override;

protected:
    void touchBegan(const QPointF& point) override;
    void touchMoved(const QPointF& point) override;
    void touchEnded(const QPointF& point) override;

private:
    std::chrono::milliseconds m_duration = kDefaultMinimumPressDuration;
    QTimer* m_timer;
    QPointF m_start;
    bool m_began = false;
};
