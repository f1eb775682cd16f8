#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

// Measures how long the main thread goes without turning its event loop: a timer ticks every
// few milliseconds while the probe runs (from its making, or from start()). Between two ticks
// it notes the time that passed (longestGapMs) and the processor time the main thread itself
// spent (longestBusyMs). The second is the stall the app's own work caused; it does not grow
// when a busy machine merely gives the thread no processor for a while; the first also shows
// the thread waiting on something (a connect, a read) that costs no processor time. Figures
// for benchmarks: tests check where work runs, never how long it takes.
class MainThreadStallProbe : public QObject {
public:
    static constexpr std::chrono::milliseconds kTick{5};

    explicit MainThreadStallProbe(QObject* parent = nullptr);

    // Measures afresh from now on; stop() ends the measure and keeps its figures.
    void start();
    void stop();

    // The longest time between two turns, in milliseconds, including the time since the last
    // while running.
    qint64 longestGapMs() const;
    // The longest gap less the tick itself.
    std::chrono::milliseconds longestStall() const;
    // The most processor time the main thread spent between two turns, in milliseconds,
    // including the time since the last while running.
    double longestBusyMs() const;
    int ticks() const { return m_ticks; }

private:
    void tick();
    static double threadCpuMs();

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestGapMs = 0;
    double m_lastCpuMs = 0;
    double m_longestBusyMs = 0;
    int m_ticks = 0;
    bool m_running = false;
};
