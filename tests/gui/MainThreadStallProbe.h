#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

// Measures how long the main thread is kept from its event loop: a timer ticking every few
// milliseconds on the main thread, and the longest gap between two ticks (or between the last
// tick and now) while the probe runs.
class MainThreadStallProbe : public QObject {
public:
    static constexpr std::chrono::milliseconds kTick{5};

    explicit MainThreadStallProbe(QObject* parent = nullptr);

    void start();
    void stop();
    // The longest gap seen, less the tick itself.
    std::chrono::milliseconds longestStall() const;

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTickMs = 0;
    qint64 m_longestGapMs = 0;
    bool m_running = false;
};
