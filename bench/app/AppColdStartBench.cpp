// Starts this program again as a child, alternately as the app (the application delegate's
// launch up to the first drawing of its window) and as a bare Qt Widgets window, and measures
// from the start of the child process to the first screen drawn. Prints the medians and the
// ratio app / bare. Each app start gets fresh empty data and settings folders, so it is a
// first start with the guide; the cloud host points at loopback.
#include "AppDelegate.h"

#include "kit/Fonts.h"
#include "kit/QtMainQueue.h"
#include "kit/Window.h"

#include "util/GlobalQueue.h"
#include "util/MainQueue.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 15;

// Writes one byte to the parent at the first paint of the watched widget, then quits.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(int fd) : m_fd(fd) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            const char byte = 'd';
            [[maybe_unused]] const auto written = ::write(m_fd, &byte, 1);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_fd;
    bool m_done = false;
};

int runBare(int argc, char** argv, int fd)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(320, 568);
    FirstPaint watch(fd);
    window.installEventFilter(&watch);
    window.show();
    return application.exec();
}

int runApp(int argc, char** argv, int fd)
{
    QApplication application(argc, argv);
    Fonts::install();
    int result = 0;
    {
        QtMainQueue mainQueue;
        MainQueue::install(&mainQueue);
        {
            FirstPaint watch(fd);
            Window::mainWindow()->installEventFilter(&watch);
            AppDelegate delegate(AppDelegate::Parts{});
            delegate.didFinishLaunchingWithOptions();
            result = application.exec();
        }
        GlobalQueue::shutdown();
        MainQueue::install(nullptr);
    }
    return result;
}

// One child start; the time from fork to its first drawn screen, in milliseconds.
double measure(const char* self, const char* mode, const std::filesystem::path& home)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        std::exit(1);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const std::string fd = std::to_string(pipeFds[1]);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        ::execl(self, self, mode, fd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char byte = 0;
    const bool drawn = ::read(pipeFds[0], &byte, 1) == 1;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!drawn) {
        std::fprintf(stderr, "the %s child drew nothing\n", mode);
        std::exit(1);
    }
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "--bare") == 0 || std::strcmp(argv[1], "--app") == 0)) {
        const int fd = std::atoi(argv[2]);
        int childArgc = 1;
        return std::strcmp(argv[1], "--bare") == 0 ? runBare(childArgc, argv, fd) : runApp(childArgc, argv, fd);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const auto root = std::filesystem::temp_directory_path() / ("air-cold-start-" + std::to_string(::getpid()));
    std::vector<double> bare;
    std::vector<double> app;
    for (int run = 0; run < kRuns; ++run) {
        const auto home = root / std::to_string(run);
        std::filesystem::create_directories(home / "config" / "norvo-air");
        std::filesystem::create_directories(home / "data");
        std::filesystem::create_directories(home / "cache");
        // Only loopback: the cloud monitor's probe must not leave the machine.
        std::FILE* settings = std::fopen((home / "config" / "norvo-air" / "settings.ini").c_str(), "w");
        std::fputs("[cloud]\nhost=127.0.0.1\nport=9\n[location]\nenabled=0\n", settings);
        std::fclose(settings);
        bare.push_back(measure(argv[0], "--bare", home));
        app.push_back(measure(argv[0], "--app", home));
    }
    std::filesystem::remove_all(root);
    const double bareMs = median(bare);
    const double appMs = median(app);
    std::printf("cold start to first screen drawn, median of %d starts\n", kRuns);
    std::printf("  bare Qt Widgets window: %8.1f ms\n", bareMs);
    std::printf("  app (first-use guide):  %8.1f ms\n", appMs);
    std::printf("  ratio app / bare:       %8.2f\n", appMs / bareMs);
    return 0;
}
