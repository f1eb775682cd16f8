/*
 * Puts a one-shot event filter on the window when the environment names a usable descriptor. The
 * window owns the filter, which signals at the first paint, closes the descriptor and removes
 * itself.
 */
#include "FirstFrameSignal.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdlib>
#include <unistd.h>

void FirstFrameSignal::installFromEnvironment(QObject* window)
{
    const char* text = std::getenv(kEnvironmentVariable);
    if (!text || !window)
        return;
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    // The whole text must be a number of at least 0: "7" passes, "7x", "-1" and an empty text do
    // not.
    if (end == text || *end != '\0' || fd < 0)
        return;
    window->installEventFilter(new FirstFrameSignal(window, static_cast<int>(fd), std::getenv(kQuitVariable) != nullptr));
}

FirstFrameSignal::FirstFrameSignal(QObject* window, int fd, bool quit) : QObject(window), m_fd(fd), m_quit(quit) {}

bool FirstFrameSignal::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && m_fd >= 0) {
        const char drawn = 'd';
        [[maybe_unused]] const auto written = ::write(m_fd, &drawn, 1);
        ::close(m_fd);
        // Marks the signal as sent, since the closed descriptor's number may be used again for
        // something else.
        m_fd = -1;
        watched->removeEventFilter(this);
        if (m_quit)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
