#pragma once

#include <QObject>

// Tells a process that started the app when the app's first screen has been drawn: at the
// window's first paint it writes one byte to the file descriptor named by the environment
// variable below, and quits when the second one is set too (so that a profiler sees the start
// alone). Start-up benchmarks start the real app this way; without the variable nothing is
// installed.
class FirstFrameSignal : public QObject {
public:
    static constexpr const char* kEnvironmentVariable = "NORVO_AIR_FIRST_FRAME_FD";
    static constexpr const char* kQuitVariable = "NORVO_AIR_QUIT_AFTER_FIRST_FRAME";

    // Watches the window when the variable names a descriptor.
    static void installFromEnvironment(QObject* window);

private:
    FirstFrameSignal(QObject* window, int fd, bool quit);
    bool eventFilter(QObject* watched, QEvent* event) override;

    int m_fd;
    bool m_quit;
};
