// x-window-probe: what an X window shows, for the smoke suite.
//
//   x-window-probe save WINDOW FILE.png       the window's picture
//   x-window-probe settle WINDOW BOUND_MS [X Y W H]
//                                             waits until the window (or only that rectangle of
//                                             it) has stopped changing (two pictures a moment
//                                             apart differ in at most a text cursor's pixels);
//                                             fails after the bound
//
//   x-window-probe change WINDOW BOUND_MS BEFORE.png
//                                             waits until the window differs from the picture
//                                             saved before an input (the app took the input)
//   x-window-probe menu WINDOW BOUND_MS       waits until the menu's tab bar (the window's light
//                                             bottom band) shows and has stopped changing, while
//                                             the page above it may keep moving
//   x-window-probe light WINDOW BOUND_MS X Y W H
//                                             the same for any rectangle: waits until it is light
//                                             and has stopped changing (an alert's buttons over a
//                                             dark screen, say)
//
// WINDOW is the X window id as xdotool prints it.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {
// A text cursor blinks: up to this many pixels may differ in a screen that is at rest.
constexpr int kRestingPixels = 60;
// Time between two pictures of the settle check.
constexpr int kSettleStepMs = 150;

QImage grab(WId window, const QRect& part = {})
{
    const QImage whole =
        QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    return part.isNull() ? whole : whole.copy(part);
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += rowA[x] != rowB[x];
    }
    return count;
}

// The menu's tab bar: the bottom band of the 320 x 568 window, drawn light on every tab, where
// the login and registration screens are dark.
const QRect kTabBar(0, 516, 320, 52);
constexpr int kLightLuminance = 190;

int meanLuminance(const QImage& image)
{
    if (image.isNull() || image.width() * image.height() == 0)
        return 0;
    long long sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(row[x]);
    }
    return int(sum / (image.width() * image.height()));
}

int usage()
{
    std::fprintf(stderr, "usage: x-window-probe save WINDOW FILE.png | settle WINDOW BOUND_MS [X Y W H] | change WINDOW BOUND_MS BEFORE.png | menu WINDOW BOUND_MS | light WINDOW BOUND_MS X Y W H\n");
    return 2;
}

// Waits until the window (or the rectangle of it) has stopped changing and, when asked, is
// light; false after the bound.
bool waitUntilAtRest(WId window, qint64 bound, const QRect& part, bool light)
{
    QElapsedTimer clock;
    clock.start();
    QImage before = grab(window, part);
    while (clock.elapsed() < bound) {
        QThread::msleep(kSettleStepMs);
        const QImage now = grab(window, part);
        if (!now.isNull() && (!light || meanLuminance(now) >= kLightLuminance) &&
            differingPixels(before, now) <= kRestingPixels)
            return true;
        before = now;
    }
    return false;
}
}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 4 && argc != 5 && argc != 8)
        return usage();
    const QString command = QString::fromLocal8Bit(argv[1]);
    const WId window = WId(std::strtoull(argv[2], nullptr, 0));
    if (command == "save")
        return grab(window).save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    if (command == "settle") {
        const qint64 bound = std::strtoll(argv[3], nullptr, 10);
        QRect part;
        if (argc == 8)
            part = QRect(std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]));
        if (waitUntilAtRest(window, bound, part, false))
            return 0;
        std::fprintf(stderr, "x-window-probe: the window kept changing for %lld ms\n", static_cast<long long>(bound));
        return 1;
    }
    if (command == "change" && argc == 5) {
        const qint64 bound = std::strtoll(argv[3], nullptr, 10);
        const QImage before = QImage(QString::fromLocal8Bit(argv[4])).convertToFormat(QImage::Format_RGB32);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < bound) {
            const QImage now = grab(window);
            if (!now.isNull() && differingPixels(before, now) > kRestingPixels)
                return 0;
            QThread::msleep(kSettleStepMs);
        }
        std::fprintf(stderr, "x-window-probe: the window did not change within %lld ms\n", static_cast<long long>(bound));
        return 1;
    }
    if (command == "menu") {
        const qint64 bound = std::strtoll(argv[3], nullptr, 10);
        if (waitUntilAtRest(window, bound, kTabBar, true))
            return 0;
        std::fprintf(stderr, "x-window-probe: no resting tab bar within %lld ms\n", static_cast<long long>(bound));
        return 1;
    }
    if (command == "light" && argc == 8) {
        const qint64 bound = std::strtoll(argv[3], nullptr, 10);
        const QRect part(std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]));
        if (waitUntilAtRest(window, bound, part, true))
            return 0;
        std::fprintf(stderr, "x-window-probe: the rectangle did not turn light and rest within %lld ms\n",
                     static_cast<long long>(bound));
        return 1;
    }
    return usage();
}
