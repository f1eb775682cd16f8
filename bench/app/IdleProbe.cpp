// Loaded into the app process by app_idle_bench (LD_PRELOAD): a thread that sleeps on a named
// pipe and, for each request written to it, answers with what getrusage counts for the whole
// process: CPU time and context switches of every thread, those that have ended included.
// With the usage it answers the frames shown by the mode clips on screen. The request "m" minimises the app's windows first (as the user does), "n" shows them again.
#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include "BoundedPipe.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void setWindows(bool minimised)
{
    if (!qApp)
        return;
    QMetaObject::invokeMethod(qApp, [minimised] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() || window->isMinimized())
                minimised ? window->showMinimized() : window->showNormal();
    }, Qt::QueuedConnection);
}

// Frames the mode clips on screen have shown so far (their layers count them), read on the
// main thread; 0 in a program without clips.
long long framesShown()
{
    long long frames = 0;
    if (!qApp)
        return frames;
    QMetaObject::invokeMethod(qApp, [&frames] {
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == QLatin1String("modeVideoLayer") && widget->isVisible())
                frames += widget->property("framesShown").toLongLong();
    }, Qt::BlockingQueuedConnection);
    return frames;
}

void serve(std::string requests, std::string answers)
{
    boundedpipe::serveRequests(requests, [&answers](char request) {
        if (request == 'm' || request == 'n') {
            setWindows(request == 'm');
            return;
        }
        const long long frames = framesShown();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long long micros = usage.ru_utime.tv_sec * 1000000LL + usage.ru_utime.tv_usec
                                 + usage.ru_stime.tv_sec * 1000000LL + usage.ru_stime.tv_usec;
        // Dropped when the benchmark stopped waiting for it.
        boundedpipe::write(answers,
                           std::to_string(micros) + ' ' + std::to_string(usage.ru_nvcsw + usage.ru_nivcsw) + ' '
                               + std::to_string(frames) + '\n',
                           std::chrono::milliseconds(30000));
    });
}

__attribute__((constructor)) void startProbe()
{
    const char* requests = std::getenv("AIR_IDLE_PROBE_REQUESTS");
    const char* answers = std::getenv("AIR_IDLE_PROBE_ANSWERS");
    if (!requests || !answers)
        return;
    std::thread(serve, std::string(requests), std::string(answers)).detach();
    // Programs this one starts (the media framework's plugin scanner) go without the probe.
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("AIR_IDLE_PROBE_REQUESTS");
    ::unsetenv("AIR_IDLE_PROBE_ANSWERS");
}

}  // namespace
