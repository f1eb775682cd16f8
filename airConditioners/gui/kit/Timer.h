#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QTimer;

// The kit's run-loop timer. A scheduled timer lives until it is invalidated
// (a one-shot timer invalidates itself after it fired) or until its context object is
// freed; hold it in a QPointer to invalidate it later.
class Timer : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(Timer*)>;

    static Timer* scheduledTimer(std::chrono::milliseconds interval, bool repeats, QObject* context, Callback callback);

    void invalidate();
    bool isValid() const { return m_valid; }
    // Runs the callback now; a one-shot timer is then invalidated.
    void fire();
    std::chrono::milliseconds interval() const { return m_interval; }
    bool repeats() const { return m_repeats; }

private:
    Timer(std::chrono::milliseconds interval, bool repeats, QObject* context, Callback callback);

    QTimer* m_timer;
    std::chrono::milliseconds m_interval;
    bool m_repeats;
    bool m_valid = true;
    Callback m_callback;
};
