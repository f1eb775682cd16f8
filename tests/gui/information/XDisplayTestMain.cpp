// The main of the tests that need a real window system: each run starts a virtual X display of
// its own (Xvfb, reached through its abstract socket only) and runs the app's code on it. Run
// with "--cover-window X Y W H" it is instead a program of its own: it shows one blue window
// at that place of the display until it is ended, for a test to lay over the app's windows.
#include "XDisplayTestMain.h"

#include "GuiTestRun.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t g_display = -1;
bool g_hasDisplay = false;

int showCoverWindow(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    QApplication app(argc, argv);
    QWidget cover;
    cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, XDisplayTest::kCoverColor);
    cover.setPalette(palette);
    cover.setAutoFillBackground(true);
    cover.setGeometry(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    cover.show();
    return app.exec();
}

// Starts Xvfb on a free display number and points this process (and its children) at it.
bool startDisplay()
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return false;
    g_display = ::fork();
    if (g_display == 0) {
        // The display ends with the test process, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(pipeEnds[0]);
        const std::string fd = std::to_string(pipeEnds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-nolisten", "unix", "-screen", "0",
                 "480x800x24", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (g_display < 0) {
        ::close(pipeEnds[0]);
        return false;
    }
    // Xvfb writes the display number once it takes clients; the end of the pipe means it failed.
    std::string number;
    char c = 0;
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(pipeEnds[0]);
    if (number.empty())
        return false;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

void stopDisplay()
{
    if (g_display <= 0)
        return;
    ::kill(g_display, SIGTERM);
    ::waitpid(g_display, nullptr, 0);
    g_display = -1;
}

}  // namespace

bool XDisplayTest::hasDisplay()
{
    return g_hasDisplay;
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--cover-window") == 0)
        return showCoverWindow(argc, argv);
    // Listing the tests (the build does) needs no display.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    g_hasDisplay = !listing && startDisplay();
    // Without a display the tests say so and skip; the offscreen platform carries the rest.
    if (!g_hasDisplay)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int result = runGuiTests(argc, argv);
    stopDisplay();
    return result;
}
