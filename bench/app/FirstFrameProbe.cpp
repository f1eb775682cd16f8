// Loaded into a started program by the start-up benchmark (LD_PRELOAD): at the first paint of
// any of the program's windows it writes one byte to the descriptor named by
// AIR_FIRST_FRAME_PROBE_FD, and quits the program when AIR_FIRST_FRAME_PROBE_QUIT is set too (so
// that a profiler sees the start alone). The program itself carries no hook: the probe installs
// its filter on the application object as Qt makes it.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kDescriptorVariable = "AIR_FIRST_FRAME_PROBE_FD";
constexpr const char* kQuitVariable = "AIR_FIRST_FRAME_PROBE_QUIT";

int g_descriptor = -1;
bool g_quit = false;

class FirstPaintFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && g_descriptor >= 0 && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window()->isVisible()) {
            const char drawn = 'd';
            [[maybe_unused]] const auto written = ::write(g_descriptor, &drawn, 1);
            ::close(g_descriptor);
            g_descriptor = -1;
            QCoreApplication::instance()->removeEventFilter(this);
            if (g_quit)
                QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                          Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

void installFilter()
{
    if (g_descriptor < 0)
        return;
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(new FirstPaintFilter(application));
}

// Runs as the application object is made, before the program's first window exists.
Q_COREAPP_STARTUP_FUNCTION(installFilter)

__attribute__((constructor)) void readProbeVariables()
{
    const char* text = std::getenv(kDescriptorVariable);
    if (!text)
        return;
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && fd >= 0)
        g_descriptor = static_cast<int>(fd);
    g_quit = std::getenv(kQuitVariable) != nullptr;
    // Programs this one starts (the media framework's plugin scanner) go without the probe.
    ::unsetenv("LD_PRELOAD");
    ::unsetenv(kDescriptorVariable);
    ::unsetenv(kQuitVariable);
}

}  // namespace
