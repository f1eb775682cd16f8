#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QTimer;

// The kit's run-loop timer. A scheduled timer lives until it is invalidated
// (a one-shot timer invalidates itself after it fired) or until its context object is
// freed; hold it in a QPointer to invalidate it later.
// It never fires before its time: the first firing comes no sooner than one interval after it
// was scheduled, and the n-th of a repeating timer no sooner than n intervals after.
class Timer : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(Timer*)>;
    using Clock = std::chrono::steady_clock;

    static Timer* scheduledTimer(std::chrono::milliseconds interval, bool repeats, QObject* context, Callback callback);

    void invalidate();
    bool isValid() const { return m_valid; }
    // Runs the callback now; a one-shot timer is then invalidated. A repeating timer keeps
    // its schedule.
    void fire();
    std::chrono::milliseconds interval() const { return m_interval; }
    bool repeats() const { return m_repeats; }

private:
    Timer(std::chrono::milliseconds interval, bool repeats, QObject* context, Callback callback);

    // Arms the Qt timer for what is left until the due time.
    void armForTheRest();
    void onQtTimeout();

    QTimer* m_timer;
    std::chrono::milliseconds m_interval;
    bool m_repeats;
    bool m_valid = true;
    Clock::time_point m_due;
    Callback m_callback;
};
